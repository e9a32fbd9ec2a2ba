/*
 * Runs the 天空３ sky-factor check of a slope limit. ReadRequest turns the tab's fields into a
 * request. Begin then reads the remaining input, connects to the CAD, has the user select the site
 * and, for a road limit with no side given, pick the road side. Run and MaxHeight compute inside
 * Running, which keeps the stop button live and resets the buttons, RunFlag and progress however
 * the computation ends. Results go to last_, which is reset at each start, and to the grid and
 * label through Show. Button72Click draws only what a successful earlier run left in last_.
 */
#include "app/command/SkyCheckCommand.h"

#include <cmath>
#include <limits>

#include "app/acquisition/ReadSelection.h"
#include "app/command/EqualTimeCommand.h"
#include "app/command/StudyHeight.h"
#include "automation/RunningObjects.h"
#include "cad/DrawingOutput.h"
#include "diagrams/check/CheckDrawing.h"
#include "diagrams/equaltime/EqualTime.h"

namespace shado::command {

namespace {

// Strips only spaces and tabs. An all-blank field becomes empty, which optional fields read as not
// given.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The side of the site nearest a picked point; -1 when there is no site.
int NearestSkySide(const diagrams::TSkySite& site, const TAcadPoint& p) {
  int best = -1;
  long double bestD = std::numeric_limits<long double>::infinity();
  for (std::size_t i = 0; i < site.size(); ++i) {
    const TAcadPoint& a = site.at(i);
    const TAcadPoint& b = site.at(i + 1);
    const long double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    // Projects p onto side i as a fraction t of its length; a zero-length side uses t = 0.
    // Example: a (0,0), b (10,0), p (4,3) gives t = 40/100 = 0.4, nearest point (4,0), squared
    // distance 9.
    long double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    // Clamping keeps the nearest point on the segment, so a point beyond an end is measured to
    // that end vertex.
    t = std::clamp(t, 0.0L, 1.0L);
    const long double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y, d = ex * ex + ey * ey;
    // Squared distances are enough because only their order matters. The strict comparison keeps
    // the lower side index on a tie.
    if (d < bestD) bestD = d, best = static_cast<int>(i);
  }
  return best;
}

// Runs `fn` with the tab's stop button live; the buttons come back however it ends.
template <class F>
void Running(form::TForm1& form, TFormCommandUi& ui, F&& fn) {
  // The destructor runs on normal return and when fn throws, so the stop button, RunFlag and
  // progress bar are always reset.
  struct Restore {
    form::TForm1& form;
    ~Restore() {
      form.SetCommandRunning(false, form.Button71);
      form.RunFlag = false;
      form.SetProgress(0);
    }
  } restore{form};
  ui.SetRunning(true);
  fn();
}

}  // namespace

TSkyCheckRequest TSkyCheckCommand::ReadRequest(const form::TForm1& form) {
  TSkyCheckRequest r;
  const int kind = form.RadioGroup70.ItemIndex;
  // ItemIndex 1 is adjacent and 2 is north; any other value, including 0 or no selection, means
  // road.
  r.kind = kind == 1 ? diagrams::TSlopeKind::Adjacent : kind == 2 ? diagrams::TSlopeKind::North : diagrams::TSlopeKind::Road;
  r.zone = form.ComboBox70.Text;
  // An unknown zone is refused before any numeric field is read.
  if (!diagrams::FindZone(r.zone)) throw form::TInputError(form.ComboBox70.Caption, r.zone, "は用途地域ではありません");
  // A number, or nothing when `optional`; metres become drawing units.
  auto read = [&form](const form::TEdit& edit, bool optional, double unit) -> std::optional<double> {
    const std::string text = Trim(edit.Text);
    if (text.empty() && optional) return std::nullopt;
    double v = 0;
    if (!TextToNumber(text, v)) throw form::TInputError(edit.Caption, edit.Text, form::kNotANumber);
    // Zero is accepted; only negative values are refused.
    if (v < 0) throw form::TInputError(edit.Caption, edit.Text, "は 0 以上の数値にしてください");
    // The unit converts metres to drawing units: 4.5 typed with unit 1000 gives 4500. Fields read
    // with unit 1 keep the typed value.
    return v * unit;
  };
  const bool road = r.kind == diagrams::TSlopeKind::Road;
  r.applyDistance = read(form.Edit71, true, 1000);
  // Edit70 is required only for a road limit without an apply distance; otherwise far stays unset.
  if (road && !r.applyDistance) r.far = read(form.Edit70, false, 1);
  if (const auto side = read(form.Edit72, true, 1)) {
    // The side must be a whole number: 3 gives roadSide 3, while 2.5 is refused. A blank field
    // leaves the default of -1.
    if (*side != std::floor(*side)) throw form::TInputError(form.Edit72.Caption, form.Edit72.Text, "は辺の番号ではありません");
    r.roadSide = static_cast<int>(*side);
  }
  // The road side and width matter for every kind (for the others the road side is not an adjacent one).
  r.roadWidth = *read(form.Edit73, false, 1000);
  // These fields pass optional = false, so read either returns a value or throws, and the
  // dereference always has a value.
  r.setback = *read(form.Edit74, false, 1000);
  r.across = *read(form.Edit75, false, 1000);
  r.margin = *read(form.Edit76, false, 1);
  return r;
}

bool TSkyCheckCommand::Begin(const TSkyCheckRequest& request, TSession& s) {
  if (!ReadyForBuilding(form_, platform_, cad_, model_)) return false;
  // Everything is read before the drawing is touched.
  diagrams::TSkyCheckInput& in = s.in;
  in.kind = request.kind;
  in.zone = request.zone;
  in.roadSide = request.roadSide;
  in.roadWidth = request.roadWidth;
  in.setback = request.setback;
  in.across = request.across;
  in.far = request.far;
  in.applyDistance = request.applyDistance;
  in.margin = request.margin;
  // North comes from the form here, not from the request, so front ends share the form's north.
  in.north = form_.Number(form_.Edit12);
  in.building = model_.AryLineEnt;
  const double scale = form_.Number(form_.Edit19);
  // Text height is 2.5 times the Edit19 scale, with 100 used when the scale is zero or negative.
  // Scale 200 gives 500; scale 0 gives 250.
  s.textHeight = 2.5 * (scale > 0 ? scale : 100);

  s.app = automation::ConnectCad(platform_.objects);
  platform_.windows.SetForegroundWindow(s.app->MainWindow());
  s.doc = s.app->ActiveDocument();

  last_.selected = acquisition::SelectSite(*s.doc, form_.Ui(), kSkyCheckSelectPrompt, lists_);
  // A selection count of zero or less ends the command without a message, and last_ stays reset.
  if (last_.selected <= 0) return false;
  acquisition::ConvertAll(lists_);
  in.site = lists_.AryShadoLine;
  lists_.Clear();

  // The road side picked on the site when none is given.
  if (!Unattended && in.kind == diagrams::TSlopeKind::Road && in.roadSide < 0) {
    std::string error;
    const diagrams::TSkySite site = diagrams::TraceSkySite(in.site, error);
    // With fewer than three traced vertices the pick is skipped, and roadSide stays -1.
    if (site.size() >= 3) {
      form::TMainWindowAside aside(form_.Ui());
      const automation::GcadPoint p = s.doc->Utility()->GetPoint(kSkyCheckRoadPrompt);
      in.roadSide = NearestSkySide(site, SetAcadPoint(p[0], p[1], p[2]));
      // The picked side is written back into Edit72, so the next run reads it and does not ask
      // again.
      form_.SetText(form_.Edit72, std::to_string(in.roadSide));
    }
  }
  return true;
}

void TSkyCheckCommand::Show(const diagrams::TSkyCheckResult& r, const std::string& verdict) {
  form::TStringGrid& g = form_.StringGrid70;
  const auto rows = diagrams::SkyCheckTable(r);
  // At least one data row is kept under the header; with no result rows, the following line blanks
  // it.
  g.SetRowCount(std::max<int>(2, static_cast<int>(rows.size()) + 1));
  for (int c = 0; c < g.ColCount(); ++c) g.SetCell(c, 1, "");
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (int c = 0; c < g.ColCount(); ++c) g.SetCell(c, static_cast<int>(i) + 1, rows[i].cells[c]);
  form_.Ui().ControlChanged(g);
  form_.SetCaption(form_.Label70, verdict);
}

void TSkyCheckCommand::Run(const TSkyCheckRequest& request) {
  last_ = {};
  TSession s;
  if (!Begin(request, s)) return;
  Running(form_, ui_, [&] {
    form_.SetCaption(form_.Label70, "");
    // ui_ serves as the progress sink, which is how the stop button reaches the computation.
    last_.result = diagrams::SkyCheck(s.in, &ui_);
  });
  const diagrams::TSkyCheckResult& r = last_.result;
  // A stopped check returns silently. Either way ran stays false, so 作図 refuses to draw this
  // result.
  if (!r.ok) {
    if (!r.cancelled) form_.ShowMessage("天空率の判定ができません: " + r.error);
    return;
  }
  last_.ran = true;
  const auto summary = diagrams::SkyCheckSummary(r);
  // The first summary line is the verdict. An empty summary clears the label.
  Show(r, summary.empty() ? "" : summary.front());
  // Button70Click sets draw to false, so only front-end requests draw here. The table goes to
  // tableAt when that is given.
  if (request.draw) {
    diagrams::TSkyCheckDrawInputs draw;
    draw.textHeight = s.textHeight;
    draw.table = request.tableAt;
    last_.drawn = diagrams::DrawSkyCheck(*s.app, *s.doc, r, draw);
  }
  if (!summary.empty()) s.doc->Utility()->Prompt("\r\n" + summary.front() + "\r\n");
}

void TSkyCheckCommand::Button70Click() {
  TSkyCheckRequest request = ReadRequest(form_);
  request.draw = false;
  Run(request);
}

void TSkyCheckCommand::Button72Click() {
  // 作図 needs a successful earlier 判定 (or a height check kept in last_).
  if (!last_.ran || !last_.result.ok) {
    form_.ShowMessage(kSkyCheckNotRun);
    return;
  }
  if (!cad_.IsCadRunning()) {
    form_.ShowMessage(kNoCadMessage);
    return;
  }
  // Any CAD command in progress is cancelled and given time to settle before the point prompt.
  cad_.SendCadCommand(cad::kCancel);
  platform_.clock.Settle(100);
  auto app = automation::ConnectCad(platform_.objects);
  platform_.windows.SetForegroundWindow(app->MainWindow());
  auto doc = app->ActiveDocument();
  diagrams::TSkyCheckDrawInputs draw;
  const double scale = form_.Number(form_.Edit19);
  draw.textHeight = 2.5 * (scale > 0 ? scale : 100);
  {
    form::TMainWindowAside aside(form_.Ui());
    try {
      const automation::GcadPoint p = doc->Utility()->GetPoint(kSkyCheckTablePrompt);
      draw.table = SetAcadPoint(p[0], p[1], p[2]);
    } catch (const automation::GcadError& e) {
      // Only a Failed error propagates. Any other outcome of the prompt, such as Enter, leaves
      // draw.table unset, and the table is placed at the default the prompt names.
      if (e.kind() == automation::GcadError::Kind::Failed) throw;
    }
  }
  // Draws with a fresh connection, because the session of the original 判定 is gone.
  last_.drawn = diagrams::DrawSkyCheck(*app, *doc, last_.result, draw);
}

void TSkyCheckCommand::Button73Click() {
  const TSkyCheckRequest request = ReadRequest(form_);
  MaxHeight(request, StudyModeOf(form_.RadioGroup71), form_.CheckBox70.Checked, form_.Edit64.Text);
}

void TSkyCheckCommand::MaxHeight(const TSkyCheckRequest& request, diagrams::TStudyMode mode, bool draw,
                                 const std::string& layer) {
  last_ = {};
  TSession s;
  if (!Begin(request, s)) return;
  diagrams::TSkyMaxHeight result;
  Running(form_, ui_, [&] {
    form_.SetCaption(form_.Label70, "");
    result = diagrams::SkyMaxHeight(s.in, mode, ows_, &ui_);
  });
  // When KeepSearch rejects the search result, nothing is shown, drawn or kept as maxHeight.
  if (!KeepSearch(form_, last_, mode, result)) return;
  const std::string text = diagrams::SkyMaxHeightText(mode, result);
  // The grid shows the check at the height found (作図 draws it).
  last_.result = result.check;
  // If the check at the found height failed, only the text is shown, and the grid keeps its
  // previous rows.
  if (result.check.ok) Show(result.check, text);
  else form_.SetCaption(form_.Label70, text);
  // The study building is drawn only on request and only when a height was found.
  if (draw && result.search.found) last_.studyDrawn = diagrams::DrawStudyBuilding(*s.app, *s.doc, result.building, layer);
  s.doc->Utility()->Prompt("\r\n" + text + "\r\n");
  // Moved last, because result.check and the text were taken from result above.
  last_.maxHeight = std::move(result);
}

}  // namespace shado::command
