// Toolkit-independent control records of the tool window.
//
// Every control of the window is a plain record named by its designer name. The front end (Qt window,
// command line) builds its widgets from these records and keeps them in step: it writes user input into
// them and redraws a widget when the form reports a change through IFormUi::ControlChanged.
#pragma once

#include <string>
#include <vector>

namespace shado::form {

// Common part of every control. Page is the tab index (-1: outside the tabs); Parent the designer name of
// the group box or panel that holds it (empty: the page itself). Controls are listed in layout order.
struct TControl {
  std::string Name;
  std::string Caption;
  std::string Hint;
  int Page = -1;
  std::string Parent;
  bool Enabled = true;
  bool Visible = true;

  TControl() = default;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;
  virtual ~TControl() = default;
};

// A one-line edit. Caption is the label shown in front of it, Unit the label after it.
struct TEdit : TControl {
  std::string Text;
  std::string Unit;
  bool ReadOnly = false;
};

// A static or status text; Caption is the text.
struct TLabel : TControl {};

// A push button or a speed button (Flat is true for the small "..." buttons).
struct TButton : TControl {
  bool Flat = false;
};

struct TCheckBox : TControl {
  bool Checked = false;
};

// A group of radio buttons; ItemIndex -1 means no item selected.
struct TRadioGroup : TControl {
  std::vector<std::string> Items;
  int ItemIndex = -1;
  // Sets the index the way the toolkit does: clamped to -1 .. Items.size() - 1.
  void SetItemIndex(int index);
};

// A list of check boxes (the equal-time durations).
struct TCheckListBox : TControl {
  std::vector<std::string> Items;
  std::vector<bool> Checked;  // one per item
  int Columns = 1;
  int ItemIndex = -1;
  // Index of the first checked item, or -1 when none is checked.
  int FirstChecked() const;
};

struct TEdit;
// An up-down control stepping an integer; Associate is the edit that shows the position (or null).
struct TUpDown : TControl {
  int Position = 0;
  int Min = 0;
  int Max = 100;
  TEdit* Associate = nullptr;
  // Clamps to Min .. Max and shows the result in the associated edit.
  void SetPosition(int position);
};

// A string grid. Cells are addressed (column, row) as in the toolkit; row 0 is the header row.
struct TStringGrid : TControl {
  int FixedRows = 1;
  int DefaultColWidth = 64;
  int Row = 1;  // selected row
  bool RowSelect = false;
  bool RowMoving = false;  // rows can be dragged into another order
  std::string PopupMenu;

  // Sets the default width and, as the toolkit does, resets every column to it.
  void SetDefaultColWidth(int width);
  int ColCount() const { return colCount_; }
  int RowCount() const { return rowCount_; }
  void SetColCount(int n);
  void SetRowCount(int n);
  int ColWidth(int col) const;
  void SetColWidth(int col, int width);
  const std::string& Cell(int col, int row) const;
  void SetCell(int col, int row, std::string text);
  // Moves row `from` to index `to` with all its cells (both below the fixed
  // rows), as a row dragged by the user; the selection goes with the moved
  // row. False, and nothing moved, when either is not a movable row.
  bool MoveRow(int from, int to);

 private:
  int colCount_ = 5;
  int rowCount_ = 2;
  std::vector<int> colWidths_ = std::vector<int>(5, 64);
  std::vector<std::vector<std::string>> cells_ = std::vector<std::vector<std::string>>(2, std::vector<std::string>(5));
};

// A drop-down list with an editable text.
struct TComboBox : TControl {
  std::vector<std::string> Items;
  std::string Text;
  int ItemIndex = -1;
  int DropDownCount = 8;
  std::string FontName;
};

struct TProgressBar : TControl {
  int Position = 0;
  int Min = 0;
  int Max = 100;
  int Height = 10;
};

struct TGroupBox : TControl {};

// A panel or an image; Width and Height in pixels.
struct TImage : TControl {
  int Width = 0;
  int Height = 0;
};

struct TMenuItem {
  std::string Name;
  std::string Caption;  // "-" is a separator
  bool Enabled = true;
};

struct TPopupMenu : TControl {
  std::vector<TMenuItem> Items;
  TMenuItem* Find(const std::string& name);
};

struct TPageControl : TControl {
  std::vector<std::string> Pages;  // tab captions in order
  int ActivePageIndex = 0;
};

}  // namespace shado::form
