// What a diagram tells its front end while it computes: the status lines of
// its tab, message boxes, and the clock of its elapsed times. One record for
// every diagram; every member may be left empty (nothing is shown, the clock
// is the system's steady clock).
#pragma once

#include <functional>
#include <string>

namespace shado::diagrams {

struct TDiagramReport {
  std::function<void(const std::string&)> status;    // the status line of the tab
  std::function<void(const std::string&)> meshSize;  // the mesh-size line of the tab
  // A message box: text and caption (empty caption: the application title).
  std::function<void(const std::string& text, const std::string& caption)> message;
  // Seconds on a steady clock, for the elapsed times (default: the system's).
  std::function<double()> clock;

  void Status(const std::string& text) const {
    if (status) status(text);
  }
  void MeshSize(const std::string& text) const {
    if (meshSize) meshSize(text);
  }
  void Message(const std::string& text, const std::string& caption = {}) const {
    if (message) message(text, caption);
  }
  double Now() const;
};

}  // namespace shado::diagrams
