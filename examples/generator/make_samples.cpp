// Writes the sample drawings of Shado into a folder (default: run from the
// build tree, the folder of this program's sources, examples/; installed, the
// current folder):
//   apartment.dxf           an L-shaped apartment block (eaves 15 m) with a
//                           21 m tower part, its site and a true-north line
//   apartment-r12-sjis.dxf  the same as an R12 drawing in Shift-JIS, drawn
//                           with old-style 2D polylines
//   two-buildings.dxf       two separate blocks 150 m apart
// The buildings lie on the layer "建物", the site on "敷地", the north line on
// "真北". Units are millimetres.
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/core/Document.h"

using namespace shado::host;

namespace {

using Outline = std::vector<std::pair<double, double>>;

// The L of the block, eaves at 15 m.
const Outline kLShape = {{0, 0}, {30000, 0}, {30000, 30000}, {18000, 30000}, {18000, 12000}, {0, 12000}};
// The tower part in the corner of the L, 21 m high.
const Outline kTower = {{20000, 0}, {30000, 0}, {30000, 10000}, {20000, 10000}};
const Outline kSite = {{-6000, -8000}, {40000, -8000}, {40000, 38000}, {-6000, 38000}};

void AddOutline(Document& doc, const std::string& layer, const Outline& pts, double elevation, double thickness,
                bool oldStyle) {
  if (oldStyle) {
    Polyline p;
    p.layer = layer;
    p.flags = 1;
    p.elevation = elevation;
    p.thickness = thickness;
    for (auto [x, y] : pts) {
      PolyVertex v;
      v.location = {x, y, elevation};
      p.vertices.push_back(v);
    }
    doc.add(doc.modelSpace(), std::move(p));
  } else {
    LwPolyline p;
    p.layer = layer;
    p.flags = 1;
    p.elevation = elevation;
    p.thickness = thickness;
    for (auto [x, y] : pts) p.vertices.push_back({x, y, 0, 0, 0});
    doc.add(doc.modelSpace(), std::move(p));
  }
}

void AddNorthLine(Document& doc, double northDeg) {
  const double a = northDeg * M_PI / 180;
  const Vec3 base{-14000, -4000, 0};
  const Vec3 tip{base.x + 10000 * std::cos(a), base.y + 10000 * std::sin(a), 0};
  Line l(base, tip);
  l.layer = "真北";
  doc.add(doc.modelSpace(), std::move(l));
  Text t("真北", {tip.x - 1200, tip.y + 600, 0}, 1000);
  t.layer = "真北";
  doc.add(doc.modelSpace(), std::move(t));
}

void Apartment(const std::string& path, bool r12) {
  auto doc = r12 ? Document::create("AC1009", "ANSI_932") : Document::create();
  doc->addLayer("建物", 7);
  doc->addLayer("敷地", 3);
  doc->addLayer("真北", 1);
  // The 15 m outline drawn at its eaves height; the tower drawn on the
  // ground with its height as thickness.
  AddOutline(*doc, "建物", kLShape, 15000, 0, r12);
  AddOutline(*doc, "建物", kTower, 0, 21000, r12);
  AddOutline(*doc, "敷地", kSite, 0, 0, r12);
  AddNorthLine(*doc, 90);
  Text name("共同住宅 (L型 15m / 塔屋 21m)", {0, 32000, 0}, 1200);
  name.layer = "0";
  doc->add(doc->modelSpace(), std::move(name));
  doc->save(path);
}

void TwoBuildings(const std::string& path) {
  auto doc = Document::create();
  doc->addLayer("建物", 7);
  AddOutline(*doc, "建物", {{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}}, 12000, 0, false);
  AddOutline(*doc, "建物", {{150000, 0}, {160000, 0}, {160000, 10000}, {150000, 10000}}, 12000, 0, false);
  AddNorthLine(*doc, 90);
  doc->save(path);
}

// The build tree's program refreshes the samples of its sources; an installed one has no sources.
std::string DefaultFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && std::filesystem::equivalent(exe.parent_path(), SHADO_BUILD_BIN_DIR, ec)) return SHADO_EXAMPLES_SOURCE_DIR;
  return ".";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : DefaultFolder();
  try {
    Apartment(dir + "/apartment.dxf", false);
    Apartment(dir + "/apartment-r12-sjis.dxf", true);
    TwoBuildings(dir + "/two-buildings.dxf");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_samples: %s\n", e.what());
    return 1;
  }
  std::printf("sample drawings written to %s\n", dir.c_str());
  return 0;
}
