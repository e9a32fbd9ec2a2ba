// shado-cli sun [--csv]: the sun table of the hourly window — one row per time from the first to
// the last time by the step: solar time, azimuth (degrees from south, positive west), altitude
// (degrees), shadow-length ratio and the drawing direction in which shadows fall (degrees,
// counter-clockwise from +x).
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

    std::ostream& out = ctx.out();
    if (csv_) {
      out << "time,azimuth,altitude,ratio,direction\n";
    } else {
      static const char* seasons[] = {"winter solstice", "equinox", "summer solstice"};
      const int k = sun.GB_kisetu >= 0 && sun.GB_kisetu <= 2 ? sun.GB_kisetu : 0;
      out << "Latitude " << Fixed(sun.GB_idodo + sun.GB_idohun / 60 + sun.GB_idobyou / 3600, 4) << " deg, "
          << seasons[k] << ", true north " << Fixed(sun.GB_kita, 2) << " deg\n";
      out << " time    azimuth   altitude     ratio  direction\n";
    }
    for (double t = sun.GB_kaisi; t <= sun.GB_owari; t += step) {
      double azimuth = 0, ratio = 1;
      const bool ok = GetTaiyouIti(sun, t, azimuth, ratio);
      const std::string time = TimeToHM(t);
      if (!ok) {
        // Outside 8..16 (or no direction): there is no sun position to show.
        out << (csv_ ? time + ",,,,\n" : time + "          -          -         -          -\n");
        continue;
      }
      const double altitude = std::atan(1 / ratio) * kRadToDeg;
      double direction = std::fmod(static_cast<double>(ShadowAngle(sun, azimuth)) * kRadToDeg, 360.0);
      if (direction < 0) direction += 360;
      const std::string cols[] = {Fixed(azimuth * kRadToDeg, 4), Fixed(altitude, 4), Fixed(ratio, 4),
                                  Fixed(direction, 4)};
      if (csv_) {
        out << time << "," << cols[0] << "," << cols[1] << "," << cols[2] << "," << cols[3] << "\n";
      } else {
        char line[128];
        std::snprintf(line, sizeof line, "%s %10s %10s %9s %10s\n", time.c_str(), cols[0].c_str(), cols[1].c_str(),
                      cols[2].c_str(), cols[3].c_str());
        out << line;
      }
    }
    return kExitOk;
  }

 private:
  bool csv_ = false;
  bool pickNorth_ = false;
  std::string angle_;
  FormOptions options_;
};

}  // namespace

std::unique_ptr<Command> makeSunCommand() { return std::make_unique<SunCommand>(); }

}  // namespace shado::cli
