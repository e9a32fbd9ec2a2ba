/*
 * Drafting commands that MakeDraftCommand builds by name for the command line. Each is a Draft,
 * which maps its current Step to the input the command line asks for, routes typed tokens and view
 * answers to OnPoint, OnWord or, through a shared Selector, OnSelected, and records LASTPOINT for
 * every point taken. Drawing-changing commands open an undo group in the constructor and close it
 * in the destructor; ZOOM, PAN, OSNAP and ORTHO pass false and open none. Subclasses keep their
 * own stage counters and derive Kind and StepPrompt from them, so changing a stage changes the
 * next prompt. Entries() is the single table of names, aliases and factories, used both for lookup
 * and for listing.
 */
#include "host/automation/DraftCommands.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "host/automation/Command.h"
#include "host/core/EntityDefs.h"

namespace shado::host {

namespace {

using Command = CommandLine::Command;
using Result = Command::Result;
using Input = Command::Input;

// Multiplying by kDeg turns degrees into radians; dividing by it turns radians into degrees.
constexpr double kPi = M_PI;
constexpr double kDeg = kPi / 180;

Vec3 toVec(const GcadPoint& p) { return {p[0], p[1], p[2]}; }

// Numbers in prompts use the shared FormatReal.
std::string Num(double v) { return FormatReal(v); }

// Rotation by `a` radians about the vertical through `c`.
Transform rotationAbout(const GcadPoint& c, double a) {
  // Composes translation by −c, rotation about Z, and translation by +c, so c maps to itself.
  const Vec3 base = toVec(c);
  return Transform::translation(base) * Transform::rotationZ(a) * Transform::translation(base * -1);
}

// Reflection in the vertical plane through the line p1-p2.
Transform mirrorIn(const GcadPoint& p1, const GcadPoint& p2) {
  // t is the angle of the mirror line; the 2×2 block [cos 2t, sin 2t; sin 2t, −cos 2t] reflects
  // across a line through the origin at that angle. For example, a line along +x (t = 0) gives
  // diag(1, −1), which flips y.
  const double t = std::atan2(p2[1] - p1[1], p2[0] - p1[0]);
  Transform m;
  m.m[0][0] = std::cos(2 * t);
  m.m[0][1] = std::sin(2 * t);
  m.m[1][0] = std::sin(2 * t);
  m.m[1][1] = -std::cos(2 * t);
  // q is p1 under the linear part alone, since m.t is set only afterwards; choosing t = p1 − q
  // makes p1, and so the whole mirror line, stay fixed.
  const Vec3 p = toVec(p1);
  const Vec3 q = m.apply(p);
  m.t = p - q;
  return m;
}

// A command of steps: each step takes words, points, a line of text or a selection. Commands
// that change the drawing are one undo step from start to end (cancelled ones included).
class Draft : public Command {
 public:
  // Word takes keywords or values, Point takes coordinates, Line takes a whole line with blanks
  // kept, and Select drives the Selector.
  enum class Step { Word, Point, Line, Select };

  // A generation_ of zero marks a command that opened no undo group.
  Draft(HostSession& s, bool changes) : Command(s), sel_(s) {
    if (changes) {
      s.doc().beginUndoGroup();
      generation_ = s.generation();
    }
  }
  // The group is closed only when this command opened one and the session's generation still
  // equals the value recorded at the start.
  ~Draft() override {
    if (generation_ != 0 && generation_ == s.generation()) s.doc().endUndoGroup();
  }

  std::string Prompt() const override { return Kind() == Step::Select ? sel_.Prompt() : StepPrompt(); }
  // During a selection the Selector can itself ask for a point. A Line step reports FileName so
  // that blanks do not end the token.
  Input Wants() const override {
    switch (Kind()) {
      case Step::Select: return sel_.WantsPoint() ? Input::Point : Input::Selection;
      case Step::Point: return Input::Point;
      case Step::Line: return Input::FileName;
      case Step::Word: break;
    }
    return Input::Word;
  }
  // The rubber-band base is the selector's first corner during a selection, and the command's
  // Base() otherwise.
  InputRequest Request() const override {
    InputRequest r = Command::Request();
    if (Kind() == Step::Select) {
      if (auto c = sel_.FirstCorner()) r.basePoint = *c;
    } else if (auto b = Base()) {
      r.basePoint = *b;
    }
    return r;
  }
  // At a point step, a token that parses as a point is taken as one; everything else, Enter
  // included, goes to OnWord.
  Result Feed(const std::string& token) override {
    if (Kind() == Step::Select) {
      std::string echo;
      const bool done = sel_.Feed(token, echo);
      return AfterSelect(done, echo);
    }
    if (Kind() == Step::Point && !token.empty()) {
      if (auto p = TypedPoint(token)) return Take(*p);
    }
    return OnWord(token);
  }
  // A point from the view counts only at a point step. Enter becomes OnWord(""), and any other
  // answer is an error that leaves the step unchanged.
  Result Answer(const InputAnswer& a) override {
    if (Kind() == Step::Select) {
      std::string echo;
      const bool done = sel_.Answer(a, echo);
      echo_ = echo;
      return AfterSelect(done, "");
    }
    if (auto p = AnsweredPoint(a); p && Kind() == Step::Point) {
      echo_ = FormatPoint(*p);
      return Take(*p);
    }
    if (a.kind == InputAnswer::Kind::Enter) return OnWord("");
    Error("*無効*");
    return Result::Continue;
  }

 protected:
  virtual Step Kind() const = 0;
  virtual std::string StepPrompt() const { return ""; }
  virtual std::optional<GcadPoint> Base() const { return std::nullopt; }
  virtual Result OnPoint(const GcadPoint&) { return Result::Continue; }
  // A word typed at a step ("" is Enter); at a point step, what is not a point. Unless a command
  // takes words, Enter ends it and any other word is an error.
  virtual Result OnWord(const std::string& word) { return EndOrNotAPoint(word); }
  // The selection has ended with these objects (never empty).
  virtual Result OnSelected() { return Result::Done; }

  // Enter ends the command; any other word where a point is asked for is an error.
  Result EndOrNotAPoint(const std::string& word) {
    if (word.empty()) return Result::Done;
    Error("点を指定してください。");
    return Result::Continue;
  }

  // The objects chosen, still in the drawing.
  std::vector<const Entity*> Chosen() const {
    std::vector<const Entity*> out;
    for (auto id : sel_.ids())
      if (const Entity* e = s.doc().findById(id)) out.push_back(e);
    return out;
  }
  // LASTPOINT is set before OnPoint runs, so the command sees it already updated.
  Result Take(const GcadPoint& p) {
    s.vars().Set("LASTPOINT", p);
    return OnPoint(p);
  }
  // A real typed at a value step; an error message for anything else.
  std::optional<double> Real(const std::string& word, const char* what = "数値を入力してください。") {
    if (auto v = ParseReal(word); v && std::isfinite(*v)) return v;
    Error(what);
    return std::nullopt;
  }
  // The current properties are applied before the entity joins model space; the entity added to
  // the document is returned.
  template <class T> const Entity& AddNew(T e) {
    s.ApplyCurrentProperties(e);
    return s.doc().add(s.doc().modelSpace(), std::move(e));
  }

  Selector sel_;

 private:
  // The echo is sorted by whether it contains "個を選択". With that text and nothing found, it becomes
  // a not-found error. Without it, the echo itself is an error. Otherwise it is a plain message.
  Result AfterSelect(bool done, const std::string& echo) {
    if (!echo.empty()) {
      if (sel_.LastFound() == 0 && echo.find("個を選択") != std::string::npos) Error("オブジェクトが見つかりません。");
      else if (echo.find("個を選択") == std::string::npos) Error(echo);
      else Message(echo);
    }
    if (!done) return Result::Continue;
    sel_.Commit();
    // If every chosen object has been deleted in the meantime, the command ends with an error;
    // this is why OnSelected never sees an empty list.
    if (Chosen().empty()) {
      Error("オブジェクトが選択されていません。");
      return Result::Done;
    }
    return OnSelected();
  }
  std::uint64_t generation_ = 0;
};

// ---- ERASE
class EraseCommand : public Draft {
 public:
  // Selection is the only step. Once it ends, every chosen object is deleted.
  explicit EraseCommand(HostSession& s) : Draft(s, true) {}

 protected:
  Step Kind() const override { return Step::Select; }
  // Any word at the selection step, Enter included, ends the command without deleting.
  Result OnWord(const std::string&) override { return Result::Done; }
  Result OnSelected() override {
    // The id is read and removed from the highlight set before the entity is deleted.
    for (const Entity* e : Chosen()) {
      s.highlighted.erase(e->objectId());
      s.doc().deleteEntity(*e);
    }
    return Result::Done;
  }
};

// ---- HEIGHT (高さ): outlines and lines get their bottom elevation and their height above it.
class HeightCommand : public Draft {
 public:
  // Stage 0 selects, stage 1 takes the bottom elevation, and stage 2 takes the height.
  explicit HeightCommand(HostSession& s) : Draft(s, true) {}

 protected:
  Step Kind() const override { return stage_ == 0 ? Step::Select : Step::Word; }
  std::string StepPrompt() const override {
    if (stage_ == 1) return "下端の高さを指定 <" + Num(bottom_) + ">: ";
    return "高さを指定: ";
  }
  Result OnSelected() override {
    stage_ = 1;
    return Result::Continue;
  }
  // At stage 1, Enter keeps bottom_ (0 unless typed) and moves on; a bad number repeats the
  // prompt.
  Result OnWord(const std::string& word) override {
    if (stage_ == 1) {
      if (!word.empty()) {
        auto v = Real(word);
        if (!v) return Result::Continue;
        bottom_ = *v;
      }
      stage_ = 2;
      return Result::Continue;
    }
    // The height has no default, so Enter is an error and the prompt repeats.
    if (word.empty()) {
      Error("高さを数値で入力してください。");
      return Result::Continue;
    }
    auto h = Real(word);
    if (!h) return Result::Continue;
    int done = 0, skipped = 0;
    for (const Entity* e : Chosen()) {
      if (!Applies(*e)) {
        ++skipped;
        continue;
      }
      // Each type supplies its own elevation setter, which runs inside modifyEntity together with
      // the thickness.
      const auto set = entityDef(e->type()).setElevation;
      s.doc().modifyEntity(*e, [&](Entity& x) {
        set(x, bottom_);
        x.thickness = *h;
      });
      ++done;
    }
    // Reports how many objects were changed and, separately, how many were skipped.
    Message(std::to_string(done) + " 個のオブジェクトに高さを設定しました。");
    if (skipped > 0) Message(std::to_string(skipped) + " 個は線でも外形でもないので変更しません。");
    return Result::Done;
  }

 private:
  // Lines and outlines: a type with a plan shape of pieces, an elevation and a thickness.
  static bool Applies(const Entity& e) {
    const EntityDef& d = entityDef(e.type());
    Shape shape;
    return d.thickness && d.setElevation && entityShape(e, shape) && !shape.pieces.empty();
  }
  int stage_ = 0;
  double bottom_ = 0;
};

// ---- PLINE: straight spans, tangent arcs, closing
class PlineCommand : public Draft {
 public:
  // Builds one LwPolyline in the drawing as vertices arrive, so the drawing always shows the
  // current state.
  explicit PlineCommand(HostSession& s) : Draft(s, true) {}

 protected:
  Step Kind() const override { return Step::Point; }
  // The base keeps the first point's z, because the whole polyline lies at that elevation.
  std::optional<GcadPoint> Base() const override {
    if (vertices_.empty()) return std::nullopt;
    return GcadPoint{vertices_.back().x, vertices_.back().y, z_};
  }
  std::string StepPrompt() const override {
    if (vertices_.empty()) return "始点を指定: ";
    const std::string close = vertices_.size() >= 2 ? "閉じる(C)/" : "";
    if (arc_) return "円弧の端点を指定 または [直線(L)/" + close + "元に戻す(U)]: ";
    return "次の点を指定 または [円弧(A)/" + close + "元に戻す(U)]: ";
  }
  // Only the first point's z is used, as the elevation. A later point with the same XY as the last
  // vertex is refused, since a zero-length span has no direction.
  Result OnPoint(const GcadPoint& p) override {
    if (vertices_.empty()) z_ = p[2];
    if (!vertices_.empty() && vertices_.back().x == p[0] && vertices_.back().y == p[1]) {
      Error("同じ点は指定できません。");
      return Result::Continue;
    }
    // A bulge belongs to the span that starts at a vertex, so arc mode sets it on the previous
    // vertex.
    if (arc_ && !vertices_.empty()) vertices_.back().bulge = TangentBulge(p[0], p[1]);
    LwVertex v;
    v.x = p[0];
    v.y = p[1];
    vertices_.push_back(v);
    Update(false);
    return Result::Continue;
  }
  Result OnWord(const std::string& token) override {
    const std::string word = Upper(token);
    if (word.empty()) return Result::Done;
    // A is accepted only after a start point exists, and L only while in arc mode.
    if (word == "A" && !vertices_.empty()) {
      arc_ = true;
      return Result::Continue;
    }
    if (word == "L" && arc_) {
      arc_ = false;
      return Result::Continue;
    }
    // In arc mode the closing span also becomes a tangent arc back to the first vertex.
    if ((word == "C" || word == "CL") && vertices_.size() >= 2) {
      if (arc_) vertices_.back().bulge = TangentBulge(vertices_.front().x, vertices_.front().y);
      Update(true);
      return Result::Done;
    }
    // U drops the last vertex and resets the bulge on the new last vertex, since the span that
    // bulge described is gone.
    if (word == "U" && !vertices_.empty()) {
      vertices_.pop_back();
      if (!vertices_.empty()) vertices_.back().bulge = 0;
      Update(false);
      return Result::Continue;
    }
    Error("点、またはオプションのキーワードが必要です。");
    return Result::Continue;
  }

 private:
  // The bulge of an arc from the last vertex to (x, y) that leaves in the direction the
  // polyline arrived (along +x at its start).
  double TangentBulge(double x, double y) const {
    // dir is the direction of the last chord plus the end-tangent turn. The bulge is tan(θ/4), so
    // the end tangent turns 2·atan(bulge) past the chord. With no previous span, dir stays 0 (+x).
    const size_t n = vertices_.size();
    double dir = 0;
    if (n >= 2) {
      const LwVertex& a = vertices_[n - 2];
      const LwVertex& b = vertices_[n - 1];
      dir = std::atan2(b.y - a.y, b.x - a.x);
      dir += 2 * std::atan(a.bulge);  // the end tangent of an arc turns by half its angle past the chord
    }
    const LwVertex& b = vertices_.back();
    // alpha is normalised to [−π, π]. For example, after a span along +x, a target straight above
    // the last vertex gives alpha = 90° and bulge tan 45° = 1, a half circle.
    double alpha = std::atan2(y - b.y, x - b.x) - dir;
    while (alpha > kPi) alpha -= 2 * kPi;
    while (alpha < -kPi) alpha += 2 * kPi;
    return std::tan(alpha / 2);
  }
  // The polyline in the drawing follows the vertices given so far.
  void Update(bool closed) {
    // With fewer than two vertices no polyline exists: a stale one is deleted and id_ is reset.
    const Entity* e = id_ ? s.doc().findById(id_) : nullptr;
    if (vertices_.size() < 2) {
      if (e) s.doc().deleteEntity(*e);
      id_ = 0;
      return;
    }
    // The entity is created on first need with the current properties; after that, modifyEntity
    // alone keeps it up to date.
    if (!e) {
      LwPolyline pl;
      pl.elevation = z_;
      pl.vertices = vertices_;
      id_ = AddNew(std::move(pl)).objectId();
      e = s.doc().findById(id_);
    }
    s.doc().modifyEntity(*e, [&](Entity& x) {
      auto& pl = *x.as<LwPolyline>();
      pl.vertices = vertices_;
      // Bit 1 of the flags follows the closed argument and leaves the other bits as they are.
      pl.flags = closed ? (pl.flags | 1) : (pl.flags & ~1);
    });
  }
  std::vector<LwVertex> vertices_;
  double z_ = 0;
  bool arc_ = false;
  std::uint64_t id_ = 0;
};

// ---- RECTANG
class RectangCommand : public Draft {
 public:
  explicit RectangCommand(HostSession& s) : Draft(s, true) {}

 protected:
  Step Kind() const override { return Step::Point; }
  std::optional<GcadPoint> Base() const override { return first_; }
  std::string StepPrompt() const override {
    return first_ ? "もう一方のコーナーを指定: " : "一方のコーナーを指定: ";
  }
  // The second corner must differ from the first in both x and y. The four vertices run a, (p.x,
  // a.y), p, (a.x, p.y), closed, at the first corner's z.
  Result OnPoint(const GcadPoint& p) override {
    if (!first_) {
      first_ = p;
      return Result::Continue;
    }
    const GcadPoint& a = *first_;
    if (a[0] == p[0] || a[1] == p[1]) {
      Error("幅と高さのある長方形になる点を指定してください。");
      return Result::Continue;
    }
    LwPolyline pl;
    pl.elevation = a[2];
    pl.flags = 1;
    for (auto [x, y] : {std::pair{a[0], a[1]}, {p[0], a[1]}, {p[0], p[1]}, {a[0], p[1]}}) {
      LwVertex v;
      v.x = x;
      v.y = y;
      pl.vertices.push_back(v);
    }
    AddNew(std::move(pl));
    return Result::Done;
  }

 private:
  std::optional<GcadPoint> first_;
};

// ---- CIRCLE: centre, then radius (or D and the diameter), typed or as a point
class CircleCommand : public Draft {
 public:
  explicit CircleCommand(HostSession& s) : Draft(s, true) {}

 protected:
  Step Kind() const override { return Step::Point; }
  std::optional<GcadPoint> Base() const override { return centre_; }
  std::string StepPrompt() const override {
    if (!centre_) return "円の中心点を指定: ";
    if (diameter_) return "円の直径を指定: ";
    return "円の半径を指定 または [直径(D)]: ";
  }
  // The XY distance from the centre to the second point is the radius, or the diameter after D.
  Result OnPoint(const GcadPoint& p) override {
    if (!centre_) {
      centre_ = p;
      return Result::Continue;
    }
    const double d = std::hypot(p[0] - (*centre_)[0], p[1] - (*centre_)[1]);
    return Make(diameter_ ? d / 2 : d);
  }
  // Before a centre exists only points are accepted. After it, D switches to a diameter once, and
  // a number gives the size.
  Result OnWord(const std::string& token) override {
    if (token.empty()) return Result::Done;
    if (!centre_) {
      Error("点を指定してください。");
      return Result::Continue;
    }
    if (Upper(token) == "D" && !diameter_) {
      diameter_ = true;
      return Result::Continue;
    }
    auto v = Real(token, "正の数値、または点を指定してください。");
    if (!v) return Result::Continue;
    return Make(diameter_ ? *v / 2 : *v);
  }

 private:
  // !(r > 0) rejects zero and negative sizes and keeps the prompt open.
  Result Make(double r) {
    if (!(r > 0)) {
      Error("半径は 0 より大きな値にしてください。");
      return Result::Continue;
    }
    AddNew(Circle(toVec(*centre_), r));
    return Result::Done;
  }
  std::optional<GcadPoint> centre_;
  bool diameter_ = false;
};

// ---- ARC through three points
class ArcCommand : public Draft {
 public:
  explicit ArcCommand(HostSession& s) : Draft(s, true) {}

 protected:
  Step Kind() const override { return Step::Point; }
  std::optional<GcadPoint> Base() const override {
    if (points_.empty()) return std::nullopt;
    return points_.back();
  }
  std::string StepPrompt() const override {
    if (points_.empty()) return "円弧の始点を指定: ";
    if (points_.size() == 1) return "円弧の 2 点目を指定: ";
    return "円弧の終点を指定: ";
  }
  Result OnPoint(const GcadPoint& p) override {
    if (points_.size() < 2) {
      points_.push_back(p);
      return Result::Continue;
    }
    const GcadPoint& a = points_[0];
    const GcadPoint& b = points_[1];
    // Works relative to the first point a. d is twice the cross product of (b−a) and (c−a): its
    // sign gives the turn direction, and a zero value means the points are collinear.
    const double bx = b[0] - a[0], by = b[1] - a[1], cx = p[0] - a[0], cy = p[1] - a[1];
    const double d = 2 * (bx * cy - by * cx);
    // The collinearity tolerance scales with the square of the largest offset; the 1e-300 floor
    // keeps it from being exactly zero.
    const double scale = std::max({std::fabs(bx), std::fabs(by), std::fabs(cx), std::fabs(cy), 1e-300});
    if (std::fabs(d) <= 1e-12 * scale * scale) {
      Error("3 点が一直線上にあるので円弧を作成できません。");
      return Result::Continue;
    }
    // (ux, uy) is the circumcentre relative to a. For example, a = (0,0), b = (1,1), c = (2,0)
    // gives d = −4 and u = (1,0), so the centre is (1,0) and the radius 1.
    const double ux = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / d;
    const double uy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / d;
    Arc arc;
    arc.center = {a[0] + ux, a[1] + uy, a[2]};
    arc.radius = std::hypot(ux, uy);
    // sa is the angle from the centre to a, and ea the angle from the centre to the end point. In
    // the example, sa = 180° and ea = 0°; d < 0 makes the arc run from 0° to 180°
    // counter-clockwise, through b.
    const double sa = std::atan2(-uy, -ux) / kDeg;
    const double ea = std::atan2(cy - uy, cx - ux) / kDeg;
    // Counter-clockwise from the start when the second point is on the left of the chord.
    if (d > 0) {
      arc.startAngleDeg = sa;
      arc.endAngleDeg = ea;
    } else {
      arc.startAngleDeg = ea;
      arc.endAngleDeg = sa;
    }
    AddNew(std::move(arc));
    return Result::Done;
  }

 private:
  std::vector<GcadPoint> points_;
};

// ---- TEXT: one line of text
class TextCommand : public Draft {
 public:
  // The default height is read from TEXTSIZE, which must hold a double.
  explicit TextCommand(HostSession& s) : Draft(s, true) {
    height_ = std::get<double>(s.vars().Get("TEXTSIZE"));
  }

 protected:
  // Stage 0 takes the insertion point, 1 the height, 2 the angle, and 3 the text line with its
  // blanks.
  Step Kind() const override {
    if (stage_ == 0) return Step::Point;
    return stage_ == 3 ? Step::Line : Step::Word;
  }
  std::string StepPrompt() const override {
    switch (stage_) {
      case 0: return "文字列の始点を指定: ";
      case 1: return "高さを指定 <" + Num(height_) + ">: ";
      case 2: return "文字列の角度を指定 <" + Num(angle_) + ">: ";
    }
    return "文字列を入力: ";
  }
  Result OnPoint(const GcadPoint& p) override {
    at_ = p;
    stage_ = 1;
    return Result::Continue;
  }
  Result OnWord(const std::string& word) override {
    switch (stage_) {
      case 0:
        return EndOrNotAPoint(word);
      case 1:
      case 2: {
        if (!word.empty()) {
          auto v = Real(word);
          if (!v) return Result::Continue;
          // The height must be positive; the angle may be any real number. Enter keeps the value
          // shown.
          if (stage_ == 1 && !(*v > 0)) {
            Error("高さは 0 より大きな値にしてください。");
            return Result::Continue;
          }
          (stage_ == 1 ? height_ : angle_) = *v;
        }
        ++stage_;
        return Result::Continue;
      }
    }
    // An empty text line ends the command without adding anything.
    if (word.empty()) return Result::Done;
    Text t(word, toVec(at_), height_);
    t.rotationDeg = angle_;
    AddNew(std::move(t));
    // TEXTSIZE takes the height just used, so the next TEXT offers it as the default.
    s.vars().Set("TEXTSIZE", height_);
    return Result::Done;
  }

 private:
  int stage_ = 0;
  GcadPoint at_{0, 0, 0};
  double height_ = 2.5, angle_ = 0;
};

// ---- MOVE, COPY, ROTATE, MIRROR: a selection, then points
class TransformingCommand : public Draft {
 public:
  using Draft::Draft;

 protected:
  // Places every chosen object (copies when `copy`); reports those that cannot be placed so.
  void Apply(const Transform& t, bool copy) {
    // A copy goes through addCopy and a move through transformEntity. A false result or an
    // invalid_argument marks the object as failed, unless PlaceText can still place it as text.
    int failed = 0;
    for (const Entity* e : Chosen()) {
      bool ok = true;
      try {
        if (copy) s.doc().addCopy(s.doc().modelSpace(), *e, t);
        else ok = s.doc().transformEntity(*e, t);
      } catch (const std::invalid_argument&) {
        ok = false;
      }
      if (!ok && !PlaceText(*e, t, copy)) ++failed;
    }
    if (failed > 0) Message(std::to_string(failed) + " 個のオブジェクトはこの変換では配置できません。");
  }

 private:
  // A text a transform cannot carry (a mirror) keeps its reading direction and moves with
  // its insertion point.
  bool PlaceText(const Entity& e, const Transform& t, bool copy) {
    // Only Text and Attrib entities are handled here, both read as Text.
    const Text* text = (e.type() == EntityType::Text || e.type() == EntityType::Attrib) ? static_cast<const Text*>(&e) : nullptr;
    // Only text lying flat (extrusion +Z) can be moved this way.
    if (!text || e.extrusion != Vec3{0, 0, 1}) return false;
    // shift is the pure translation that puts the insertion point where t would have put it.
    const Transform shift = Transform::translation(t.apply(text->insert) - text->insert);
    if (copy) {
      s.doc().addCopy(s.doc().modelSpace(), e, shift);
      return true;
    }
    return s.doc().transformEntity(e, shift);
  }
};

class MoveCopyCommand : public TransformingCommand {
 public:
  // One class serves MOVE and COPY; copy_ decides whether objects are copied and whether the
  // command continues after a placement.
  MoveCopyCommand(HostSession& s, bool copy) : TransformingCommand(s, true), copy_(copy) {}

 protected:
  Step Kind() const override { return stage_ == 0 ? Step::Select : Step::Point; }
  std::optional<GcadPoint> Base() const override { return base_; }
  std::string StepPrompt() const override {
    if (!base_) return "基点を指定: ";
    // After its first placement COPY offers E to end; before any placement, Enter uses the base
    // point as the displacement.
    if (copy_) return placed_ ? "2 点目を指定 または [終了(E)] <終了>: " : "2 点目を指定 または <基点を移動距離として使用>: ";
    return "目的点を指定 または <基点を移動距離として使用>: ";
  }
  Result OnSelected() override {
    stage_ = 1;
    return Result::Continue;
  }
  Result OnPoint(const GcadPoint& p) override {
    if (!base_) {
      base_ = p;
      return Result::Continue;
    }
    // The displacement is the second point minus the base in all three coordinates.
    return By({p[0] - (*base_)[0], p[1] - (*base_)[1], p[2] - (*base_)[2]});
  }
  Result OnWord(const std::string& token) override {
    if (!base_) {
      return EndOrNotAPoint(token);
    }
    // For example, with base (10, 5, 0), Enter moves the selection by (10, 5, 0).
    if (token.empty() && !placed_) return By(toVec(*base_));  // the base point as the distance
    if (token.empty() || (copy_ && Upper(token) == "E")) return Result::Done;
    Error("点を指定してください。");
    return Result::Continue;
  }

 private:
  Result By(const Vec3& d) {
    Apply(Transform::translation(d), copy_);
    placed_ = true;
    // COPY keeps asking, and each further point makes another copy relative to the same base.
    return copy_ ? Result::Continue : Result::Done;
  }
  bool copy_;
  int stage_ = 0;
  std::optional<GcadPoint> base_;
  bool placed_ = false;
};

class RotateCommand : public TransformingCommand {
 public:
  explicit RotateCommand(HostSession& s) : TransformingCommand(s, true) {}

 protected:
  Step Kind() const override { return stage_ == 0 ? Step::Select : Step::Point; }
  std::optional<GcadPoint> Base() const override { return base_; }
  std::string StepPrompt() const override { return base_ ? "回転角度を指定: " : "基点を指定: "; }
  Result OnSelected() override {
    stage_ = 1;
    return Result::Continue;
  }
  Result OnPoint(const GcadPoint& p) override {
    if (!base_) {
      base_ = p;
      return Result::Continue;
    }
    // A second point with the base's XY would give no direction and is refused.
    if (p[0] == (*base_)[0] && p[1] == (*base_)[1]) {
      Error("基点と異なる点、または角度を指定してください。");
      return Result::Continue;
    }
    // The angle is measured from the base to the point, counter-clockwise from +x.
    return By(std::atan2(p[1] - (*base_)[1], p[0] - (*base_)[0]));
  }
  Result OnWord(const std::string& token) override {
    if (token.empty()) return Result::Done;
    if (!base_) {
      Error("点を指定してください。");
      return Result::Continue;
    }
    auto v = Real(token, "角度 (度) または点を指定してください。");
    if (!v) return Result::Continue;
    // A typed angle is in degrees.
    return By(*v * kDeg);
  }

 private:
  Result By(double a) {
    Apply(rotationAbout(*base_, a), false);
    return Result::Done;
  }
  int stage_ = 0;
  std::optional<GcadPoint> base_;
};

class MirrorCommand : public TransformingCommand {
 public:
  explicit MirrorCommand(HostSession& s) : TransformingCommand(s, true) {}

 protected:
  // Stage 0 selects, stages 1 and 2 take the ends of the mirror line, and stage 3 asks whether to
  // erase the originals.
  Step Kind() const override {
    if (stage_ == 0) return Step::Select;
    return stage_ == 3 ? Step::Word : Step::Point;
  }
  std::optional<GcadPoint> Base() const override { return p1_; }
  std::string StepPrompt() const override {
    if (stage_ == 1) return "対称軸の 1 点目を指定: ";
    if (stage_ == 2) return "対称軸の 2 点目を指定: ";
    return "元のオブジェクトを削除しますか? [はい(Y)/いいえ(N)] <N>: ";
  }
  Result OnSelected() override {
    stage_ = 1;
    return Result::Continue;
  }
  Result OnPoint(const GcadPoint& p) override {
    if (stage_ == 1) {
      p1_ = p;
      stage_ = 2;
      return Result::Continue;
    }
    // The second point must differ from the first in XY, or the mirror line would have no
    // direction.
    if (p[0] == (*p1_)[0] && p[1] == (*p1_)[1]) {
      Error("1 点目と異なる点を指定してください。");
      return Result::Continue;
    }
    p2_ = p;
    stage_ = 3;
    return Result::Continue;
  }
  Result OnWord(const std::string& token) override {
    if (stage_ < 3) {
      return EndOrNotAPoint(token);
    }
    const std::string word = Upper(token);
    if (word != "" && word != "Y" && word != "N") {
      Error("Y または N を入力してください。");
      return Result::Continue;
    }
    // Y mirrors the objects in place. N or Enter leaves the originals and adds mirrored copies.
    Apply(mirrorIn(*p1_, *p2_), word != "Y");
    return Result::Done;
  }

 private:
  int stage_ = 0;
  std::optional<GcadPoint> p1_, p2_;
};

// ---- OFFSET: lines, circles, arcs and straight polylines at a distance, on the side picked
class OffsetCommand : public Draft {
 public:
  explicit OffsetCommand(HostSession& s) : Draft(s, true) {}

 protected:
  // Stage 0 takes the distance. After that, stage 1 picks an object and stage 2 takes the side,
  // and the command loops between them until Enter or E.
  Step Kind() const override { return stage_ == 0 ? Step::Word : Step::Point; }
  std::string StepPrompt() const override {
    if (stage_ == 0) return "オフセット距離を指定 <" + Num(distance_) + ">: ";
    if (stage_ == 1) return "オフセットするオブジェクトを選択 または [終了(E)] <終了>: ";
    return "オフセットする側の点を指定: ";
  }
  Result OnWord(const std::string& token) override {
    if (stage_ == 0) {
      if (!token.empty()) {
        auto v = Real(token);
        if (!v) return Result::Continue;
        if (!(*v > 0)) {
          Error("距離は 0 より大きな値にしてください。");
          return Result::Continue;
        }
        distance_ = *v;
      }
      stage_ = 1;
      return Result::Continue;
    }
    if (token.empty() || (stage_ == 1 && Upper(token) == "E")) return Result::Done;
    Error("点を指定してください。");
    return Result::Continue;
  }
  Result OnPoint(const GcadPoint& p) override {
    if (stage_ == 1) {
      // The pick point is resolved to an entity as a view pick would be, with PickAperture as its
      // size.
      InputAnswer a = InputAnswer::PickAt(p, PickAperture());
      const Entity* e = s.ResolvePick(a);
      if (!e) {
        Error("オブジェクトが見つかりません。");
        return Result::Continue;
      }
      picked_ = e->objectId();
      stage_ = 2;
      return Result::Continue;
    }
    // The command returns to object picking before offsetting, so both failure and success lead to
    // the next pick. An entity deleted in the meantime is skipped silently.
    stage_ = 1;
    const Entity* e = s.doc().findById(picked_);
    if (!e) return Result::Continue;
    if (!Offset(*e, p[0], p[1])) Error("このオブジェクトはオフセットできません。");
    return Result::Continue;
  }

 private:
  // The aperture is 1% of the offset distance, but never below 1.
  double PickAperture() const { return std::max(distance_ * 0.01, 1.0); }
  bool Offset(const Entity& e, double px, double py) {
    // Only entities lying flat (extrusion +Z) are offset. The clone is changed and added through
    // addEntity, without ApplyCurrentProperties, unlike AddNew.
    if (e.extrusion != Vec3{0, 0, 1}) return false;
    auto copy = e.clone();
    if (auto* l = copy->as<Line>()) {
      const double dx = l->end.x - l->start.x, dy = l->end.y - l->start.y, len = std::hypot(dx, dy);
      if (len == 0) return false;
      // The sign of the cross product of the line direction and (point − start) picks the side;
      // the normal (−dy, dx) points left. For example, for (0,0)–(10,0) and point (5,3) the cross
      // product is 30, so the copy moves up by the distance.
      const double side = (dx * (py - l->start.y) - dy * (px - l->start.x)) >= 0 ? 1 : -1;
      const Vec3 n{-dy / len * distance_ * side, dx / len * distance_ * side, 0};
      l->start = l->start + n;
      l->end = l->end + n;
    } else if (copy->type() == EntityType::Circle || copy->type() == EntityType::Arc) {
      Vec3& c = copy->as<Circle>() ? copy->as<Circle>()->center : copy->as<Arc>()->center;
      double& r = copy->as<Circle>() ? copy->as<Circle>()->radius : copy->as<Arc>()->radius;
      // A point outside the circle grows the radius by the distance, and a point inside shrinks
      // it; a radius that would reach zero or below is refused.
      const double nr = std::hypot(px - c.x, py - c.y) > r ? r + distance_ : r - distance_;
      if (!(nr > 0)) return false;
      r = nr;
    } else if (auto* pl = copy->as<LwPolyline>()) {
      if (!OffsetPolyline(*pl, px, py)) return false;
    } else {
      return false;
    }
    s.doc().addEntity(s.doc().modelSpace(), std::move(copy));
    return true;
  }
  // Straight spans only: each moved to the side of the point, the corners where they meet.
  bool OffsetPolyline(LwPolyline& pl, double px, double py) const {
    // Any bulge refuses the whole polyline, as do fewer than two vertices or a zero-length span.
    auto& v = pl.vertices;
    const size_t n = v.size();
    if (n < 2) return false;
    for (const auto& x : v)
      if (x.bulge != 0) return false;
    // A closed polyline has a span from its last vertex back to the first; an open one has one
    // span fewer than its vertices.
    const size_t spans = pl.closed() ? n : n - 1;
    // The side: that of the span nearest the point.
    double best = std::numeric_limits<double>::infinity();
    double side = 1;
    for (size_t i = 0; i < spans; ++i) {
      const LwVertex& a = v[i];
      const LwVertex& b = v[(i + 1) % n];
      Shape sh;
      ShapePiece piece;
      piece.a = {a.x, a.y, 0};
      piece.b = {b.x, b.y, 0};
      sh.pieces.push_back(piece);
      // Each span is measured as a one-piece shape; the side of the nearest span applies to all
      // spans.
      const double d = shapeDistance(sh, px, py);
      if (d < best) {
        best = d;
        side = ((b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x)) >= 0 ? 1 : -1;
      }
    }
    struct L { double ax, ay, dx, dy; };
    std::vector<L> lines;
    for (size_t i = 0; i < spans; ++i) {
      const LwVertex& a = v[i];
      const LwVertex& b = v[(i + 1) % n];
      const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
      if (len == 0) return false;
      // Each offset line keeps the span's direction (dx, dy) and starts at the span's start moved
      // along the left normal, times side.
      lines.push_back({a.x - dy / len * distance_ * side, a.y + dx / len * distance_ * side, dx, dy});
    }
    // Intersects two offset lines. Nearly parallel lines, with the cross below 1e-12 of the
    // product of their lengths, meet at q's start instead.
    auto meet = [](const L& p, const L& q, double& x, double& y) {
      const double den = p.dx * q.dy - p.dy * q.dx;
      if (std::fabs(den) < 1e-12 * std::hypot(p.dx, p.dy) * std::hypot(q.dx, q.dy)) {
        x = q.ax;
        y = q.ay;
        return;
      }
      const double t = ((q.ax - p.ax) * q.dy - (q.ay - p.ay) * q.dx) / den;
      x = p.ax + t * p.dx;
      y = p.ay + t * p.dy;
    };
    for (size_t i = 0; i < n; ++i) {
      double x, y;
      // An open polyline's end vertices are the free ends of its first and last offset lines.
      if (!pl.closed() && i == 0) {
        x = lines[0].ax;
        y = lines[0].ay;
      } else if (!pl.closed() && i == n - 1) {
        x = lines[n - 2].ax + lines[n - 2].dx;
        y = lines[n - 2].ay + lines[n - 2].dy;
      } else {
        // Every other vertex is the meeting of the offset lines of the span before it and the span
        // after it. For a closed polyline, vertex 0 uses the last span and the first.
        meet(lines[(i + spans - 1) % spans], lines[i % spans], x, y);
      }
      v[i].x = x;
      v[i].y = y;
    }
    return true;
  }
  int stage_ = 0;
  double distance_ = 1.0;
  std::uint64_t picked_ = 0;
};

// ---- CHPROP: colour, layer, thickness, elevation of the chosen objects
class ChpropCommand : public Draft {
 public:
  explicit ChpropCommand(HostSession& s) : Draft(s, true) {}

 protected:
  // After the selection, Which asks for a property. Each property step, whether applied or skipped
  // with Enter, returns to Which, and Enter at Which ends the command.
  Step Kind() const override { return stage_ == Stage::Select ? Step::Select : Step::Word; }
  std::string StepPrompt() const override {
    switch (stage_) {
      case Stage::Color: return "新しい色 [BYLAYER/BYBLOCK] または色番号 (1-255) を入力: ";
      case Stage::Layer: return "新しい画層名を入力: ";
      case Stage::Thickness: return "新しい厚さを指定: ";
      case Stage::Elevation: return "新しい高度を指定: ";
      default: break;
    }
    return "変更するプロパティを入力 [色(C)/画層(LA)/厚さ(T)/高度(E)]: ";
  }
  Result OnSelected() override {
    stage_ = Stage::Which;
    return Result::Continue;
  }
  Result OnWord(const std::string& token) override {
    const std::string word = Upper(token);
    switch (stage_) {
      case Stage::Which:
        if (word.empty()) return Result::Done;
        if (word == "C") stage_ = Stage::Color;
        else if (word == "LA") stage_ = Stage::Layer;
        else if (word == "T") stage_ = Stage::Thickness;
        else if (word == "E") stage_ = Stage::Elevation;
        else Error("C、LA、T、E のいずれかを入力してください。");
        return Result::Continue;
      case Stage::Color: {
        if (word.empty()) break;
        int c = -1;
        // BYLAYER and BYBLOCK map to their constants; otherwise only 1 to 255 is accepted.
        if (word == "BYLAYER") c = kColorByLayer;
        else if (word == "BYBLOCK") c = kColorByBlock;
        else if (auto v = ParseInt(word); v && *v >= 1 && *v <= 255) c = *v;
        if (c < 0) {
          Error("色番号は 1 から 255、または BYLAYER / BYBLOCK です。");
          return Result::Continue;
        }
        for (const Entity* e : Chosen()) s.doc().setColor(*e, c);
        break;
      }
      case Stage::Layer: {
        if (word.empty()) break;
        // The layer is looked up with the token as typed, not the upper-cased word.
        const Layer* l = s.doc().findLayer(token);
        if (!l) {
          Error("画層 \"" + token + "\" はありません。");
          return Result::Continue;
        }
        for (const Entity* e : Chosen()) s.doc().setLayer(*e, l->name);
        break;
      }
      case Stage::Thickness:
      case Stage::Elevation: {
        if (word.empty()) break;
        auto v = Real(token);
        if (!v) return Result::Continue;
        for (const Entity* e : Chosen()) {
          const EntityDef& d = entityDef(e->type());
          // Objects whose type has no thickness or no elevation setter are left unchanged without
          // a message.
          if (stage_ == Stage::Thickness && d.thickness)
            s.doc().modifyEntity(*e, [&](Entity& x) { x.thickness = *v; });
          else if (stage_ == Stage::Elevation && d.setElevation)
            s.doc().modifyEntity(*e, [&](Entity& x) { d.setElevation(x, *v); });
        }
        break;
      }
      case Stage::Select: break;
    }
    stage_ = Stage::Which;
    return Result::Continue;
  }

 private:
  enum class Stage { Select, Which, Color, Layer, Thickness, Elevation };
  Stage stage_ = Stage::Select;
};

// ---- LAYER: new, current, make, on/off, colour
class LayerCommand : public Draft {
 public:
  explicit LayerCommand(HostSession& s) : Draft(s, true) {}

 protected:
  Step Kind() const override { return Step::Word; }
  std::string StepPrompt() const override {
    switch (stage_) {
      case Stage::New: return "新しい画層名を入力: ";
      case Stage::Set: return "現在層にする画層名を入力 <" + Current() + ">: ";
      case Stage::Make: return "作成して現在層にする画層名を入力 <" + Current() + ">: ";
      case Stage::On: return "表示する画層名を入力: ";
      case Stage::Off: return "非表示にする画層名を入力: ";
      case Stage::Color: return "色番号 (1-255) を入力: ";
      case Stage::ColorLayer: return "色を設定する画層名を入力 <" + Current() + ">: ";
      case Stage::Option: break;
    }
    return "オプションを入力 [新規作成(N)/現在層(S)/作成(M)/表示(ON)/非表示(OFF)/色(C)]: ";
  }
  // stage_ returns to Option before the input is handled, so each value leads back to the option
  // prompt; Retry restores the stage whose input failed.
  Result OnWord(const std::string& token) override {
    const std::string word = Upper(token);
    const Stage stage = stage_;
    stage_ = Stage::Option;
    switch (stage) {
      case Stage::Option:
        if (word.empty()) return Result::Done;
        if (word == "N") stage_ = Stage::New;
        else if (word == "S") stage_ = Stage::Set;
        else if (word == "M") stage_ = Stage::Make;
        else if (word == "ON") stage_ = Stage::On;
        else if (word == "OFF") stage_ = Stage::Off;
        else if (word == "C") stage_ = Stage::Color;
        else Error("N、S、M、ON、OFF、C のいずれかを入力してください。");
        return Result::Continue;
      case Stage::New:
      case Stage::Make: {
        // Enter at a name prompt returns to the options without change.
        if (token.empty()) return Result::Continue;
        if (!ValidName(token)) return Retry(stage);
        const Layer& l = s.doc().addLayer(token);
        // M creates the layer and also makes it current through CLAYER.
        if (stage == Stage::Make) s.vars().Set("CLAYER", l.name);
        return Result::Continue;
      }
      case Stage::Set: {
        if (token.empty()) return Result::Continue;
        const Layer* l = Find(token);
        if (!l) return Retry(stage);
        s.vars().Set("CLAYER", l->name);
        return Result::Continue;
      }
      case Stage::On:
      case Stage::Off: {
        if (token.empty()) return Result::Continue;
        const Layer* l = Find(token);
        if (!l) return Retry(stage);
        // Changes the layer's off flag and asks the views to regenerate.
        s.doc().modify(*l, [&](Layer& x) { x.off = stage == Stage::Off; });
        s.Notify({ViewEvent::Kind::Regen});
        return Result::Continue;
      }
      // The colour is asked first and applied at ColorLayer, where Enter means the current layer.
      case Stage::Color: {
        auto v = ParseInt(token);
        if (!v || *v < 1 || *v > 255) {
          Error("色番号は 1 から 255 です。");
          return Retry(stage);
        }
        color_ = *v;
        stage_ = Stage::ColorLayer;
        return Result::Continue;
      }
      case Stage::ColorLayer: {
        const Layer* l = Find(token.empty() ? Current() : token);
        if (!l) return Retry(stage);
        s.doc().modify(*l, [&](Layer& x) { x.color = color_; });
        s.Notify({ViewEvent::Kind::Regen});
        return Result::Continue;
      }
    }
    return Result::Continue;
  }

 private:
  enum class Stage { Option, New, Set, Make, On, Off, Color, ColorLayer };
  std::string Current() const { return std::get<std::string>(s.vars().Get("CLAYER")); }
  Result Retry(Stage stage) {
    stage_ = stage;
    return Result::Continue;
  }
  const Layer* Find(const std::string& name) {
    const Layer* l = s.doc().findLayer(name);
    if (!l) Error("画層 \"" + name + "\" はありません。");
    return l;
  }
  // Control characters and the listed punctuation are refused in layer names, with an error.
  bool ValidName(const std::string& name) {
    for (unsigned char c : name)
      if (c < 0x20 || std::string_view("<>/\\\":;?*|,=`").find(static_cast<char>(c)) != std::string_view::npos) {
        Error("画層名 \"" + name + "\" は無効です。");
        return false;
      }
    return true;
  }
  Stage stage_ = Stage::Option;
  int color_ = 7;
};

// ---- ZOOM and PAN: told to the views
class ZoomCommand : public Draft {
 public:
  explicit ZoomCommand(HostSession& s) : Draft(s, false) {}

 protected:
  // Point steps apply only after W or a first corner; the first prompt takes keywords.
  Step Kind() const override { return window_ || first_ ? Step::Point : Step::Word; }
  std::optional<GcadPoint> Base() const override { return first_; }
  std::string StepPrompt() const override {
    if (first_) return "もう一方のコーナーを指定: ";
    if (window_) return "最初のコーナーを指定: ";
    return "窓の一方のコーナーを指定、または [全体(A)/オブジェクト範囲(E)/前画面(P)/窓(W)] <オブジェクト範囲>: ";
  }
  Result OnPoint(const GcadPoint& p) override {
    if (!first_) {
      first_ = p;
      return Result::Continue;
    }
    // The two corners go to the views as a window zoom, and the command ends.
    ViewEvent e{ViewEvent::Kind::Zoom};
    e.zoom = ViewEvent::ZoomTo::Window;
    e.corner1 = *first_;
    e.corner2 = p;
    s.Notify(e);
    return Result::Done;
  }
  Result OnWord(const std::string& token) override {
    const std::string word = Upper(token);
    if (window_ || first_) {
      return EndOrNotAPoint(word);
    }
    ViewEvent e{ViewEvent::Kind::Zoom};
    // Enter, E and A all send a zoom to extents.
    if (word.empty() || word == "E" || word == "A") {
      e.zoom = ViewEvent::ZoomTo::Extents;
    } else if (word == "P") {
      e.zoom = ViewEvent::ZoomTo::Previous;
    } else if (word == "W") {
      window_ = true;
      return Result::Continue;
    } else {
      Error("点、またはオプションのキーワードが必要です。");
      return Result::Continue;
    }
    s.Notify(e);
    return Result::Done;
  }

 private:
  bool window_ = false;
  std::optional<GcadPoint> first_;
};

class PanCommand : public Draft {
 public:
  explicit PanCommand(HostSession& s) : Draft(s, false) {}

 protected:
  Step Kind() const override { return Step::Point; }
  std::optional<GcadPoint> Base() const override { return from_; }
  std::string StepPrompt() const override { return from_ ? "2 点目を指定: " : "基点を指定: "; }
  // The two points go to the views as the corners of a Pan event.
  Result OnPoint(const GcadPoint& p) override {
    if (!from_) {
      from_ = p;
      return Result::Continue;
    }
    ViewEvent e{ViewEvent::Kind::Zoom};
    e.zoom = ViewEvent::ZoomTo::Pan;
    e.corner1 = *from_;
    e.corner2 = p;
    s.Notify(e);
    return Result::Done;
  }

 private:
  std::optional<GcadPoint> from_;
};

// ---- OSNAP and ORTHO: the drawing aids' variables
struct SnapName {
  const char* key;
  int bit;
};
// Each key's bit is OR-ed into OSMODE when that mode is named.
constexpr SnapName kSnapNames[] = {{"END", 1}, {"MID", 2}, {"CEN", 4}, {"INT", 32}, {"PER", 128}, {"NEA", 512}};

class OsnapCommand : public Draft {
 public:
  explicit OsnapCommand(HostSession& s) : Draft(s, false) {}

 protected:
  Step Kind() const override { return Step::Word; }
  std::string StepPrompt() const override {
    return "オブジェクト スナップ モードを入力 [端点(END)/中点(MID)/交点(INT)/中心(CEN)/垂線(PER)/近接点(NEA)/なし(NON)] <" +
           Current() + ">: ";
  }
  // Reads a comma-separated list in which each key matches on its first three letters, so "ENDP"
  // counts as END. NON and NONE add nothing. A single unknown or empty key, such as the one after
  // a trailing comma, rejects the whole input and leaves OSMODE unchanged.
  Result OnWord(const std::string& token) override {
    if (token.empty()) return Result::Done;
    int mode = 0;
    size_t start = 0;
    const std::string list = Upper(token);
    // Using <= lets the text after the last comma be read as a key too.
    while (start <= list.size()) {
      size_t comma = list.find(',', start);
      if (comma == std::string::npos) comma = list.size();
      const std::string key = list.substr(start, comma - start);
      bool known = key == "NON" || key == "NONE";
      for (const auto& n : kSnapNames)
        if (key.size() >= 3 && std::string_view(n.key) == std::string_view(key).substr(0, 3)) {
          mode |= n.bit;
          known = true;
        }
      if (!known) {
        Error("オブジェクト スナップ モード \"" + key + "\" はありません。");
        return Result::Continue;
      }
      start = comma + 1;
    }
    s.vars().Set("OSMODE", static_cast<std::int32_t>(mode));
    return Result::Done;
  }

 private:
  // Lists the set modes in table order, or NON when none is set.
  std::string Current() const {
    const int mode = std::get<std::int32_t>(s.vars().Get("OSMODE"));
    std::string out;
    for (const auto& n : kSnapNames)
      if (mode & n.bit) out += (out.empty() ? "" : ",") + std::string(n.key);
    return out.empty() ? "NON" : out;
  }
};

class OrthoCommand : public Draft {
 public:
  explicit OrthoCommand(HostSession& s) : Draft(s, false) {}

 protected:
  Step Kind() const override { return Step::Word; }
  std::string StepPrompt() const override {
    const bool on = std::get<std::int32_t>(s.vars().Get("ORTHOMODE")) != 0;
    return std::string("直交モード [オン(ON)/オフ(OFF)] <") + (on ? "オン" : "オフ") + ">: ";
  }
  // Enter keeps the current mode; only ON and OFF change it.
  Result OnWord(const std::string& token) override {
    const std::string word = Upper(token);
    if (word.empty()) return Result::Done;
    if (word != "ON" && word != "OFF") {
      Error("ON または OFF を入力してください。");
      return Result::Continue;
    }
    s.vars().Set("ORTHOMODE", static_cast<std::int32_t>(word == "ON" ? 1 : 0));
    return Result::Done;
  }
};

// One row of the command table: the command name, its aliases, and a factory that builds a fresh
// command.
struct Entry {
  const char* name;
  std::vector<const char*> aliases;
  std::unique_ptr<Command> (*make)(HostSession&);
};

template <class C> std::unique_ptr<Command> make(HostSession& s) { return std::make_unique<C>(s); }

// Built once on first use and shared by both lookup functions.
const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = {
      {"ERASE", {"E"}, make<EraseCommand>},
      {"HEIGHT", {"高さ", "HT"}, make<HeightCommand>},
      {"PLINE", {"PL"}, make<PlineCommand>},
      {"RECTANG", {"REC", "RECTANGLE"}, make<RectangCommand>},
      {"MOVE", {"M"}, [](HostSession& s) -> std::unique_ptr<Command> { return std::make_unique<MoveCopyCommand>(s, false); }},
      {"COPY", {"CO", "CP"}, [](HostSession& s) -> std::unique_ptr<Command> { return std::make_unique<MoveCopyCommand>(s, true); }},
      {"LAYER", {"LA", "-LAYER", "-LA"}, make<LayerCommand>},
      {"CHPROP", {"CH"}, make<ChpropCommand>},
      {"CIRCLE", {"C"}, make<CircleCommand>},
      {"ZOOM", {"Z"}, make<ZoomCommand>},
      {"ROTATE", {"RO"}, make<RotateCommand>},
      {"MIRROR", {"MI"}, make<MirrorCommand>},
      {"OFFSET", {"O"}, make<OffsetCommand>},
      {"TEXT", {"DT", "DTEXT"}, make<TextCommand>},
      {"ARC", {"A"}, make<ArcCommand>},
      {"PAN", {"P", "-PAN"}, make<PanCommand>},
      {"OSNAP", {"OS", "-OSNAP"}, make<OsnapCommand>},
      {"ORTHO", {}, make<OrthoCommand>},
  };
  return entries;
}

}  // namespace

// Compares the name exactly, case included, against each row's name and aliases; the first
// matching row builds the command, and no match returns null.
std::unique_ptr<CommandLine::Command> MakeDraftCommand(HostSession& session, const std::string& name) {
  for (const auto& e : Entries()) {
    bool match = name == e.name;
    for (const char* a : e.aliases) match = match || name == a;
    if (match) return e.make(session);
  }
  return nullptr;
}

// Returns each name with its aliases joined by ", " in table order; ORTHO, which has none, gets an
// empty string.
std::vector<std::pair<std::string, std::string>> DraftCommandNames() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : Entries()) {
    std::string aliases;
    for (const char* a : e.aliases) aliases += (aliases.empty() ? "" : ", ") + std::string(a);
    out.emplace_back(e.name, aliases);
  }
  return out;
}

}  // namespace shado::host
