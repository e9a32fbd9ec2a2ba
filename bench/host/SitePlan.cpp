/*
 * Builds a site-plan drawing for the host benchmarks: twenty layers, then rows of plots, each
 * adding a line, a closed twelve-vertex polyline with two bulged segments, a circle, an arc and a
 * text. The caller owns the returned document.
 */
#include "SitePlan.h"

#include <vector>

namespace shado::host::bench {

std::unique_ptr<Document> MakeSitePlan(int entities, const std::string& textTail) {
  auto doc = Document::create("AC1032", "ANSI_932");
  static const char* kinds[] = {"建物", "道路", "敷地", "隣地", "樹木", "文字", "寸法", "設備", "外構", "境界"};
  std::vector<std::string> layers;
  for (int i = 0; i < 20; ++i) {
    // Suffix 1 for the first ten kinds, 2 for the next ten: i = 13 gives "隣地_2".
    layers.push_back(std::string(kinds[i % 10]) + "_" + std::to_string(i / 10 + 1));
    doc->addLayer(layers.back(), 1 + i % 9);
  }
  const Block& ms = doc->modelSpace();
  // Five entities per plot, so 90 000 entities give 18 000 plots; a remainder is dropped (12 gives
  // 2 plots).
  const int plots = entities / 5;
  for (int i = 0; i < plots; ++i) {
    // Rows of 300 plots at 12.5 spacing; the i % 7 and i % 11 offsets vary the digits written,
    // e.g. i = 301 gives x = 100012.5, y = 200012.54.
    const double x = (i % 300) * 12.5 + 1e5 + (i % 7) * 0.1, y = (i / 300) * 12.5 + 2e5 + (i % 11) * 0.01;
    Line l({x, y, 0}, {x + 7.5 + i * 1e-3, y + 3.25, 0});
    // Layer offsets 0, 1, 2, 3 and 5 put one plot's entities on different layers.
    l.layer = layers[static_cast<size_t>(i % 20)];
    doc->add(ms, l);
    LwPolyline pl;
    pl.layer = layers[static_cast<size_t>((i + 1) % 20)];
    pl.vertices = {{x, y, 0, 0, 0}, {x + 2.375, y - 0.25, 0, 0, 0}, {x + 5.125, y, 0, 0, 0.41421356237},
                   {x + 5.375, y + 2.125, 0, 0, 0}, {x + 5.125, y + 4.75, 0, 0, 0}, {x + 3.75, y + 5.5, 0, 0, 0},
                   {x + 2.5, y + 6.0625, 0, 0, 0}, {x + 1.25, y + 5.5, 0, 0, 0}, {x + 0.625, y + 5.25, 0, 0, 0},
                   {x - 0.125, y + 3.5, 0, 0, 0}, {x - 0.25, y + 2.625, 0, 0, 0}, {x, y + 1.75, 0, 0, -0.125}};
    pl.flags = 1;
    doc->add(ms, pl);
    Circle c({x + 2, y + 2, 0}, 1.25 + i * 1e-4);
    c.layer = layers[static_cast<size_t>((i + 2) % 20)];
    doc->add(ms, c);
    Arc a;
    a.center = {x + 3, y + 1, 0};
    a.radius = 2.5;
    a.startAngleDeg = i % 360;
    a.endAngleDeg = (i * 7) % 360 + 0.5;
    a.layer = layers[static_cast<size_t>((i + 3) % 20)];
    doc->add(ms, a);
    Text t("第" + std::to_string(i) + "号棟 木造二階建 延床面積 " + std::to_string(100 + i % 900) + ".25㎡" + textTail,
           {x, y - 1.5, 0}, 0.8);
    t.rotationDeg = i % 90;
    t.layer = layers[static_cast<size_t>((i + 5) % 20)];
    doc->add(ms, t);
  }
  return doc;
}

}  // namespace shado::host::bench
