/*
 * Interprets queued command-line text. Type appends characters along with a per-character quiet
 * flag. Run then calls runOnce repeatedly: each pass takes one token or cancel from pending_ and
 * either starts a command at the idle prompt or feeds the command on top of stack_. When no typed
 * input waits and the top command wants a point or a selection, runOnce asks the session's input
 * source and hands the answer to that command. Every prompt with its input, and every message,
 * passes through addLine into history_, and also into visible_ unless quiet_ marks a program's
 * command.
 */
#include "host/automation/CommandLine.h"
#include "host/automation/Command.h"
#include "host/automation/DraftCommands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <filesystem>
#include <optional>

#include "host/automation/HostSession.h"
#include "host/automation/Parse.h"
#include "host/core/Dxf.h"

namespace shado::host {

using automation::GcadError;
using automation::GcadPoint;

namespace {

// Once a history buffer passes this many bytes it is cut from the front to at most kHistoryKeep
// bytes, so after a cut about 64 KiB of new lines can arrive before the next one.
constexpr std::size_t kHistoryLimit = 256 * 1024;
constexpr std::size_t kHistoryKeep = 192 * 1024;

// Builds a Vec3 from the three coordinates of an automation point.
Vec3 toVec(const GcadPoint& p) { return {p[0], p[1], p[2]}; }

}  // namespace

namespace {

using Command = CommandLine::Command;
using Result = Command::Result;
using Input = Command::Input;

// ---- SETVAR and the variables typed as commands
class SetVarCommand : public Command {
 public:
  // A null def_ means the user typed SETVAR and a name is asked for first; a non-null def_ means a
  // variable name was typed as the command. transparentCapable lets startCommand push this onto a
  // running command.
  SetVarCommand(HostSession& s, const SystemVariables::Definition* def) : Command(s), def_(def) {
    transparentCapable = true;
  }
  // With a known variable, Start goes straight to ShowOrAsk, which prints a read-only variable and
  // ends, or keeps the command waiting for a value. Plain SETVAR continues with the name prompt.
  Result Start() override { return def_ ? ShowOrAsk() : Result::Continue; }
  std::string Prompt() const override {
    if (!def_) return "変数名を入力 または [?]: ";
    // The current value, as text, is shown in angle brackets as the default that Enter keeps.
    return std::string(def_->name) + " の新しい値を入力 <" + s.vars().Text(def_->name) + ">: ";
  }
  // While no variable is known the token is a name: Enter ends the command, and an unknown name
  // prints a message and ends it too.
  Result Feed(const std::string& token) override {
    if (!def_) {
      if (token.empty()) return Result::Done;
      def_ = SystemVariables::Find(token);
      if (!def_) {
        Message("そのような変数名はありません。");
        return Result::Done;
      }
      return ShowOrAsk();
    }
    // Enter at the value prompt ends the command and leaves the variable unchanged.
    if (token.empty()) return Result::Done;
    // SetText reports a bad value by throwing GcadError; the message is shown and Continue repeats
    // the same value prompt.
    try {
      s.vars().SetText(def_->name, token);
    } catch (const GcadError& e) {
      Message(e.what());
      return Result::Continue;
    }
    return Result::Done;
  }

 private:
  // Ends at once for read-only variables after printing "name = value"; otherwise returns Continue
  // so Feed receives the new value.
  Result ShowOrAsk() {
    if (!def_->readOnly) return Result::Continue;
    Message(std::string(def_->name) + " = " + s.vars().Text(def_->name) + " (読み込み専用)");
    return Result::Done;
  }
  const SystemVariables::Definition* def_;
};

// Wraps a Selector. Typed tokens reach it through Feed and picks from the view through Answer;
// when the selector reports that the selection has ended, Finish commits it and the command ends.
class SelectCommand : public Command {
 public:
  explicit SelectCommand(HostSession& s) : Command(s), sel_(s) {}
  std::string Prompt() const override { return Selector::kPrompt; }
  Input Wants() const override { return Input::Selection; }
  Result Feed(const std::string& token) override {
    std::string echo;
    // Selector::Feed returns true when the selection has ended and puts any text for the history
    // into echo.
    const bool done = sel_.Feed(token, echo);
    if (!echo.empty()) Message(echo);
    return Finish(done);
  }
  // The selector writes its echo into echo_, which runOnce takes through TakeEcho and adds after
  // the prompt.
  Result Answer(const InputAnswer& a) override { return Finish(sel_.Answer(a, echo_)); }
  // After SINGLE the first object chosen in the view ends the selection, as
  // a typed pick does.
  InputRequest Request() const override {
    InputRequest r = Command::Request();
    r.singleSelection = sel_.single();
    return r;
  }

 private:
  // Commit is called only once the selector reports the end, so an unfinished selection is never
  // committed.
  Result Finish(bool done) {
    if (!done) return Result::Continue;
    sel_.Commit();
    return Result::Done;
  }
  Selector sel_;
};

// ---- DXFOUT: writes the drawing or chosen objects as a DXF file
class DxfOutCommand : public Command {
 public:
  // The stages run File, then Options. At Options, O goes to Select and V goes to Version, and
  // each of those returns to Options. A number or Enter at Options writes the file and ends the
  // command.
  explicit DxfOutCommand(HostSession& s) : Command(s), sel_(s) {}
  std::string Prompt() const override {
    switch (stage_) {
      case Stage::File: return "ファイル名を入力: ";
      case Stage::Select: return Selector::kPrompt;
      case Stage::Version: return "バージョンを入力 [2018/2013/2010/2007/2004/2000/R12] <2018>: ";
      case Stage::Options: break;
    }
    // The O keyword is dropped from the prompt once objects have been chosen, because Feed accepts
    // it only once.
    return objects_ ? "精度の小数点以下の桁数を入力 (0 から 16) または [バージョン(V)/バイナリ(B)] <16>: "
                    : "精度の小数点以下の桁数を入力 (0 から 16) または [オブジェクト(O)/バージョン(V)/バイナリ(B)] <16>: ";
  }
  // Asking for FileName at the first stage makes nextToken end the token only at a line end, so
  // blanks stay in the name.
  Input Wants() const override {
    switch (stage_) {
      case Stage::File: return Input::FileName;
      case Stage::Select: return Input::Selection;
      default: return Input::Word;
    }
  }
  Result Feed(const std::string& token) override {
    switch (stage_) {
      case Stage::File: return TakeFile(token);
      case Stage::Select: {
        std::string echo;
        const bool done = sel_.Feed(token, echo);
        if (!echo.empty()) Message(echo);
        return SelectionDone(done);
      }
      case Stage::Version: return TakeVersion(token);
      case Stage::Options: break;
    }
    const std::string word = Upper(token);
    // The first O switches the export to chosen objects; a second O falls through to the number
    // check and is rejected.
    if (word == "O" && !objects_) {
      objects_ = true;
      stage_ = Stage::Select;
      return Result::Continue;
    }
    if (word == "V") {
      stage_ = Stage::Version;
      return Result::Continue;
    }
    // Binary output is refused with a message and the options prompt is repeated.
    if (word == "B") {
      Message("バイナリ形式の DXF には対応していません。");
      return Result::Continue;
    }
    // Enter writes with 16 decimals, the default shown in the prompt.
    if (token.empty()) return Write(16);
    const auto p = ParseInt(token);
    // Anything that is not an integer from 0 to 16 repeats the options prompt.
    if (!p || *p < 0 || *p > 16) {
      Message("0 から 16 の整数、またはオプションのキーワードを入力してください。");
      return Result::Continue;
    }
    return Write(*p);
  }
  // Only the selection stage takes answers from the view; every other stage passes them to the
  // base Command::Answer.
  Result Answer(const InputAnswer& a) override {
    if (stage_ != Stage::Select) return Command::Answer(a);
    return SelectionDone(sel_.Answer(a, echo_));
  }

 private:
  enum class Stage { File, Options, Select, Version };

  // Checks the typed name before any writing happens; every failure here ends the command rather
  // than asking again.
  Result TakeFile(const std::string& name) {
    // The name is taken exactly as typed; it is never split, expanded or
    // handed to a shell. Control characters have no place in a file name:
    // the command ends rather than write somewhere unintended.
    if (name.empty()) {
      Message("ファイル名が指定されていません。");
      return Result::Done;
    }
    for (unsigned char c : name) {
      if (c < 0x20 || c == 0x7f) {
        Message("ファイル名に制御文字は使えません。");
        return Result::Done;
      }
    }
    // The error_code overloads do not throw. equivalent yields false with ec set when either path
    // does not exist, so a name for a new file passes this check.
    std::error_code ec;
    const std::string& own = s.doc().sourcePath();
    // An empty sourcePath (a drawing never loaded from a file) skips the check; otherwise the open
    // drawing's own file cannot be the target.
    if (!own.empty() && std::filesystem::equivalent(name, own, ec) && !ec) {
      Message("開いている図面のファイルには書き出せません。");
      return Result::Done;
    }
    // is_directory with an error_code is false for a path that does not exist yet.
    if (std::filesystem::is_directory(name, ec)) {
      Message("フォルダには書き出せません: " + name);
      return Result::Done;
    }
    path_ = name;
    stage_ = Stage::Options;
    return Result::Continue;
  }

  Result SelectionDone(bool done) {
    if (!done) return Result::Continue;
    sel_.Commit();
    stage_ = Stage::Options;
    return Result::Continue;
  }

  // Enter takes 2018. "R12" and "12" give the same code. An unknown word prints a message and
  // repeats the version prompt, staying at this stage.
  Result TakeVersion(const std::string& token) {
    static const std::pair<const char*, const char*> versions[] = {
        {"2018", "AC1032"}, {"2013", "AC1027"}, {"2010", "AC1024"}, {"2007", "AC1021"},
        {"2004", "AC1018"}, {"2000", "AC1015"}, {"R12", "AC1009"},  {"12", "AC1009"}};
    const std::string word = token.empty() ? "2018" : Upper(token);
    for (const auto& [name, ver] : versions) {
      if (word == name) {
        acadver_ = ver;
        stage_ = Stage::Options;
        return Result::Continue;
      }
    }
    Message("バージョンが無効です。");
    return Result::Continue;
  }

  // Ids whose objects have been deleted since the selection are skipped; if none remain, nothing
  // is written and the command ends.
  Result Write(int precision) {
    std::vector<const Entity*> which;
    if (objects_) {
      for (auto id : sel_.ids()) {
        if (const Entity* e = s.doc().findById(id)) which.push_back(e);
      }
      if (which.empty()) {
        Message("オブジェクトが選択されていません。");
        return Result::Done;
      }
    } else {
      // Without the O option every model-space entity is written.
      which = s.ModelEntities();
    }
    // The document writes significant digits; 16 decimals means "exactly".
    const int digits = precision >= 16 ? 0 : std::max(precision, 1) + 6;
    try {
      // A write failure is reported as a message; the command ends either way.
      s.doc().saveEntities(path_, which, acadver_, digits);
    } catch (const std::exception& e) {
      Message(std::string("DXF ファイルを書き出せません: ") + e.what());
    }
    return Result::Done;
  }

  Selector sel_;
  Stage stage_ = Stage::File;
  bool objects_ = false;
  std::string path_;
  // The default code is the one the "2018" entry of TakeVersion selects.
  std::string acadver_ = "AC1032";
};

// ---- UNDO, U, REDO
class UndoCommand : public Command {
 public:
  using Command::Command;
  std::string Prompt() const override {
    return "元に戻す操作の数を入力 または [自動(A)/コントロール(C)/開始(BE)/終了(E)/マーク(M)/後退(B)] <1>: ";
  }
  // BE and E open and close an undo group on the document and end the command at once.
  Result Feed(const std::string& token) override {
    const std::string word = Upper(token);
    if (word == "BE") {
      s.doc().beginUndoGroup();
      return Result::Done;
    }
    if (word == "E") {
      s.doc().endUndoGroup();
      return Result::Done;
    }
    // These keywords are recognised but only answered with a "not supported" message, which also
    // ends the command.
    if (word == "A" || word == "C" || word == "M" || word == "B") {
      Message("このオプションには対応していません。");
      return Result::Done;
    }
    // Enter undoes one step. A non-integer or a value below 1 repeats the prompt.
    int n = 1;
    if (!token.empty()) {
      const auto v = ParseInt(token);
      if (!v || *v < 1) {
        Message("1 以上の整数、またはオプションのキーワードを入力してください。");
        return Result::Continue;
      }
      n = *v;
    }
    Undo(s, n);
    return Result::Done;
  }
  // Stops at the first undo() that returns false. For example, n = 5 with two steps available
  // undoes two without comment; the message appears only when nothing at all could be undone.
  static void Undo(HostSession& s, int n) {
    int done = 0;
    while (done < n && s.doc().undo()) ++done;
    if (done == 0) s.commandLine().Message("元に戻す操作はありません。");
  }
};

// Runs its action in Start and returns Done, so startCommand pops it at once. If the action
// throws, r stays Done and it is popped just the same.
class OneShotCommand : public Command {
 public:
  OneShotCommand(HostSession& s, std::function<void(HostSession&)> action) : Command(s), action_(std::move(action)) {}
  Result Start() override {
    action_(s);
    return Result::Done;
  }
  std::string Prompt() const override { return kIdlePromptText; }
  Result Feed(const std::string&) override { return Result::Done; }

 private:
  std::function<void(HostSession&)> action_;
};

// ---- LINE
class LineCommand : public Command {
 public:
  using Command::Command;
  // Close is offered only after two segments exist, because closing one segment would draw a line
  // back over it.
  std::string Prompt() const override {
    if (points_.empty()) return "1 点目を指定: ";
    if (segments_.size() >= 2) return "次の点を指定 または [閉じる(C)/元に戻す(U)]: ";
    return "次の点を指定 または [元に戻す(U)]: ";
  }
  Input Wants() const override { return Input::Point; }
  // The last point is the rubber-band base in the view.
  InputRequest Request() const override {
    InputRequest r = Command::Request();
    if (!points_.empty()) r.basePoint = points_.back();
    return r;
  }
  // Enter ends the command and keeps the segments drawn so far.
  Result Feed(const std::string& token) override {
    if (token.empty()) return Result::Done;
    const std::string word = Upper(token);
    // U removes the last segment from the drawing, if it is still there, along with the point it
    // ended at. With only the first point placed, that point is dropped and the first prompt
    // returns. LASTPOINT follows the new last point.
    if (word == "U" && !points_.empty()) {
      if (!segments_.empty()) {
        if (const Entity* e = s.doc().findById(segments_.back())) s.doc().deleteEntity(*e);
        segments_.pop_back();
      }
      points_.pop_back();
      if (!points_.empty()) s.vars().Set("LASTPOINT", points_.back());
      return Result::Continue;
    }
    // C draws the closing segment to the first point and ends the command.
    if (word == "C" && segments_.size() >= 2) {
      To(points_.front());
      return Result::Done;
    }
    if (auto p = TypedPoint(token)) {
      To(*p);
      return Result::Continue;
    }
    // Error, unlike Message, raises the error count a script can check.
    Error("点、またはオプションのキーワードが必要です。");
    return Result::Continue;
  }
  // A point picked in the view is drawn to and echoed; any other answer goes to the base
  // Command::Answer.
  Result Answer(const InputAnswer& a) override {
    if (auto p = AnsweredPoint(a)) {
      To(*p);
      echo_ = FormatPoint(*p);
      return Result::Continue;
    }
    return Command::Answer(a);
  }

 private:
  // The point is taken by value: closing passes points_.front(), which the
  // push below may move.
  void To(GcadPoint p) {
    // The first point only starts the chain. Each later point adds a Line from the previous point,
    // with the current properties, and keeps its id so U can delete it.
    if (!points_.empty()) {
      Line line(toVec(points_.back()), toVec(p));
      s.ApplyCurrentProperties(line);
      segments_.push_back(s.doc().add(s.doc().modelSpace(), std::move(line)).objectId());
    }
    points_.push_back(p);
    // LASTPOINT is updated for every point taken.
    s.vars().Set("LASTPOINT", p);
  }
  // While points_ is not empty, segments_ always holds one id fewer than points_ holds points.
  std::vector<GcadPoint> points_;
  std::vector<std::uint64_t> segments_;
};

// ---- INSERT / -INSERT
class InsertCommand : public Command {
 public:
  using Command::Command;
  // The default in each value prompt is the value Place will use now.
  std::string Prompt() const override {
    switch (stage_) {
      case Stage::Name: return "ブロック名を入力 または [?]: ";
      case Stage::Scale: return "XYZ 軸の尺度を指定 <" + Num(scale_[0]) + ">: ";
      // axis_ is 0 to 2, so 'X' + axis_ gives the letter X, Y or Z.
      case Stage::AxisScale: return std::string(1, static_cast<char>('X' + axis_)) + " 方向の尺度を指定 <" + Num(scale_[axis_]) + ">: ";
      case Stage::Rotation: return "回転角度を指定 <" + Num(rotationDeg_) + ">: ";
      case Stage::Point: break;
    }
    return "挿入位置を指定 または [基点(B)/尺度(S)/X/Y/Z/回転(R)]: ";
  }
  // Only the insertion-point stage asks for a point; the scale, rotation and name stages take
  // words.
  Input Wants() const override { return stage_ == Stage::Point ? Input::Point : Input::Word; }
  Result Feed(const std::string& token) override {
    switch (stage_) {
      // Enter at the name prompt ends the command. A name that is missing or belongs to a layout
      // ends it with a message; otherwise the block's own stored name is kept.
      case Stage::Name: {
        if (token.empty()) return Result::Done;
        const Block* b = s.doc().findBlock(token);
        if (!b || b->isLayout()) {
          Message("ブロック \"" + token + "\" が見つかりません。");
          return Result::Done;
        }
        name_ = b->name();
        stage_ = Stage::Point;
        return Result::Continue;
      }
      // A zero or unparsable scale repeats the prompt. S sets all three factors and X/Y/Z sets
      // one. Enter keeps the value, and every accepted value returns to the point prompt.
      case Stage::Scale:
      case Stage::AxisScale: {
        if (!token.empty()) {
          const auto v = ParseReal(token);
          if (!v || *v == 0) {
            Message("0 以外の数値が必要です。");
            return Result::Continue;
          }
          if (stage_ == Stage::Scale) scale_ = {*v, *v, *v};
          else scale_[axis_] = *v;
        }
        stage_ = Stage::Point;
        return Result::Continue;
      }
      // Any real number, in degrees, is accepted as the rotation; Enter keeps the current value.
      case Stage::Rotation: {
        if (!token.empty()) {
          const auto v = ParseReal(token);
          if (!v) {
            Message("数値が必要です。");
            return Result::Continue;
          }
          rotationDeg_ = *v;
        }
        stage_ = Stage::Point;
        return Result::Continue;
      }
      case Stage::Point: break;
    }
    // At the point prompt the keywords switch stage. Enter ends without inserting. A typed point
    // inserts the block and ends the command.
    const std::string word = Upper(token);
    if (word == "S") {
      stage_ = Stage::Scale;
    } else if (word == "X" || word == "Y" || word == "Z") {
      // X, Y and Z map to indices 0, 1 and 2 of scale_.
      axis_ = word[0] - 'X';
      stage_ = Stage::AxisScale;
    } else if (word == "R") {
      stage_ = Stage::Rotation;
    } else if (token.empty()) {
      return Result::Done;
    } else if (auto p = TypedPoint(token)) {
      return Place(*p);
    } else {
      Message("点、またはオプションのキーワードが必要です。");
    }
    return Result::Continue;
  }
  // A point picked in the view inserts the block and ends the command, just as a typed point does.
  Result Answer(const InputAnswer& a) override {
    if (auto p = AnsweredPoint(a)) {
      echo_ = FormatPoint(*p);
      return Place(*p);
    }
    return Command::Answer(a);
  }
  // The block's extents follow the cursor while the user places it.
  InputRequest Request() const override {
    InputRequest r = Command::Request();
    const Block* b = s.doc().findBlock(name_);
    if (!b) return r;
    const Box3 box = s.doc().extents(*b);
    if (box.empty()) return r;
    const Vec3 base = b->basePoint();
    // The rotation is converted from degrees to radians once, for all four corners.
    const double a = rotationDeg_ * 3.14159265358979323846 / 180, c = std::cos(a), sn = std::sin(a);
    for (const auto& [x, y] : {std::pair{box.min.x, box.min.y}, std::pair{box.max.x, box.min.y},
                               std::pair{box.max.x, box.max.y}, std::pair{box.min.x, box.max.y}}) {
      const double dx = (x - base.x) * scale_[0], dy = (y - base.y) * scale_[1];
      r.dragOutline.push_back({dx * c - dy * sn, dx * sn + dy * c, 0});
    }
    return r;
  }

 private:
  enum class Stage { Name, Point, Scale, AxisScale, Rotation };
  // Formats with %g, so 1 shows as "1" and 0.5 as "0.5".
  static std::string Num(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
  }
  // Adds an Insert of name_ at p with the collected scale and rotation and the current properties,
  // then updates LASTPOINT.
  Result Place(const GcadPoint& p) {
    Insert ins(name_, toVec(p));
    ins.scale = {scale_[0], scale_[1], scale_[2]};
    ins.rotationDeg = rotationDeg_;
    s.ApplyCurrentProperties(ins);
    s.doc().add(s.doc().modelSpace(), std::move(ins));
    s.vars().Set("LASTPOINT", p);
    return Result::Done;
  }
  Stage stage_ = Stage::Name;
  std::string name_;
  std::array<double, 3> scale_{1, 1, 1};
  int axis_ = 0;
  double rotationDeg_ = 0;
};

}  // namespace

// ---------------------------------------------------------------- the interpreter

CommandLine::CommandLine(HostSession& session) : session_(session) {}
CommandLine::~CommandLine() = default;

// Each queued character gets a quiet flag, '1' or '0', in pendingQuiet_ at the same index.
void CommandLine::Type(std::string_view text, bool quiet) {
  pending_.append(text);
  pendingQuiet_.append(text.size(), quiet ? '1' : '0');
  // While the session waits on the input source, the wait is interrupted so that runOnce returns
  // and the loop in Run reads the new text.
  if (session_.IsAsking()) session_.input().Interrupt();
}

// Partially typed text and an open utility prompt both count as not idle.
bool CommandLine::IsIdle() const { return stack_.empty() && pending_.empty() && utilityPrompt_.empty(); }

// An open utility prompt replaces everything else in the pane.
std::string CommandLine::Prompt() const {
  if (!utilityPrompt_.empty()) return utilityPrompt_;
  std::string p = stack_.empty() ? std::string(kIdlePromptText) : stack_.back()->Prompt();
  // The program's pick prompt replaces the command's own prompt only when a quiet command wants a
  // point or a selection.
  if (!pickPrompt_.empty() && quietStack() &&
      (stack_.back()->Wants() == Command::Input::Point || stack_.back()->Wants() == Command::Input::Selection))
    p = pickPrompt_;
  // Text typed but not yet ended shows after the prompt.
  for (char c : pending_) {
    // Only the part up to the first line end or cancel is shown; anything after it belongs to
    // later inputs.
    if (c == '\r' || c == '\n' || c == '\003') break;
    p += c;
  }
  return p;
}

// Writes the line to history_ and, unless quiet_ is set, to visible_.
void CommandLine::addLine(std::string_view line) {
  for (std::string* h : {&history_, &visible_}) {
    if (h == &visible_ && quiet_) break;
    h->append(line);
    *h += '\n';
    // Cuts after the first newline at or beyond size − kHistoryKeep, so only whole lines are kept.
    // If no newline lies past that point, nothing is cut.
    if (h->size() > kHistoryLimit) {
      auto cut = h->find('\n', h->size() - kHistoryKeep);
      if (cut != std::string::npos) h->erase(0, cut + 1);
    }
  }
}

// The bottom command decides, because that is the one started from the idle prompt; a transparent
// command pushed on top does not change it.
bool CommandLine::quietStack() const { return !stack_.empty() && stack_.front()->quiet; }

// A lone "\r" becomes "\n" and "\r\n" becomes a single "\n". Trailing line ends are dropped
// because addLine adds one, so "a\r\nb\r" is stored as "a\nb".
void CommandLine::Message(std::string_view text) {
  std::string t;
  t.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') continue;
      t += '\n';
    } else {
      t += text[i];
    }
  }
  while (!t.empty() && t.back() == '\n') t.pop_back();
  addLine(t);
}

// Counts before adding the message; ErrorCount reports the total.
void CommandLine::Error(std::string_view text) {
  ++errors_;
  Message(text);
}

// The utility prompt is recorded with its echo and then cleared, so Prompt shows the command's
// prompt again.
void CommandLine::EndUtilityPrompt(std::string_view echo) {
  addLine(utilityPrompt_ + std::string(echo));
  utilityPrompt_.clear();
}

// Scans pending_ for the first terminator. A cancel drops everything up to and including it. A
// line end, or a blank outside file-name steps, cuts a token; with no terminator the text stays
// queued.
CommandLine::TokenKind CommandLine::nextToken(bool fileName, std::string& token, bool& quiet) {
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    const char c = pending_[i];
    // quiet ends up as the flag of the terminating character, and that flag marks the token.
    quiet = i < pendingQuiet_.size() && pendingQuiet_[i] == '1';
    if (c == '\003') {
      pending_.erase(0, i + 1);  // what was typed before it goes too
      pendingQuiet_.erase(0, i + 1);
      return TokenKind::Cancel;
    }
    if (c == '\r' || c == '\n' || (!fileName && c == ' ')) {
      token = pending_.substr(0, i);
      pending_.erase(0, i + 1);
      pendingQuiet_.erase(0, i + 1);
      return TokenKind::Token;
    }
  }
  return TokenKind::None;
}

// Records the top prompt with the cancel mark and clears the whole stack, nested transparent
// commands included.
void CommandLine::cancelAll() {
  const std::string prompt = stack_.empty() ? std::string(kIdlePromptText) : stack_.back()->Prompt();
  addLine(prompt + kCancelText);
  stack_.clear();
}

void CommandLine::finishTop() {
  if (!stack_.empty()) stack_.pop_back();
}

// Strips a leading apostrophe and then a leading underscore, so "'_SETVAR" names SETVAR. SETVAR is
// tried first and system variable names next, so a variable name wins over every command tested
// after it.
void CommandLine::startCommand(const std::string& typed) {
  std::string word = typed;
  const bool transparent = !word.empty() && word[0] == '\'';
  if (transparent) word.erase(0, 1);
  if (!word.empty() && word[0] == '_') word.erase(0, 1);
  const std::string name = Upper(word);
  HostSession& s = session_;
  std::unique_ptr<Command> cmd;
  if (name == "SETVAR") {
    cmd = std::make_unique<SetVarCommand>(s, nullptr);
  } else if (const auto* def = SystemVariables::Find(name)) {
    cmd = std::make_unique<SetVarCommand>(s, def);
  } else if (name == "SELECT") {
    cmd = std::make_unique<SelectCommand>(s);
  } else if (name == "DXFOUT") {
    cmd = std::make_unique<DxfOutCommand>(s);
  } else if (name == "UNDO") {
    cmd = std::make_unique<UndoCommand>(s);
  } else if (name == "U") {
    cmd = std::make_unique<OneShotCommand>(s, [](HostSession& hs) { UndoCommand::Undo(hs, 1); });
  } else if (name == "REDO") {
    cmd = std::make_unique<OneShotCommand>(s, [](HostSession& hs) {
      if (!hs.doc().redo()) hs.commandLine().Message("やり直す操作はありません。");
    });
  } else if (name == "REGEN" || name == "RE") {
    cmd = std::make_unique<OneShotCommand>(s, [](HostSession& hs) { hs.Notify({ViewEvent::Kind::Regen}); });
  } else if (name == "LINE" || name == "L") {
    cmd = std::make_unique<LineCommand>(s);
  } else if (name == "INSERT" || name == "-INSERT") {
    cmd = std::make_unique<InsertCommand>(s);
  } else if (!(cmd = MakeDraftCommand(s, name))) {
    Error("不明なコマンド \"" + typed + "\"。");
    return;
  }
  // With a command already running, only a command marked transparentCapable may be pushed.
  if (!stack_.empty() && !cmd->transparentCapable) {
    Message("** このコマンドは他のコマンドの実行中には使用できません **");
    return;
  }
  // The quiet_ flag in force at the start marks the command as a program's command for its whole
  // life.
  cmd->quiet = quiet_;
  stack_.push_back(std::move(cmd));
  Command::Result r = Command::Result::Done;
  // An exception from Start is shown as a message. r stays Done, so the command is popped.
  try {
    r = stack_.back()->Start();
  } catch (const std::exception& e) {
    Message(e.what());
  }
  if (r == Command::Result::Done) finishTop();
}

// Does one step of interpretation. progressed tells Run whether to call again.
void CommandLine::runOnce(bool& progressed) {
  progressed = false;
  Command* top = stack_.empty() ? nullptr : stack_.back().get();
  // The top command's current step decides whether a blank ends a token.
  const bool fileName = top && top->Wants() == Command::Input::FileName;
  std::string token;
  bool typedQuietly = false;
  // What a program's command does stays out of the visible history; so does a program's cancel that
  // ends nothing of the user's.
  struct Quiet {
    // Sets quiet_ for one scope. On exit, if the stack is empty and the pick prompt was shown, the
    // prompt is dropped, so it serves exactly one program command.
    CommandLine& cl;
    explicit Quiet(CommandLine& c, bool on) : cl(c) { cl.quiet_ = on; }
    ~Quiet() {
      cl.quiet_ = false;
      if (cl.stack_.empty() && cl.pickPromptShown_) {
        cl.pickPrompt_.clear();
        cl.pickPromptShown_ = false;
      }
    }
  };
  switch (nextToken(fileName, token, typedQuietly)) {
    case TokenKind::Cancel: {
      // A program's cancel is quiet only when no command runs or the running command is itself
      // quiet.
      Quiet q(*this, typedQuietly && (stack_.empty() || quietStack()));
      cancelAll();
      progressed = true;
      return;
    }
    case TokenKind::Token: {
      progressed = true;
      // At the idle prompt the input is echoed, and an empty one does nothing more.
      if (!top) {
        Quiet q(*this, typedQuietly);
        addLine(std::string(kIdlePromptText) + token);
        if (!token.empty()) startCommand(token);
        return;
      }
      Quiet q(*this, quietStack());
      addLine(top->Prompt() + token);
      // Outside file-name steps, a token longer than a bare apostrophe that starts with one opens
      // a nested command instead of feeding the top command.
      if (!fileName && token.size() > 1 && token[0] == '\'') {
        startCommand(token);
        return;
      }
      Command::Result r = Command::Result::Done;
      try {
        // An exception from Feed is counted as an error. r stays Done, so the command is popped.
        r = top->Feed(token);
      } catch (const std::exception& e) {
        Error(e.what());
      }
      if (r == Command::Result::Done) finishTop();
      return;
    }
    case TokenKind::None: break;
  }
  // The input source is asked only when nothing typed waits, not even partial text, and scripts
  // have not asked to wait for typing.
  if (!top || !pending_.empty() || waitForTyping_) return;
  const auto wants = top->Wants();
  // Steps that take words or file names only wait for typed input.
  if (wants != Command::Input::Point && wants != Command::Input::Selection) return;
  progressed = true;
  InputRequest request = top->Request();
  // The shown flag lets the Quiet guard clear the pick prompt once the program's command has
  // ended.
  if (quietStack() && !pickPrompt_.empty()) {
    request.prompt = pickPrompt_;
    pickPromptShown_ = true;
  }
  // Ask can block, and during it Type can interrupt or the stack can change.
  const InputAnswer answer = session_.Ask(request);
  if (stack_.empty() || stack_.back().get() != top) return;  // cancelled meanwhile
  Quiet q(*this, quietStack());
  switch (answer.kind) {
    case InputAnswer::Kind::Interrupted:
      return;
    case InputAnswer::Kind::Cancel:
      cancelAll();
      return;
    case InputAnswer::Kind::Text:
      // A text answer is queued in front with "\r" so the next pass tokenises it like typed input;
      // it is marked as typed by the user.
      pending_.insert(0, answer.text + "\r");
      pendingQuiet_.insert(0, answer.text.size() + 1, '0');
      return;
    default: break;
  }
  Command::Result r = Command::Result::Done;
  std::string echo;
  try {
    // An exception becomes the echo, and with r still Done the command is popped.
    r = top->Answer(answer);
    echo = top->TakeEcho();
  } catch (const std::exception& e) {
    echo = e.what();
  }
  // The request's prompt, which may be the pick prompt, is recorded with the echo.
  addLine(request.prompt + echo);
  if (r == Command::Result::Done) finishTop();
}

// A call made from inside a run returns at once. The Reset guard clears running_ even when an
// exception escapes.
void CommandLine::Run() {
  if (running_) return;
  running_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{running_};
  bool progressed = true;
  while (progressed) runOnce(progressed);
}

}  // namespace shado::host
