// shado-cli points IN.dxf --select SPEC (--at X,Y[,NAME] ... | --marks SPEC) [--csv] [-o OUT.dxf --point X,Y]:
// the shadow hours and entry/exit times of specific points (特定点), printed as the point grid; with
// -o the result table is drawn into a copy of the drawing.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>
#include <sstream>

#include "app/cli/DrawingCommand.h"
#include "diagrams/points/Points.h"
#include "geometry/Geometry.h"

namespace shado::cli {

namespace {

// Columns of --csv, in the grid's order.
constexpr const char* kCsvHeader = "no,x,y,name,duration,in1,out1,in2,out2,in3,out3";

// The field is returned unchanged unless it holds a comma, a quote, CR or LF, or starts or ends
// with a space. In that case it is wrapped in quotes and each inner quote is doubled. For example,
// a"b becomes "a""b".
std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos && (s.empty() || (s.front() != ' ' && s.back() != ' ')))
    return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// Columns a text takes on a terminal: wide characters (CJK, full-width forms) two, others one.
std::size_t DisplayWidth(const std::string& s) {
  // Decodes UTF-8 by its lead byte and counts one column or two per code point. Every code point
  // from U+1100 up counts two, except half-width katakana U+FF61 to U+FF9F, so "A点" is 3 columns.
  std::size_t w = 0;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = c;
    int len = 1;
    if (c >= 0xF0) len = 4, cp = c & 0x07;
    else if (c >= 0xE0) len = 3, cp = c & 0x0F;
    else if (c >= 0xC0) len = 2, cp = c & 0x1F;
    // A sequence cut short at the end of the string stops at the string's end. A stray
    // continuation byte counts as one column on its own.
    for (int k = 1; k < len && i + static_cast<std::size_t>(k) < s.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    i += static_cast<std::size_t>(len);
    const bool halfKana = cp >= 0xFF61 && cp <= 0xFF9F;
    w += (cp >= 0x1100 && !halfKana) ? 2 : 1;
  }
  return w;
}

// Only spaces are trimmed. An empty string, or one of spaces only, gives an empty string.
std::string Trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

class PointsCommand : public DrawingCommand {
 public:
  PointsCommand()
      : DrawingCommand({"points", "Shadow hours, entry and exit times of specific points (特定点)",
                        "The drawing with the building",
                        "Also draw the result table (placed at the next --point) into a copy of the drawing", false,
                        true, false}) {}

 protected:
  // allow_extra_args(false) makes each --at take exactly one value, so several points need --at
  // repeated. --marks excludes --at, so the two ways of giving points cannot be mixed.
  void declareOptions(CLI::App& sub) override {
    auto* at = sub.add_option("--at", at_, "A point, as if picked one by one (repeatable); NAME names it")
                   ->option_text("X,Y[,NAME]")
                   ->allow_extra_args(false);
    sub.add_option("--marks", marks_,
                   "The circles (points) and texts (names) of the marks, selected as --select takes it")
        ->option_text("SPEC")
        ->excludes(at);
    sub.add_option("--points-plane", pointsPlane_, "Height of the points' plane in metres (Tokutei.takasa)")
        ->option_text("M");
    sub.add_option("--points-step", pointsStep_,
                   "Evaluation step in seconds (Touji.kankaku): 10, 30, 60, or 1, 3, 6 (the 1/10 option)")
        ->check(CLI::IsMember({"10", "30", "60", "1", "3", "6"}))
        ->option_text("10|30|60|1|3|6");
    sub.add_flag("--csv", csv_, "Print the grid as CSV: " + std::string(kCsvHeader));
  }

  // Neither --at nor --marks is a usage error. The --at texts are parsed here, so a malformed
  // point fails before a drawing is loaded.
  void check() override {
    if (at_.empty() && marks_.empty()) throw UsageError("give the points with --at X,Y[,NAME] or --marks SPEC");
    // The picked points and their names, checked before anything runs.
    picked_ = ParsePickedPoints(at_);
  }

  // The plane text is only checked as a number; the text as typed goes into Edit6. For the step,
  // 10, 30 and 60 select items 0, 1 and 2. The values 1, 3 and 6 select the same items with
  // CheckBox2 checked, so 3 gives item 1 checked. steps.at cannot miss, because IsMember allows
  // only these six values.
  void configure(FormSession& s) override {
    form::TForm1& f = *s.form;
    if (!pointsPlane_.empty()) {
      double v = 0;
      if (!TextToNumber(pointsPlane_, v)) throw UsageError("--points-plane: '" + pointsPlane_ + "' is not a number");
      f.SetText(f.Edit6, pointsPlane_);
    }
    if (!pointsStep_.empty()) {
      static const std::map<std::string, std::pair<int, bool>> steps = {
          {"10", {0, false}}, {"30", {1, false}}, {"60", {2, false}},
          {"1", {0, true}},   {"3", {1, true}},   {"6", {2, true}}};
      const auto [index, tenth] = steps.at(pointsStep_);
      f.SetItemIndex(f.RadioGroup3, index);
      f.SetChecked(f.CheckBox2, tenth);
    }
  }

  // The building, as 取得 takes it; the points and the table's place are answered later.
  void answer(FormSession& s) override { s.input->Push(ParseSelection(prompts_.select, s.host.document())); }

  int work(Context& ctx, FormSession& s, command::TShadoCommands& commands) override {
    form::TForm1& f = *s.form;
    const auto& picked = picked_;
    if (!TakeBuilding(ctx, s, commands)) return kExitError;

    // The points, as picked one by one or selected as marks; the computation follows.
    s.input->Clear();
    // Picked points are queued as clicks for Button21. Otherwise the marks are answered as one
    // selection for Button22.
    if (!picked.empty()) {
      QueuePickedPoints(picked, *s.input);
      if (!f.Run("Button21")) return kExitError;
    } else {
      s.input->Push(ParseSelection(marks_, s.host.document()));
      if (!f.Run("Button22")) return kExitError;
    }
    s.ui.FinishProgress();
    s.FlushHistory(ctx.err());
    // An empty grid is reported with its own message before the general failure test, so the user
    // learns whether no circle was found or no point was taken.
    if (!diagrams::HasPointRow(command::TPointsCommand::Rows(f.StringGrid2)))
      throw CliError(picked.empty() ? "the marks hold no circle" : "no point was taken");
    if (s.ui.Failed()) return kExitError;

    // Names given with --at replace the ones found in the drawing.
    NamePickedPoints(picked, f);

    // The prompts are copied with the building's selection cleared, because the building was
    // already taken. Only the remaining answers, such as the table's place from --point, are
    // queued for Button15.
    if (!output_.empty()) {
      s.input->Clear();
      PromptOptions answers = prompts_;
      answers.select.clear();
      answers.queue(*sub_, s.host.document(), *s.input);
      if (!f.Run("Button15") || s.ui.Failed()) return kExitError;
      s.FlushHistory(ctx.err());
      SaveDrawing(ctx, s);
    }
    // The grid is printed last, after NamePickedPoints has written the --at names, so the output
    // shows those names.
    Print(ctx.out(), command::TPointsCommand::Rows(f.StringGrid2));
    return s.ui.Failed() ? kExitError : kExitOk;
  }

 private:
  void Print(std::ostream& out, const diagrams::TPointRows& rows) const {
    if (csv_) {
      out << kCsvHeader << "\n";
      for (const auto& row : rows) {
        for (int c = 0; c < diagrams::kPointColumns; ++c) out << (c ? "," : "") << CsvField(row[c]);
        out << "\n";
      }
      return;
    }
    // The first row holds the trimmed headers. Column widths come from display columns rather than
    // bytes, so wide names stay aligned. The last column is not padded, and each line is trimmed
    // of edge spaces.
    std::vector<std::vector<std::string>> table;
    table.emplace_back();
    for (const char* h : diagrams::kPointHeaders) table.back().push_back(Trimmed(h));
    for (const auto& row : rows) table.emplace_back(row.cells.begin(), row.cells.end());
    std::vector<std::size_t> width(diagrams::kPointColumns, 0);
    for (const auto& line : table)
      for (std::size_t c = 0; c < line.size(); ++c) width[c] = std::max(width[c], DisplayWidth(line[c]));
    for (const auto& line : table) {
      std::string text;
      for (std::size_t c = 0; c < line.size(); ++c) {
        if (c) text += "  ";
        text += line[c];
        if (c + 1 < line.size()) text += std::string(width[c] - DisplayWidth(line[c]), ' ');
      }
      out << Trimmed(text) << "\n";
    }
  }

  std::string marks_, pointsPlane_, pointsStep_;
  std::vector<std::string> at_;
  bool csv_ = false;
  // Set by check and read in work. It is empty when the points come from --marks.
  PickedPoints picked_;
};

}  // namespace

std::unique_ptr<Command> makePointsCommand() { return std::make_unique<PointsCommand>(); }

}  // namespace shado::cli
