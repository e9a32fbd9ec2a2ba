// The commands of the host's command line share this base and the object selection of
// "オブジェクトを選択: ". Internal to the host's automation.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/automation/CommandLine.h"
#include "host/automation/HostSession.h"
#include "host/automation/Parse.h"

namespace shado::host {

using automation::GcadPoint;

class CommandLine::Command {
 public:
  enum class Input { Word, FileName, Point, Selection };
  enum class Result { Continue, Done };

  explicit Command(HostSession& session) : s(session) {}
  virtual ~Command() = default;

  virtual Result Start() { return Result::Continue; }
  virtual std::string Prompt() const = 0;
  virtual Input Wants() const { return Input::Word; }
  // Typed input ("" is Enter).
  virtual Result Feed(const std::string& token) = 0;
  // An answer of the input source to a Point / Selection step (never Text,
  // Cancel or Interrupted: those are handled by the command line).
  virtual Result Answer(const InputAnswer& answer) {
    if (answer.kind == InputAnswer::Kind::Enter) return Feed("");
    Message("*無効*");
    return Result::Continue;
  }
  virtual InputRequest Request() const {
    InputRequest r;
    r.kind = Wants() == Input::Selection ? InputRequest::Kind::Selection : InputRequest::Kind::Point;
    r.prompt = Prompt();
    return r;
  }
  // What the history shows after the prompt of an answered pointer step.
  std::string TakeEcho() {
    std::string e = std::move(echo_);
    echo_.clear();
    return e;
  }
  bool transparentCapable = false;
  bool quiet = false;  // started by text a program typed

 protected:
  void Message(std::string_view text) { s.commandLine().Message(text); }
  // A message about input that does not fit: a script stops at it.
  void Error(std::string_view text) { s.commandLine().Error(text); }
  // "x,y[,z]", "@dx,dy[,dz]" relative to LASTPOINT, "@d<angle" polar from it (degrees).
  std::optional<GcadPoint> TypedPoint(const std::string& token) const {
    return ParseTypedPoint(token, std::get<GcadPoint>(s.vars().Get("LASTPOINT")));
  }
  // The point of a Point or Pick answer.
  std::optional<GcadPoint> AnsweredPoint(const InputAnswer& a) const {
    if (a.kind == InputAnswer::Kind::Point) return a.point;
    if (a.kind == InputAnswer::Kind::Pick && a.handle.empty()) return a.point;
    return std::nullopt;
  }

  HostSession& s;
  std::string echo_;
};

// ---- choosing objects at "オブジェクトを選択: " (SELECT, DXFOUT's objects)
class Selector {
 public:
  explicit Selector(HostSession& s) : s_(s) {}
  static constexpr const char* kPrompt = "オブジェクトを選択: ";

  // Typed input; true when the selection has ended.
  bool Feed(const std::string& token, std::string& echo) {
    if (corner_ > 0) {
      const auto p = ParseTypedPoint(token, std::get<GcadPoint>(s_.vars().Get("LASTPOINT")));
      if (!p) {
        echo = "点を指定してください。";
        return false;
      }
      return Corner(*p, echo);
    }
    if (token.empty()) return true;
    const std::string word = Upper(token);
    if (word == "W" || word == "C") {
      crossing_ = word == "C";
      corner_ = 1;
      return false;
    }
    if (word == "SINGLE" || word == "SI") {
      single_ = true;
      return false;
    }
    std::vector<const Entity*> found;
    if (word == "P") {
      for (auto id : s_.previousSelection) {
        if (const Entity* e = s_.doc().findById(id)) found.push_back(e);
      }
    } else if (word == "L") {
      auto all = s_.ModelEntities();
      if (!all.empty()) found.push_back(all.back());
    } else if (word == "ALL") {
      found = s_.ModelEntities();
    } else if (auto p = ParsePoint(token)) {
      InputAnswer a = InputAnswer::PickAt(*p);
      if (const Entity* e = s_.ResolvePick(a, &pickPoint_)) found.push_back(e);
      hasPickPoint_ = true;
    } else {
      echo = "*無効な選択*";
      return false;
    }
    return Round(found, echo);
  }

  bool Answer(const InputAnswer& a, std::string& echo) {
    if (corner_ > 0) {
      if (a.kind == InputAnswer::Kind::Point || (a.kind == InputAnswer::Kind::Pick && a.handle.empty()))
        return Corner(a.point, echo);
      echo = "点を指定してください。";
      return false;
    }
    std::vector<const Entity*> found;
    if (a.kind == InputAnswer::Kind::Enter) return true;
    if (a.kind == InputAnswer::Kind::Selection) {
      found = s_.ResolveSelection(a.selection);
      // One object chosen in the view for a single selection is a pick: its point becomes
      // LASTPOINT, as with a pick by point or handle.
      if (single_ && found.size() == 1 && s_.ResolvePick(a, &pickPoint_)) hasPickPoint_ = true;
    } else if (a.kind == InputAnswer::Kind::Pick || a.kind == InputAnswer::Kind::Point) {
      GcadPoint at{0, 0, 0};
      if (const Entity* e = s_.ResolvePick(a, &at)) {
        found.push_back(e);
        pickPoint_ = at;
        hasPickPoint_ = true;
      }
    } else {
      echo = "*無効な選択*";
      return false;
    }
    // An answer of the input source is a whole selection.
    return Round(found, echo) || !single_;
  }

  // Ends the selection: it becomes the previous selection.
  void Commit() {
    s_.previousSelection = ids_;
    if (hasPickPoint_) s_.vars().Set("LASTPOINT", pickPoint_);
  }
  const std::vector<std::uint64_t>& ids() const { return ids_; }
  bool single() const { return single_; }
  // While the corners of a typed window (W) or crossing (C) are asked, the step takes points.
  bool WantsPoint() const { return corner_ > 0; }
  // How many objects the last pick, window or keyword found.
  std::size_t LastFound() const { return lastFound_; }
  std::string Prompt() const {
    if (corner_ == 1) return "最初のコーナーを指定: ";
    if (corner_ == 2) return "もう一方のコーナーを指定: ";
    return kPrompt;
  }
  std::optional<GcadPoint> FirstCorner() const {
    if (corner_ == 2) return first_;
    return std::nullopt;
  }

 private:
  bool Corner(const GcadPoint& p, std::string& echo) {
    if (corner_ == 1) {
      first_ = p;
      corner_ = 2;
      return false;
    }
    corner_ = 0;
    SelectionSpec spec;
    spec.how = crossing_ ? SelectionSpec::How::Crossing : SelectionSpec::How::Window;
    spec.corner1 = first_;
    spec.corner2 = p;
    return Round(s_.ResolveSelection(spec), echo);
  }
  bool Round(const std::vector<const Entity*>& found, std::string& echo) {
    lastFound_ = found.size();
    int dup = 0;
    for (const Entity* e : found) {
      const auto id = e->objectId();
      if (std::find(ids_.begin(), ids_.end(), id) != ids_.end()) {
        ++dup;
      } else {
        ids_.push_back(id);
      }
    }
    echo = std::to_string(found.size()) + " 個を選択";
    if (dup > 0) echo += " (" + std::to_string(dup) + " 個重複)";
    echo += "、認識された数: " + std::to_string(ids_.size());
    return single_ && !ids_.empty();
  }

  HostSession& s_;
  std::vector<std::uint64_t> ids_;
  bool single_ = false;
  GcadPoint pickPoint_{0, 0, 0};
  bool hasPickPoint_ = false;
  std::size_t lastFound_ = 0;
  int corner_ = 0;  // 1, 2: the corner of a typed window or crossing asked next
  bool crossing_ = false;
  GcadPoint first_{0, 0, 0};
};

}  // namespace shado::host
