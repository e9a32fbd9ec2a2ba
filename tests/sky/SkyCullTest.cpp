// Leaving out the sampled segments deep inside the covered region must not
// change the traced outline: the same vertices in the same order, bit for
// bit, and the same three values.
#include "sky/SkyFactor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "SkyModels.h"

namespace {

using namespace shado;
using namespace shado::sky;
using sky_test::Box;

// Boxes on a grid 15 m apart, 6 to 11 m wide, 8 to 20 m high, and one with a
// tower standing on a lower wing (edges above and below each other).
std::vector<Box> District(int side) {
  std::mt19937 rng(4242);
  std::uniform_real_distribution<double> size(6000, 11000), height(8000, 20000);
  std::vector<Box> boxes;
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j) {
      const double x = i * 15000.0, y = j * 15000.0;
      const double w = size(rng), d = size(rng);
      boxes.push_back({x, y, x + w, y + d, height(rng)});
    }
  boxes.push_back({-20000, 0, -12000, 20000, 9000});
  boxes.push_back({-18000, 4000, -14000, 9000, 24000});
  return boxes;
}

struct Traced {
  bool ok = false;
  TLineList outline;
  TTenkuRitu values;
  std::size_t soup = 0;
};

Traced Trace(const TLineList& model, const TSkySettings& settings, int typ, const TAcadPoint& p,
             double mentaka, bool cull) {
  TSkyWorkspace sw;
  sw.cullHidden = cull;
  Traced t;
  t.ok = GetTenkuLine(sw, model, settings, typ, p, mentaka);
  t.outline = sw.ws.AryShadoLine;
  t.soup = sw.ws.AryRinkaku.size();
  if (t.ok) t.values = GetTenkuRitu(sw, settings, typ, nullptr);
  return t;
}

void ExpectSame(const Traced& a, const Traced& b) {
  ASSERT_EQ(a.ok, b.ok);
  ASSERT_EQ(a.outline.size(), b.outline.size());
  for (std::size_t k = 0; k < a.outline.size(); ++k) {
    ASSERT_EQ(a.outline[k].st.x, b.outline[k].st.x) << "vertex " << k;
    ASSERT_EQ(a.outline[k].st.y, b.outline[k].st.y) << "vertex " << k;
    ASSERT_EQ(a.outline[k].ed.x, b.outline[k].ed.x) << "vertex " << k;
    ASSERT_EQ(a.outline[k].ed.y, b.outline[k].ed.y) << "vertex " << k;
  }
  EXPECT_EQ(a.values.triangles, b.values.triangles);
  EXPECT_EQ(Format3(a.values.naisetu), Format3(b.values.naisetu));
  EXPECT_EQ(Format3(a.values.gaisetu), Format3(b.values.gaisetu));
  EXPECT_EQ(a.values.areaP, b.values.areaP);
}

TEST(CullHidden, OutlineAndValuesUnchangedAroundADistrict) {
  // Points on a ring round the district, one inside a street, both map
  // types, a raised plane and a turned north.
#if defined(__SANITIZE_ADDRESS__)
  const int count = 3;  // the sanitizer build is many times slower; the full ring runs in the optimised build
#else
  const int count = 24;
#endif
  const std::vector<Box> boxes = District(4);
  const TLineList model = sky_test::Model(boxes);
  struct Case {
    int typ;
    double kita, mentaka;
  };
  const Case cases[] = {{kTypeB, 90, 0}, {kTypeA, 30, 0}, {kTypeB, 90, 4}};
  std::size_t before = 0, after = 0;
  for (const Case& c : cases) {
    TSkySettings settings;
    settings.kita = c.kita;
    for (int k = 0; k <= count; ++k) {
      TAcadPoint p;
      if (k == count) {
        p = SetAcadPoint(13000, 22500, 0);  // between the boxes
      } else {
        const double a = 2 * M_PI * k / count;
        p = SetAcadPoint(27000 + 50000 * std::cos(a), 27000 + 50000 * std::sin(a), 0);
      }
      SCOPED_TRACE(::testing::Message() << "typ " << c.typ << " point " << k);
      const Traced all = Trace(model, settings, c.typ, p, c.mentaka, false);
      const Traced culled = Trace(model, settings, c.typ, p, c.mentaka, true);
      ExpectSame(all, culled);
      before += all.soup;
      after += culled.soup;
    }
  }
  // Most of the soup is hidden behind the nearer walls.
  EXPECT_LT(after, before);
  RecordProperty("pieces_before", static_cast<int>(before));
  RecordProperty("pieces_after", static_cast<int>(after));
}

}  // namespace
