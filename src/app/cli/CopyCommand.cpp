// shado-cli copy IN -o OUT: loads a drawing and saves it again (the round-trip check).
#include <CLI/CLI.hpp>
#include <ostream>

#include "app/cli/CliContext.h"

namespace shado::cli {

namespace {

class CopyCommand : public Command {
 public:
  CLI::App* declare(CLI::App& parser, Context& ctx) override {
    CLI::App* sub = parser.add_subcommand("copy", "Load a DXF drawing and save it again in its own version");
    sub->add_option("input", input_, "The drawing to read")->required()->option_text("IN.dxf");
    sub->add_option("-o,--output", output_, "The file to write (may name the input to rewrite it)")
        ->required()
        ->option_text("OUT.dxf");
    ctx.addPictureOptions(*sub);
    return sub;
  }

  int run(Context& ctx) override {
    // The output may be the input only because -o names it; pictures never may.
    ctx.protectInput(input_);
    ctx.checkPictureOutputs();
    auto doc = ctx.load(input_);
    ctx.saveDrawing(*doc, output_);
    ctx.writePictures(*doc);
    return kExitOk;
  }

 private:
  std::string input_, output_;
};

}  // namespace

std::unique_ptr<Command> makeCopyCommand() { return std::make_unique<CopyCommand>(); }

}  // namespace shado::cli
