// shado-cli sky IN.dxf --select SPEC (--at X,Y[,NAME[,HEIGHT_M]]... | --marks SPEC) [--csv]: the sky
// factor (天空率) of measurement points: the planned, conforming and AREA values of the grid of tab
// 天空２, computed by its 再計算.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <ostream>
#include <sstream>

#include "app/cli/DrawingCommand.h"
#include "automation/Automation.h"
#include "automation/RunningObjects.h"
#include "cad/DrawingOutput.h"
#include "diagrams/points/Points.h"
#include "sky/Recalc.h"

namespace shado::cli {

namespace {

// getline drops a trailing empty field, so it is added back. For example "1,2," gives three parts
// {"1","2",""}, while "1,2" gives two; an empty string gives none.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) out.push_back(part);
  if (!s.empty() && s.back() == sep) out.emplace_back();
  return out;
}

// Only spaces are trimmed, not tabs; a text of nothing but spaces gives an empty string.
std::string Trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Columns a text takes on a terminal: characters of three or four UTF-8 bytes (kana, kanji, full-width
// forms) take two.
std::size_t DisplayWidth(const std::string& s) {
  std::size_t w = 0;
  for (unsigned char c : s) {
    // Continuation bytes are skipped, and a lead byte of 0xE0 or more counts two columns. For
    // example, 日影 is six bytes but four columns, and a two-byte accented letter counts one.
    if ((c & 0xC0) == 0x80) continue;
    w += c >= 0xE0 ? 2 : 1;
  }
  return w;
}

// A field holding a comma, a quote, CR or LF is quoted with its quotes doubled; for example a"b
// becomes "a""b".
std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

class SkyCommand : public DrawingCommand {
 public:
  SkyCommand()
      : DrawingCommand({"sky", "The sky factor (天空率) of measurement points around the selected building",
                        "The drawing with the building", nullptr, false, true, false}) {}

 protected:
  void declareOptions(CLI::App& sub) override {
    auto* at = sub.add_option("--at", at_,
                              "A measurement point (repeatable, in grid order); the name defaults to the row "
                              "number, the height to the plane height (Tenku.Takasa)")
                   ->option_text("X,Y[,NAME[,HEIGHT_M]]")
                   ->allow_extra_args(false);
    auto* marks = sub.add_option("--marks", marks_,
                                 "Measurement points from marks in the drawing, as 測定点一括取得: the centres "
                                 "of the selected circles, named by a selected text near them; selection as "
                                 "--select; heights are the plane height (Tenku.Takasa)")
                      ->option_text("SPEC");
    // The points come from exactly one source; check() rejects a run that gives neither.
    at->excludes(marks);
    sub.add_option("--scale", scale_, "Drawing scale denominator (Tenku.Syakudo)")->option_text("N");
    sub.add_flag("--csv", csv_, "Print no,x,y,name,height,planned,conforming,area as CSV");
  }

  void declared(CLI::App& sub) override {
    sub.footer(
        "Settings: Tenku.Syakudo (scale), Tenku.Hankei / Tenku.HankeiB (sky-map radii A / B in paper mm; the "
        "larger is computed), Tenku.Takasa (plane height, metres; --plane sets it here), Common.makita (true "
        "north).\nA point without a result prints empty cells; \"全周\": the building surrounds the point all "
        "round, no value applies.");
  }

  void check() override {
    if (at_.empty() && marks_.empty()) throw UsageError("sky: give the measurement points with --at or --marks");
    CheckScale(scale_);
    // The --at points are checked before any work is done.
    points_ = MeasurementPoints(at_);
  }

  // --plane goes into Edit17, whose text later fills every blank height in the grid.
  void configure(FormSession& s) override {
    form::TForm1& f = *s.form;
    if (!scale_.empty()) f.SetText(f.Edit19, scale_);
    if (!options_.plane.empty()) f.SetText(f.Edit17, options_.plane);
  }

  int work(Context& ctx, FormSession& s, command::TShadoCommands& commands) override {
    form::TForm1& f = *s.form;
    // This is a reference, so the rows from --marks are appended to points_ itself.
    std::vector<std::array<std::string, 4>>& points = points_;
    commands.Sky().ExplainNotApplicable = false;

    if (!TakeBuilding(ctx, s, commands)) return kExitError;

    if (!marks_.empty()) {
      s.input->Push(ParseSelection(marks_, s.host.document()));
      // Mark rows fill x, y and the name and leave the height blank, so the plane height applies.
      for (const auto& row : MarkRows(s)) points.push_back({row[1], row[2], row[3], ""});
      if (points.empty()) throw CliError("--marks: the selection holds no circle");
    }

    form::TStringGrid& g = f.StringGrid1;
    // The grid gets one row per point below the fixed rows; for example, three points with one
    // fixed row give four rows.
    g.SetRowCount(static_cast<int>(points.size()) + g.FixedRows);
    for (std::size_t i = 0; i < points.size(); ++i) {
      const int r = static_cast<int>(i) + g.FixedRows;
      const auto& p = points[i];
      g.SetCell(0, r, std::to_string(i + 1));
      g.SetCell(1, r, p[0]);
      g.SetCell(2, r, p[1]);
      // A blank name becomes the row number, e.g. "2" for the second point, and a blank height
      // becomes Edit17's text.
      g.SetCell(3, r, p[2].empty() ? std::to_string(i + 1) : p[2]);
      g.SetCell(4, r, p[3].empty() ? f.Edit17.Text : p[3]);
    }

    // The progress is ended before the result is tested, so a failed run also closes it.
    const bool ok = f.Run("Button9");
    s.ui.FinishProgress();
    if (!ok) return kExitError;
    Print(ctx.out(), g);
    // The note is printed at most once, for the first row whose planned cell holds the
    // not-applicable text. The column count is checked first, so a narrower grid is never read
    // past its end.
    for (int r = g.FixedRows; r < g.RowCount(); ++r)
      if (g.ColCount() > sky::kColPlanned && g.Cell(sky::kColPlanned, r) == sky::kNotApplicableText) {
        ctx.err() << "shado-cli: note: " << sky::kNotApplicableReason << "\n";
        break;
      }
    return s.ui.Failed() ? kExitError : kExitOk;
  }

 private:
  // The circles and texts of the marks selection, through the drawing host as 測定点一括取得 reads them:
  // grid rows numbered and named as there.
  static diagrams::TPointRows MarkRows(FormSession& s) {
    // Circles are taken by their centre with z set to 0, texts with their full insertion point and
    // string. Every other kind of entity in the selection is ignored.
    auto doc = automation::ConnectCad(s.objects)->ActiveDocument();
    auto set = doc->SelectionSets()->Add("ssTemp");
    cad::TSelectionSetDeleter deleteSet(set);
    set->SelectOnScreen({});
    std::vector<TAcadPoint> centres;
    std::vector<diagrams::TNameText> texts;
    for (int i = 0, n = set->Count(); i < n; ++i) {
      auto e = set->Item(i);
      const std::string kind = e->ObjectName();
      if (kind == "AcDbCircle") {
        const automation::GcadPoint c = std::dynamic_pointer_cast<automation::IGcadCircle>(e)->Center();
        centres.push_back(SetAcadPoint(c[0], c[1], 0));
      } else if (kind == "AcDbText") {
        auto t = std::dynamic_pointer_cast<automation::IGcadText>(e);
        const automation::GcadPoint p = t->InsertionPoint();
        texts.push_back({SetAcadPoint(p[0], p[1], p[2]), t->TextString()});
      }
    }
    TTempPointList marks = diagrams::PointsFromMarks(centres, texts);
    return diagrams::TempPointsToSG(marks);
  }

  void Print(std::ostream& out, const form::TStringGrid& g) const {
    const int cols = sky::kGridColumns;
    // A column the grid lacks reads as empty, so both CSV and table still print all kGridColumns
    // columns.
    auto cell = [&](int c, int r) { return c < g.ColCount() ? g.Cell(c, r) : std::string(); };
    if (csv_) {
      out << "no,x,y,name,height,planned,conforming,area\n";
      for (int r = g.FixedRows; r < g.RowCount(); ++r) {
        for (int c = 0; c < cols; ++c) out << (c ? "," : "") << CsvField(cell(c, r));
        out << "\n";
      }
      return;
    }
    // Widths are taken over every row, the header included, so the subtraction for the padding
    // below never goes negative.
    std::vector<std::size_t> width(cols, 0);
    for (int r = 0; r < g.RowCount(); ++r)
      for (int c = 0; c < cols; ++c) width[c] = std::max(width[c], DisplayWidth(Trimmed(cell(c, r))));
    for (int r = 0; r < g.RowCount(); ++r) {
      std::string line;
      for (int c = 0; c < cols; ++c) {
        const std::string t = Trimmed(cell(c, r));
        const std::string pad(width[c] - DisplayWidth(t), ' ');
        // Names left, numbers right.
        line += (c ? "  " : "") + (c == 3 || r == 0 ? t + pad : pad + t);
      }
      // Trailing spaces are cut; a line of nothing but spaces becomes empty, since npos plus one
      // is 0.
      out << line.substr(0, line.find_last_not_of(' ') + 1) << "\n";
    }
  }

  std::string marks_, scale_;
  std::vector<std::string> at_;
  bool csv_ = false;
  std::vector<std::array<std::string, 4>> points_;
};

}  // namespace

// Each --at text must have two to four parts. X and Y must be numbers, the height only when given,
// and the name is neither trimmed nor checked. For example, "10, 20,A" gives {"10","20","A",""},
// and "10,20,,1.5" gives a blank name with height 1.5.
std::vector<std::array<std::string, 4>> MeasurementPoints(const std::vector<std::string>& at) {
  std::vector<std::array<std::string, 4>> points;
  for (const std::string& a : at) {
    auto parts = Split(a, ',');
    if (parts.size() < 2 || parts.size() > 4) throw UsageError("--at: '" + a + "' is not X,Y[,NAME[,HEIGHT_M]]");
    parts.resize(4);
    for (int i : {0, 1, 3}) {
      parts[i] = Trimmed(parts[i]);
      double v = 0;
      if ((i < 3 || !parts[i].empty()) && !TextToNumber(parts[i], v))
        throw UsageError("--at: '" + parts[i] + "' in '" + a + "' is not a number");
    }
    points.push_back({parts[0], parts[1], parts[2], parts[3]});
  }
  return points;
}

// An empty scale is allowed; a text that is not a number, or a value of 0 or less such as "-5", is
// rejected.
void CheckScale(const std::string& scale) {
  double v = 0;
  if (!scale.empty() && (!TextToNumber(scale, v) || v <= 0)) throw UsageError("--scale: '" + scale + "' is not a scale");
}

std::unique_ptr<Command> makeSkyCommand() { return std::make_unique<SkyCommand>(); }

}  // namespace shado::cli
