// shado-cli draw IN.dxf -o OUT.dxf --script FILE: runs a script of command-line input through the
// drawing host on the drawing and saves what it drew.
#include <CLI/CLI.hpp>
#include <fstream>
#include <ostream>
#include <sstream>

#include "app/cli/CliContext.h"
#include "automation/RunningObjects.h"
#include "automation/Windows.h"
#include "host/automation/Host.h"
#include "host/automation/Script.h"

namespace shado::cli {

namespace {

// Opens the drawing in a host with its own running-object table and window registry, and feeds it
// the script text. The drawing is saved and the pictures are written only if the whole script
// succeeds.
class DrawCommand : public Command {
 public:
  CLI::App* declare(CLI::App& parser, Context& ctx) override {
    CLI::App* sub = parser.add_subcommand(
        "draw", "Run a script of command-line input (LINE, PLINE, HEIGHT, ...) through the drawing host and save the drawing");
    sub->add_option("input", input_, "The drawing to draw on")->required()->option_text("IN.dxf");
    sub->add_option("-o,--output", output_, "The file to write")->required()->option_text("OUT.dxf");
    sub->add_option("--script", script_,
                    "The script: command-line input, a blank or a line end ends an answer, ';' starts a comment")
        ->required()
        ->option_text("FILE");
    ctx.addPictureOptions(*sub);
    sub->footer(
        "The script stops at its first error (an unknown command, a malformed value, a selection that finds "
        "nothing); the error and its line go to stderr, exit 1, and nothing is written.");
    return sub;
  }

  // Every path check comes before the script is read or the drawing loaded. A bad command line
  // therefore costs no work and writes nothing.
  int run(Context& ctx) override {
    ctx.protectInput(input_);
    ctx.protectInput(script_);
    ctx.checkPictureOutputs();
    // The script is read in binary so its line ends reach RunScript unchanged, because a line end
    // ends an answer there.
    std::ifstream in(script_, std::ios::binary);
    if (!in) throw CliError("cannot read the script " + script_);
    std::stringstream text;
    text << in.rdbuf();
    auto doc = ctx.load(input_);
    automation::RunningObjectTable objects;
    automation::WindowRegistry windows;
    // objects and windows are declared before host, so they are destroyed after it. The loaded
    // document is moved into the host, so from here on it is reached only through host.document().
    host::Host host(objects, windows, std::move(doc));
    const host::ScriptResult r = host::RunScript(host.commandLine(), text.str());
    // A failed script returns here, before anything is saved. The message names the script file
    // and the failing line, as file:line: message.
    if (!r.ok) {
      ctx.err() << script_ << ":" << r.line << ": " << r.message << "\n";
      return kExitError;
    }
    ctx.saveDrawing(host.document(), output_);
    ctx.writePictures(host.document());
    return kExitOk;
  }

 private:
  std::string input_, output_, script_;
};

}  // namespace

std::unique_ptr<Command> makeDrawCommand() { return std::make_unique<DrawCommand>(); }

}  // namespace shado::cli
