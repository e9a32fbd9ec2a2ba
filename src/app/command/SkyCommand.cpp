/*
 * Runs 再計算 of the sky factor on tab 天空２ and keeps the measurement-point grid and its editing
 * fields in step. Button9Click copies the grid rows and the form's inputs into
 * sky::RecalculateSkyRows. That function reports each finished row to TGridPort, which fills the
 * cells and selection, and moves the progress bar through TSkyProgress. Meanwhile TLockOthers
 * disables the other commands and afterwards restores their earlier states. Clicking a row copies
 * its name and height into Edit10 and Edit26, and typing there writes back into the selected row.
 * The context-menu handlers reverse or copy whichever point grid the shown page holds.
 */
#include "app/command/SkyCommand.h"

#include <algorithm>

#include "sky/CadArea.h"

namespace shado::command {

namespace {

// The progress bar of the window while the rows are computed. There is no stop button on the tab.
class TSkyProgress : public TProgress {
 public:
  explicit TSkyProgress(form::TForm1& form) : form_(form) {}
  void SetMaximum(int maximum) override { form_.SetProgressMax(maximum); }
  void SetPosition(int position) override { form_.SetProgress(position); }
  void Advance() override { form_.SetProgress(form_.ProgressBar1.Position + 1); }
  void ProcessMessages() override { form_.Ui().ProcessMessages(); }

 private:
  form::TForm1& form_;
};

// Fills the grid from what the recalculation reports.
class TGridPort : public sky::ISkyRecalcPort {
 public:
  explicit TGridPort(form::TForm1& form) : form_(form) {}
  void ShowMessage(const std::string& text, sky::TSkyMessageOwner) override { form_.ShowMessage(text); }
  // Writes the four result cells of the reported row and moves the grid's selection to it, except
  // for rows reported as NoPoint, which leave the selection where it was.
  void RowComputed(const sky::TSkyRowResult& r) override {
    form::TStringGrid& g = form_.StringGrid1;
    g.SetCell(sky::kColHeight, r.row, r.height);
    g.SetCell(sky::kColPlanned, r.row, r.planned);
    g.SetCell(sky::kColConforming, r.row, r.conforming);
    g.SetCell(sky::kColArea, r.row, r.area);
    if (r.status != sky::TSkyRowStatus::NoPoint) g.Row = r.row;
    // Sticky for the whole run: one NotApplicable row is enough for Button9Click to show the
    // explanation once afterwards.
    notApplicable = notApplicable || r.status == sky::TSkyRowStatus::NotApplicable;
    form_.Ui().ControlChanged(g);
  }
  bool notApplicable = false;

 private:
  form::TForm1& form_;
};

// While the rows are computed the window keeps handling events; every other command is locked
// meanwhile (buttons, the point grids with their menu and editing fields), and comes back as it was.
class TLockOthers {
 public:
  explicit TLockOthers(form::TForm1& form) : form_(form) {
    for (form::TControl* c : form.Controls()) {
      const bool lock = dynamic_cast<form::TButton*>(c) || c == &form.StringGrid1 || c == &form.StringGrid2 ||
                        c == &form.Edit10 || c == &form.Edit26 || c == &form.Edit41;
      if (!lock) continue;
      // Each locked control's own Enabled value is saved, so a control that was already disabled
      // stays disabled after the run.
      saved_.emplace_back(c, c->Enabled);
      form.SetEnabled(*c, false);
    }
    for (form::TPopupMenu* m : {&form.PopupMenu1, &form.PopupMenu2})
      for (form::TMenuItem& item : m->Items) {
        items_.emplace_back(&item, item.Enabled);
        item.Enabled = false;
      }
  }
  ~TLockOthers() {
    for (auto& [c, enabled] : saved_) form_.SetEnabled(*c, enabled);
    for (auto& [item, enabled] : items_) item->Enabled = enabled;
  }
  TLockOthers(const TLockOthers&) = delete;
  TLockOthers& operator=(const TLockOthers&) = delete;

 private:
  form::TForm1& form_;
  std::vector<std::pair<form::TControl*, bool>> saved_;
  std::vector<std::pair<form::TMenuItem*, bool>> items_;
};

// True only for a data row inside the grid whose column 1 is filled, and whose column 2 is filled
// too when needY is set; with FixedRows 1, row 0 (the header) and any row at or past RowCount are
// rejected.
bool HasPoint(const form::TStringGrid& g, int row, bool needY) {
  return row >= g.FixedRows && row < g.RowCount() && !g.Cell(1, row).empty() && (!needY || !g.Cell(2, row).empty());
}

}  // namespace

TSkyInputs TSkyCommand::ReadInputs(const form::TForm1& form, const TAcadPoint& IDPOINT2) {
  TSkyInputs in;
  in.settings.kita = form.Number(form.Edit12);
  in.settings.syakudo = form.Number(form.Edit19);
  in.settings.hankeiA = form.Number(form.Edit15);
  in.settings.hankeiB = form.Number(form.Edit21);
  in.settings.layer = form.Edit33.Text;
  in.settings.IDPOINT2 = IDPOINT2;
  in.Takasa = form.Edit17.Text;
  // ItemIndex is -1 when no radio button is selected; that case reads as 0 (AREA).
  in.Menseki = std::max(0, form.RadioGroup2.ItemIndex);
  return in;
}

void TSkyCommand::Button9Click() {
  // A second click arriving while the window processes messages during a run is ignored.
  if (running_) return;
  const TSkyInputs in = ReadInputs(form_, IDPOINT2);
  running_ = true;
  // Done is declared before the lock, so it is destroyed after it: TLockOthers first puts each
  // control back as it was, then the five drawing buttons are switched on regardless, undoing what
  // Edit26Change disabled. running_ is cleared and the bar reset even when the computation throws.
  struct Done {
    TSkyCommand& c;
    ~Done() {
      c.running_ = false;
      form::TForm1& f = c.form_;
      f.SetProgress(0);
      for (form::TButton* b : {&f.Button9, &f.Button13, &f.Button14, &f.Button18, &f.Button24}) f.SetEnabled(*b, true);
    }
  } done{*this};
  TLockOthers lock(form_);

  form::TStringGrid& g = form_.StringGrid1;
  // The planned, conforming and area columns are set up only when a building model is loaded; the
  // area column copies the conforming column's width.
  if (!model_.empty()) {
    g.SetColCount(sky::kGridColumns);
    g.SetColWidth(sky::kColArea, g.ColWidth(sky::kColConforming));
    g.SetCell(sky::kColArea, 0, sky::kHeaderArea);
    g.SetCell(sky::kColPlanned, 0, sky::kHeaderPlanned);
    g.SetCell(sky::kColConforming, 0, sky::kHeaderConforming);
    form_.Ui().ControlChanged(g);
  }

  sky::TSkyRecalcInputs rin;
  rin.settings = in.settings;
  // Until a height was used, the plane height of 天空１.
  rin.MENTAKA = form_.MENTAKA.empty() ? in.Takasa : form_.MENTAKA;
  // Each data row is passed as its columns 1, 2 and 3 plus its height cell, from the first row
  // under the header to the last.
  for (int r = g.FixedRows; r < g.RowCount(); ++r)
    rin.rows.push_back({g.Cell(1, r), g.Cell(2, r), g.Cell(3, r), g.Cell(sky::kColHeight, r)});

  sky::TCadSkyArea area(platform_.objects);
  TGridPort port(form_);
  TSkyProgress progress(form_);
  const sky::TSkyRecalcResult res = sky::RecalculateSkyRows(model_.AryLineEnt, rin, sw_, &area, port, &progress);
  // The plane height the computation ends with is kept on the form, so the next run uses it
  // instead of Edit17.
  form_.MENTAKA = res.MENTAKA;
  // IDPOINT1 keeps its previous point when no row was computed.
  if (res.rowsDone > 0) IDPOINT1 = res.IDPOINT1;
  if (port.notApplicable && ExplainNotApplicable) form_.ShowMessage(sky::kNotApplicableReason);
}

void TSkyCommand::StringGrid1Click() {
  const form::TStringGrid& g = form_.StringGrid1;
  const int row = g.Row;
  if (!HasPoint(g, row, false)) return;
  // A changed text runs its change handler, as typing would.
  if (form_.Edit10.Text != g.Cell(3, row)) {
    form_.SetText(form_.Edit10, g.Cell(3, row));
    Edit10Change();
  }
  // Edit26 is handled after Edit10; because its change handler also disables the drawing buttons,
  // only a row whose height differs from the field does that.
  if (form_.Edit26.Text != g.Cell(sky::kColHeight, row)) {
    form_.SetText(form_.Edit26, g.Cell(sky::kColHeight, row));
    Edit26Change();
  }
}

void TSkyCommand::Edit10Change() {
  form::TStringGrid& g = form_.StringGrid1;
  if (!HasPoint(g, g.Row, false)) return;
  g.SetCell(3, g.Row, form_.Edit10.Text);
  form_.Ui().ControlChanged(g);
}

void TSkyCommand::Edit26Change() {
  form::TStringGrid& g = form_.StringGrid1;
  // A height is written only to a row whose columns 1 and 2 are both filled, while Edit10Change
  // needs only column 1.
  if (!HasPoint(g, g.Row, true)) return;
  g.SetCell(sky::kColHeight, g.Row, form_.Edit26.Text);
  form_.Ui().ControlChanged(g);
  // The drawn values no longer belong to the grid until the next 再計算.
  for (form::TButton* b : {&form_.Button13, &form_.Button14, &form_.Button18, &form_.Button24})
    form_.SetEnabled(*b, false);
}

form::TStringGrid& TSkyCommand::ActiveGrid() {
  // Page index 2 selects StringGrid2 and any other page StringGrid1; the choice is also stored in
  // form_.sg.
  form_.sg = form_.PageControl1.ActivePageIndex == 2 ? &form_.StringGrid2 : &form_.StringGrid1;
  return *form_.sg;
}

void TSkyCommand::N2Click() {
  form::TStringGrid& g = ActiveGrid();
  ReverseGridRows(g);
  form_.Ui().ControlChanged(g);
}

void TSkyCommand::N1Click() { form_.Ui().SetClipboardText(GridText(ActiveGrid())); }

std::string GridText(const form::TStringGrid& grid) {
  std::string text;
  for (int r = 0; r < grid.RowCount(); ++r) {
    for (int c = 0; c < grid.ColCount(); ++c) {
      // Tabs go only between cells, so a row of cells a, b, c becomes "a\tb\tc\r\n" with no
      // trailing tab.
      if (c > 0) text += '\t';
      text += grid.Cell(c, r);
    }
    text += "\r\n";
  }
  return text;
}

void ReverseGridRows(form::TStringGrid& grid) {
  // Swaps rows from both ends toward the middle: with FixedRows 1 and RowCount 5 it swaps rows 1
  // and 4, then 2 and 3, and the odd middle row stays.
  for (int a = grid.FixedRows, b = grid.RowCount() - 1; a < b; ++a, --b)
    for (int c = 0; c < grid.ColCount(); ++c) {
      std::string t = grid.Cell(c, a);
      grid.SetCell(c, a, grid.Cell(c, b));
      grid.SetCell(c, b, std::move(t));
    }
}

}  // namespace shado::command
