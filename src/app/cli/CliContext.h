// What every shado-cli subcommand shares: the run's streams, the inputs that must never be
// overwritten, the common option groups and the errors that end a run.
#pragma once

#include <array>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/core/Document.h"

namespace CLI {
class App;
}

namespace shado::cli {

// Exit codes of shado-cli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;  // the command failed; a message went to stderr
inline constexpr int kExitUsage = 2;  // the command line was wrong

// Ends a run with exit code 1 and the message on stderr.
class CliError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Ends a run with exit code 2 (a command line that cannot work).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A number as the reports print it (printf format, "%.6g" unless given).
std::string NumberText(double v, const char* fmt = "%.6g");
// A string as a JSON string literal (quotes, backslashes and control characters escaped).
std::string JsonText(const std::string& s);

// --png / --svg / --pdf: pictures of the drawing a command yields.
struct PictureOptions {
  std::string png, svg, pdf;
  int pixels = 2000;  // longer side of PNG / SVG pictures
  bool any() const { return !png.empty() || !svg.empty() || !pdf.empty(); }
};

class Context {
 public:
  Context(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
  std::ostream& out() { return out_; }
  std::ostream& err() { return err_; }

  PictureOptions pictures;

  // Adds --png, --svg, --pdf (and --pixels) to a subcommand that yields a drawing.
  void addPictureOptions(CLI::App& sub);

  // Loads a drawing and remembers it as an input (no output may overwrite it unless the
  // command's -o names it). Throws CliError with the reader's message.
  std::unique_ptr<host::Document> load(const std::string& path);
  // Remembers a file that outputs must not overwrite.
  void protectInput(const std::string& path);
  // Throws CliError if `path` is one of the inputs.
  void checkNotInput(const std::string& path, const char* what) const;
  // Checks the picture paths (before any work is done).
  void checkPictureOutputs() const;
  // Saves the drawing a subcommand made; a failure is a CliError naming the file.
  void saveDrawing(const host::Document& doc, const std::string& path);
  // Writes the pictures asked for with --png/--svg/--pdf.
  void writePictures(const host::Document& doc);

 private:
  std::ostream& out_;
  std::ostream& err_;
  std::vector<std::string> inputs_;
};

// True when two paths name the same file (existing or not).
bool sameFile(const std::string& a, const std::string& b);

// One subcommand. To add one: write XxxCommand.cpp with a class deriving from Command (or from
// DrawingCommand, DrawingCommand.h, when it presses buttons of the tool window on a drawing) and a
// makeXxxCommand() factory, declare the factory below, list it in Commands.cpp and add the
// file to CMakeLists.txt (FormCommands.cmake for the drawing subcommands).
class Command {
 public:
  virtual ~Command() = default;
  // Declares the subcommand with its options on the parser (keep the CLI::App* if needed).
  virtual CLI::App* declare(CLI::App& parser, Context& ctx) = 0;
  // Runs after a successful parse when the subcommand was chosen; returns the exit code.
  virtual int run(Context& ctx) = 0;
};

std::unique_ptr<Command> makeInfoCommand();
std::unique_ptr<Command> makeCopyCommand();
// Scripts through the drawing host.
std::unique_ptr<Command> makeDrawCommand();
std::unique_ptr<Command> makeHourlyCommand();
std::unique_ptr<Command> makeSunCommand();
std::unique_ptr<Command> makeSkyCommand();
// The wall drawing.
std::unique_ptr<Command> makeWallCommand();
std::unique_ptr<Command> makePointsCommand();
std::unique_ptr<Command> makeEqualTimeCommand();
std::unique_ptr<Command> makeBoundaryCommand();
std::unique_ptr<Command> makeLinesCommand();
// The sky maps.
std::unique_ptr<Command> makeSkyMapCommand();
// The regulation check.
std::unique_ptr<Command> makeKiseiCommand();
std::unique_ptr<Command> makeSkyCheckCommand();
// The application sheet (PDF).
std::unique_ptr<Command> makeSheetCommand();

// The measurement points of the sky subcommands (sky, skymap): each --at
// value X,Y[,NAME[,HEIGHT_M]] as its four texts; a usage error names the bad one.
std::vector<std::array<std::string, 4>> MeasurementPoints(const std::vector<std::string>& at);
// --scale of the sky subcommands: a usage error unless empty or a number above 0.
void CheckScale(const std::string& scale);

// Every subcommand, in the order the help lists them.
std::vector<std::unique_ptr<Command>> allCommands();

// The whole program: parses argv, runs the chosen subcommand, maps failures to exit codes.
int runCli(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace shado::cli
