// Where the drawing host gets the user's answers to its prompts.
//
// Every prompt of the host (the automation utility's point, angle and entity
// prompts, on-screen selection, and the steps of command-line commands that
// take a point or a selection) asks the host's input source once and gets one
// answer back. The host resolves what the answer names (a pick by handle or
// by point, a selection by layer or window, ...) against the drawing, so an
// input source needs no access to the document.
//
// Two sources exist: ScriptedInput (a queue of answers, for shado-cli and
// tests) and the drawing view of the window front end. A view implements
// Ask by showing the prompt and running a nested event loop until the user
// clicks, types or presses Enter / Escape. While it waits, the host may call
// Interrupt() (text was typed into the command line, e.g. the cancel
// character); Ask should then return soon with Kind::Interrupted or
// Kind::Cancel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "automation/Automation.h"

namespace shado::host {

using automation::GcadPoint;

struct InputRequest {
  enum class Kind {
    Point,      // a point (clicked or typed "x,y[,z]")
    Angle,      // an angle: a first point (then a second Point request follows) or typed degrees
    Entity,     // one entity, picked
    Selection,  // a set of entities
  };
  Kind kind = Kind::Point;
  std::string prompt;                  // as the command line shows it
  std::optional<GcadPoint> basePoint;  // rubber band origin (second point of an angle, ...)
  bool singleSelection = false;        // Selection: one pick ends it
  // Point: the outline of what is being placed, relative to the point asked for (a block's
  // extents at its scale and rotation), drawn at the cursor while the user points.
  std::vector<GcadPoint> dragOutline;
};

// How a selection answer names its entities (model space only).
struct SelectionSpec {
  enum class How {
    Handles,   // `handles` (hexadecimal entity handles)
    Objects,   // `objectIds`
    Layer,     // every entity on `layer` (ignoring case)
    Window,    // entities entirely inside the rectangle corner1-corner2
    Crossing,  // entities inside or crossing it
    All,       // every entity
  };
  How how = How::All;
  std::vector<std::string> handles;
  std::vector<std::uint64_t> objectIds;
  std::string layer;
  GcadPoint corner1{0, 0, 0}, corner2{0, 0, 0};
};

struct InputAnswer {
  enum class Kind {
    Point,        // `point`
    Text,         // `text` typed at the prompt (a point "x,y,z", an angle in degrees, ...)
    Pick,         // one entity: by `handle`, else the entity nearest `point` within `aperture`
    Selection,    // `selection`
    Enter,        // Enter without a value
    Cancel,       // Escape
    Interrupted,  // text was typed into the command line meanwhile: the prompt takes that
  };
  Kind kind = Kind::Cancel;
  GcadPoint point{0, 0, 0};
  std::string text;
  std::string handle;
  double aperture = 1.0;  // drawing units
  SelectionSpec selection;

  static InputAnswer AtPoint(const GcadPoint& p) {
    InputAnswer a;
    a.kind = Kind::Point;
    a.point = p;
    return a;
  }
  static InputAnswer Typed(std::string text) {
    InputAnswer a;
    a.kind = Kind::Text;
    a.text = std::move(text);
    return a;
  }
  static InputAnswer PickHandle(std::string handle) {
    InputAnswer a;
    a.kind = Kind::Pick;
    a.handle = std::move(handle);
    return a;
  }
  static InputAnswer PickAt(const GcadPoint& p, double aperture = 1.0) {
    InputAnswer a;
    a.kind = Kind::Pick;
    a.point = p;
    a.aperture = aperture;
    return a;
  }
  static InputAnswer Select(SelectionSpec spec) {
    InputAnswer a;
    a.kind = Kind::Selection;
    a.selection = std::move(spec);
    return a;
  }
  static InputAnswer Of(Kind kind) {
    InputAnswer a;
    a.kind = kind;
    return a;
  }
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // One answer to the request. May run a nested event loop (re-entrancy:
  // the host does not run queued command-line input while a prompt waits).
  virtual InputAnswer Ask(const InputRequest& request) = 0;
  // Called while Ask waits, when the command line received typed text.
  virtual void Interrupt() {}
};

}  // namespace shado::host
