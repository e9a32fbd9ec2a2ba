// Checks the whole outline sequence against a direct computation that uses
// none of the outline machinery: a point is in the shadow when it lies inside
// the shadow quadrilateral of at least one wall (footprint, shadowed edge), or
// under a building (the outline encloses the building's own plan).
#include "engine/Outline.h"
#include "engine/Prism.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace shado;

namespace {

// Plain double point, so the oracle's geometry shares no types or routines with the engine beyond
// reading the model.
struct Pt {
  double x, y;
};

TAcadPoint P(double x, double y, double z) { return SetAcadPoint(x, y, z); }


// Rectangle corners listed counter-clockwise from (x, y), with w along x and d along y.
std::vector<Pt> Box(double x, double y, double w, double d) {
  return {{x, y}, {x + w, y}, {x + w, y + d}, {x, y + d}};
}

// A 36-sided ring standing in for a circle: one vertex every k·π/18, that is every 10 degrees,
// starting on the +x axis.
std::vector<Pt> Cylinder(double cx, double cy, double r) {
  std::vector<Pt> pts;
  for (int k = 0; k < 36; ++k)
    pts.push_back({cx + r * std::cos(k * M_PI / 18), cy + r * std::sin(k * M_PI / 18)});
  return pts;
}

// Even-odd test of a closed ring of points.
bool InRing(const std::vector<Pt>& ring, Pt p) {
  bool in = false;
  // Crossing-number loop: j trails i, so every edge, including the closing one (last, first), is
  // visited once. An edge flips the state when it straddles p.y and crosses to the right of p.
  // Points on an edge may land either way, which is why the test skips points near any boundary.
  // An empty ring returns false.
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const Pt a = ring[i], b = ring[j];
    // The division cannot be by zero: a straddling edge has a.y != b.y.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Projects p onto line ab and clamps the parameter to [0, 1], so the nearest point stays on the
// segment. A zero-length segment measures straight to a.
double SegDistance(Pt p, Pt a, Pt b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// model is what the engine sees; plans are the footprints the oracle uses for points under a
// building.
struct Scene {
  const char* name;
  TLineList model;
  std::vector<std::vector<Pt>> plans;
};

// Adds both forms of one building together, so model and plans stay in step.
void AddBuilding(Scene& s, const std::vector<Pt>& plan, double top) {
  std::vector<TAcadPoint> corners;
  for (const Pt& q : plan) corners.push_back(P(q.x, q.y, 0));
  AddPrism(s.model, corners, top);
  s.plans.push_back(plan);
}

// Two fixed shapes, then three random rows; the fixed seed makes every run build the same scenes.
std::vector<Scene> Scenes() {
  std::vector<Scene> scenes;
  {
    Scene s{"L-shape", {}, {}};
    AddBuilding(s, {{0, 0}, {20000, 0}, {20000, 8000}, {8000, 8000}, {8000, 16000}, {0, 16000}}, 10000);
    scenes.push_back(s);
  }
  {
    Scene s{"cylinder", {}, {}};
    AddBuilding(s, Cylinder(5000, 5000, 6000), 15000);
    scenes.push_back(s);
  }
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> size(3000, 12000), height(6000, 20000), jitter(-2000, 2000);
  for (int k = 0; k < 3; ++k) {
    Scene s{"random boxes", {}, {}};
    // A loose row of boxes whose shadows overlap some of the time.
    for (int i = 0; i < 4; ++i)
      AddBuilding(s, Box(i * 14000 + jitter(rng), jitter(rng) * 3, size(rng), size(rng)), height(rng));
    // Only the last random scene gets a cylinder, mixing curved walls with boxes.
    if (k == 2) AddBuilding(s, Cylinder(20000, -15000, 4000), 12000);
    scenes.push_back(s);
  }
  return scenes;
}

}  // namespace

TEST(OutlineOracle, TracedOutlinesClassifyPointsLikeTheWallShadows) {
  const TSunSettings sun = MakeSunSettings();
  const double h = sun.GB_takasa;
  for (const Scene& scene : Scenes()) {
    for (double t : {8.0, 9.5, 12.0, 14.25, 16.0}) {
      double az, ratio;
      // Every listed time must give a sun position; az and ratio come back through the reference
      // arguments.
      ASSERT_TRUE(GetTaiyouIti(sun, t, az, ratio));
      const long double angle = ShadowAngle(sun, az);
      const double sx = std::cos(static_cast<double>(angle)), sy = std::sin(static_cast<double>(angle));

      // Direct wall shadows, and the box they span.
      std::vector<std::vector<Pt>> quads;
      // Sentinel bounds that the first quad corner replaces.
      double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
      for (const TLineEnt& e : scene.model) {
        auto shadow = [&](const TAcadPoint& q) {
          const double z = static_cast<double>(q.z);
          // Shadow length is the height above the plane h times ratio; points at or below h cast
          // none. Example: z = 10000, h = 4000, ratio 2 gives 12000 along (sx, sy).
          const double len = z > h ? (z - h) * ratio : 0;
          return Pt{static_cast<double>(q.x) + len * sx, static_cast<double>(q.y) + len * sy};
        };
        const Pt a{static_cast<double>(e.st.x), static_cast<double>(e.st.y)};
        const Pt b{static_cast<double>(e.ed.x), static_cast<double>(e.ed.y)};
        // The corner order a, b, shadow(b), shadow(a) makes a parallelogram ring, or a degenerate
        // one when both ends lie at or below the plane.
        quads.push_back({a, b, shadow(e.ed), shadow(e.st)});
        for (Pt q : quads.back()) {
          x0 = std::min(x0, q.x); y0 = std::min(y0, q.y);
          x1 = std::max(x1, q.x); y1 = std::max(y1, q.y);
        }
      }

      TOutlineWorkspace ws;
      std::vector<std::vector<Pt>> rings;
      const TOutlineResult r = ShadowOutlines(ws, scene.model, angle, ratio, h, [&](const TOutlineWorkspace& w) {
        std::vector<Pt> ring;
        for (const TLineEnt& s : w.AryShadoLine)
          ring.push_back({static_cast<double>(s.st.x), static_cast<double>(s.st.y)});
        rings.push_back(ring);
      });
      // Every scene and time must trace at least one polygon and leave at most three segments
      // behind.
      ASSERT_GE(r.polygons, 1) << scene.name << " t=" << t;
      EXPECT_LE(r.rinkakuLeft, 3u) << scene.name << " t=" << t;

      // A 61 × 61 grid over the shadow box, padded by 1000 on each side so points outside every
      // shadow are sampled too.
      const int n = 60;
      int checked = 0;
      for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j) {
          const Pt p{x0 - 1000 + (x1 - x0 + 2000) * i / n, y0 - 1000 + (y1 - y0 + 2000) * j / n};
          // Skip points within a few mm of any wall-shadow boundary or traced side.
          bool near = false;
          for (const auto& q : quads)
            for (std::size_t k = 0; k < 4 && !near; ++k)
              near = SegDistance(p, q[k], q[(k + 1) % 4]) < 5;
          for (const auto& ring : rings)
            for (std::size_t k = 0; k < ring.size() && !near; ++k)
              near = SegDistance(p, ring[k], ring[(k + 1) % ring.size()]) < 5;
          if (near) continue;
          bool direct = false;
          // The direct answer is the union of all wall quads and all building plans.
          for (const auto& q : quads) direct = direct || InRing(q, p);
          for (const auto& plan : scene.plans) direct = direct || InRing(plan, p);
          bool traced = false;
          for (const auto& ring : rings) traced = traced || InRing(ring, p);
          ++checked;
          EXPECT_EQ(traced, direct) << scene.name << " t=" << t << " at " << p.x << "," << p.y;
          // Stop at the first mismatch so one fault does not flood the output.
          if (traced != direct) return;
        }
      }
      // More than n·n/2 = 1800 of the 3721 grid points must survive the skip rule, so the
      // comparison cannot be hollowed out.
      EXPECT_GT(checked, n * n / 2);
    }
  }
}
