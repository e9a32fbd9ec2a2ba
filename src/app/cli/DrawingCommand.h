// The base of the subcommands that press buttons of the tool window on a drawing (hourly, equal-time,
// wall, points, boundary, lines, check, sky, skymap). The base declares and checks what they all take —
// the input drawing, -o, the form's settings and aliases, the prompt answers, the pictures — opens the
// form on the drawing and saves what it drew; a subcommand states its texts, its own options and checks,
// and the buttons it presses.
#pragma once

#include <memory>
#include <string>

#include "app/cli/CliContext.h"
#include "app/cli/FormOptions.h"
#include "app/command/ShadoCommands.h"

namespace shado::cli {

class DrawingCommand : public Command {
 public:
  // What a subcommand declares besides its own options.
  struct Shape {
    const char* name;
    std::string description;
    const char* inputHelp;   // of IN.dxf
    const char* outputHelp;  // of -o OUT.dxf; null: no -o
    bool outputRequired = true;
    bool selectRequired = true;  // --select must be given
    bool pictures = true;        // --png / --svg / --pdf
  };

  explicit DrawingCommand(Shape shape) : shape_(std::move(shape)) {}

  CLI::App* declare(CLI::App& parser, Context& ctx) final;
  int run(Context& ctx) final;

 protected:
  // The subcommand's own options, declared between -o and the form's options.
  virtual void declareOptions(CLI::App& sub) { (void)sub; }
  // After every option is declared (footers, options made required).
  virtual void declared(CLI::App& sub) { (void)sub; }
  // Checks of the command line, after the output and picture paths and before the drawing is read.
  virtual void check() {}
  // The form's controls set from the subcommand's options, after the settings and aliases.
  virtual void configure(FormSession& s) { (void)s; }
  // The prompt answers; by default the ones of --select, --point, --pick and --angle in their order.
  virtual void answer(FormSession& s);
  // Presses the buttons and reports; returns the exit code.
  virtual int work(Context& ctx, FormSession& s, command::TShadoCommands& commands) = 0;

  // 取得 (Button2) as in the window; false when it failed with a message (exit code 1). A selection
  // without a building ends the run with an error.
  bool TakeBuilding(Context& ctx, FormSession& s, command::TShadoCommands& commands);
  // Saves the drawing to -o and writes the pictures asked for.
  void SaveDrawing(Context& ctx, FormSession& s);

  CLI::App* sub_ = nullptr;
  std::string input_, output_;
  FormOptions options_;
  PromptOptions prompts_;

 private:
  Shape shape_;
};

}  // namespace shado::cli
