// An input source that answers prompts from a queue, in order: for shado-cli
// (answers given on its command line) and for tests.
//
// Each prompt takes the next answer, whatever it is; the host judges whether
// it fits (a selection given to a point prompt fails that prompt). When the
// queue is empty the prompt gets `whenEmpty` (Escape unless set otherwise),
// so an unanswered prompt fails the way a cancelled one does.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "host/automation/InputSource.h"

namespace shado::host {

class ScriptedInput : public InputSource {
 public:
  ScriptedInput& Point(const GcadPoint& p) { return Push(InputAnswer::AtPoint(p)); }
  ScriptedInput& Type(const std::string& text) { return Push(InputAnswer::Typed(text)); }
  ScriptedInput& PickHandle(const std::string& handle) { return Push(InputAnswer::PickHandle(handle)); }
  ScriptedInput& PickAt(const GcadPoint& p, double aperture = 1.0) {
    return Push(InputAnswer::PickAt(p, aperture));
  }
  ScriptedInput& SelectHandles(std::vector<std::string> handles);
  ScriptedInput& SelectLayer(const std::string& layer);
  ScriptedInput& SelectWindow(const GcadPoint& c1, const GcadPoint& c2);
  ScriptedInput& SelectCrossing(const GcadPoint& c1, const GcadPoint& c2);
  ScriptedInput& SelectAll();
  ScriptedInput& Enter() { return Push(InputAnswer::Of(InputAnswer::Kind::Enter)); }
  ScriptedInput& Cancel() { return Push(InputAnswer::Of(InputAnswer::Kind::Cancel)); }
  ScriptedInput& Push(InputAnswer answer) {
    answers_.push_back(std::move(answer));
    return *this;
  }

  // Parses one answer written as shado-cli takes it:
  //   point X,Y[,Z]  text T  pick HANDLE  pickat X,Y[,Z] [APERTURE]
  //   select all | select layer NAME | select window X,Y X,Y | select crossing X,Y X,Y
  //   select handles H1,H2,...  enter  cancel
  // Throws std::invalid_argument for anything else.
  ScriptedInput& PushSpec(const std::string& spec);

  InputAnswer Ask(const InputRequest& request) override;

  // What an empty queue answers (Cancel or Enter).
  InputAnswer::Kind whenEmpty = InputAnswer::Kind::Cancel;

  std::size_t Remaining() const { return answers_.size(); }
  void Clear() { answers_.clear(); }
  // The prompts asked so far, in order.
  const std::vector<InputRequest>& Asked() const { return asked_; }

 private:
  std::deque<InputAnswer> answers_;
  std::vector<InputRequest> asked_;
};

}  // namespace shado::host
