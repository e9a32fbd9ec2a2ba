/*
 * Builds the answer queue of a scripted input source and hands the answers out in order. The
 * Select helpers wrap a SelectionSpec in a selection answer, PushSpec turns one line of shado-cli
 * answer text into the matching builder call, and Ask records each request before popping the
 * front answer.
 */
#include "host/automation/ScriptedInput.h"

#include <sstream>
#include <stdexcept>

#include "host/automation/Parse.h"

namespace shado::host {

namespace {

SelectionSpec spec(SelectionSpec::How how) {
  SelectionSpec s;
  s.how = how;
  return s;
}

// Turns ParsePoint's empty result into std::invalid_argument naming the text.
GcadPoint pointOrThrow(const std::string& text) {
  auto p = ParsePoint(text);
  if (!p) throw std::invalid_argument("not a point: " + text);
  return *p;
}

}  // namespace

ScriptedInput& ScriptedInput::SelectHandles(std::vector<std::string> handles) {
  auto s = spec(SelectionSpec::How::Handles);
  s.handles = std::move(handles);
  return Push(InputAnswer::Select(std::move(s)));
}

ScriptedInput& ScriptedInput::SelectLayer(const std::string& layer) {
  auto s = spec(SelectionSpec::How::Layer);
  s.layer = layer;
  return Push(InputAnswer::Select(std::move(s)));
}

ScriptedInput& ScriptedInput::SelectWindow(const GcadPoint& c1, const GcadPoint& c2) {
  auto s = spec(SelectionSpec::How::Window);
  s.corner1 = c1;
  s.corner2 = c2;
  return Push(InputAnswer::Select(std::move(s)));
}

ScriptedInput& ScriptedInput::SelectCrossing(const GcadPoint& c1, const GcadPoint& c2) {
  auto s = spec(SelectionSpec::How::Crossing);
  s.corner1 = c1;
  s.corner2 = c2;
  return Push(InputAnswer::Select(std::move(s)));
}

ScriptedInput& ScriptedInput::SelectAll() { return Push(InputAnswer::Select(spec(SelectionSpec::How::All))); }

ScriptedInput& ScriptedInput::PushSpec(const std::string& text) {
  std::istringstream in(text);
  std::string word;
  in >> word;
  std::string rest;
  std::getline(in, rest);
  const auto first = rest.find_first_not_of(' ');
  // Only leading spaces are cut from rest; the word itself ends at any whitespace.
  rest = first == std::string::npos ? std::string() : rest.substr(first);
  std::istringstream args(rest);
  std::string a, b;
  // point reads the whole rest, so anything after the coordinates makes it throw.
  if (word == "point") return Point(pointOrThrow(rest));
  // text keeps rest unchanged, inner blanks included.
  if (word == "text") return Type(rest);
  if (word == "pick") {
    if (rest.empty()) throw std::invalid_argument("pick needs a handle");
    return PickHandle(rest);
  }
  if (word == "pickat") {
    args >> a >> b;
    double aperture = 1.0;
    if (!b.empty()) {
      auto v = ParseReal(b);
      // The aperture must be a positive decimal; when it is missing it stays 1.0.
      if (!v || *v <= 0) throw std::invalid_argument("not an aperture: " + b);
      aperture = *v;
    }
    return PickAt(pointOrThrow(a), aperture);
  }
  // enter and cancel take no argument; given one, they fall through to the final throw.
  if (word == "enter" && rest.empty()) return Enter();
  if (word == "cancel" && rest.empty()) return Cancel();
  if (word == "select") {
    args >> a;
    std::string tail;
    std::getline(args, tail);
    const auto f = tail.find_first_not_of(' ');
    tail = f == std::string::npos ? std::string() : tail.substr(f);
    if (a == "all" && tail.empty()) return SelectAll();
    if (a == "layer" && !tail.empty()) return SelectLayer(tail);
    if (a == "handles" && !tail.empty()) {
      std::vector<std::string> hs;
      std::istringstream list(tail);
      std::string h;
      // Empty pieces are dropped, so "1A,,2B" gives two handles.
      while (std::getline(list, h, ',')) {
        if (!h.empty()) hs.push_back(h);
      }
      return SelectHandles(std::move(hs));
    }
    if (a == "window" || a == "crossing") {
      std::istringstream corners(tail);
      std::string c1, c2, extra;
      corners >> c1 >> c2 >> extra;
      // Exactly two corner tokens are required: "select window 0,0 10,10" works, and a third token
      // throws.
      if (c2.empty() || !extra.empty()) throw std::invalid_argument("select " + a + " needs two corners");
      return a == "window" ? SelectWindow(pointOrThrow(c1), pointOrThrow(c2))
                           : SelectCrossing(pointOrThrow(c1), pointOrThrow(c2));
    }
  }
  // Also reached by select with an unknown kind or a missing argument.
  throw std::invalid_argument("unknown answer: " + text);
}

InputAnswer ScriptedInput::Ask(const InputRequest& request) {
  // Every request is recorded, even one answered from whenEmpty.
  asked_.push_back(request);
  if (answers_.empty()) return InputAnswer::Of(whenEmpty);
  InputAnswer a = std::move(answers_.front());
  answers_.pop_front();
  return a;
}

}  // namespace shado::host
