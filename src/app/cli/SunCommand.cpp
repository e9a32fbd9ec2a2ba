// shado-cli sun [--csv] [-o OUT.dxf --point X,Y]: the sun table of the hourly window — one row per
// time from the first to the last time by the step: the time (as given: true solar time, or the
// standard clock with --clock standard, which adds the true solar time as solar_time), azimuth
// (degrees from south, positive west), altitude (degrees), shadow-length ratio and the drawing
// direction in which shadows fall (degrees, counter-clockwise from +x). With -o the table is drawn
// into a new drawing as 倍率表 draws it, its top-left corner at --point.
//
// --pick-north --angle DEG runs the "..." of 真北 as in the window: the angle prompt is answered with
// DEG (the angle of north in the drawing, degrees counter-clockwise from +x) and 真北 takes it.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "app/cli/CliContext.h"
#include "app/cli/FormOptions.h"
#include "app/command/ShadoCommands.h"
#include "base/TimeText.h"
#include "host/automation/ScriptedInput.h"
#include "diagrams/hourly/Hourly.h"
#include "diagrams/legend/Legend.h"
#include "engine/Outline.h"
#include "engine/Sun.h"
#include "base/Angles.h"

namespace shado::cli {

namespace {

constexpr double kRadToDeg = base::kRadToDeg;

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);  // no "-0.0000"
  return s;
}

class SunCommand : public Command {
 public:
  CLI::App* declare(CLI::App& parser, Context&) override {
    CLI::App* sub = parser.add_subcommand("sun", "Print the sun table of the hourly window (日影倍率表)");
    sub->add_flag("--csv", csv_, "Comma-separated values: time,azimuth,altitude,ratio,direction");
    sub->add_flag("--pick-north", pickNorth_,
                  "Set true north as the ... button beside 真北 does, answering its angle prompt "
                  "(真北の方向（角度）を指示) with --angle")
        ->needs(sub->add_option("--angle", angle_, "The angle of north for --pick-north (degrees, "
                                                   "counter-clockwise from +x, e.g. 75)")
                    ->option_text("DEG"));
    sub->add_option("-o,--output", output_, "Also draw the table (日影倍率表) into a new drawing written here")
        ->option_text("OUT.dxf");
    sub->add_option("--point", point_, "Where the drawn table goes (its top-left corner)")->option_text("X,Y");
    options_.declare(*sub);
    return sub;
  }

  int run(Context& ctx) override {
    if (!angle_.empty() && !pickNorth_) throw UsageError("--angle answers the prompt of --pick-north");
    // The pick runs against an empty drawing in the host, as the window's command does in the drawing.
    FormSession s(ctx.err(), host::Document::create());
    s.form = std::make_unique<form::TForm1>(s.ui, options_.paths());
    form::TForm1& form = *s.form;
    options_.apply(form);
    if (pickNorth_) {
      double deg = 0;
      if (!TextToNumber(angle_, deg)) throw UsageError("--angle: '" + angle_ + "' is not a number");
      s.input->Type(angle_);
      command::TShadoCommands commands(form, s.platform);
      const bool ok = form.Run("SpeedButton1");
      s.FlushHistory(ctx.err());
      if (!ok) return kExitError;
    }
    double step = 0;
    try {
      form.SetSunConstants();
      step = form.Number(form.Edit11);
    } catch (const std::exception& e) {
      throw CliError(e.what());
    }
    const TSunSettings& sun = form.Sun;
    if (!(step > 0)) throw CliError(diagrams::kBadStepMessage);
    if (sun.GB_kaisi > sun.GB_owari) throw CliError(diagrams::kBadWindowMessage);
    const bool standard = sun.GB_jikokukei == kClockStandard;

    std::ostream& out = ctx.out();
    if (csv_) {
      out << "time,azimuth,altitude,ratio,direction" << (standard ? ",solar_time" : "") << "\n";
    } else if (RegulationSun(sun)) {
      static const char* seasons[] = {"winter solstice", "equinox", "summer solstice"};
      const int k = sun.GB_kisetu >= 0 && sun.GB_kisetu <= 2 ? sun.GB_kisetu : 0;
      out << "Latitude " << Fixed(sun.GB_idodo + sun.GB_idohun / 60 + sun.GB_idobyou / 3600, 4) << " deg, "
          << seasons[k] << ", true north " << Fixed(sun.GB_kita, 2) << " deg\n";
      out << " time    azimuth   altitude     ratio  direction\n";
    } else {
      out << "Latitude " << Fixed(sun.GB_idodo + sun.GB_idohun / 60 + sun.GB_idobyou / 3600, 4) << " deg, "
          << "declination " << Fixed(sun.Sekii * kRadToDeg, 4) << " deg, "
          << (standard ? "standard clock at longitude " + Fixed(sun.GB_keido, 4) + " deg (equation of time " +
                             Fixed(sun.Kinjisa, 2) + " min)"
                       : std::string("true solar time"))
          << ", true north " << Fixed(sun.GB_kita, 2) << " deg\n";
      out << " time    azimuth   altitude     ratio  direction" << (standard ? "  solar" : "") << "\n";
    }
    for (const diagrams::TSunTableRow& r : diagrams::SunTableRows(sun, step)) {
      const std::string time = TimeToHM(r.t);
      const std::string solar = standard ? TimeToHMS(r.solarTime) : "";
      if (!r.up) {
        // Outside 8..16, the sun down (or no direction): there is no sun position to show.
        out << (csv_ ? time + ",,,," + (standard ? "," + solar : "") + "\n"
                     : time + "          -          -         -          -" + (standard ? "  " + solar : "") + "\n");
        continue;
      }
      const std::string cols[] = {Fixed(r.azimuthDeg, 4), Fixed(r.altitudeDeg, 4), Fixed(r.ratio, 4),
                                  Fixed(r.directionDeg, 4)};
      if (csv_) {
        out << time << "," << cols[0] << "," << cols[1] << "," << cols[2] << "," << cols[3]
            << (standard ? "," + solar : "") << "\n";
      } else {
        char line[160];
        std::snprintf(line, sizeof line, "%s %10s %10s %9s %10s%s\n", time.c_str(), cols[0].c_str(), cols[1].c_str(),
                      cols[2].c_str(), cols[3].c_str(), standard ? ("  " + solar).c_str() : "");
        out << line;
      }
    }
    if (!output_.empty()) {
      if (point_.empty()) throw UsageError("-o: give the table's place with --point X,Y");
      s.input->Point(PointOrUsage(point_, "--point"));
      command::TShadoCommands commands(form, s.platform);
      const bool ok = form.Run("Button60");
      s.FlushHistory(ctx.err());
      if (!ok) return kExitError;
      ctx.saveDrawing(s.host.document(), output_);
    }
    return kExitOk;
  }

 private:
  bool csv_ = false;
  bool pickNorth_ = false;
  std::string angle_;
  std::string output_, point_;
  FormOptions options_;
};

}  // namespace

std::unique_ptr<Command> makeSunCommand() { return std::make_unique<SunCommand>(); }

}  // namespace shado::cli
