// shado-cli info FILE: what a drawing holds (version, code page, units, extents, entity counts).
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>

#include "app/cli/CliContext.h"

namespace shado::cli {

namespace {

// Maps the version number the document reports to a release label. Any number not listed gives
// nullptr, and print then shows only the raw version text with no label in brackets.
const char* releaseName(int version) {
  switch (version) {
    case 1006: return "R10";
    case 1009: return "R11/R12";
    case 1012: return "R13";
    case 1014: return "R14";
    case 1015: return "2000";
    case 1018: return "2004";
    case 1021: return "2007";
    case 1024: return "2010";
    case 1027: return "2013";
    case 1032: return "2018";
    default: return nullptr;
  }
}

// Uses the units code as an index into the table of 25 names, so codes 0 to 24 are valid. For
// example, 4 gives "millimeters" and 6 gives "meters".
const char* unitName(int u) {
  static const char* names[] = {
      "unitless",    "inches",      "feet",        "miles",       "millimeters", "centimeters",
      "meters",      "kilometers",  "microinches", "mils",        "yards",       "angstroms",
      "nanometers",  "microns",     "decimeters",  "decameters",  "hectometers", "gigameters",
      "astronomical units", "light years", "parsecs", "US survey feet", "US survey inches",
      "US survey yards", "US survey miles"};
  // The upper bound comes from the array's size, so a name added to the table widens the valid
  // range by itself. Negative or larger codes print "unknown" rather than reading past the array.
  if (u < 0 || u >= static_cast<int>(sizeof(names) / sizeof(names[0]))) return "unknown";
  return names[u];
}

// Keeps up to ten significant digits and drops trailing zeros. For example, 1234.5 prints "1234.5"
// and 2.0 prints "2", so extents stay short but exact enough.
std::string num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

class InfoCommand : public Command {
 public:
  CLI::App* declare(CLI::App& parser, Context& ctx) override {
    CLI::App* sub = parser.add_subcommand("info", "Show what a DXF drawing holds");
    sub->add_option("file", file_, "The drawing to read")->required()->option_text("FILE");
    ctx.addPictureOptions(*sub);
    return sub;
  }

  // Picture outputs are checked before the drawing is loaded, so a bad output option fails without
  // reading the file. Pictures are written only after the text report has gone to the output
  // stream.
  int run(Context& ctx) override {
    ctx.protectInput(file_);
    ctx.checkPictureOutputs();
    auto doc = ctx.load(file_);
    print(ctx.out(), *doc);
    ctx.writePictures(*doc);
    return kExitOk;
  }

 private:
  static void print(std::ostream& out, const host::Document& doc) {
    out << "File:       " << doc.sourcePath() << "\n";
    const char* rel = releaseName(doc.versionNumber());
    out << "Version:    " << doc.acadver();
    if (rel) out << " (" << rel << ")";
    out << "\n";
    out << "Code page:  " << (doc.codepage().empty() ? "(not set)" : doc.codepage()) << " -> "
        << doc.codec().charset() << "\n";
    // An absent or empty $INSUNITS is reported as not set rather than as code 0. Only a present
    // value is read as a number and truncated to an int.
    if (doc.headerVar("$INSUNITS").empty()) {
      out << "Units:      (not set)\n";
    } else {
      int u = static_cast<int>(doc.headerDouble("$INSUNITS", 0));
      out << "Units:      " << u << " (" << unitName(u) << ")\n";
    }

    std::map<std::string, size_t> byType, byLayer;
    size_t model = 0, paper = 0;
    host::Box3 box;
    // Paper-space entities are only counted. Model-space entities alone feed the per-type and
    // per-layer tallies and the extents box.
    for (const host::Entity& e : doc.modelSpace().entities()) {
      if (e.paperSpace) {
        ++paper;
        continue;
      }
      ++model;
      ++byType[e.dxfName()];
      ++byLayer[e.layer];
      box.add(doc.extents(e));
    }
    // The box stays empty when no model-space entity added extents, for example in a drawing with
    // only paper-space entities.
    if (box.empty()) {
      out << "Extents:    (empty)\n";
    } else {
      out << "Extents:    " << num(box.min.x) << "," << num(box.min.y) << "," << num(box.min.z) << " - "
          << num(box.max.x) << "," << num(box.max.y) << "," << num(box.max.z) << "\n";
    }
    size_t userBlocks = 0;
    // Layout blocks are left out, so the count covers only the drawing's own block definitions.
    for (const host::Block* b : doc.blocks())
      if (!b->isLayout()) ++userBlocks;
    out << "Layers:     " << doc.layers().size() << "\n";
    out << "Blocks:     " << userBlocks << "\n";
    out << "Entities:   " << model << " in model space";
    if (paper) out << ", " << paper << " in paper space";
    out << "\n";
    // A single width serves both tables, so their counts line up in one column. It is at least 4,
    // and the longest type or layer name raises it. For example, keys "LINE" and "WALLS-A" give
    // w=7, and "LINE" is followed by 5 spaces.
    size_t w = 4;
    for (auto& [k, v] : byType) w = std::max(w, k.size());
    for (auto& [k, v] : byLayer) w = std::max(w, k.size());
    out << "By type:\n";
    for (auto& [k, v] : byType) out << "  " << k << std::string(w - k.size() + 2, ' ') << v << "\n";
    out << "By layer:\n";
    for (auto& [k, v] : byLayer) out << "  " << k << std::string(w - k.size() + 2, ' ') << v << "\n";
  }

  std::string file_;
};

}  // namespace

std::unique_ptr<Command> makeInfoCommand() { return std::make_unique<InfoCommand>(); }

}  // namespace shado::cli
