// The CAD automation vocabulary: the abstract interfaces through which the
// CAD link reads from and draws into a drawing.
//
// Shado never touches a drawing any other way. The drawing host
// (src/host/automation) implements these interfaces over its document; any
// other CAD could be linked by implementing them too.
//
// Conventions shared by every interface:
//  - A point is three doubles x, y, z (GcadPoint). A 2D vertex list is flat:
//    x0, y0, x1, y1, ... A 3D vertex list is x0, y0, z0, x1, ...
//  - Angles are radians, counter-clockwise from +x.
//  - Texts are UTF-8.
//  - Indexes are 0-based; an index out of range is a failing call.
//  - Objects are handed out as std::shared_ptr. A wrapper may outlive the
//    drawing object it stands for (the object was deleted, the drawing was
//    closed): every call on it then fails.
//  - A failing call throws GcadError. Nothing catches it on the way up, so it
//    ends the user action and the front end shows its text.
//  - An entity is reached in its own interface by casting:
//      auto line = std::dynamic_pointer_cast<IGcadLine>(entity);
//    The class name (IGcadObject::ObjectName) tells which cast succeeds:
//      "AcDbLine"           IGcadLine
//      "AcDbCircle"         IGcadCircle
//      "AcDbArc"            IGcadArc
//      "AcDbEllipse"        IGcadEllipse
//      "AcDbPolyline"       IGcadLWPolyline   (lightweight polyline)
//      "AcDb2dPolyline"     IGcadPolyline     (2D polyline)
//      "AcDb3dPolyline"     IGcad3DPolyline
//      "AcDbText"           IGcadText
//      "AcDbBlockReference" IGcadBlockReference
//    Entities of any other class are plain IGcadEntity objects.
//  - The interfaces derive virtually (IGcadLine : virtual IGcadEntity :
//    virtual IGcadObject), so an implementation may share one entity base
//    class among its entity classes:
//      class Entity : public virtual IGcadEntity { ... };
//      class Line : public Entity, public IGcadLine { ... };
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace shado::automation {

// The ProgID under which a running CAD registers itself.
inline constexpr const char* kGcadProgId = "Gcad.Application.23";

using GcadPoint = std::array<double, 3>;
using GcadPoint2 = std::array<double, 2>;
using GcadVertexList = std::vector<double>;
// 64-bit id of a drawing object; 0 means none.
using GcadObjectId = std::int64_t;
// A window of the window registry (automation/Windows.h); 0 means none.
using WindowHandle = std::uint64_t;

// Value of a system variable: an integer, a real, a text or a point.
using GcadValue = std::variant<std::int32_t, double, std::string, GcadPoint>;

// The error of a failing automation call.
class GcadError : public std::runtime_error {
 public:
  enum class Kind {
    Failed,     // the call could not be carried out
    Cancelled,  // a prompt was cancelled by the user (Escape)
    NoInput,    // a prompt was answered with Enter only / nothing was picked
  };
  explicit GcadError(const std::string& what, Kind kind = Kind::Failed)
      : std::runtime_error(what), kind_(kind) {}
  Kind kind() const noexcept { return kind_; }

 private:
  Kind kind_;
};

class IGcadDocument;
class IGcadBlock;
class IGcadEntity;

// ---------------------------------------------------------------------------
// Application and its state

class IGcadState {
 public:
  virtual ~IGcadState() = default;
  // True when the CAD runs no command and waits for input at its idle prompt.
  virtual bool IsQuiescent() = 0;
};

class IGcadApplication {
 public:
  virtual ~IGcadApplication() = default;
  virtual std::shared_ptr<IGcadDocument> ActiveDocument() = 0;
  // The CAD's main window in the window registry (brought to the front
  // before the user is prompted).
  virtual WindowHandle MainWindow() = 0;
  // A snapshot of the CAD's state.
  virtual std::shared_ptr<IGcadState> GetAcadState() = 0;
};

// ---------------------------------------------------------------------------
// Objects and entities

class IGcadObject {
 public:
  virtual ~IGcadObject() = default;
  virtual std::string Handle() = 0;        // the entity handle, hexadecimal text
  virtual GcadObjectId ObjectID() = 0;
  virtual std::string ObjectName() = 0;    // class name, e.g. "AcDbLine"
  virtual void Delete() = 0;
};

class IGcadEntity : public virtual IGcadObject {
 public:
  virtual void SetLayer(const std::string& layer) = 0;        // the layer must exist
  virtual void SetLinetype(const std::string& linetype) = 0;  // the linetype must be loaded
  virtual void SetColor(int colorIndex) = 0;                  // 0 by block, 256 by layer
  virtual void Highlight(bool on) = 0;
  virtual void Update() = 0;                                  // redraw this entity
};

class IGcadLine : public virtual IGcadEntity {  // "AcDbLine"
 public:
  virtual GcadPoint StartPoint() = 0;
  virtual GcadPoint EndPoint() = 0;
  virtual GcadPoint Normal() = 0;
  virtual double Thickness() = 0;
};

class IGcadCircle : public virtual IGcadEntity {  // "AcDbCircle"
 public:
  virtual GcadPoint Center() = 0;
  virtual double Radius() = 0;
  virtual GcadPoint Normal() = 0;
  virtual double Thickness() = 0;
};

class IGcadArc : public virtual IGcadEntity {  // "AcDbArc"
 public:
  virtual GcadPoint Center() = 0;
  virtual double Radius() = 0;
  virtual double StartAngle() = 0;  // radians
  virtual double EndAngle() = 0;    // radians
  virtual GcadPoint Normal() = 0;
  virtual double Thickness() = 0;
};

class IGcadEllipse : public virtual IGcadEntity {  // "AcDbEllipse"
 public:
  virtual GcadPoint Center() = 0;
  virtual GcadPoint MajorAxis() = 0;   // vector from the center to the end of the major axis
  virtual double RadiusRatio() = 0;    // minor / major
  virtual double StartAngle() = 0;     // parameter, radians
  virtual double EndAngle() = 0;       // parameter, radians
  virtual GcadPoint Normal() = 0;
};

// Lightweight polyline, "AcDbPolyline". Vertices are x, y pairs in the
// polyline's plane at its elevation.
class IGcadLWPolyline : public virtual IGcadEntity {
 public:
  virtual GcadVertexList Coordinates() = 0;   // x0, y0, x1, y1, ...
  virtual GcadPoint2 Coordinate(int index) = 0;
  virtual double GetBulge(int index) = 0;     // of the span from vertex index to the next
  virtual bool Closed() = 0;
  virtual double Elevation() = 0;
  virtual double Thickness() = 0;
  virtual GcadPoint Normal() = 0;
  virtual double Area() = 0;                  // enclosed area (as if closed), bulges included
  virtual void SetClosed(bool closed) = 0;
  virtual void SetBulge(int index, double bulge) = 0;
};

// 2D polyline, "AcDb2dPolyline". Vertices are x, y, z triples; z is the
// elevation.
class IGcadPolyline : public virtual IGcadEntity {
 public:
  virtual GcadVertexList Coordinates() = 0;   // x0, y0, z0, x1, ...
  virtual GcadPoint Coordinate(int index) = 0;
  virtual double GetBulge(int index) = 0;
  virtual bool Closed() = 0;
  virtual double Elevation() = 0;
  virtual double Thickness() = 0;
  virtual GcadPoint Normal() = 0;
  virtual double Area() = 0;
  virtual void SetClosed(bool closed) = 0;
  virtual void SetBulge(int index, double bulge) = 0;
};

// 3D polyline, "AcDb3dPolyline". Straight spans only; no elevation,
// thickness or normal of its own.
class IGcad3DPolyline : public virtual IGcadEntity {
 public:
  virtual GcadVertexList Coordinates() = 0;   // x0, y0, z0, x1, ...
  virtual GcadPoint Coordinate(int index) = 0;
  virtual bool Closed() = 0;
  virtual double Area() = 0;                  // of the plan projection
  virtual void SetClosed(bool closed) = 0;
};

// Text alignment codes as DXF stores them (group codes 72 and 73).
enum class GcadHorizontalAlignment : int {
  Left = 0, Center = 1, Right = 2, Aligned = 3, Middle = 4, Fit = 5
};
enum class GcadVerticalAlignment : int {
  Baseline = 0, Bottom = 1, Middle = 2, Top = 3
};

class IGcadText : public virtual IGcadEntity {  // "AcDbText"
 public:
  virtual std::string TextString() = 0;
  virtual GcadPoint InsertionPoint() = 0;
  virtual void SetScaleFactor(double widthFactor) = 0;
  virtual void SetHorizontalAlignment(GcadHorizontalAlignment alignment) = 0;
  virtual void SetVerticalAlignment(GcadVerticalAlignment alignment) = 0;
  // The point the text is aligned at whenever the alignment is not
  // left/baseline.
  virtual void SetTextAlignmentPoint(const GcadPoint& point) = 0;
  virtual void SetRotation(double radians) = 0;
};

class IGcadBlockReference : public virtual IGcadEntity {  // "AcDbBlockReference"
 public:
  virtual GcadPoint InsertionPoint() = 0;
  virtual std::string Name() = 0;  // name of the block it refers to
  // Adds copies of the block's entities, transformed as the reference
  // places them, to the space that holds the reference, and returns them.
  // The reference itself stays; callers delete it.
  virtual std::vector<std::shared_ptr<IGcadEntity>> Explode() = 0;
};

// ---------------------------------------------------------------------------
// Blocks (model space is one of them), layers, linetypes

class IGcadBlock {
 public:
  virtual ~IGcadBlock() = default;
  virtual std::string Name() = 0;
  virtual std::shared_ptr<IGcadLine> AddLine(const GcadPoint& start, const GcadPoint& end) = 0;
  virtual std::shared_ptr<IGcadCircle> AddCircle(const GcadPoint& center, double radius) = 0;
  // Vertices x0, y0, x1, y1, ...: at least two vertices, an even count.
  virtual std::shared_ptr<IGcadLWPolyline> AddLightWeightPolyline(const GcadVertexList& vertices) = 0;
  virtual std::shared_ptr<IGcadText> AddText(const std::string& text, const GcadPoint& insertion,
                                             double height) = 0;
  // A reference to the block `name`, scaled and rotated (radians) about its
  // insertion point.
  virtual std::shared_ptr<IGcadBlockReference> InsertBlock(const GcadPoint& insertion,
                                                           const std::string& name, double xScale,
                                                           double yScale, double zScale,
                                                           double rotation) = 0;
  // Deletes the block definition; fails while it is referenced and for
  // model space.
  virtual void Delete() = 0;
};

class IGcadBlocks {
 public:
  virtual ~IGcadBlocks() = default;
  virtual int Count() = 0;
  virtual std::shared_ptr<IGcadBlock> Item(int index) = 0;
  // A new, empty block definition with the given base point; fails when a
  // block of that name (compared ignoring case) exists.
  virtual std::shared_ptr<IGcadBlock> Add(const GcadPoint& origin, const std::string& name) = 0;
};

class IGcadLayer {
 public:
  virtual ~IGcadLayer() = default;
  virtual std::string Name() = 0;
};

class IGcadLayers {
 public:
  virtual ~IGcadLayers() = default;
  virtual int Count() = 0;
  virtual std::shared_ptr<IGcadLayer> Item(int index) = 0;
  // Adds the layer; when a layer of that name (ignoring case) exists it is
  // returned unchanged.
  virtual std::shared_ptr<IGcadLayer> Add(const std::string& name) = 0;
};

class IGcadLineType {
 public:
  virtual ~IGcadLineType() = default;
  virtual std::string Name() = 0;
};

class IGcadLineTypes {
 public:
  virtual ~IGcadLineTypes() = default;
  virtual int Count() = 0;
  virtual std::shared_ptr<IGcadLineType> Item(int index) = 0;
  // Loads the linetype `name` from the linetype file `fileName` (a bare file
  // name is looked for on the CAD's support path). Fails when the file or the
  // linetype cannot be found, or when the linetype is loaded already.
  virtual void Load(const std::string& name, const std::string& fileName) = 0;
};

// ---------------------------------------------------------------------------
// Selection sets

// Selection modes of IGcadSelectionSet::Select.
enum class GcadSelectMode : int {
  Crossing = 1,  // everything inside or crossing the window of the two corners
  Last = 4,      // the entity added to the drawing last (corners unused)
};

// One filter condition. Only DXF code 0 (entity type) is used: the value is
// a comma-separated list of DXF type names, e.g. "CIRCLE,TEXT", compared
// ignoring case. An empty filter lets everything through.
struct GcadFilterItem {
  int code = 0;
  std::string value;
};
using GcadFilter = std::vector<GcadFilterItem>;

class IGcadSelectionSet {
 public:
  virtual ~IGcadSelectionSet() = default;
  virtual std::string Name() = 0;
  virtual void Clear() = 0;  // empties the set; the entities stay in the drawing
  virtual int Count() = 0;
  virtual std::shared_ptr<IGcadEntity> Item(int index) = 0;
  // Adds the entities the mode selects (model space only).
  virtual void Select(GcadSelectMode mode, const GcadPoint& corner1, const GcadPoint& corner2,
                      const GcadFilter& filter) = 0;
  // Lets the user select entities; adds those passing the filter. A
  // selection the user ends without choosing anything leaves the set as it
  // was.
  virtual void SelectOnScreen(const GcadFilter& filter) = 0;
  // Removes the set from the document's collection (not the entities).
  virtual void Delete() = 0;
};

class IGcadSelectionSets {
 public:
  virtual ~IGcadSelectionSets() = default;
  virtual int Count() = 0;
  virtual std::shared_ptr<IGcadSelectionSet> Item(int index) = 0;
  // A new, empty set; fails when a set of that name exists.
  virtual std::shared_ptr<IGcadSelectionSet> Add(const std::string& name) = 0;
};

// ---------------------------------------------------------------------------
// Utility: prompts and messages on the command line

class IGcadUtility {
 public:
  virtual ~IGcadUtility() = default;
  // Asks the user for a point. Throws GcadError (Cancelled / NoInput) when
  // the user cancels or answers nothing.
  virtual GcadPoint GetPoint(const std::string& prompt) = 0;
  // Asks for an angle, indicated by two points or typed; radians.
  virtual double GetAngle(const std::string& prompt) = 0;
  // Asks the user to pick one entity. Throws GcadError when the pick is
  // cancelled or hits nothing.
  virtual std::shared_ptr<IGcadEntity> GetEntity(const std::string& prompt) = 0;
  // Shows a message on the command line (added to the history).
  virtual void Prompt(const std::string& message) = 0;
};

// ---------------------------------------------------------------------------
// Database and document

class IGcadDatabase {
 public:
  virtual ~IGcadDatabase() = default;
  virtual std::shared_ptr<IGcadBlock> ModelSpace() = 0;
  virtual std::shared_ptr<IGcadBlocks> Blocks() = 0;
  virtual std::shared_ptr<IGcadLayers> Layers() = 0;
  virtual std::shared_ptr<IGcadLineTypes> Linetypes() = 0;
  // The object with that id; fails when there is none.
  virtual std::shared_ptr<IGcadObject> ObjectIdToObject(GcadObjectId id) = 0;
};

class IGcadDocument : public virtual IGcadDatabase {
 public:
  virtual std::shared_ptr<IGcadSelectionSets> SelectionSets() = 0;
  virtual std::shared_ptr<IGcadUtility> Utility() = 0;
  // System variables by name (ignoring case); fails for an unknown name or
  // a value of the wrong kind.
  virtual GcadValue GetVariable(const std::string& name) = 0;
  virtual void SetVariable(const std::string& name, const GcadValue& value) = 0;
  // Queues a command string as if typed on the command line ("\r" and blanks
  // end inputs). It runs later, when the CAD gets control; this call does
  // not wait for it.
  virtual void SendCommand(const std::string& command) = 0;
  // Begin and end one undo group: a single undo removes everything between.
  virtual void StartUndoMark() = 0;
  virtual void EndUndoMark() = 0;
  // Regenerates the drawing (every view shows the current content).
  virtual void Regen() = 0;
};

}  // namespace shado::automation
