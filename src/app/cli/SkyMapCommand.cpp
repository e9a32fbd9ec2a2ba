// shado-cli skymap IN.dxf -o OUT.dxf --select SPEC --at X,Y[,NAME[,HEIGHT_M]]... --type A|B [--batch]
// [--point X,Y]...: the sky maps (天空図) of measurement points with their result texts and, when their
// boxes are on, the area calculation table (求積表) and the building position table (建物位置確認表),
// written into a copy of the drawing; --png / --pdf print them.
#include <CLI/CLI.hpp>
#include <array>

#include "app/cli/DrawingCommand.h"

namespace shado::cli {

namespace {

// The parsed option texts are kept in the fields. check turns at_ into points_, and work reads
// only points_. configure writes the scale and plane height to the form, and work fills
// StringGrid1 with one row per point before it runs the map buttons.
class SkyMapCommand : public DrawingCommand {
 public:
  SkyMapCommand()
      : DrawingCommand({"skymap",
                        "Draw the sky maps (天空図) of measurement points around the selected building, with their "
                        "result texts, area calculation tables (求積表) and building position tables (建物位置確認表)",
                        "The drawing with the building", "Where to write the drawing with the sky maps"}) {}

 protected:
  void declareOptions(CLI::App& sub) override {
    // allow_extra_args(false) makes each --at take exactly one X,Y[,NAME[,HEIGHT_M]] text, so the
    // rows follow the order of the --at options.
    sub.add_option("--at", at_,
                   "A measurement point (repeatable, in grid order); the name defaults to the row number, the "
                   "height to the plane height (Tenku.Takasa)")
        ->option_text("X,Y[,NAME[,HEIGHT_M]]")
        ->allow_extra_args(false)
        ->required();
    sub.add_option("--type", type_, "The map type: A (small, Tenku.Hankei) or B (large, Tenku.HankeiB)")
        ->check(CLI::IsMember({"A", "B"}))
        ->option_text("A|B");
    sub.add_flag("--batch", batch_,
                 "All maps in a row (一括): the first --point is the centre of the first map, the next ones "
                 "follow at the X pitch (Tenku.IkkatsuA / Tenku.IkkatsuB, paper mm); only hatch and result "
                 "texts are drawn");
    // scale_ stays empty when --scale is not given, and configure then leaves Edit19 as the form
    // has it.
    sub.add_option("--scale", scale_, "Drawing scale denominator (Tenku.Syakudo)")->option_text("N");
  }

  void declared(CLI::App& sub) override {
    sub.footer(
        "Without --batch each --at row gets its map as 作図 draws it, and every placement the drawing asks "
        "for takes the next --point: the map's centre, then the area table's top-left corner (Tenku.Kyuseki / "
        "Tenku.KyusekiB), then the position table's (Tenku.tateiti / Tenku.tateitiB). The tables and triangles "
        "come with the triangle methods only: --set Tenku.Menseki=1 (planned) or 2 (conforming); 0 is AREA.\n"
        "Settings: Tenku.Syakudo (scale), Tenku.Hankei/HankeiB (radius, paper mm), Tenku.Moji/MojiB (text "
        "height), Tenku.Memori/MemoriB (scale marks, degrees), Tenku.Hatch/HatchB (hatch, degrees), "
        "Tenku.Kaiten (turn the map to true north), Common.makita (true north), Layer.Tenku / Tmemori / "
        "Thatch / Tsansya / Ttateiti (layers).");
  }

  void check() override {
    CheckScale(scale_);
    // In batch mode the first --point is the first map's centre, so a run without one is refused
    // before anything is read.
    if (batch_ && prompts_.points.empty())
      throw UsageError("skymap --batch: give the centre of the first map with --point");
    points_ = MeasurementPoints(at_);
  }

  void configure(FormSession& s) override {
    form::TForm1& f = *s.form;
    if (!scale_.empty()) f.SetText(f.Edit19, scale_);
    // Edit17 is also the height that work copies into rows given without HEIGHT_M.
    if (!options_.plane.empty()) f.SetText(f.Edit17, options_.plane);
  }

  int work(Context& ctx, FormSession& s, command::TShadoCommands& commands) override {
    form::TForm1& f = *s.form;
    const std::vector<std::array<std::string, 4>>& points = points_;
    // If TakeBuilding fails, the run ends before the grid is touched.
    if (!TakeBuilding(ctx, s, commands)) return kExitError;

    form::TStringGrid& g = f.StringGrid1;
    // The grid gets one row per point below its fixed rows. For example, 3 points with 1 fixed row
    // give a RowCount of 4 and data rows 1 to 3.
    g.SetRowCount(static_cast<int>(points.size()) + g.FixedRows);
    for (std::size_t i = 0; i < points.size(); ++i) {
      const int r = static_cast<int>(i) + g.FixedRows;
      const auto& p = points[i];
      g.SetCell(0, r, std::to_string(i + 1));
      g.SetCell(1, r, p[0]);
      g.SetCell(2, r, p[1]);
      // A point with no name gets its 1-based position, so the third --at without a NAME is named
      // "3".
      g.SetCell(3, r, p[2].empty() ? std::to_string(i + 1) : p[2]);
      g.SetCell(4, r, p[3].empty() ? f.Edit17.Text : p[3]);
    }

    const bool b = type_ == "B";
    if (batch_) {
      // Batch mode runs a single button once for all rows, not once per row.
      if (!f.Run(b ? "Button24" : "Button18")) return kExitError;
    } else {
      f.CheckBox9.Checked = false;
      for (int r = g.FixedRows; r < g.RowCount(); ++r) {
        // Making each data row the current row before its button runs draws one map per point. The
        // first failing run stops the loop with an error.
        g.Row = r;
        if (!f.Run(b ? "Button14" : "Button13")) return kExitError;
      }
    }
    // Progress is finished and the history flushed before the failure test, so the messages of a
    // failed run are still printed.
    s.ui.FinishProgress();
    s.FlushHistory(ctx.err());
    if (s.ui.Failed()) return kExitError;
    // Scripted answers that were never asked for only give a note; they do not change the exit
    // code.
    if (s.input->Remaining() > 0)
      ctx.err() << "shado-cli: note: " << s.input->Remaining() << " answer(s) were not asked for\n";

    SaveDrawing(ctx, s);
    return kExitOk;
  }

 private:
  // type_ defaults to "B", so leaving out --type draws the large map.
  std::string scale_, type_ = "B";
  std::vector<std::string> at_;
  bool batch_ = false;
  std::vector<std::array<std::string, 4>> points_;
};

}  // namespace

std::unique_ptr<Command> makeSkyMapCommand() { return std::make_unique<SkyMapCommand>(); }

}  // namespace shado::cli
