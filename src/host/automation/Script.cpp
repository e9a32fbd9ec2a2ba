/*
 * Types script text into a command line one line at a time and stops at the first line after which
 * the command line's error count has grown, reporting that line's number and the last history line
 * as its message.
 */
#include "host/automation/Script.h"

#include "host/automation/CommandLine.h"

namespace shado::host {

namespace {

// The history's last line (the message of an error).
std::string LastLine(const std::string& history) {
  std::string_view h = history;
  while (!h.empty() && h.back() == '\n') h.remove_suffix(1);
  // History "a\nerr\n\n" yields "err", because trailing line ends are dropped first.
  const auto cut = h.rfind('\n');
  return std::string(cut == std::string_view::npos ? h : h.substr(cut + 1));
}

}  // namespace

ScriptResult RunScript(CommandLine& cl, std::string_view text) {
  ScriptResult result;
  // The guard turns waiting for typed input off on every return, and also when Type or Run throws.
  cl.SetWaitForTyping(true);
  struct Reset {
    CommandLine& cl;
    ~Reset() { cl.SetWaitForTyping(false); }
  } reset{cl};
  int number = 0;
  while (!text.empty()) {
    ++number;
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // number counts every line, skipped comment lines included, so it matches the file's line
    // numbers.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Drops the CR of CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (const auto semi = line.find(';'); semi != std::string_view::npos) {
      line = line.substr(0, semi);
      while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
      if (line.empty()) continue;
    }
    const int errors = cl.ErrorCount();
    cl.Type(std::string(line) + "\n");
    cl.Run();
    if (cl.ErrorCount() != errors) {
      result.ok = false;
      result.line = number;
      result.message = LastLine(cl.History());
      // The cancel character ends whatever command the failing line left waiting before the result
      // is returned.
      cl.Type("\003");
      cl.Run();
      return result;
    }
  }
  if (!cl.IsIdle()) {
    cl.Type("\003");
    cl.Run();
  }
  return result;
}

}  // namespace shado::host
