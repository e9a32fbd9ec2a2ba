/*
 * Checks a building against the shadow-time rule of its zone and searches for the greatest height
 * that still passes. Begin is shared by both buttons and must run first. It resets last_, reads
 * and validates the rule, connects to the CAD, takes the site selection and lets the user pick
 * road or water sides, storing all of it in a TSession. Button30Click runs CheckKisei and the
 * verdict lines, then draws the verdict at a picked point. Button40Click runs KiseiMaxHeight.
 * Results are kept in last_ for Last().
 */
#include "app/command/KiseiCommand.h"

#include "app/command/LegendOptions.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "app/acquisition/ReadSelection.h"
#include "app/command/EqualTimeCommand.h"
#include "app/command/StudyHeight.h"
#include "automation/RunningObjects.h"
#include "cad/DrawingOutput.h"
#include "diagrams/boundary/Boundary.h"
#include "diagrams/equaltime/EqualTime.h"

namespace shado::command {

namespace {

// Picks the 評価時間 row shared by HyoukaByou and ToujiMeshSu. A negative or too large index gives the
// last row; with 5 entries, both -1 and 7 give row 4.
int StepRow(const form::TForm1& form) {
  const int index = form.RadioGroup5.ItemIndex;
  const int last = static_cast<int>(form::TForm1::HyoukaByou.size()) - 1;
  return index >= 0 && index < last ? index : last;
}

// Keeps an index only if it addresses one of size entries. An unset radio group (-1) gets the
// fallback.
int Clamp(int index, std::size_t size, int fallback) {
  return index >= 0 && static_cast<std::size_t>(index) < size ? index : fallback;
}

// Strips spaces and tabs at both ends only. An all-blank string gives an empty one, which callers
// treat as a missing part.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

// Splits the text at commas and skips empty parts. "2:6, ,0:12.5" gives side 2 with width 6000 and
// side 0 with width 12500.
std::vector<diagrams::TKiseiRelax> ParseRelaxList(const std::string& text) {
  std::vector<diagrams::TKiseiRelax> out;
  std::istringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    part = Trim(part);
    if (part.empty()) continue;
    const auto colon = part.find(':');
    double side = 0, width = 0;
    // The whole part is rejected when the colon is missing, either number is unreadable, the side
    // is negative or fractional, or the width is negative.
    if (colon == std::string::npos || !TextToNumber(Trim(part.substr(0, colon)), side) ||
        !TextToNumber(Trim(part.substr(colon + 1)), width) || side < 0 || side != std::floor(side) || width < 0)
      throw std::invalid_argument("'" + part + "' is not SIDE:WIDTH (a side number from 0 and a width in metres)");
    diagrams::TKiseiRelax r;
    r.side = static_cast<int>(side);
    // Metres to drawing units, so 12.5 becomes 12500.
    r.width = width * 1000;
    // A side given twice keeps its last width.
    bool replaced = false;
    // The earlier entry is overwritten in place, so the side keeps the position of its first
    // appearance. "1:4,2:6,1:8" gives 1:8000 and 2:6000.
    for (diagrams::TKiseiRelax& o : out)
      if (o.side == r.side) o = r, replaced = true;
    if (!replaced) out.push_back(r);
  }
  return out;
}

std::string RelaxListText(const std::vector<diagrams::TKiseiRelax>& relax) {
  std::string out;
  for (const diagrams::TKiseiRelax& r : relax) {
    char buf[64];
    // %g drops trailing zeros, so a width of 12500 prints as 0:12.5, which ParseRelaxList reads
    // back to the same value.
    std::snprintf(buf, sizeof buf, "%d:%g", r.side, r.width / 1000);
    if (!out.empty()) out += ",";
    out += buf;
  }
  return out;
}

diagrams::TKiseiInputs TKiseiCommand::ReadInputs(const form::TForm1& form) {
  diagrams::TKiseiInputs in;
  // Unset radio groups fall back to the pair at index 1, the plane at index 1 and the window at
  // index 0.
  const auto& pair = diagrams::kKiseiPairs[static_cast<std::size_t>(
      Clamp(form.RadioGroup20.ItemIndex, diagrams::kKiseiPairs.size(), 1))];
  in.nearHours = pair.nearHours;
  in.farHours = pair.farHours;
  in.planeHeight =
      diagrams::kKiseiPlanes[static_cast<std::size_t>(Clamp(form.RadioGroup21.ItemIndex, diagrams::kKiseiPlanes.size(), 1))] *
      1000;
  const auto& window = diagrams::kKiseiWindows[static_cast<std::size_t>(
      Clamp(form.RadioGroup22.ItemIndex, diagrams::kKiseiWindows.size(), 0))];
  in.first = window.first;
  in.last = window.last;
  // The step and the mesh size come from one row, so they always stay paired.
  const int row = StepRow(form);
  in.stepSeconds = form::TForm1::HyoukaByou[static_cast<std::size_t>(row)];
  in.meshCells = form::TForm1::ToujiMeshSu[static_cast<std::size_t>(row)];
  try {
    in.relax = ParseRelaxList(form.Edit50.Text);
  } catch (const std::invalid_argument& e) {
    // The parser's own message is dropped; the error names the Edit50 field and its text instead.
    throw form::TInputError(form.Edit50.Caption, form.Edit50.Text, "は 辺:幅 の並びではありません");
  }
  return in;
}

// What both commands do first: the rule read and checked from the form, the site selected, and the
// sides facing a road or water picked. False when there is nothing to do (a message was shown, or no
// site was selected).
bool TKiseiCommand::Begin(TSession& s) {
  // Cleared first, so a run that stops early leaves no earlier results in Last().
  last_ = {};
  if (!ReadyForBuilding(form_, platform_, cad_, model_)) return false;
  // Everything is read and checked before the drawing is touched.
  form_.SetSunConstants();
  diagrams::TKiseiInputs& in = s.in;
  in = ReadInputs(form_);
  // Front-end overrides replace the form's values before validation, so they are checked as well.
  in.threads = Threads;
  if (NearHours) in.nearHours = *NearHours;
  if (FarHours) in.farHours = *FarHours;
  if (PlaneHeight) in.planeHeight = *PlaneHeight;
  if (const std::string problem = diagrams::KiseiInputProblem(in); !problem.empty())
    throw std::invalid_argument("日影規制: " + problem);
  s.textHeight = form_.Number(form_.Edit38);
  // A blank 指示幅 gives 0, which turns off the side picking below.
  const double pickWidth = Trim(form_.Edit51.Text).empty() ? 0 : form_.Number(form_.Edit51) * 1000;

  s.app = automation::ConnectCad(platform_.objects);
  platform_.windows.SetForegroundWindow(s.app->MainWindow());
  s.doc = s.app->ActiveDocument();
  s.utility = s.doc->Utility();
  auto& utility = s.utility;

  // The site, selected as for 境界線作成.
  last_.selected = acquisition::SelectSite(*s.doc, form_.Ui(), diagrams::kKiseiSelectPrompt, lists_);
  // A count of zero or less means nothing was selected, and the command ends quietly.
  if (last_.selected <= 0) return false;
  acquisition::ConvertAll(lists_);
  s.site = lists_.AryShadoLine;
  const TLineList& site = s.site;
  // The site is copied first, so clearing the lists loses nothing and the next selection starts
  // empty.
  lists_.Clear();

  // The sides facing a road or water, picked one by one with the width of 指示幅.
  if (!Unattended && pickWidth > 0) {
    const diagrams::TKyoukaiResult traced = diagrams::MakeKyoukaisen(site, ows_);
    {
      form::TMainWindowAside aside(form_.Ui());
      // The loop runs only when a site outline could be traced. It goes on until a cancelled pick
      // or a point with no nearest side.
      while (!traced.outline.empty()) {
        automation::GcadPoint p{};
        try {
          p = utility->GetPoint(diagrams::kKiseiSidePrompt);
        } catch (const automation::GcadError& e) {
          // Only a real failure propagates. A cancel just ends the picking and keeps the sides
          // picked so far.
          if (e.kind() == automation::GcadError::Kind::Failed) throw;
          break;
        }
        const int side = diagrams::NearestSide(traced.outline, SetAcadPoint(p[0], p[1], p[2]));
        if (side < 0) break;
        bool replaced = false;
        for (diagrams::TKiseiRelax& r : in.relax)
          if (r.side == side) r.width = pickWidth, replaced = true;
        if (!replaced) in.relax.push_back({side, pickWidth});
      }
    }
    // Writes the merged list back to Edit50, so the next read of the form sees the picked sides.
    form_.SetText(form_.Edit50, RelaxListText(in.relax));
  }
  return true;
}

void TKiseiCommand::Button30Click() {
  TSession s;
  if (!Begin(s)) return;
  const diagrams::TKiseiInputs& in = s.in;
  const TLineList& site = s.site;
  const double textHeight = s.textHeight;
  const std::string layer = form_.Edit52.Text;
  auto& app = s.app;
  auto& doc = s.doc;
  auto& utility = s.utility;

  diagrams::TKiseiResult result;
  {
    // The destructor also runs when CheckKisei or KiseiLines throws, so Esc handling and the
    // progress bar are always reset.
    struct Restore {
      form::TForm1& form;
      ~Restore() {
        form.RunEsc();
        form.SetProgress(0);
      }
    } restore{form_};
    ui_.SetRunning(true);
    form_.SetCaption(form_.Label30, "");
    result = diagrams::CheckKisei(in, model_.AryLineEnt, site, form_.Sun, ws_, ows_, &ui_);
    // The lines the verdict is read by: the 5 m and 10 m lines and the limits' equal-time lines.
    if (result.computed)
      last_.lines = diagrams::KiseiLines(in, result, model_.AryLineEnt, site, ws_, ows_,
                                         TEqualTimeCommand::ReadInputs(form_), &ui_);
  }
  last_.inputs = in;
  if (!result.computed) {
    // A user stop is reported as the "cancelled" error and shows no message. Other errors are
    // shown, and the failed result is still kept in last_.
    if (result.error != "cancelled") form_.ShowMessage("日影規制の判定ができません: " + result.error);
    last_.result = std::move(result);
    return;
  }
  last_.ran = true;
  form_.SetCaption(form_.Label30, result.pass ? "適合" : "不適合");

  // The south-west corner is used when Unattended is set or when the pick is cancelled.
  TAcadPoint at = result.southWest;
  if (!Unattended) {
    form::TMainWindowAside aside(form_.Ui());
    try {
      const automation::GcadPoint p = utility->GetPoint(diagrams::kKiseiTextPrompt);
      at = SetAcadPoint(p[0], p[1], p[2]);
    } catch (const automation::GcadError& e) {
      if (e.kind() == automation::GcadError::Kind::Failed) throw;
    }
  }
  const diagrams::TLegendOptions legend = LegendOptionsOf(form_);
  diagrams::TKiseiLineDrawing lines;
  lines.lines = &last_.lines;
  lines.boundaryLayer = form_.Edit39.Text;
  lines.limitLayer = form_.Edit28.Text;
  last_.drawn = diagrams::DrawKisei(*app, *doc, result, layer, at, textHeight, &legend, &lines);
  utility->Prompt("\r\n" + result.verdict + "\r\n");
  last_.result = std::move(result);
}


void TKiseiCommand::Button40Click() {
  // The mode, the draw flag and the layer are read before Begin, which may prompt in the CAD.
  const diagrams::TStudyMode mode = StudyModeOf(form_.RadioGroup30);
  const bool draw = form_.CheckBox30.Checked;
  const std::string layer = form_.Edit64.Text;
  TSession s;
  if (!Begin(s)) return;
  diagrams::TKiseiMaxHeight result;
  {
    struct Restore {
      form::TForm1& form;
      ~Restore() {
        form.RunEsc();
        form.SetProgress(0);
      }
    } restore{form_};
    ui_.SetRunning(true);
    form_.SetCaption(form_.Label30, "");
    result = diagrams::KiseiMaxHeight(s.in, mode, model_.AryLineEnt, s.site, form_.Sun, ws_, ows_, &ui_);
  }
  last_.inputs = s.in;
  if (!KeepSearch(form_, last_, mode, result)) return;
  const std::string text = diagrams::MaxHeightText(mode, result);
  form_.SetCaption(form_.Label30, text);
  // The building is drawn only when CheckBox30 is on and the search found a height.
  if (draw && result.search.found) last_.drawn = diagrams::DrawStudyBuilding(*s.app, *s.doc, result.building, layer);
  s.utility->Prompt("\r\n" + text + "\r\n");
  last_.maxHeight = std::move(result);
}

}  // namespace shado::command
