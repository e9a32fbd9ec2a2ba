/*
 * Moves measuring points between the CAD drawing, the two string grids and the shadow-time
 * computation. Points are picked one by one (Button21Click) or taken from selected circles and
 * texts (Button22Click). LoadPoints then fills StringGrid1 or StringGrid2, and AfterPicking starts
 * the matching computation. GetTokuteiJikan computes durations for StringGrid2 rows, guarded by
 * running_. It writes the results back by their coordinates, because the grid may change while it
 * runs. Button15Click draws the rows with a legend. The remaining handlers edit names, reverse
 * rows and copy a grid to the clipboard.
 */
#include "app/command/PointsCommand.h"

#include "app/command/LegendOptions.h"

#include <algorithm>
#include <map>
#include <utility>

#include "automation/RunningObjects.h"
#include "cad/DrawingOutput.h"

namespace shado::command {

namespace {

using diagrams::TPointRow;
using diagrams::TPointRows;

// The columns of the sky-factor grid that a picking command fills (number, x, y, name, height) and the
// two result columns it empties.
constexpr int kSkyColumns = 7;

// Keeps all three coordinates of the CAD point.
TAcadPoint ToPoint(const automation::GcadPoint& p) { return SetAcadPoint(p[0], p[1], p[2]); }

}  // namespace

diagrams::TPointsInputs TPointsCommand::ReadInputs(const form::TForm1& form) {
  diagrams::TPointsInputs in;
  in.sun = form.Sun;
  // The plane height is typed in metres and stored multiplied by 1000.
  in.planeHeight = form.Number(form.Edit6) * 1000;
  in.stepMinutes = diagrams::PointsStepMinutes(form.RadioGroup3.ItemIndex, form.CheckBox2.Checked);
  return in;
}

diagrams::TPointsTableInputs TPointsCommand::ReadTableInputs(const form::TForm1& form) {
  diagrams::TPointsTableInputs in;
  // The plane height is kept as typed text here. An empty Edit32 gives kPointsLayer.
  in.planeHeightText = form.Edit6.Text;
  in.stepIndex = form.RadioGroup3.ItemIndex;
  in.textHeight = form.Number(form.Edit38);
  in.layer = form.Edit32.Text.empty() ? std::string(diagrams::kPointsLayer) : form.Edit32.Text;
  return in;
}

// One row for each data row below the fixed rows, using at most kPointColumns columns. A grid with
// only its header gives no rows.
TPointRows TPointsCommand::Rows(const form::TStringGrid& grid) {
  TPointRows rows;
  const int cols = std::min(grid.ColCount(), diagrams::kPointColumns);
  for (int r = grid.FixedRows; r < grid.RowCount(); ++r) {
    TPointRow row;
    for (int c = 0; c < cols; ++c) row[c] = grid.Cell(c, r);
    rows.push_back(std::move(row));
  }
  return rows;
}

void TPointsCommand::SetRows(form::TStringGrid& grid, const TPointRows& rows) {
  // A grid keeps one (empty) data row below its header.
  const int n = std::max<int>(1, static_cast<int>(rows.size()));
  grid.SetRowCount(grid.FixedRows + n);
  const int cols = std::min(grid.ColCount(), diagrams::kPointColumns);
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < cols; ++c)
      grid.SetCell(c, grid.FixedRows + i, i < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(i)][c] : "");
  // Moves the cursor back to the first data row when the grid has shrunk below it, so Row stays
  // valid.
  if (grid.Row >= grid.RowCount()) grid.Row = grid.FixedRows;
  form_.Ui().ControlChanged(grid);
}

void TPointsCommand::LoadPoints(TTempPointList& points, bool sky) {
  TPointRows rows = diagrams::TempPointsToSG(points);
  form::TStringGrid& grid = sky ? form_.StringGrid1 : form_.StringGrid2;
  // In the sky grid, columns 5 and 6 (kSkyColumns - 2 up to 6) are cleared, so stale results never
  // stay next to new points.
  if (sky)
    for (TPointRow& row : rows)
      for (int c = kSkyColumns - 2; c < kSkyColumns; ++c) row[c].clear();
  // The loaded grid becomes the form's current grid.
  form_.sg = &grid;
  SetRows(grid, rows);
}

// Point rows go straight to GetTokuteiJikan. Sky rows use SkyRecalculation when it is set,
// otherwise Button9 when it is registered; with neither, nothing runs.
void TPointsCommand::AfterPicking(bool sky) {
  if (!sky) {
    GetTokuteiJikan();
    return;
  }
  if (SkyRecalculation)
    SkyRecalculation();
  else if (form_.Registry.Has("Button9"))
    form_.Run("Button9");
}

void TPointsCommand::Button21Click(bool sky) {
  if (!cad_.IsCadRunning()) return;
  auto app = automation::ConnectCad(platform_.objects);
  platform_.windows.SetForegroundWindow(app->MainWindow());
  auto doc = app->ActiveDocument();
  doc->SetVariable("BLIPMODE", std::int32_t{1});
  TTempPointList points;
  {
    // However the picking ends, the blips go off again and the tool window comes back.
    struct Restore {
      automation::IGcadDocument& doc;
      form::IFormUi& ui;
      ~Restore() {
        try {
          doc.SetVariable("BLIPMODE", std::int32_t{0});
        } catch (const std::exception&) {
        }
        ui.RestoreMainWindow();
      }
    } restore{*doc, form_.Ui()};
    form_.Ui().MinimizeMainWindow();

    auto utility = doc->Utility();
    for (;;) {
      automation::GcadPoint p;
      try {
        p = utility->GetPoint(sky ? kSkyPointPrompt : kPointPrompt);
        utility->Prompt(kPointPickedMessage);
      } catch (const std::exception&) {
        break;  // Enter, Escape or a failed prompt ends the picking; the points so far stay
      }
      // A text crossing the square of 2 x 1000 units around the point names it.
      std::vector<diagrams::TNameText> texts;
      try {
        auto set = cad::GetTempSelSet(*doc);
        // The corners run from upper left to lower right around the picked point.
        const double d = diagrams::kNameSearchDistance;
        set->Select(automation::GcadSelectMode::Crossing, {p[0] - d, p[1] + d, p[2]}, {p[0] + d, p[1] - d, p[2]},
                    {{0, "TEXT"}});
        for (int i = 0, n = set->Count(); i < n; ++i) {
          auto e = set->Item(i);
          if (e->ObjectName() != "AcDbText") continue;
          if (auto t = std::dynamic_pointer_cast<automation::IGcadText>(e)) {
            // Selected by crossing: it names the point even when its insertion lies outside.
            texts.push_back({ToPoint(p), t->TextString()});
            // Only the first text found names the point.
            break;
          }
        }
        set->Delete();
      } catch (const std::exception&) {
      }
      // Any failure while looking for a name is swallowed, and the point is still added.
      diagrams::AppendPickedPoint(points, ToPoint(p), texts);
    }
  }
  // With no points the grid is left as it was, but AfterPicking still runs.
  if (!points.empty()) LoadPoints(points, sky);
  AfterPicking(sky);
}

void TPointsCommand::Button22Click(bool sky) {
  if (!cad_.IsCadRunning()) return;
  TTempPointList points;
  try {
    auto app = automation::ConnectCad(platform_.objects);
    platform_.windows.SetForegroundWindow(app->MainWindow());
    auto doc = app->ActiveDocument();
    auto set = cad::GetSelSet(*doc, "ssShado");
    {
      form::TMainWindowAside aside(form_.Ui());
      doc->Utility()->Prompt(kMarksPrompt);
      // The selection is filtered to circles and texts. Circle centres become the points, and
      // texts supply their names through PointsFromMarks.
      set->SelectOnScreen({{0, "CIRCLE,TEXT"}});
    }
    std::vector<TAcadPoint> centers;
    std::vector<diagrams::TNameText> texts;
    for (int i = 0, n = set->Count(); i < n; ++i) {
      auto e = set->Item(i);
      const std::string kind = e->ObjectName();
      if (kind == "AcDbCircle") {
        if (auto c = std::dynamic_pointer_cast<automation::IGcadCircle>(e)) centers.push_back(ToPoint(c->Center()));
      } else if (kind == "AcDbText") {
        if (auto t = std::dynamic_pointer_cast<automation::IGcadText>(e))
          texts.push_back({ToPoint(t->InsertionPoint()), t->TextString()});
      }
    }
    // Without a circle nothing is loaded and no computation starts.
    if (centers.empty()) return;
    points = diagrams::PointsFromMarks(centers, texts);
  } catch (const std::exception&) {
    return;  // a failed selection ends the command without a message
  }
  LoadPoints(points, sky);
  AfterPicking(sky);
}

void TPointsCommand::GetTokuteiJikan() {
  if (model_.empty()) return;
  // Points loaded while a computation runs get its results where their coordinates are the same; the
  // others wait for the next 再計算.
  if (running_) return;
  form_.SetSunConstants();
  const diagrams::TPointsInputs in = ReadInputs(form_);
  TPointRows rows = Rows(form_.StringGrid2);

  // running_ is set before the buttons change; the Restore destructor clears it on every exit.
  running_ = true;
  ui_.SetRunning(true);  // RunFlag set, the starting buttons off, 中止 (Button7) on
  form_.SetEnabled(form_.Button15, false);
  form_.SetCaption(form_.Button23, kStopCaption);
  // Also after an error or a stop, the buttons come back.
  struct Restore {
    TPointsCommand& c;
    ~Restore() {
      c.running_ = false;
      // RunFlag is read before SetRunning(false) and written back afterwards. Its final value
      // decides whether Button4 is enabled, so a 中止 that cleared it leaves Button4 off.
      const bool ran = c.form_.RunFlag;
      c.ui_.SetRunning(false);
      c.form_.RunFlag = ran;
      c.form_.SetEnabled(c.form_.Button4, ran);
      c.form_.SetEnabled(c.form_.Button15, true);
      c.form_.SetCaption(c.form_.Button23, kRecalcCaption);
      c.form_.SetProgress(0);
    }
  } restore{*this};

  diagrams::GetTokuteiJikan(rows, model_.AryLineEnt, in, &ui_);

  // The grid may have been reloaded or renamed while the samples ran: the results go to the rows that
  // still hold the coordinates they were computed for.
  std::map<std::pair<std::string, std::string>, const TPointRow*> results;
  // Keyed by the X and Y texts. emplace keeps the first row for a repeated pair, so grid rows
  // sharing those coordinates all get that row's results.
  for (const TPointRow& row : rows)
    results.emplace(std::make_pair(row[diagrams::kColX], row[diagrams::kColY]), &row);
  form::TStringGrid& grid = form_.StringGrid2;
  for (int r = grid.FixedRows; r < grid.RowCount(); ++r) {
    auto it = results.find({grid.Cell(diagrams::kColX, r), grid.Cell(diagrams::kColY, r)});
    if (it == results.end()) continue;
    // Only the columns from kColDuration onward are copied, so names and coordinates edited
    // meanwhile are kept.
    for (int c = diagrams::kColDuration; c < diagrams::kPointColumns; ++c) grid.SetCell(c, r, (*it->second)[c]);
  }
  form_.Ui().ControlChanged(grid);
}

bool TPointsCommand::CheckReady() {
  if (model_.empty()) {
    form_.ShowMessage(diagrams::kNoBuildingMessage);
    return false;
  }
  if (!diagrams::HasPointRow(Rows(form_.StringGrid2))) {
    form_.ShowMessage(diagrams::kNoPointMessage);
    return false;
  }
  return true;
}

void TPointsCommand::Button23Click() {
  // While a computation runs, the caption is kStopCaption, and the button acts as 中止.
  if (form_.Button23.Caption != kRecalcCaption) {
    form_.RunFlag = false;  // 中止: the computation stops after the current sample
    return;
  }
  if (!CheckReady()) return;
  GetTokuteiJikan();
  // Re-enabled after a recomputation, because Edit6Change disables drawing.
  form_.SetEnabled(form_.Button15, true);
}

void TPointsCommand::Button15Click() {
  if (!CheckReady()) return;
  if (!cad_.IsCadRunning()) return;
  const diagrams::TPointsTableInputs in = ReadTableInputs(form_);
  cad_.SendCadCommand(cad::kCancel);
  platform_.clock.Settle(100);
  TPointRows rows = Rows(form_.StringGrid2);
  // The legend names the sun the points were computed with (the last 再計算).
  diagrams::TLegendRequest legend;
  legend.options = LegendOptionsOf(form_);
  legend.sun = form_.Sun;
  // The index is clamped to 0..3. CheckBox2 divides the step by 10, so an entry of 600 s is
  // labelled 60 s.
  const int index = std::clamp(form_.RadioGroup3.ItemIndex, 0, 3);
  const double seconds =
      form::TForm1::HyoukaByou[static_cast<std::size_t>(index)] / (form_.CheckBox2.Checked ? 10.0 : 1.0);
  legend.window = {form_.Sun.GB_kaisi, form_.Sun.GB_owari, diagrams::StepSecondsText(seconds)};
  double plane = 0;
  // An unreadable Edit6 puts a plane height of 0 in the legend.
  legend.planeHeightM = TextToNumber(form_.Edit6.Text, plane) ? plane : 0;
  diagrams::DrawNiniText(platform_, cad_, rows, in, &legend);
  SetRows(form_.StringGrid2, rows);  // rows without a name got their number
}

void TPointsCommand::StringGrid2Click() {
  const form::TStringGrid& grid = form_.StringGrid2;
  const int r = grid.Row;
  if (r < grid.FixedRows || r >= grid.RowCount()) return;
  // Only rows with an X coordinate copy their name into Edit41.
  if (!grid.Cell(diagrams::kColX, r).empty()) form_.SetText(form_.Edit41, grid.Cell(diagrams::kColName, r));
}

void TPointsCommand::Edit41Change() {
  form::TStringGrid& grid = form_.StringGrid2;
  const int r = grid.Row;
  if (r < grid.FixedRows || r >= grid.RowCount()) return;
  // Blank rows are not renamed, so typing into Edit41 cannot create a name without a point.
  if (grid.Cell(diagrams::kColX, r).empty()) return;
  grid.SetCell(diagrams::kColName, r, form_.Edit41.Text);
  form_.Ui().ControlChanged(grid);
}

// A new plane height makes the shown results stale, so drawing stays off until 再計算.
void TPointsCommand::Edit6Change() { form_.SetEnabled(form_.Button15, false); }

form::TStringGrid& TPointsCommand::MenuGrid() {
  // Page 2 selects StringGrid2 and any other page selects StringGrid1; the choice is also stored
  // in form_.sg.
  form_.sg = form_.PageControl1.ActivePageIndex == 2 ? &form_.StringGrid2 : &form_.StringGrid1;
  return *form_.sg;
}

void TPointsCommand::N2Click() {
  form::TStringGrid& grid = MenuGrid();
  const int first = grid.FixedRows;
  // Swaps the data rows pairwise from both ends, leaving the header alone. With an odd count the
  // middle row stays in place.
  for (int a = first, b = grid.RowCount() - 1; a < b; ++a, --b)
    for (int c = 0; c < grid.ColCount(); ++c) {
      std::string t = grid.Cell(c, a);
      grid.SetCell(c, a, grid.Cell(c, b));
      grid.SetCell(c, b, std::move(t));
    }
  form_.Ui().ControlChanged(grid);
}

void TPointsCommand::N1Click() {
  const form::TStringGrid& grid = MenuGrid();
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < grid.RowCount(); ++r) {
    std::vector<std::string> cells;
    for (int c = 0; c < grid.ColCount(); ++c) cells.push_back(grid.Cell(c, r));
    // With several fixed rows, each overwrites header, so only the last one is used as the header.
    if (r < grid.FixedRows)
      header = std::move(cells);
    else
      rows.push_back(std::move(cells));
  }
  form_.Ui().SetClipboardText(diagrams::GridClipboardText(header, rows));
}

}  // namespace shado::command
