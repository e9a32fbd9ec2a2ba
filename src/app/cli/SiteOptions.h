// What `check`, `skycheck` and `sheet` take alike about a building on its site: --site, the regulation
// check's options read into what the check takes (messages that name the option) and set into the
// form, and 最大高さ's --max-height. Each subcommand declares the check's options with its own help.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/cli/CliContext.h"
#include "app/command/KiseiCommand.h"
#include "app/form/TForm1.h"
#include "geometry/Geometry.h"

namespace shado::cli {

// --site SPEC (required): the site outline, answered when the command asks for it.
inline void AddSiteOption(CLI::App& sub, std::string& site) {
  sub.add_option("--site", site, "The site outline, selected as --select selects")->required()->option_text("SPEC");
}

// The error of a --site selection without a line, polyline or circle.
inline CliError NoSiteError(const std::string& site) {
  return CliError("the selection '" + site + "' holds no site outline (lines, polylines or circles)");
}

// --max-height scale|extrude: the greatest height that `passes` ("that passes it") instead of the check.
inline void AddMaxHeightOption(CLI::App& sub, std::string& mode, const std::string& passes) {
  sub.add_option("--max-height", mode,
                 "Instead of the check: the greatest height " + passes +
                     ", to 1 cm; scale: every height times one factor, extrude: the plan raised as one flat-topped "
                     "block (exit 0: found, 3: even 1 m fails); with -o the building at that height goes on the "
                     "layer of Layer.Kentou (default SHADO_KENTOU)")
      ->check(CLI::IsMember({"scale", "extrude"}))
      ->option_text("scale|extrude");
}

// The regulation check's options as given: --limits H5,H10, --window 8-16|9-15, --relax SIDE_INDEX:WIDTH
// (repeatable) and --eval-step 10|30|60.
struct TKiseiOptionTexts {
  std::string limits, window, evalStep;
  std::vector<std::string> relax;

  // What the command line gives in place of the settings, once read.
  std::optional<double> nearHours, farHours, planeMm;
  std::string relaxList;  // the --relax sides as 規制判定's field takes them (Edit50)

  // Reads --limits, `plane` (the common --plane, the rule's plane in metres) and --relax; throws
  // UsageError naming the option.
  void Read(const std::string& plane) {
    if (!limits.empty()) {
      const auto comma = limits.find(',');
      double a = 0, b = 0;
      if (comma == std::string::npos || !TextToNumber(limits.substr(0, comma), a) ||
          !TextToNumber(limits.substr(comma + 1), b))
        throw UsageError("--limits: '" + limits + "' is not two numbers of hours H5,H10 (e.g. 4,2.5)");
      nearHours = a;
      farHours = b;
    }
    if (!plane.empty()) {
      double v = 0;
      if (!TextToNumber(plane, v) || v < 0) throw UsageError("--plane: '" + plane + "' is not a height in metres");
      planeMm = v * 1000;
    }
    for (const std::string& r : relax) relaxList += (relaxList.empty() ? "" : ",") + r;
    try {
      command::ParseRelaxList(relaxList);
    } catch (const std::invalid_argument& e) {
      throw UsageError(std::string("--relax: ") + e.what());
    }
  }

  // The evaluation step, the window and the relaxed sides into the form's controls.
  void Configure(form::TForm1& form) const {
    if (!evalStep.empty()) form.SetItemIndex(form.RadioGroup5, evalStep == "10" ? 0 : evalStep == "30" ? 1 : 2);
    if (!window.empty()) form.SetItemIndex(form.RadioGroup22, window == "8-16" ? 0 : 1);
    if (!relax.empty()) form.SetText(form.Edit50, relaxList);
  }
};

}  // namespace shado::cli
