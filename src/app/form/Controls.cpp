/*
 * Gives the control records the toolkit's rules: indexes and positions are clamped, and the grid's
 * storage is kept in step with its counts. colWidths_ always holds colCount_ entries, and cells_
 * holds rowCount_ rows of colCount_ cells. The count setters resize both, so Cell and SetCell can
 * index them directly after their range checks.
 */
#include "app/form/Controls.h"

#include <algorithm>
#include <string>

namespace shado::form {

void TRadioGroup::SetItemIndex(int index) {
  const int last = static_cast<int>(Items.size()) - 1;
  // With no items, last is -1 and the result is -1, so clamp's bounds never cross.
  ItemIndex = std::clamp(index, -1, last);
}

int TCheckListBox::FirstChecked() const {
  for (std::size_t i = 0; i < Checked.size(); ++i)
    if (Checked[i]) return static_cast<int>(i);
  return -1;
}

void TUpDown::SetPosition(int position) {
  // Taking max(Min, Max) keeps clamp's upper bound at or above Min. For Min 5 and Max 3, any
  // position becomes 5.
  Position = std::clamp(position, Min, std::max(Min, Max));
  if (Associate) Associate->Text = std::to_string(Position);
}

void TStringGrid::SetDefaultColWidth(int width) {
  DefaultColWidth = width;
  std::fill(colWidths_.begin(), colWidths_.end(), width);
}

void TStringGrid::SetColCount(int n) {
  colCount_ = std::max(n, 1);
  colWidths_.resize(static_cast<std::size_t>(colCount_), DefaultColWidth);
  for (auto& row : cells_) row.resize(static_cast<std::size_t>(colCount_));
}

void TStringGrid::SetRowCount(int n) {
  // At least one row always stays below the fixed rows; new rows get colCount_ empty cells.
  rowCount_ = std::max(n, FixedRows + 1);
  cells_.resize(static_cast<std::size_t>(rowCount_), std::vector<std::string>(static_cast<std::size_t>(colCount_)));
  // Keeps the selection inside the grid when rows are removed.
  Row = std::min(Row, rowCount_ - 1);
}

bool TStringGrid::MoveRow(int from, int to) {
  const auto movable = [this](int r) { return r >= FixedRows && r < rowCount_; };
  if (!movable(from) || !movable(to)) return false;
  auto first = cells_.begin();
  // Moving from 2 to 4 shifts rows 3 and 4 up and puts old row 2 at 4. Moving from 4 to 2 puts old
  // row 4 at 2 and shifts rows 2 and 3 down.
  if (from < to)
    std::rotate(first + from, first + from + 1, first + to + 1);
  else if (from > to)
    std::rotate(first + to, first + from, first + from + 1);
  Row = to;
  return true;
}

int TStringGrid::ColWidth(int col) const {
  if (col < 0 || col >= colCount_) return DefaultColWidth;
  return colWidths_[static_cast<std::size_t>(col)];
}

void TStringGrid::SetColWidth(int col, int width) {
  if (col < 0 || col >= colCount_) return;
  colWidths_[static_cast<std::size_t>(col)] = width;
}

const std::string& TStringGrid::Cell(int col, int row) const {
  // A static empty string keeps the returned reference valid for out-of-range cells.
  static const std::string empty;
  if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) return empty;
  return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

void TStringGrid::SetCell(int col, int row, std::string text) {
  if (col < 0 || row < 0) return;
  // The grid grows to take the cell. SetCell(6, 3) on 5 columns and 2 rows gives 7 columns and 4
  // rows.
  if (col >= colCount_) SetColCount(col + 1);
  if (row >= rowCount_) SetRowCount(row + 1);
  cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = std::move(text);
}

TMenuItem* TPopupMenu::Find(const std::string& name) {
  for (auto& item : Items)
    if (item.Name == name) return &item;
  return nullptr;
}

}  // namespace shado::form
