/*
 * Turns the form-related options into control values on the tool window's form and into queued
 * prompt answers, and supplies a stderr front end so the form can run without a window.
 * FormOptions::declare only stores raw strings. apply() later reads the settings file through
 * FormCreate, then overrides controls in a fixed order, so individual options win over --set.
 * PromptOptions::queue pushes the selection first and then the point, pick and angle answers in
 * command-line order. FormSession ties the host, the scripted input queue, the platform hooks and
 * the form into one object that a drawing command works on.
 */
#include "app/cli/FormOptions.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>

#include "app/cli/CliContext.h"
#include "app/form/Settings.h"
#include "diagrams/points/Points.h"
#include "geometry/Geometry.h"
#include "base/Text.h"

namespace shado::cli {

namespace fs = std::filesystem;

namespace {

// Unlike plain getline, a trailing separator still yields an empty last field: "1,2," gives three
// parts, so the empty Z is counted and then checked like any other field.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) out.push_back(part);
  if (!s.empty() && s.back() == sep) out.emplace_back();
  return out;
}

double NumberOrUsage(const std::string& text, const std::string& option) {
  double v = 0;
  if (!TextToNumber(text, v)) throw UsageError(option + ": '" + text + "' is not a number");
  return v;
}

}  // namespace

// Accepts two or three fields, and Z stays 0 when omitted: "10,20" gives {10, 20, 0}. Each field
// is checked as a number under the option's name.
automation::GcadPoint PointOrUsage(const std::string& text, const std::string& option) {
  const auto parts = Split(text, ',');
  if (parts.size() < 2 || parts.size() > 3) throw UsageError(option + ": '" + text + "' is not X,Y[,Z]");
  automation::GcadPoint p{0, 0, 0};
  for (std::size_t i = 0; i < parts.size(); ++i) p[i] = NumberOrUsage(parts[i], option);
  return p;
}

// Only X and Y are read as numbers. Every field after them is joined back with commas as the name,
// so "5,7,A,B" gives the point (5,7,0) named "A,B". A trailing comma adds no empty name here.
PickedPoints ParsePickedPoints(const std::vector<std::string>& texts) {
  PickedPoints picked;
  for (const std::string& a : texts) {
    std::vector<std::string> parts;
    std::istringstream in(a);
    for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
    automation::GcadPoint p{0, 0, 0};
    if (parts.size() < 2 || !TextToNumber(parts[0], p[0]) || !TextToNumber(parts[1], p[1]))
      throw UsageError("--at: '" + a + "' is not X,Y[,NAME]");
    std::string name;
    for (std::size_t i = 2; i < parts.size(); ++i) name += (i > 2 ? "," : "") + parts[i];
    picked.emplace_back(p, name);
  }
  return picked;
}

// Only the coordinates are queued, and the names are applied later by NamePickedPoints. The final
// Enter ends the point prompt.
void QueuePickedPoints(const PickedPoints& picked, host::ScriptedInput& input) {
  for (const auto& [p, name] : picked) input.Point(p);
  input.Enter();
}

// Each grid row below the fixed rows is compared with every named pick within 0.00001 in X and Y.
// A later matching pick overwrites an earlier one, and rows whose X or Y cell is not a number are
// skipped. The control is reported as changed once, and only if some name was written.
void NamePickedPoints(const PickedPoints& picked, form::TForm1& f) {
  bool renamed = false;
  for (int r = f.StringGrid2.FixedRows; r < f.StringGrid2.RowCount(); ++r)
    for (const auto& [p, name] : picked) {
      if (name.empty()) continue;
      double x = 0, y = 0;
      if (!TextToNumber(f.StringGrid2.Cell(diagrams::kColX, r), x) ||
          !TextToNumber(f.StringGrid2.Cell(diagrams::kColY, r), y))
        continue;
      if (SamePoint2D(SetAcadPoint(x, y, 0), SetAcadPoint(p[0], p[1], 0), 0.00001)) {
        f.StringGrid2.SetCell(diagrams::kColName, r, name);
        renamed = true;
      }
    }
  if (renamed) f.Ui().ControlChanged(f.StringGrid2);
}

// The section ends at the first dot and the key at the first '=', so the value may itself hold
// dots or '='. "Touji.chk0=1" gives {"Touji", "chk0", "1"}, while "A=b.c" is rejected because its
// first dot comes after the '='.
SetOption ParseSetOption(const std::string& s) {
  const auto eq = s.find('=');
  const auto dot = s.find('.');
  if (eq == std::string::npos || dot == std::string::npos || dot > eq)
    throw UsageError("--set: '" + s + "' is not Section.Key=Value");
  return {s.substr(0, dot), s.substr(dot + 1, eq - dot - 1), s.substr(eq + 1)};
}

// True only for the process's std::cerr while descriptor 2 is a terminal; any other stream never
// gets the progress bar.
bool IsTerminal(const std::ostream& s) { return &s == &std::cerr && ::isatty(2); }

// ---------------------------------------------------------------- settings

void FormOptions::declare(CLI::App& sub) {
  // Values are kept as text and checked only in apply(), except season and clock, which CLI11
  // limits to their listed words.
  sub.add_option("--settings", settings, "Settings file to read (default: the user's; never written)")
      ->option_text("FILE");
  // With extra args disallowed, each --set takes exactly one value, and more keys need the flag
  // repeated.
  sub.add_option("--set", sets, "Set one key of the settings file, after reading it (repeatable)")
      ->option_text("Section.Key=Value")
      ->allow_extra_args(false);
  sub.add_option("--lat", lat, "Latitude: decimal degrees (35.6895) or D:M:S (35:41:22)")->option_text("LAT");
  sub.add_option("--north", north, "True north: drawing angle of north in degrees (90 = up)")
      ->option_text("DEG");
  sub.add_option("--season", season, "Season")->check(CLI::IsMember({"winter", "equinox", "summer"}));
  sub.add_option("--from", from, "First solar time (decimal hours)")->option_text("H");
  sub.add_option("--to", to, "Last solar time (decimal hours)")->option_text("H");
  sub.add_option("--step", step, "Time step: decimal hours, H:MM or minutes as Nmin (down to 1min)")
      ->option_text("H|H:MM|Nmin");
  sub.add_option("--plane", plane, "Measurement-plane height in metres")->option_text("M");
  sub.add_option("--date", date,
                 "The day of the sun as a date instead of the season: MM-DD or YYYY-MM-DD (declination and "
                 "equation of time of the low-precision solar position)")
      ->option_text("DATE");
  sub.add_option("--declination", declination, "The day of the sun as a declination in degrees (-23.5 .. 23.5)")
      ->option_text("DEG");
  sub.add_option("--clock", clock,
                 "What the times mean: solar (true solar time, the default) or standard (Japan Standard Time "
                 "at the site's longitude)")
      ->check(CLI::IsMember({"solar", "standard"}));
  sub.add_option("--lon", lon, "The site's longitude east: decimal degrees (139.77) or D:M:S (139:46:12)")
      ->option_text("DEG");
  sub.add_option("--legend-at", legendAt, "Where the legend goes (its top-left corner) instead of beside the diagram")
      ->option_text("X,Y");
}

namespace {

// A step given as decimal hours, H:MM or Nmin, as the decimal hours 間隔 takes.
std::string StepHours(const std::string& text) {
  // "15min" becomes 0.25 and a colon form goes through ParseDegreesText. A plain number is
  // returned as given and is checked later as --from/--to/--step are. "min" alone is too short for
  // the suffix test, so it falls through and fails that later check.
  double v = 0;
  if (text.size() > 3 && text.compare(text.size() - 3, 3, "min") == 0) {
    if (!TextToNumber(text.substr(0, text.size() - 3), v) || !(v >= 1))
      throw CliError("--step: '" + text + "' is not a number of minutes of at least 1");
    v /= 60;
  } else if (text.find(':') != std::string::npos) {
    if (!form::ParseDegreesText(text, v) || !(v > 0)) throw CliError("--step: '" + text + "' is not H:MM");
  } else {
    return text;
  }
  // The margin keeps exactly one minute, 1/60, from being rejected by rounding. %.12g then writes
  // it as 0.0166666666667.
  if (v < 1.0 / 60 - 1e-12) throw CliError("--step: '" + text + "' is shorter than one minute");
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.12g", v);
  return buf;
}

}  // namespace

// Starts from the user's default paths; only the settings file is replaced, and only when
// --settings was given.
form::TFormPaths FormOptions::paths() const {
  form::TFormPaths p = form::TFormPaths::User();
  if (!settings.empty()) p.SettingsFile = settings;
  return p;
}

void FormOptions::apply(form::TForm1& form) const {
  if (!settings.empty()) {
    std::error_code ec;
    // A missing or non-regular --settings file is reported here, before FormCreate reads the
    // settings.
    if (!fs::is_regular_file(settings, ec)) throw CliError("cannot read the settings file '" + settings + "'");
  }
  try {
    form.FormCreate();
  } catch (const std::exception& e) {
    throw CliError(std::string("cannot read the settings: ") + e.what());
  }

  // Each --set is applied in the given order after the file is read, so a repeated key keeps its
  // last value. An unknown key is a usage error.
  for (const std::string& s : sets) {
    const auto [section, key, value] = ParseSetOption(s);
    if (!form::ApplySetting(form, section, key, value))
      throw UsageError("--set: no settable key '" + section + "." + key + "'");
  }

  if (!lat.empty()) {
    // "35:41:22" puts 35, 41 and 22 into Edit3, Edit5 and Edit23, while "35.6895" puts 35.6895
    // there with 0 for minutes and seconds. Every part must be a number, and more than three parts
    // are refused.
    const auto parts = Split(lat, ':');
    if (parts.size() > 3) throw UsageError("--lat: '" + lat + "' is neither degrees nor D:M:S");
    for (const auto& p : parts) NumberOrUsage(p, "--lat");
    form.SetText(form.Edit3, parts[0]);
    form.SetText(form.Edit5, parts.size() > 1 ? parts[1] : "0");
    form.SetText(form.Edit23, parts.size() > 2 ? parts[2] : "0");
  }
  if (!north.empty()) {
    NumberOrUsage(north, "--north");
    form.SetText(form.Edit12, north);
  }
  if (!season.empty()) {
    static const std::map<std::string, int> index = {{"winter", 0}, {"equinox", 1}, {"summer", 2}};
    form.SetItemIndex(form.RadioGroup1, index.at(season));
    // Choosing a season also switches the day mode back to the season, so it overrides a day set
    // by the settings. A --date or --declination below switches it again.
    form.SetItemIndex(form.RadioGroup60, kDaySeason);
  }
  // Called even without --season, so the declination always matches whatever season the form now
  // holds.
  form.RadioGroup1Click();  // the declination of the season now chosen
  // The step is converted to decimal hours first, so all four values pass the same number check
  // before they are written.
  const std::string stepHours = step.empty() ? step : StepHours(step);
  const std::pair<const std::string*, form::TEdit*> times[] = {
      {&from, &form.Edit2}, {&to, &form.Edit7}, {&stepHours, &form.Edit11}, {&plane, &form.Edit4}};
  const char* names[] = {"--from", "--to", "--step", "--plane"};
  for (int i = 0; i < 4; ++i) {
    if (times[i].first->empty()) continue;
    NumberOrUsage(*times[i].first, names[i]);
    form.SetText(*times[i].second, *times[i].first);
  }

  // The day and the clock. Bad values are errors of the run (exit 1), named by their option.
  if (!date.empty() && !declination.empty()) throw UsageError("--date and --declination: give one of them");
  if (!date.empty()) {
    int y = 0, m = 0, d = 0;
    if (!form::ParseDateText(date, y, m, d)) throw CliError("--date: '" + date + "' is not MM-DD or YYYY-MM-DD");
    // A date without a year is checked against a reference year, and against a leap reference year
    // for 02-29, so "02-29" is accepted.
    if (!ValidDate(y > 0 ? y : (m == 2 && d == 29 ? kLeapReferenceYear : kReferenceYear), m, d))
      throw CliError("--date: '" + date + "' is no day of the calendar");
    form.SetItemIndex(form.RadioGroup60, kDayDate);
    form.SetText(form.Edit60, date);
  }
  if (!declination.empty()) {
    double v = 0;
    if (!TextToNumber(declination, v)) throw CliError("--declination: '" + declination + "' is not a number");
    // Written as a negated test so that a NaN value is rejected as well; the --lon range check
    // below does the same.
    if (!(std::fabs(v) <= 23.5)) throw CliError("--declination: '" + declination + "' is outside -23.5 .. 23.5");
    form.SetItemIndex(form.RadioGroup60, kDayDeclination);
    form.SetText(form.Edit61, declination);
  }
  if (!clock.empty()) form.SetItemIndex(form.RadioGroup61, clock == "standard" ? kClockStandard : kClockSolar);
  if (!lon.empty()) {
    double v = 0;
    if (!form::ParseDegreesText(lon, v)) throw CliError("--lon: '" + lon + "' is neither degrees nor D:M:S");
    if (!(std::fabs(v) <= 180)) throw CliError("--lon: '" + lon + "' is outside -180 .. 180");
    form.SetText(form.Edit62, lon);
  }
  if (!legendAt.empty()) {
    // Any Z given is dropped; only X and Y place the legend.
    const automation::GcadPoint p = PointOrUsage(legendAt, "--legend-at");
    form.LegendAt = std::array<double, 2>{p[0], p[1]};
  }
}

// ---------------------------------------------------------------- prompts

void PromptOptions::declare(CLI::App& sub, bool selectRequired) {
  auto* sel = sub.add_option("--select", select,
                             "Answer to the selection prompt: layer:A[,B] | window:x1,y1,x2,y2 | "
                             "crossing:x1,y1,x2,y2 | handles:H1[,H2] | all")
                  ->option_text("SPEC");
  // Commands whose Shape clears selectRequired accept a run without --select.
  if (selectRequired) sel->required();
  // The option pointers are kept so that queue() can match the entries of parse_order() to these
  // options.
  pointOpt = sub.add_option("--point", points, "Answer to the next point prompt")
                 ->option_text("X,Y[,Z]")
                 ->allow_extra_args(false);
  pickOpt = sub.add_option("--pick", picks, "Answer to the next pick prompt: handle:H | at:X,Y")
                ->option_text("handle:H|at:X,Y")
                ->allow_extra_args(false);
  angleOpt = sub.add_option("--angle", angles, "Answer to the next angle prompt (degrees)")
                 ->option_text("DEG")
                 ->allow_extra_args(false);
}

// "all" counts only without a colon, and "layer:" or "window:" with nothing after the colon fall
// to the error. "layer:A" selects by layer, while "layer:A,B" collects the object ids of
// model-space entities on any listed layer, compared ignoring case. Each entity is added at most
// once.
host::InputAnswer ParseSelection(const std::string& spec, const host::Document& doc) {
  host::SelectionSpec s;
  const auto colon = spec.find(':');
  const std::string how = spec.substr(0, colon);
  const std::string rest = colon == std::string::npos ? "" : spec.substr(colon + 1);
  if (how == "all" && colon == std::string::npos) {
    s.how = host::SelectionSpec::How::All;
  } else if (how == "layer" && !rest.empty()) {
    const auto layers = Split(rest, ',');
    if (layers.size() == 1) {
      s.how = host::SelectionSpec::How::Layer;
      s.layer = layers[0];
    } else {
      // Several layers: the entities on any of them, by object id.
      s.how = host::SelectionSpec::How::Objects;
      for (const host::Entity& e : doc.modelSpace().entities()) {
        if (e.paperSpace) continue;
        for (const auto& l : layers)
          if (base::EqualsIgnoreCase(e.layer, l)) {
            s.objectIds.push_back(e.objectId());
            break;
          }
      }
    }
  } else if ((how == "window" || how == "crossing") && !rest.empty()) {
    const auto parts = Split(rest, ',');
    if (parts.size() != 4) throw UsageError("--select " + how + ": give x1,y1,x2,y2");
    s.how = how == "window" ? host::SelectionSpec::How::Window : host::SelectionSpec::How::Crossing;
    s.corner1 = {NumberOrUsage(parts[0], "--select"), NumberOrUsage(parts[1], "--select"), 0};
    s.corner2 = {NumberOrUsage(parts[2], "--select"), NumberOrUsage(parts[3], "--select"), 0};
  } else if (how == "handles" && !rest.empty()) {
    s.how = host::SelectionSpec::How::Handles;
    // Empty fields are skipped, so "handles:A,,B" gives two handles and "handles:," gives none.
    for (const auto& h : Split(rest, ','))
      if (!h.empty()) s.handles.push_back(h);
  } else {
    throw UsageError("--select: '" + spec +
                     "' is not layer:A[,B], window:x1,y1,x2,y2, crossing:x1,y1,x2,y2, handles:H[,H] or all");
  }
  return host::InputAnswer::Select(std::move(s));
}

void PromptOptions::queue(const CLI::App& sub, const host::Document& doc, host::ScriptedInput& input) const {
  // The selection is always the first answer, wherever --select stood on the command line.
  if (!select.empty()) input.Push(ParseSelection(select, doc));
  std::size_t p = 0, k = 0, a = 0;
  // parse_order lists an option once per occurrence, so "--point 1,2 --angle 30 --point 3,4"
  // queues a point, the text "30" and another point. The counters p, k and a step through each
  // option's values.
  for (const CLI::Option* opt : sub.parse_order()) {
    if (opt == pointOpt && p < points.size()) {
      input.Point(PointOrUsage(points[p++], "--point"));
    } else if (opt == pickOpt && k < picks.size()) {
      const std::string& pick = picks[k++];
      // "handle:" with nothing after it fails the length test and falls to the error.
      if (pick.rfind("handle:", 0) == 0 && pick.size() > 7)
        input.PickHandle(pick.substr(7));
      else if (pick.rfind("at:", 0) == 0)
        input.PickAt(PointOrUsage(pick.substr(3), "--pick"));
      else
        throw UsageError("--pick: '" + pick + "' is not handle:H or at:X,Y");
    } else if (opt == angleOpt && a < angles.size()) {
      // The angle is only checked as a number; the original text is what is typed into the prompt.
      NumberOrUsage(angles[a], "--angle");
      input.Type(angles[a++]);
    }
  }
}

// ---------------------------------------------------------------- the front end

void CliFormUi::ControlChanged(const form::TControl& control) {
  // Only progress bars are drawn, and only when the front end was built for a terminal. Max is
  // clamped to at least 1 and the position to 0..max. A redraw happens only when the shown value
  // changes: Position 50 of Max 200 fills 50*30/200 = 7 of the 30 cells.
  auto* bar = dynamic_cast<const form::TProgressBar*>(&control);
  if (!bar || !progressBar_) return;
  const int max = bar->Max > 0 ? bar->Max : 1;
  const int pos = std::min(std::max(bar->Position, 0), max);
  if (bar->Position <= 0 && !showing_) return;
  if (pos == lastShown_) return;
  lastShown_ = pos;
  const int width = 30;
  const int filled = static_cast<int>(static_cast<long long>(pos) * width / max);
  err_ << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
       << std::string(static_cast<std::size_t>(width - filled), ' ') << "] " << pos << "/" << max << std::flush;
  showing_ = true;
  // A position of zero or less, after a bar was shown, draws once more and then clears the line.
  if (bar->Position <= 0) FinishProgress();
}

void CliFormUi::FinishProgress() {
  if (!showing_) return;
  // 48 spaces cover the 30-cell bar, its brackets and the pos/max counter.
  err_ << "\r" << std::string(48, ' ') << "\r" << std::flush;
  showing_ = false;
  lastShown_ = -1;
}

// The message box always answers Ok and marks the run as failed, which is how TakeBuilding tells a
// failing button from a quiet one.
form::TModalResult CliFormUi::MessageBox(const std::string& text, const std::string& caption, form::TMsgButtons,
                                         form::TMsgIcon) {
  FinishProgress();
  err_ << caption << ": " << text << "\n";
  failed_ = true;
  return form::TModalResult::Ok;
}

void CliFormUi::ShowError(const std::string& text) {
  FinishProgress();
  err_ << "shado-cli: error: " << text << "\n";
  failed_ = true;
}

// ---------------------------------------------------------------- a session

FormSession::FormSession(std::ostream& err, std::unique_ptr<host::Document> drawing)
    : ui(err, IsTerminal(err)),
      host(objects, windows, std::move(drawing)),
      input(std::make_shared<host::ScriptedInput>()),
      platform{objects, windows, clock, [this] { host.ProcessEvents(); }, {}, {}} {
  // The host takes its prompt answers from this queue, and both the form's UI and the platform
  // pump the host's events while a command runs.
  host.SetInputSource(input);
  ui.pump = [this] { host.ProcessEvents(); };
  // The layers a drawing makes take the colours of the settings, as in the window.
  host.SetNewLayerColor([this](const std::string& name) { return form ? form->NewLayerColor(name) : 0; });
}

FormSession::~FormSession() = default;

// Prints only the history added since the last call, kept in historyShown_. If the history got
// shorter, the mark is reset and nothing is printed. Carriage returns and blank lines are dropped,
// along with every line holding the cancel echo, and the progress bar is cleared before any
// output.
void FormSession::FlushHistory(std::ostream& err) {
  const std::string all = host.HistoryText();
  if (all.size() <= historyShown_) {
    historyShown_ = all.size();
    return;
  }
  std::string fresh = all.substr(historyShown_);
  historyShown_ = all.size();
  // The lines of the history, without the echo of the cancel character every command starts with.
  std::string out, line;
  std::istringstream lines(fresh);
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.find("*キャンセル*") != std::string::npos) continue;
    out += line + "\n";
  }
  if (out.empty()) return;
  ui.FinishProgress();
  err << out;
  if (out.back() != '\n') err << "\n";
}

}  // namespace shado::cli
