// shado-cli sheet IN.dxf --select SPEC --site SPEC -o SHEET.pdf: the application sheet (申請図) of the
// selected building on the selected site: the hourly diagram, the equal-time diagram with the 5 m and
// 10 m lines and the verdict, the sun table and, with --at, the specific-point table, as one vector PDF.
// Exit codes as check: 0 complies, 3 does not.
#include <CLI/CLI.hpp>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <optional>
#include <sstream>

#include "app/cli/DrawingCommand.h"
#include "app/cli/SiteOptions.h"
#include "app/cli/SkyOptions.h"
#include "app/command/KiseiCommand.h"
#include "app/command/PointsCommand.h"
#include "app/command/SheetCommand.h"
#include "geometry/Geometry.h"

namespace shado::cli {

namespace {

// Exit code for a sheet that is written but whose regulation check, or its added sky-factor check,
// fails. Errors return kExitError instead, so 3 always means the run itself completed.
constexpr int kExitFails = 3;

// Reads the command line in check(), sets the form in configure(), then in work() takes the
// building. It optionally places the --at points through Button21 and hands the site, the limits,
// the paper and the sky input to TSheetCommand as one request. Its Last() result gives the printed
// summary and the exit code.
class SheetCliCommand : public DrawingCommand {
 public:
  SheetCliCommand()
      : DrawingCommand({"sheet",
                        "The application sheet as one vector PDF: 時刻日影図, 等時間日影図 with the 5 m and 10 m lines, the "
                        "limits' lines and the verdict, 日影倍率表 and, with --at, the specific-point table; each page "
                        "with a title block, a scale bar and a north arrow over the drawing (exit 0: complies, 3: does "
                        "not, as check)",
                        "The drawing with the building and the site", "The PDF to write (SHEET.pdf)", true, true, false}) {}

 protected:
  // The sky-factor options are all optional here, unlike skycheck, where --kind and --zone are
  // required; checkSky() makes the others depend on --kind.
  void declareOptions(CLI::App& sub) override {
    AddSiteOption(sub, site_);
    sub.add_option("--limits", kisei_.limits, "Limits in hours beyond the 5 m and the 10 m line (default: Kisei.kubun)")
        ->option_text("H5,H10");
    sub.add_option("--window", kisei_.window, "Solar-time window of the check: 8-16 or 9-15 (default: Kisei.jikan)")
        ->check(CLI::IsMember({"8-16", "9-15"}))
        ->option_text("8-16|9-15");
    sub.add_option("--relax", kisei_.relax, "A side facing a road or water and its width in metres, as check takes it")
        ->option_text("SIDE_INDEX:WIDTH");
    sub.add_option("--eval-step", kisei_.evalStep, "Evaluation step in seconds: 10, 30 or 60 (default: Touji.kankaku2)")
        ->check(CLI::IsMember({"10", "30", "60"}))
        ->option_text("10|30|60");
    sub.add_option("--title", title_, "The title (件名) of the title block")->option_text("TEXT");
    sub.add_option("--paper", paper_, "Paper, landscape: A3 (default), A2 or A1")
        ->check(CLI::IsMember({"A3", "A2", "A1", "a3", "a2", "a1"}))
        ->option_text("A3|A2|A1");
    sub.add_option("--scale", scale_,
                   "Scale 1:N of the diagram pages (default: the first of 100, 200, 300, 500, 600, 1000 at which "
                   "the diagram fits)")
        ->check(CLI::PositiveNumber)
        ->option_text("N");
    sub.add_option("--at", at_, "A specific point (repeatable); NAME names it; adds the specific-point table")
        ->option_text("X,Y[,NAME]")
        ->allow_extra_args(false);
    // The sky-factor check of a slope limit, as skycheck takes it: its comparison table is added.
    sub.add_option("--kind", skyText_.kind, "With it, the sky-factor check of this slope limit is added (as skycheck)")
        ->check(CLI::IsMember({"road", "adjacent", "north"}))
        ->option_text("road|adjacent|north");
    sub.add_option("--zone", skyText_.zone, "The zone of the sky-factor check, as skycheck takes it")->option_text("ZONE");
    sub.add_option("--road", skyText_.road, "The side facing the road and its width in metres (sky-factor check)")
        ->option_text("SIDE:WIDTH");
    sub.add_option("--setback", skyText_.setback, "Setback from the boundary, metres (sky-factor check)")->option_text("M");
    sub.add_option("--across", skyText_.across, "Water, a park or a square across the road, metres (sky-factor check)")
        ->option_text("M");
    // The option is kept so that --apply-distance can exclude it: the application distance comes
    // either from the floor-area ratio or directly, never from both.
    auto* far = sub.add_option("--far", skyText_.far, "Floor-area ratio in percent (sky-factor check, road)")->option_text("PCT");
    sub.add_option("--apply-distance", skyText_.apply, "The road slope's application distance in metres (instead of --far)")
        ->option_text("M")
        ->excludes(far);
    sub.add_option("--margin", skyText_.margin, "Margin in percentage points added to the conforming value (sky-factor check)")
        ->option_text("PCT");
    // Without the flag request.options.date stays unset, so two runs on the same input write the
    // same PDF.
    sub.add_flag("--date-stamp", dateStamp_,
                 "Put today's date into the title block and the file (without it the same input gives the same file)");
  }

  // Only the placeholder of the base's -o option is changed, to name a PDF.
  void declared(CLI::App& sub) override { sub.get_option("-o")->option_text("SHEET.pdf"); }

  // Every option text is parsed here, before the form or the drawing is touched, so a bad
  // --limits, --plane, --relax, --at or a sky option without --kind stops the run early. Read()
  // also builds relaxList, which configure() later puts into the form.
  void check() override {
    kisei_.Read(options_.plane);
    checkSky();
    picked_ = ParsePickedPoints(at_);
  }

  // This depends on check() having run first: the relaxed sides it writes are the joined list
  // Read() built.
  void configure(FormSession& s) override { kisei_.Configure(*s.form); }

  // The building; the points and the site are answered when they are asked for.
  void answer(FormSession& s) override { s.input->Push(ParseSelection(prompts_.select, s.host.document())); }

  int work(Context& ctx, FormSession& s, command::TShadoCommands& commands) override {
    form::TForm1& f = *s.form;
    // If the building cannot be taken, neither the points nor the sheet are attempted.
    if (!TakeBuilding(ctx, s, commands)) return kExitError;

    // The specific points, as `points --at` takes them.
    if (!picked_.empty()) {
      // The queued input is cleared, so Button21 consumes only the picked points and no earlier
      // answer.
      s.input->Clear();
      QueuePickedPoints(picked_, *s.input);
      if (!f.Run("Button21")) return kExitError;
      s.ui.FinishProgress();
      s.FlushHistory(ctx.err());
      // The progress is ended and the history flushed before the failure test, so the messages
      // show even when the placement failed.
      if (s.ui.Failed()) return kExitError;
      // The names are set after Button21 has run, once the points it placed exist.
      NamePickedPoints(picked_, f);
    }

    s.input->Clear();
    // The site selection is queued only now, for the sheet run to answer when it asks for the
    // outline.
    s.input->Push(ParseSelection(site_, s.host.document()));
    command::TSheetCommand sheet(f, s.platform, commands.Cad(), commands.Building());
    command::TSheetCommand::TRequest request;
    request.path = QString::fromStdString(output_);
    request.drawing = &s.host.document();
    // These stay empty unless --limits was given; the option help names Kisei.kubun as the default
    // in that case.
    request.nearHours = kisei_.nearHours;
    request.farHours = kisei_.farHours;
    // This is --plane in millimetres, as Read() converted it; for example --plane 1.5 gives 1500.
    request.planeHeight = kisei_.planeMm;
    request.options.title = title_;
    // Only the file name of the input goes in; for example dir/site.dxf becomes site.dxf.
    request.options.drawingName = std::filesystem::path(input_).filename().string();
    // An empty --paper leaves the request's own default. The option's check has already limited
    // the text to A3, A2 or A1, in upper or lower case.
    if (!paper_.empty()) sheet::PaperFromText(paper_, request.options.paper);
    // A value of 0 means --scale was not given.
    request.options.scale = scale_;
    request.sky = sky_;
    if (dateStamp_) {
      const std::time_t now = std::time(nullptr);
      char buf[32];
      // The local date is written as year-month-day in ten characters, which fits the 32-byte
      // buffer.
      std::strftime(buf, sizeof buf, "%Y-%m-%d", std::localtime(&now));
      request.options.date = buf;
    }
    bool written = false;
    try {
      written = sheet.Run(request);
    } catch (const std::runtime_error& e) {
      s.ui.FinishProgress();
      throw CliError(e.what());
    }
    s.ui.FinishProgress();
    s.FlushHistory(ctx.err());
    const auto& last = sheet.Last();
    // No selected outline is reported as its own error before the written flag is looked at, so
    // this cause is named rather than given as a bare exit code.
    if (last.selected == 0) throw NoSiteError(site_);
    if (!written || s.ui.Failed()) return kExitError;
    ctx.out() << last.kisei.verdict << "\n"
              << "result: " << (last.kisei.pass ? "complies" : "fails") << "\n"
              << "pages: " << last.sheet.pages << "\n"
              << "scale:";
    // Each scale in last.sheet.scales is printed on one line; for example, scales 200 and 500
    // print "scale: 1:200 1:500".
    for (int n : last.sheet.scales) ctx.out() << " 1:" << n;
    ctx.out() << "\n";
    if (last.sky) ctx.out() << "sky factor: " << (last.sky->pass ? "passes" : "fails") << "\n";
    // Exit 0 needs the regulation check to pass and, when a sky check was requested, that check to
    // pass too. For example, a passing regulation check with a failing sky check still gives 3.
    return last.kisei.pass && (!last.sky || last.sky->pass) ? kExitOk : kExitFails;
  }

 private:
  // With no --kind, any other sky option is a usage error, and sky_ stays empty, so the sheet gets
  // no sky-factor table. With --kind, ReadInto parses all of them and sky_ is set.
  void checkSky() {
    const TSkyOptionTexts& t = skyText_;
    const bool any = !t.zone.empty() || !t.road.empty() || !t.setback.empty() || !t.across.empty() || !t.far.empty() ||
                     !t.apply.empty() || !t.margin.empty();
    if (t.kind.empty()) {
      if (any) throw UsageError("--zone, --road, --setback, --across, --far, --apply-distance, --margin need --kind");
      return;
    }
    diagrams::TSkyCheckInput in;
    skyText_.ReadInto(in);
    sky_ = in;
  }

  TSkyOptionTexts skyText_;
  // This is set only by checkSky() when --kind is given, and is passed on unchanged as
  // request.sky.
  std::optional<diagrams::TSkyCheckInput> sky_;
  std::string site_, title_, paper_;
  TKiseiOptionTexts kisei_;
  std::vector<std::string> at_;
  int scale_ = 0;
  bool dateStamp_ = false;
  // These are parsed from at_ in check(). When the list is empty, the point placement in work() is
  // skipped.
  PickedPoints picked_;
};

}  // namespace

std::unique_ptr<Command> makeSheetCommand() { return std::make_unique<SheetCliCommand>(); }

}  // namespace shado::cli
