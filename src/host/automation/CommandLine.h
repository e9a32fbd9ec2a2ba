// The host's command line: text typed into it (by WM_COPYDATA to the main
// window, by IGcadDocument::SendCommand, by a user at the keyboard) is
// queued and interpreted when the host gets control, as a CAD interprets its
// keyboard input:
//
//  - a blank, "\r" or "\n" ends an input (at a file-name prompt only "\r" or
//    "\n": names may hold blanks); an empty input is Enter;
//  - "\003" cancels whatever runs (the history shows "*キャンセル*");
//  - at the idle prompt "コマンド: " an input names a command; a leading
//    apostrophe runs a command inside another (SETVAR, variable names);
//  - a step that takes a point or a selection asks the host's input source
//    when no typed input is waiting.
//
// Commands: SETVAR, every system variable by name, SELECT, DXFOUT, UNDO,
// U, REDO, LINE, INSERT / -INSERT, REGEN, and the drafting commands of
// DraftCommands.h.
//
// The prompt (Prompt()) is what the command-line pane shows: the current
// step's prompt and any input typed but not yet ended. The history keeps
// every prompt with the input it got and every message.
//
// Text a program types (WM_COPYDATA, SendCommand) runs quietly: the commands
// it starts, their prompts, answers and messages, and a cancel that ends
// nothing of the user's go into History() (the text window a program reads)
// but not into VisibleHistory() (what the user reads). While such a command
// asks for a point or a selection, the prompt set by SetPickPrompt (the
// program's own words, "線分化する図形を選択: ") stands for the command's.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace shado::host {

class HostSession;

inline constexpr const char* kIdlePromptText = "コマンド: ";
inline constexpr const char* kCancelText = "*キャンセル*";

class CommandLine {
 public:
  explicit CommandLine(HostSession& session);
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // Queues typed text; nothing runs until Run(). `quiet`: typed by a program.
  void Type(std::string_view text, bool quiet = false);
  // Interprets the queued text as far as it goes. Does nothing when called
  // from inside a run (a prompt waiting for the input source).
  void Run();
  // No command runs and no input waits.
  bool IsIdle() const;
  bool HasQueuedInput() const { return !pending_.empty(); }

  std::string Prompt() const;
  const std::string& History() const { return history_; }
  // The history without what the program's own commands did.
  const std::string& VisibleHistory() const { return visible_; }
  // The prompt shown while the program's next command asks for a point or a selection; it goes
  // when the command line is idle again.
  void SetPickPrompt(std::string prompt) { pickPrompt_ = std::move(prompt); }
  // Adds a message to the history ("\r\n" is kept as one line end).
  void Message(std::string_view text);
  // A message about input that did not fit (an unknown command, a malformed value, a selection
  // that found nothing): counted, so that a script can stop at it.
  void Error(std::string_view text);
  int ErrorCount() const { return errors_; }
  // Scripts: a step that takes a point or a selection waits for typed input instead of asking
  // the input source.
  void SetWaitForTyping(bool on) { waitForTyping_ = on; }
  // Shows `prompt` while a prompt of the automation utility waits.
  void SetUtilityPrompt(std::string prompt) { utilityPrompt_ = std::move(prompt); }
  // Ends the utility prompt, adding it to the history with what it got.
  void EndUtilityPrompt(std::string_view echo);

  // Commands of the command line; internal.
  class Command;

 private:
  enum class TokenKind { None, Token, Cancel };
  TokenKind nextToken(bool fileName, std::string& token, bool& quiet);
  bool quietStack() const;
  void runOnce(bool& progressed);
  void startCommand(const std::string& word);
  void cancelAll();
  void finishTop();
  void addLine(std::string_view line);

  HostSession& session_;
  std::string pending_;
  std::string pendingQuiet_;  // per character of pending_: 1 typed by a program
  std::string history_;
  std::string visible_;
  std::string pickPrompt_;
  bool pickPromptShown_ = false;
  bool quiet_ = false;  // the lines added now belong to a program's command
  std::string utilityPrompt_;
  std::vector<std::unique_ptr<Command>> stack_;
  bool running_ = false;
  int errors_ = 0;
  bool waitForTyping_ = false;
};

}  // namespace shado::host
