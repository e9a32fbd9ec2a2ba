#include "host/automation/HostSession.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "host/automation/Parse.h"
#include "base/Angles.h"

namespace shado::host {

using cad::GcadError;
using cad::GcadPoint;

namespace {

double distToSegment(double px, double py, const Vec3& a, const Vec3& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// Distance in plan to an arc of center c, radius r from a0 to a1 (radians, counter-clockwise).
double distToArc(double px, double py, const Vec3& c, double r, double a0, double a1) {
  const double twoPi = 2 * M_PI;
  double span = std::fmod(a1 - a0, twoPi);
  if (span <= 0) span += twoPi;
  double a = std::fmod(std::atan2(py - c.y, px - c.x) - a0, twoPi);
  if (a < 0) a += twoPi;
  if (a <= span) return std::fabs(std::hypot(px - c.x, py - c.y) - r);
  const Vec3 s{c.x + r * std::cos(a0), c.y + r * std::sin(a0), 0};
  const Vec3 e{c.x + r * std::cos(a0 + span), c.y + r * std::sin(a0 + span), 0};
  return std::min(std::hypot(px - s.x, py - s.y), std::hypot(px - e.x, py - e.y));
}

// Distance in plan to a polyline span from a to b with a bulge.
double distToSpan(double px, double py, const Vec3& a, const Vec3& b, double bulge) {
  if (std::fabs(bulge) < 1e-12) return distToSegment(px, py, a, b);
  const double chord = std::hypot(b.x - a.x, b.y - a.y);
  if (chord == 0) return std::hypot(px - a.x, py - a.y);
  const double theta = 4 * std::atan(bulge);
  const double r = chord / (2 * std::sin(std::fabs(theta) / 2));
  const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
  const double h = r * std::cos(theta / 2);  // signed offset of the center from the chord midpoint
  const double nx = -(b.y - a.y) / chord, ny = (b.x - a.x) / chord;
  const double sgn = bulge > 0 ? 1 : -1;
  const Vec3 c{mx + sgn * h * nx, my + sgn * h * ny, 0};
  double a0 = std::atan2(a.y - c.y, a.x - c.x), a1 = std::atan2(b.y - c.y, b.x - c.x);
  if (bulge < 0) std::swap(a0, a1);
  return distToArc(px, py, c, std::fabs(r), a0, a1);
}

double distToBox(double px, double py, const Box3& b) {
  if (b.empty()) return std::numeric_limits<double>::infinity();
  const double dx = std::max({b.min.x - px, 0.0, px - b.max.x});
  const double dy = std::max({b.min.y - py, 0.0, py - b.max.y});
  return std::hypot(dx, dy);
}

// Plan distance from a point to an entity (world coordinates).
double distanceTo(const Document& doc, const Entity& e, double px, double py) {
  const Transform ocs = ocsToWcs(e.extrusion);
  const bool plain = e.extrusion == Vec3{0, 0, 1};
  switch (e.type()) {
    case EntityType::Line: {
      const auto& l = *e.as<Line>();
      return distToSegment(px, py, l.start, l.end);
    }
    case EntityType::Circle:
      if (plain) {
        const auto& c = *e.as<Circle>();
        return std::fabs(std::hypot(px - c.center.x, py - c.center.y) - c.radius);
      }
      break;
    case EntityType::Arc:
      if (plain) {
        const auto& a = *e.as<Arc>();
        return distToArc(px, py, a.center, a.radius, a.startAngleDeg * base::kDegToRad, a.endAngleDeg * base::kDegToRad);
      }
      break;
    case EntityType::LwPolyline:
      if (plain) {
        const auto& pl = *e.as<LwPolyline>();
        const auto& v = pl.vertices;
        double best = std::numeric_limits<double>::infinity();
        const std::size_t spans = pl.closed() ? v.size() : (v.empty() ? 0 : v.size() - 1);
        for (std::size_t i = 0; i < spans; ++i) {
          const auto& a = v[i];
          const auto& b = v[(i + 1) % v.size()];
          best = std::min(best, distToSpan(px, py, {a.x, a.y, 0}, {b.x, b.y, 0}, a.bulge));
        }
        if (v.size() == 1) best = std::hypot(px - v[0].x, py - v[0].y);
        return best;
      }
      break;
    case EntityType::Polyline: {
      const auto& pl = *e.as<Polyline>();
      if (pl.isMeshOrFace() || (!pl.is3d() && !plain)) break;
      const auto& v = pl.vertices;
      double best = std::numeric_limits<double>::infinity();
      const std::size_t spans = pl.closed() ? v.size() : (v.empty() ? 0 : v.size() - 1);
      for (std::size_t i = 0; i < spans; ++i) {
        const auto& a = v[i];
        const auto& b = v[(i + 1) % v.size()];
        best = std::min(best, distToSpan(px, py, a.location, b.location, pl.is3d() ? 0 : a.bulge));
      }
      return best;
    }
    case EntityType::Ellipse: {
      const auto& el = *e.as<Ellipse>();
      const Vec3 minor = cross(el.extrusion, el.majorAxis) * el.ratio;
      double t0 = el.startParam, t1 = el.endParam;
      if (t1 <= t0) t1 += 2 * M_PI;
      const int n = 128;
      double best = std::numeric_limits<double>::infinity();
      Vec3 prev;
      for (int i = 0; i <= n; ++i) {
        const double t = t0 + (t1 - t0) * i / n;
        const Vec3 p = el.center + el.majorAxis * std::cos(t) + minor * std::sin(t);
        if (i > 0) best = std::min(best, distToSegment(px, py, prev, p));
        prev = p;
      }
      return best;
    }
    default:
      break;
  }
  (void)ocs;
  return distToBox(px, py, doc.extents(e));
}

}  // namespace

HostSession::HostSession(std::unique_ptr<Document> doc, std::vector<std::string> supportPath)
    : doc_(std::move(doc)),
      supportPath_(std::move(supportPath)),
      vars_([this]() -> Document& { return *doc_; }),
      commandLine_(std::make_unique<CommandLine>(*this)) {}

HostSession::~HostSession() = default;

void HostSession::ReplaceDocument(std::unique_ptr<Document> doc) {
  doc_ = std::move(doc);
  ++generation_;
  selectionSets.clear();
  previousSelection.clear();
  highlighted.clear();
  explodedAway.clear();
  Notify({ViewEvent::Kind::Regen});
}

InputAnswer HostSession::Ask(const InputRequest& request) {
  if (!input_) return InputAnswer::Of(InputAnswer::Kind::Cancel);
  ++asking_;
  struct Done {
    int& n;
    ~Done() { --n; }
  } done{asking_};
  Notify({ViewEvent::Kind::Prompt});
  return input_->Ask(request);
}

std::vector<const Entity*> HostSession::ModelEntities() {
  std::vector<const Entity*> out;
  for (const Entity& e : doc_->modelSpace().entities()) {
    if (!e.paperSpace) out.push_back(&e);
  }
  return out;
}

GcadPoint HostSession::PointOn(const Document& doc, const Entity& e) {
  auto wcs = [&](const Vec3& p) {
    const Vec3 w = ocsToWcs(e.extrusion).apply(p);
    return GcadPoint{w.x, w.y, w.z};
  };
  switch (e.type()) {
    case EntityType::Line: {
      const auto& l = *e.as<Line>();
      return {l.start.x, l.start.y, l.start.z};
    }
    case EntityType::Circle: {
      const auto& c = *e.as<Circle>();
      return wcs(c.center + Vec3{c.radius, 0, 0});
    }
    case EntityType::Arc: {
      const auto& a = *e.as<Arc>();
      const double t = a.startAngleDeg * base::kDegToRad;
      return wcs(a.center + Vec3{a.radius * std::cos(t), a.radius * std::sin(t), 0});
    }
    case EntityType::Ellipse: {
      const auto& el = *e.as<Ellipse>();
      const Vec3 p = el.center + el.majorAxis;
      return {p.x, p.y, p.z};
    }
    case EntityType::LwPolyline: {
      const auto& pl = *e.as<LwPolyline>();
      if (!pl.vertices.empty()) return wcs({pl.vertices[0].x, pl.vertices[0].y, pl.elevation});
      break;
    }
    case EntityType::Polyline: {
      const auto& pl = *e.as<Polyline>();
      if (!pl.vertices.empty()) {
        const Vec3 p = pl.vertices[0].location;
        if (pl.is3d()) return {p.x, p.y, p.z};
        return wcs({p.x, p.y, pl.elevation});
      }
      break;
    }
    case EntityType::Text:
    case EntityType::Attrib:
      return wcs(e.as<Text>() ? e.as<Text>()->insert : static_cast<const Text&>(e).insert);
    case EntityType::Insert:
      return wcs(e.as<Insert>()->insert);
    case EntityType::Point: {
      const Vec3 p = e.as<Point>()->location;
      return {p.x, p.y, p.z};
    }
    default:
      break;
  }
  const Box3 b = doc.extents(e);
  if (b.empty()) return {0, 0, 0};
  return {(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, (b.min.z + b.max.z) / 2};
}

const Entity* HostSession::ResolvePick(const InputAnswer& answer, GcadPoint* at) {
  if (answer.kind == InputAnswer::Kind::Selection) {
    auto found = ResolveSelection(answer.selection);
    if (found.size() != 1) return nullptr;
    if (at) *at = PointOn(*doc_, *found.front());
    return found.front();
  }
  if (answer.kind == InputAnswer::Kind::Pick && !answer.handle.empty()) {
    const Entity* e = doc_->findByHandle(std::string_view(answer.handle));
    if (!e || e->paperSpace || doc_->ownerBlock(*e) != &doc_->modelSpace()) return nullptr;
    if (at) *at = PointOn(*doc_, *e);
    return e;
  }
  if (answer.kind != InputAnswer::Kind::Pick && answer.kind != InputAnswer::Kind::Point) return nullptr;
  const double aperture = answer.aperture > 0 ? answer.aperture : 1.0;
  const Entity* best = nullptr;
  double bestDist = std::numeric_limits<double>::infinity();
  // The entity drawn last wins a tie, as it lies on top.
  for (const Entity* e : ModelEntities()) {
    const double d = distanceTo(*doc_, *e, answer.point[0], answer.point[1]);
    if (d <= aperture && d <= bestDist) {
      best = e;
      bestDist = d;
    }
  }
  if (best && at) *at = answer.point;
  return best;
}

std::vector<const Entity*> HostSession::ResolveSelection(const SelectionSpec& spec) {
  using How = SelectionSpec::How;
  std::vector<const Entity*> out;
  switch (spec.how) {
    case How::All:
      return ModelEntities();
    case How::Layer:
      for (const Entity* e : ModelEntities()) {
        if (IEquals(e->layer, spec.layer)) out.push_back(e);
      }
      return out;
    case How::Window:
    case How::Crossing: {
      const Vec3 c1{spec.corner1[0], spec.corner1[1], spec.corner1[2]};
      const Vec3 c2{spec.corner2[0], spec.corner2[1], spec.corner2[2]};
      for (const Entity* e : doc_->selectWindow(doc_->modelSpace(), c1, c2, spec.how == How::Crossing)) {
        if (!e->paperSpace) out.push_back(e);
      }
      return out;
    }
    case How::Handles:
    case How::Objects: {
      std::vector<const Entity*> wanted;
      if (spec.how == How::Handles) {
        for (const auto& h : spec.handles) {
          if (const Entity* e = doc_->findByHandle(std::string_view(h))) wanted.push_back(e);
        }
      } else {
        for (auto id : spec.objectIds) {
          if (const Entity* e = doc_->findById(id)) wanted.push_back(e);
        }
      }
      // Only model-space entities, each once, in drawing order.
      for (const Entity* e : ModelEntities()) {
        if (std::find(wanted.begin(), wanted.end(), e) != wanted.end()) out.push_back(e);
      }
      return out;
    }
  }
  return out;
}

void HostSession::ApplyCurrentProperties(Entity& e) {
  e.layer = std::get<std::string>(vars_.Get("CLAYER"));
  const std::string color = std::get<std::string>(vars_.Get("CECOLOR"));
  if (color == "BYLAYER") e.color = kColorByLayer;
  else if (color == "BYBLOCK") e.color = kColorByBlock;
  else e.color = ParseInt(color).value_or(kColorByLayer);
  const std::string lt = std::get<std::string>(vars_.Get("CELTYPE"));
  e.linetype = IEquals(lt, "BYLAYER") ? std::string() : lt;
  if (doc_->findLayer(e.layer) == nullptr) e.layer = "0";
}

bool HostSession::PassesFilter(const Entity& e, const cad::GcadFilter& filter) {
  for (const auto& item : filter) {
    if (item.code != 0) {
      throw GcadError("選択フィルタのグループコード " + std::to_string(item.code) + " には対応していません");
    }
    bool any = false;
    std::stringstream list(item.value);
    std::string name;
    while (std::getline(list, name, ',')) {
      while (!name.empty() && name.front() == ' ') name.erase(0, 1);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      if (!name.empty() && WildMatch(name, e.dxfName())) any = true;
    }
    if (!any) return false;
  }
  return true;
}

void HostSession::Notify(const ViewEvent& event) {
  auto copy = viewListeners_;
  for (auto& [id, fn] : copy) fn(event);
}

int HostSession::AddViewListener(std::function<void(const ViewEvent&)> listener) {
  const int id = nextListener_++;
  viewListeners_.emplace_back(id, std::move(listener));
  return id;
}

void HostSession::RemoveViewListener(int id) {
  std::erase_if(viewListeners_, [id](const auto& p) { return p.first == id; });
}

}  // namespace shado::host
