// What the subcommands that run a command of the tool window share: the
// tool window without a window (settings file, --set, the friendly aliases),
// the drawing host with the prompts answered from the command line, and the
// front end that prints message boxes and the progress bar to stderr.
#pragma once

#include <functional>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/form/TForm1.h"
#include "cad/Clock.h"
#include "cad/Platform.h"
#include "automation/RunningObjects.h"
#include "automation/Windows.h"
#include "host/automation/Host.h"
#include "host/automation/ScriptedInput.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace shado::cli {

// The tool window's settings and inputs as command-line options.
struct FormOptions {
  std::string settings;           // --settings FILE (read only)
  std::vector<std::string> sets;  // --set Section.Key=Value
  std::string lat, north, season, from, to, step, plane;
  std::string date, declination, clock, lon, legendAt;  // the day, the clock, the longitude, the legend

  // --settings, --set and the aliases.
  void declare(CLI::App& sub);
  // Start-up of the form from the settings file, then --set, then the aliases. Throws UsageError for
  // a value that cannot work and CliError for a settings file that cannot be read.
  void apply(form::TForm1& form) const;
  // The folders of the settings (the user's, with --settings in place of the file).
  form::TFormPaths paths() const;
};

// A --set value: Section.Key=Value. Throws UsageError when it has not that form.
struct SetOption {
  std::string section, key, value;
};
SetOption ParseSetOption(const std::string& text);

// "X,Y[,Z]" of --point and --pick at:X,Y. Throws UsageError naming the option.
automation::GcadPoint PointOrUsage(const std::string& text, const std::string& option);

// Specific points given with --at X,Y[,NAME] (points, sheet), as if picked one by one; NAME (commas
// and all) names the point, empty: the name found in the drawing stays.
using PickedPoints = std::vector<std::pair<automation::GcadPoint, std::string>>;
// Throws UsageError "--at: 'TEXT' is not X,Y[,NAME]".
PickedPoints ParsePickedPoints(const std::vector<std::string>& texts);
// The points as the answers of 特定点's picks (Button21), ended with Enter.
void QueuePickedPoints(const PickedPoints& picked, host::ScriptedInput& input);
// The names given with the points into the point grid (StringGrid2), in the rows at those points.
void NamePickedPoints(const PickedPoints& picked, form::TForm1& form);

// The answers to the prompts: --select first, then --point, --pick and --angle in the order given.
struct PromptOptions {
  std::string select;
  std::vector<std::string> points, picks, angles;
  CLI::Option* pointOpt = nullptr;
  CLI::Option* pickOpt = nullptr;
  CLI::Option* angleOpt = nullptr;

  void declare(CLI::App& sub, bool selectRequired);
  // Queues the answers; `doc` resolves layer lists. Throws UsageError for a malformed answer.
  void queue(const CLI::App& sub, const host::Document& doc, host::ScriptedInput& input) const;
};

// A selection answer written as --select takes it: layer:A[,B] | window:x1,y1,x2,y2 |
// crossing:x1,y1,x2,y2 | handles:H1[,H2] | all. Throws UsageError.
host::InputAnswer ParseSelection(const std::string& spec, const host::Document& doc);

// The front end of the form on a terminal: message boxes and errors to stderr, a progress bar on
// stderr when it is a terminal. Remembers whether the command reported a failure.
class CliFormUi : public form::IFormUi {
 public:
  CliFormUi(std::ostream& err, bool progressBar) : err_(err), progressBar_(progressBar) {}

  void ControlChanged(const form::TControl& control) override;
  form::TModalResult MessageBox(const std::string& text, const std::string& caption, form::TMsgButtons buttons,
                                form::TMsgIcon icon) override;
  void ShowError(const std::string& text) override;
  void MinimizeMainWindow() override {}
  void RestoreMainWindow() override {}
  bool MainWindowMinimized() const override { return false; }
  void ProcessMessages() override {
    if (pump) pump();
  }
  // The clipboard of a terminal is its standard output.
  void SetClipboardText(const std::string& text) override { std::cout << text << std::flush; }
  void FocusControl(const form::TControl&) override {}
  form::TScreenSize ScreenSize() const override { return {}; }
  void PlaceWindow(form::TWindowPos) override {}
  form::TWindowPos WindowPosition() const override { return {}; }
  void SetStayOnTop(bool) override {}

  // Ends a progress line that is showing.
  void FinishProgress();
  bool Failed() const { return failed_; }

  std::function<void()> pump;

 private:
  std::ostream& err_;
  bool progressBar_;
  bool failed_ = false;
  bool showing_ = false;
  int lastShown_ = -1;
};

// One run of a form command: the form, the host with the drawing and the CAD platform linking them.
class FormSession {
 public:
  FormSession(std::ostream& err, std::unique_ptr<host::Document> drawing);
  ~FormSession();

  CliFormUi ui;
  automation::RunningObjectTable objects;
  automation::WindowRegistry windows;
  cad::ManualClock clock;  // no real waits: nobody watches the pauses
  host::Host host;
  std::shared_ptr<host::ScriptedInput> input;
  cad::CadPlatform platform;
  std::unique_ptr<form::TForm1> form;

  // Prints the command-line messages the host showed since the last call.
  void FlushHistory(std::ostream& err);

 private:
  std::size_t historyShown_ = 0;
};

// True when the stream is the process's stderr and that is a terminal.
bool IsTerminal(const std::ostream& s);

}  // namespace shado::cli
