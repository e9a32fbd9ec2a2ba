/*
 * Paints the host's drawing through the renderer into a kept image and redraws that image only
 * when the drawing, the view or the highlighted set differ from what it was painted for; prompt
 * marks are drawn over it on each paint. Document and host-view listeners keep the entity index
 * and render cache current and bump generation_ to force a repaint. Mouse and keys pan and zoom,
 * change the idle selection, or, while Ask waits in its nested event loop, answer the prompt.
 * Clicks, rectangles, typed text, Enter and Escape all end in finish, which stores the first
 * answer and quits that loop. Picking takes index candidates and keeps the one nearest the cursor
 * by DistanceTo.
 */
#include "host/view/DrawingView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QThread>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

#include "host/automation/HostSession.h"
#include "host/core/Snap.h"
#include "host/render/Renderer.h"
#include "base/Angles.h"

namespace shado::host {

namespace {

// A drag shorter than this (pixels) is a click.
constexpr double kDragPixels = 4;

double Dist(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// Projects the point onto the segment and clamps the parameter to [0,1] so the foot stays between
// the ends; a zero-length segment gives t = 0, the distance to a. Example: point (5,3) and segment
// (0,0)-(10,0) give t = 0.5, foot (5,0), distance 3.
double DistToSegment(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// A polyline span with a bulge, followed as 16 chords.
double DistToSpan(double px, double py, double ax, double ay, double bx, double by, double bulge) {
  if (bulge == 0) return DistToSegment(px, py, ax, ay, bx, by);
  const double chord = std::hypot(bx - ax, by - ay);
  if (chord == 0) return std::hypot(px - ax, py - ay);
  // Included angle from the bulge, whose sign sets the direction: bulge 1 gives 180 degrees (a
  // half circle), and a negative bulge gives a negative angle.
  const double theta = 4 * std::atan(bulge);
  // Signed radius and centre offset: for chord 2 and bulge 1, r = 2/(2·sin 90°) = 1 and h = cos
  // 90° = 0, so the centre is the chord's midpoint; a negative bulge makes r and h negative,
  // putting the centre right of a→b.
  const double r = chord / (2 * std::sin(theta / 2));
  const double mx = (ax + bx) / 2, my = (ay + by) / 2;
  const double h = r * std::cos(theta / 2);
  const double nx = -(by - ay) / chord, ny = (bx - ax) / chord;
  const double cx = mx + nx * h, cy = my + ny * h;
  // Start angle seen from the centre; steps of theta/16 sweep counter-clockwise for a positive
  // bulge and clockwise for a negative one.
  const double a0 = std::atan2(ay - cy, ax - cx);
  const double rr = std::fabs(r);
  double best = std::numeric_limits<double>::infinity();
  double qx = ax, qy = ay;
  for (int i = 1; i <= 16; ++i) {
    const double a = a0 + theta * i / 16;
    // The last chord ends exactly at b, so rounding in cos/sin leaves no gap at the span's end.
    const double x = i == 16 ? bx : cx + rr * std::cos(a), y = i == 16 ? by : cy + rr * std::sin(a);
    best = std::min(best, DistToSegment(px, py, qx, qy, x, y));
    qx = x;
    qy = y;
  }
  return best;
}

// Plan distance from a point to the entity's outline; for kinds without one here, 0 inside their box.
double DistanceTo(const Document& doc, const Entity& e, double px, double py) {
  // Only entities whose extrusion points along +Z have object coordinates that equal plan
  // coordinates; the other kinds fall through to the box test below.
  const bool plain = e.extrusion.z > 0 && std::fabs(e.extrusion.x) < 1e-9 && std::fabs(e.extrusion.y) < 1e-9;
  if (auto* l = e.as<Line>()) return DistToSegment(px, py, l->start.x, l->start.y, l->end.x, l->end.y);
  // Distance to a circle's outline is the distance to its centre minus the radius, as an absolute
  // value, so points inside count as well.
  if (auto* c = e.as<Circle>(); c && plain) return std::fabs(std::hypot(px - c->center.x, py - c->center.y) - c->radius);
  if (auto* pl = e.as<LwPolyline>(); pl && plain) {
    const auto& v = pl->vertices;
    // A lone vertex is measured as a point; an empty polyline stays at infinity and is never
    // picked.
    double best = v.size() == 1 ? std::hypot(px - v[0].x, py - v[0].y) : std::numeric_limits<double>::infinity();
    // A closed polyline adds the span from the last vertex back to the first through the modulo
    // below; an open one has one span fewer.
    const std::size_t spans = pl->closed() ? v.size() : (v.empty() ? 0 : v.size() - 1);
    for (std::size_t i = 0; i < spans; ++i) {
      const auto& a = v[i];
      const auto& b = v[(i + 1) % v.size()];
      best = std::min(best, DistToSpan(px, py, a.x, a.y, b.x, b.y, a.bulge));
    }
    return best;
  }
  // Heavy polylines are measured when plain or 3D; the bulges of 3D ones are ignored, and meshes
  // and polyface meshes use the box test.
  if (auto* pl = e.as<Polyline>(); pl && (plain || pl->is3d()) && !pl->isMeshOrFace()) {
    const auto& v = pl->vertices;
    double best = std::numeric_limits<double>::infinity();
    const std::size_t spans = pl->closed() ? v.size() : (v.empty() ? 0 : v.size() - 1);
    for (std::size_t i = 0; i < spans; ++i) {
      const auto& a = v[i].location;
      const auto& b = v[(i + 1) % v.size()].location;
      best = std::min(best, DistToSpan(px, py, a.x, a.y, b.x, b.y, pl->is3d() ? 0 : v[i].bulge));
    }
    return best;
  }
  if (auto* a = e.as<Arc>(); a && plain) {
    double start = a->startAngleDeg, end = a->endAngleDeg;
    while (end <= start) end += 360;
    const double ang = std::atan2(py - a->center.y, px - a->center.x) * base::kRadToDeg;
    double rel = ang - start;
    while (rel < 0) rel += 360;
    while (rel >= 360) rel -= 360;
    // Inside the sweep the distance is to the circle; outside it, to the nearer end point.
    if (rel <= end - start) return std::fabs(std::hypot(px - a->center.x, py - a->center.y) - a->radius);
    double best = std::numeric_limits<double>::infinity();
    for (double deg : {start, end}) {
      const double r = deg * base::kDegToRad;
      best = std::min(best, std::hypot(px - (a->center.x + a->radius * std::cos(r)),
                                       py - (a->center.y + a->radius * std::sin(r))));
    }
    return best;
  }
  // Fallback for every other kind: distance 0 anywhere inside the plan box, so such entities are
  // picked across their whole box; an empty box is never picked.
  const Box3 box = doc.extents(e);
  if (box.empty()) return std::numeric_limits<double>::infinity();
  // Gap outside the box along x, or 0 when px lies within its range; dy likewise.
  const double dx = std::max({box.min.x - px, 0.0, px - box.max.x});
  const double dy = std::max({box.min.y - py, 0.0, py - box.max.y});
  return std::hypot(dx, dy);
}

// The marker of a snap: a square at an end point, a triangle at a midpoint, a circle at a centre,
// a cross at an intersection, a right angle at a perpendicular foot, an hourglass at a nearest point.
void DrawSnapMarker(QPainter& p, QPointF d, SnapMode mode) {
  // Half the marker size in device pixels, the same at every zoom.
  const double r = 6;
  p.setPen(QPen(QColor(255, 200, 0), 2));
  p.setBrush(Qt::NoBrush);
  switch (mode) {
    case kSnapMid:
      p.drawPolygon(QPolygonF({QPointF(d.x() - r, d.y() + r), QPointF(d.x() + r, d.y() + r), QPointF(d.x(), d.y() - r)}));
      break;
    case kSnapCentre: p.drawEllipse(d, r, r); break;
    case kSnapIntersection:
      p.drawLine(QPointF(d.x() - r, d.y() - r), QPointF(d.x() + r, d.y() + r));
      p.drawLine(QPointF(d.x() - r, d.y() + r), QPointF(d.x() + r, d.y() - r));
      break;
    case kSnapPerpendicular:
      p.drawPolyline(QPolygonF({QPointF(d.x() - r, d.y() - r), QPointF(d.x() - r, d.y() + r), QPointF(d.x() + r, d.y() + r)}));
      p.drawPolyline(QPolygonF({QPointF(d.x() - r, d.y()), QPointF(d.x(), d.y()), QPointF(d.x(), d.y() + r)}));
      break;
    case kSnapNearest:
      // The vertices go top-left, top-right, bottom-left, bottom-right, so the outline crosses
      // itself into an hourglass.
      p.drawPolygon(QPolygonF({QPointF(d.x() - r, d.y() - r), QPointF(d.x() + r, d.y() - r), QPointF(d.x() - r, d.y() + r),
                               QPointF(d.x() + r, d.y() + r)}));
      break;
    // A square for end points and for every mode not listed above.
    default: p.drawRect(QRectF(d.x() - r, d.y() - r, 2 * r, 2 * r)); break;
  }
}

}  // namespace

DrawingView::DrawingView(Host& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName(QStringLiteral("DrawingView"));
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Each paint covers the whole widget with the kept image, so Qt need not clear the background
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(200, 150);
  setCursor(Qt::CrossCursor);
  // Every host view event bumps generation_, so highlight, regeneration and zoom events all
  // repaint the kept picture.
  viewListener_ = host_.AddViewListener([this](const ViewEvent& e) {
    if (e.kind == ViewEvent::Kind::Highlight) {
      if (e.on) hostHighlighted_.insert(e.objectId);
      else hostHighlighted_.erase(e.objectId);
    }
    if (e.kind == ViewEvent::Kind::Regen) blips_.clear();
    if (e.kind == ViewEvent::Kind::Zoom) zoomTo(e);
    ++generation_;
    update();
  });
  // Hooks the current drawing and builds its index before the first paint or pick.
  listen();
}

DrawingView::~DrawingView() {
  // A prompt still waiting is cancelled; its caller runs on after this view is gone.
  if (loop_) {
    // Ask sees through its QPointer that the view is gone and returns Cancel without touching
    // members.
    answer_ = InputAnswer::Of(InputAnswer::Kind::Cancel);
    loop_->quit();
  }
  host_.RemoveViewListener(viewListener_);
  // The listener is removed only while doc_ is still the host's drawing.
  if (doc_ == &host_.document()) doc_->removeListener(docListener_);
}

// Rebuilds the entity index, clears the cache and repaints; listen must run once for each drawing
// the view follows.
void DrawingView::listen() {
  doc_ = &host_.document();
  index_ = std::make_unique<EntityIndex>(*doc_);
  cache_.clear();
  ++generation_;
  docListener_ = doc_->addListener([this](const Change& c) {
    // Index and cache are updated before the repaint that reads them.
    index_->changed(c);
    cache_.changed(c);
    ++generation_;
    if (c.kind == Change::Kind::EntityRemoved || c.kind == Change::Kind::EntityModified) {
      if (c.kind == Change::Kind::EntityRemoved) std::erase(selection_, c.objectId);
      // A removed entity leaves the selection; selectionChanged is emitted for each removal and
      // for a change to a selected entity.
      if (std::find(selection_.begin(), selection_.end(), c.objectId) != selection_.end() ||
          c.kind == Change::Kind::EntityRemoved)
        emit selectionChanged();
    }
    update();
  });
}

void DrawingView::attachDocument() {
  // A different drawing is found by comparing the pointer; the same one only zooms to its extents
  // again.
  if (doc_ != &host_.document()) {
    // The old drawing is gone with its listeners.
    hostHighlighted_.clear();
    blips_.clear();
    clearSelection();
    listen();
  }
  zoomExtents();
}

void DrawingView::zoomExtents() {
  Renderer renderer(host_.document());
  const QRectF ext = renderer.extents();
  // The device size is set first because the fit depends on it.
  view_.setDeviceSize(size());
  view_.zoomExtents(ext);
  // After the first fit, resizes keep the current centre and scale.
  fitted_ = true;
  update();
}

// ---------------------------------------------------------------------------------------------------------
// Painting

void DrawingView::paintEvent(QPaintEvent*) {
  // The host may have opened another drawing since the last paint.
  if (doc_ != &host_.document()) attachDocument();
  // The drawing itself is painted again only when it, the view or the highlights changed; a
  // move of the mouse draws its marks over the picture kept.
  std::vector<std::uint64_t> lit(hostHighlighted_.begin(), hostHighlighted_.end());
  lit.insert(lit.end(), picked_.begin(), picked_.end());
  lit.insert(lit.end(), selection_.begin(), selection_.end());
  const qreal ratio = devicePixelRatioF();
  // The image is in physical pixels: 800×600 at ratio 1.5 gives 1200×900.
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  if (picture_.size() != pixels || pictureGeneration_ != generation_ || pictureLit_ != lit ||
      pictureView_.center() != view_.center() || pictureView_.scale() != view_.scale() ||
      pictureView_.deviceSize() != view_.deviceSize()) {
    if (picture_.size() != pixels) picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    picture_.setDevicePixelRatio(ratio);
    QPainter pp(&picture_);
    Renderer renderer(host_.document());
    RenderOptions options;
    options.highlighted.insert(lit.begin(), lit.end());
    options.index = index_.get();
    options.cache = &cache_;
    options.zoomBands = true;
    options.batchStrokes = true;
    options.smallTextBoxes = true;
    options.textPictures = true;
    // Render threads as the ideal thread count clamped to the range 1 to 4.
    options.threads = std::clamp(QThread::idealThreadCount(), 1, 4);
    renderer.render(pp, view_, options);
    // Records what the picture shows, for the test above on the next paint.
    pictureGeneration_ = generation_;
    pictureLit_ = std::move(lit);
    pictureView_ = view_;
  }
  QPainter p(this);
  p.drawImage(QPointF(0, 0), picture_);

  const QColor band(255, 255, 255);
  // Rubber band from the base point of a second point.
  if (asking_ && request_.basePoint && (request_.kind == InputRequest::Kind::Point ||
                                        request_.kind == InputRequest::Kind::Angle)) {
    p.setPen(QPen(band, 1, Qt::DashLine));
    p.drawLine(view_.toDevice({(*request_.basePoint)[0], (*request_.basePoint)[1]}), cursor_);
  }
  // The rectangle of a selection: solid for a window, dashed and green for a crossing.
  if (asking_ && corner_) {
    // Crossing when the cursor is left of the first corner, the same rule rectangle() applies.
    const bool crossing = cursor_.x() < corner_->x();
    p.setPen(QPen(crossing ? QColor(80, 220, 80) : QColor(80, 140, 255), 1, crossing ? Qt::DashLine : Qt::SolidLine));
    p.setBrush(crossing ? QColor(80, 220, 80, 40) : QColor(80, 140, 255, 40));
    p.drawRect(QRectF(*corner_, cursor_).normalized());
  }
  // The snap marker of a point prompt.
  if (asking_ && (request_.kind == InputRequest::Kind::Point || request_.kind == InputRequest::Kind::Angle)) {
    // The snap is searched again on each paint, so the marker follows the cursor.
    if (auto s = snapAt(cursor_)) DrawSnapMarker(p, view_.toDevice({s->point.x, s->point.y}), s->mode);
  }
  // What is being placed follows the cursor.
  if (asking_ && request_.kind == InputRequest::Kind::Point && request_.dragOutline.size() > 1) {
    // The outline's offsets are added to the snapped point, or else to the raw cursor point; ORTHO
    // is not applied here.
    const Vec3 at = snapPoint(cursor_).value_or(worldPoint(cursor_));
    QPolygonF outline;
    for (const auto& q : request_.dragOutline) outline << view_.toDevice({at.x + q[0], at.y + q[1]});
    p.setPen(QPen(band, 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(outline);
  }
  // Blip marks of picked points.
  p.setPen(QPen(band, 1));
  // Blips are 4-pixel crosses drawn whether or not a prompt waits.
  for (const Vec3& b : blips_) {
    const QPointF d = view_.toDevice({b.x, b.y});
    p.drawLine(d + QPointF(-4, 0), d + QPointF(4, 0));
    p.drawLine(d + QPointF(0, -4), d + QPointF(0, 4));
  }
  // The pick box of entity picks and selections.
  if (asking_ && !corner_ && (request_.kind == InputRequest::Kind::Entity ||
                              request_.kind == InputRequest::Kind::Selection)) {
    p.setPen(QPen(band, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(cursor_.x() - kPickPixels, cursor_.y() - kPickPixels, 2 * kPickPixels, 2 * kPickPixels));
  }
}

void DrawingView::resizeEvent(QResizeEvent*) {
  // Until the first fit, each resize fits the extents to the new size.
  if (!fitted_) {
    zoomExtents();
  } else {
    view_.setDeviceSize(size());
  }
}

// ---------------------------------------------------------------------------------------------------------
// Mouse and keys

Vec3 DrawingView::worldPoint(QPointF device) const {
  const QPointF w = view_.toWorld(device);
  return {w.x(), w.y(), 0};
}

void DrawingView::mousePressEvent(QMouseEvent* ev) {
  const QPointF pos = ev->position();
  cursor_ = pos;
  // Shift+left pans except during a selection prompt, where Shift+click removes entities from the
  // picks.
  if (ev->button() == Qt::MiddleButton || (ev->button() == Qt::LeftButton && (ev->modifiers() & Qt::ShiftModifier) &&
                                           !(asking_ && request_.kind == InputRequest::Kind::Selection))) {
    panning_ = true;
    panLast_ = pos;
    setCursor(Qt::ClosedHandCursor);
    return;
  }
  if (ev->button() == Qt::RightButton) {
    // A right click ends a prompt like Enter.
    if (asking_) endInput();
    return;
  }
  if (ev->button() == Qt::LeftButton && !asking_) {
    // With no prompt, a left click changes the idle selection; Shift removes.
    pickIdle(entityAt(pos), ev->modifiers() & Qt::ShiftModifier);
    return;
  }
  // From here on only left clicks while a prompt waits.
  if (ev->button() != Qt::LeftButton || !asking_) return;
  if (request_.kind == InputRequest::Kind::Selection) {
    if (corner_) {
      // Second click of a rectangle.
      const QPointF a = *corner_;
      corner_.reset();
      rectangle(a, pos);
      return;
    }
    if (const Entity* e = entityAt(pos)) {
      addPicked({e}, ev->modifiers() & Qt::ShiftModifier);
      // A single-entity selection ends as soon as one entity is picked.
      if (request_.singleSelection) endInput();
      update();
      return;
    }
    // An empty spot starts a rectangle: dragged, or ended by a second click.
    corner_ = pos;
    // A press starts the rectangle; mouseReleaseEvent completes it after a drag, or the next press
    // does.
    dragging_ = true;
    update();
    return;
  }
  // Point, angle and entity prompts are answered by clickAt.
  clickAt(pos, ev->modifiers());
}

void DrawingView::mouseMoveEvent(QMouseEvent* ev) {
  const QPointF pos = ev->position();
  if (panning_) {
    // Pans by the device offset since the last move event.
    view_.panBy(pos - panLast_);
    panLast_ = pos;
    update();
  }
  cursor_ = pos;
  const Vec3 w = worldPoint(pos);
  emit cursorMoved(w.x, w.y);
  // Marks that follow the cursor are drawn only while a prompt waits.
  if (asking_) update();
}

void DrawingView::mouseReleaseEvent(QMouseEvent* ev) {
  const QPointF pos = ev->position();
  if (panning_ && (ev->button() == Qt::MiddleButton || ev->button() == Qt::LeftButton)) {
    panning_ = false;
    setCursor(Qt::CrossCursor);
    return;
  }
  if (ev->button() == Qt::LeftButton && dragging_) {
    dragging_ = false;
    // Only a drag longer than kDragPixels completes the rectangle here.
    if (corner_ && Dist(*corner_, pos) > kDragPixels) {
      const QPointF a = *corner_;
      corner_.reset();
      rectangle(a, pos);
    }
    // A click without a drag leaves the first corner waiting for the second click.
  }
}

void DrawingView::wheelEvent(QWheelEvent* ev) {
  // One wheel notch is 120 units; touchpads can give fractions of a step.
  const double steps = ev->angleDelta().y() / 120.0;
  if (steps == 0) return;
  // Each notch zooms by 1.25: two notches give 1.5625 and one back gives 0.8; a zero vertical
  // delta does nothing.
  view_.zoomAt(ev->position(), std::pow(1.25, steps));
  update();
}

void DrawingView::keyPressEvent(QKeyEvent* ev) {
  switch (ev->key()) {
    case Qt::Key_Escape:
      // Escape cancels a waiting prompt, else clears the idle selection.
      if (asking_) cancelInput();
      else clearSelection();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (asking_) endInput();
      return;
    case Qt::Key_F3:
      // F3 flips the kSnapOff bit of OSMODE; F8 flips bit 1 of ORTHOMODE.
      toggleVariable("OSMODE", kSnapOff);
      return;
    case Qt::Key_F8:
      toggleVariable("ORTHOMODE", 1);
      return;
    default:
      // Printable text typed without Ctrl or Alt goes to the command line.
      if (!ev->text().isEmpty() && ev->text()[0].isPrint() && !(ev->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        emit textTyped(ev->text());
        return;
      }
      QWidget::keyPressEvent(ev);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Picking

std::vector<const Entity*> DrawingView::candidates(const Document& doc, const QRectF& world) const {
  std::vector<const Entity*> out;
  // The index is used only when it was built for this drawing.
  if (index_ && doc_ == &doc) {
    for (const EntityIndex::Hit& hit : index_->query(world)) out.push_back(hit.entity);
    return out;
  }
  // Another drawing was opened and not painted yet: its entities one by one.
  return doc.selectWindow(doc.modelSpace(), {world.left(), world.top(), 0}, {world.right(), world.bottom(), 0}, true);
}

std::optional<SnapPoint> DrawingView::snapAt(QPointF device, double pixels) const {
  // std::get throws if OSMODE does not hold a 32-bit integer.
  const int modes = std::get<std::int32_t>(host_.Variables().Get("OSMODE"));
  const QPointF w = view_.toWorld(device);
  std::optional<Vec3> from;
  if (asking_ && request_.basePoint) from = Vec3{(*request_.basePoint)[0], (*request_.basePoint)[1], (*request_.basePoint)[2]};
  // Pixels become drawing units by dividing by the scale: 8 pixels at scale 2 is 4 units; the
  // 1e-300 floor guards against dividing by zero. The base point is passed to FindSnap as well.
  return FindSnap(host_.document(), w.x(), w.y(), pixels / std::max(view_.scale(), 1e-300), modes, from);
}

std::optional<Vec3> DrawingView::snapPoint(QPointF device, double pixels) const {
  if (auto s = snapAt(device, pixels)) return s->point;
  return std::nullopt;
}

Vec3 DrawingView::pointAt(QPointF device) const {
  // A snap wins over ORTHO.
  if (auto s = snapPoint(device)) return *s;
  Vec3 p = worldPoint(device);
  // Orthogonal to the base point when ORTHO is on.
  if (asking_ && request_.basePoint && std::get<std::int32_t>(host_.Variables().Get("ORTHOMODE")) != 0) {
    const auto& b = *request_.basePoint;
    // ORTHO keeps the larger offset from the base point: base (0,0) and cursor (5,2) give (5,0); a
    // tie stays horizontal.
    if (std::fabs(p.x - b[0]) >= std::fabs(p.y - b[1])) p.y = b[1];
    else p.x = b[0];
  }
  return p;
}

void DrawingView::toggleVariable(const char* name, int bit) {
  SystemVariables& vars = host_.Variables();
  const int v = std::get<std::int32_t>(vars.Get(name));
  // XOR flips only that bit, so a second press restores the value.
  vars.Set(name, static_cast<std::int32_t>(v ^ bit));
  emit aidsChanged();
  update();
}

void DrawingView::pickIdle(const Entity* e, bool remove) {
  if (!e) {
    // An empty spot clears the selection unless Shift is held.
    if (!remove) clearSelection();
    return;
  }
  auto it = std::find(selection_.begin(), selection_.end(), e->objectId());
  if (remove && it != selection_.end()) selection_.erase(it);
  else if (!remove && it == selection_.end()) selection_.push_back(e->objectId());
  // Emitted even when the click changed nothing, such as clicking an entity already selected.
  emit selectionChanged();
  update();
}

void DrawingView::clearSelection() {
  // Nothing is emitted when the selection is already empty.
  if (selection_.empty()) return;
  selection_.clear();
  emit selectionChanged();
  update();
}

void DrawingView::zoomTo(const ViewEvent& e) {
  // Each zoom event stores the current view, ZOOM P included; the oldest is dropped beyond 32.
  previous_.push_back(view_);
  if (previous_.size() > 32) previous_.erase(previous_.begin());
  switch (e.zoom) {
    case ViewEvent::ZoomTo::Extents: zoomExtents(); return;
    case ViewEvent::ZoomTo::Window:
      view_.setDeviceSize(size());
      // Normalized, so the corners may come in any order.
      view_.zoomExtents(QRectF(QPointF(e.corner1[0], e.corner1[1]), QPointF(e.corner2[0], e.corner2[1])).normalized());
      return;
    case ViewEvent::ZoomTo::Pan:
      // The world offset between the corners becomes a device offset for panBy.
      view_.panBy(view_.toDevice({e.corner2[0], e.corner2[1]}) - view_.toDevice({e.corner1[0], e.corner1[1]}));
      return;
    case ViewEvent::ZoomTo::Previous:
      // Drops the view just pushed, then restores the one before it and takes that off too.
      previous_.pop_back();  // not this one
      if (!previous_.empty()) {
        view_ = previous_.back();
        previous_.pop_back();
        // The stored view may be from before a resize.
        view_.setDeviceSize(size());
      }
      return;
  }
}

const Entity* DrawingView::entityAt(QPointF device) const {
  const Document& doc = host_.document();
  const QPointF a = view_.toWorld(device - QPointF(kPickPixels, kPickPixels));
  // Device y grows downward and world y upward, so the box is normalized below.
  const QPointF b = view_.toWorld(device + QPointF(kPickPixels, kPickPixels));
  // The candidates: the entities whose box meets the pick box.
  const std::vector<const Entity*> hits = candidates(doc, QRectF(a, b).normalized());
  // Of the entities near the pick box, the nearest; the one drawn last wins a tie (it lies on top).
  const QPointF w = view_.toWorld(device);
  const double aperture = kPickPixels / std::max(view_.scale(), 1e-300);
  const Entity* best = nullptr;
  // Only entities within the aperture count; since the test uses <=, a later candidate at equal
  // distance replaces an earlier one.
  double bestDist = aperture;
  for (const Entity* e : hits) {
    // Paper-space entities are skipped.
    if (e->paperSpace) continue;
    const double d = DistanceTo(doc, *e, w.x(), w.y());
    if (d <= bestDist) {
      best = e;
      bestDist = d;
    }
  }
  return best;
}

void DrawingView::addPicked(const std::vector<const Entity*>& entities, bool remove) {
  for (const Entity* e : entities) {
    if (e->paperSpace) continue;
    auto it = std::find(picked_.begin(), picked_.end(), e->objectId());
    // Adds ids not yet picked or removes picked ones; paper-space entities are skipped, and
    // duplicates are never added.
    if (remove) {
      if (it != picked_.end()) picked_.erase(it);
    } else if (it == picked_.end()) {
      picked_.push_back(e->objectId());
    }
  }
}

void DrawingView::rectangle(QPointF a, QPointF b) {
  const Document& doc = host_.document();
  // Window or crossing is chosen by drag direction in device x; the rectangle always adds picks.
  const bool crossing = b.x() < a.x();
  const Vec3 wa = worldPoint(a), wb = worldPoint(b);
  addPicked(doc.selectWindow(doc.modelSpace(), wa, wb, crossing), false);
  update();
}

void DrawingView::clickAt(QPointF device, Qt::KeyboardModifiers) {
  switch (request_.kind) {
    case InputRequest::Kind::Point:
    case InputRequest::Kind::Angle: {
      const Vec3 p = pointAt(device);
      // BLIPMODE: a small cross marks the point until the next regeneration.
      const automation::GcadValue blipMode = host_.Variables().Get("BLIPMODE");
      // get_if tolerates a BLIPMODE of another type, which leaves blips off.
      if (const auto* on = std::get_if<std::int32_t>(&blipMode); on && *on != 0) blips_.push_back(p);
      // The echo shows x and y only.
      finish(InputAnswer::AtPoint({p.x, p.y, p.z}), QString("%1,%2").arg(p.x).arg(p.y));
      break;
    }
    case InputRequest::Kind::Entity: {
      const Vec3 p = worldPoint(device);
      const double aperture = kPickPixels / std::max(view_.scale(), 1e-300);
      if (const Entity* e = entityAt(device))
        finish(InputAnswer::PickHandle(e->handleString()));
      else
        finish(InputAnswer::PickAt({p.x, p.y, 0}, aperture));
      break;
    }
    case InputRequest::Kind::Selection:
      // Selection clicks are handled in mousePressEvent.
      break;
  }
}

// ---------------------------------------------------------------------------------------------------------
// The prompt

InputAnswer DrawingView::Ask(const InputRequest& request) {
  // One prompt at a time: a prompt asked while another waits cannot be answered.
  if (asking_) return InputAnswer::Of(InputAnswer::Kind::Cancel);
  // Resets the prompt state left by any earlier prompt.
  asking_ = true;
  request_ = request;
  answer_.reset();
  picked_.clear();
  corner_.reset();
  dragging_ = false;
  emit promptChanged(QString::fromStdString(request.prompt));
  // The drawing window takes the user's clicks and keys now.
  if (isVisible() && !window()->isActiveWindow()) window()->activateWindow();
  update();

  QPointer<DrawingView> alive(this);
  QEventLoop loop;
  loop_ = &loop;
  // A handler of the signals above may already have answered; then the loop is never entered.
  if (!answer_) loop.exec();
  // The view may have gone while the loop ran (the window was closed): the prompt is cancelled.
  if (!alive) return InputAnswer::Of(InputAnswer::Kind::Cancel);
  loop_ = nullptr;

  // A loop that ended without an answer counts as Cancel.
  InputAnswer result = answer_.value_or(InputAnswer::Of(InputAnswer::Kind::Cancel));
  asking_ = false;
  answer_.reset();
  picked_.clear();
  corner_.reset();
  emit promptChanged(QString());
  update();
  return result;
}

void DrawingView::finish(InputAnswer answer, const QString& echo) {
  // The first answer wins; later ones and answers with no prompt waiting are ignored.
  if (!asking_ || answer_) return;
  answer_ = std::move(answer);
  emit inputEnded(echo);
  if (loop_) loop_->quit();
}

void DrawingView::Interrupt() { finish(InputAnswer::Of(InputAnswer::Kind::Interrupted)); }

void DrawingView::typed(const std::string& text) {
  if (!asking_) return;
  // Empty text acts as Enter.
  if (text.empty()) {
    endInput();
    return;
  }
  finish(InputAnswer::Typed(text), QString::fromStdString(text));
}

void DrawingView::endInput() {
  if (!asking_) return;
  if (request_.kind == InputRequest::Kind::Selection && !picked_.empty()) {
    const Document& doc = host_.document();
    SelectionSpec spec;
    spec.how = SelectionSpec::How::Handles;
    for (auto id : picked_)
      if (const Entity* e = doc.findById(id)) spec.handles.push_back(e->handleString());
    finish(InputAnswer::Select(std::move(spec)));
    return;
  }
  // Enter also ends a selection that has no picks.
  finish(InputAnswer::Of(InputAnswer::Kind::Enter));
}

void DrawingView::cancelInput() {
  if (!asking_) return;
  // Cancel is answered with a fixed echo for the history.
  finish(InputAnswer::Of(InputAnswer::Kind::Cancel), QStringLiteral("*キャンセル*"));
}

}  // namespace shado::host
