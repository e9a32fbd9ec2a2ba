#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/preview/WirePreview.h"

using namespace shado;
using namespace shado::preview;

namespace {

// A box of w x d in plan at (x0, y0), 0 .. h high: 4 bottom, 4 top and 4 vertical edges.
TLineList Box(double x0, double y0, double w, double d, double h) {
  const double xs[4] = {x0, x0 + w, x0 + w, x0};
  const double ys[4] = {y0, y0, y0 + d, y0 + d};
  TLineList edges;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    TLineEnt e;
    e.st = SetAcadPoint(xs[i], ys[i], 0);
    e.ed = SetAcadPoint(xs[j], ys[j], 0);
    edges.push_back(e);
    e.st.z = e.ed.z = h;
    edges.push_back(e);
    e.st = SetAcadPoint(xs[i], ys[i], 0);
    e.ed = SetAcadPoint(xs[i], ys[i], h);
    edges.push_back(e);
  }
  return edges;
}

int Count(const TPreviewPicture& p, int kind) {
  return static_cast<int>(std::count_if(p.pixels.begin(), p.pixels.end(), [&](auto& l) { return l.kind == kind; }));
}

}  // namespace

TEST(WirePreview, FreshPictureIsFittedSoTheLargerExtentCoversOnePointTwoThOfTheImage) {
  const TLineList building = Box(10000, 5000, 20000, 8000, 15000);
  TPreviewView view;  // 315 / 60, scale to be computed
  const TPreviewPicture pic = DrawWaku3D(building, true, view, 148);
  ASSERT_FALSE(pic.pixels.empty());
  const double extent = std::max(pic.maxX - pic.minX, pic.maxY - pic.minY);
  EXPECT_NEAR(extent / view.cvsc, 148 / 1.2, 1e-9);
  EXPECT_DOUBLE_EQ(view.xcen, (pic.minX + pic.maxX) / 2);

  int minCol = 1000, maxCol = -1000, minRow = 1000, maxRow = -1000;
  for (const auto& l : pic.pixels) {
    minCol = std::min({minCol, l.x1, l.x2});
    maxCol = std::max({maxCol, l.x1, l.x2});
    minRow = std::min({minRow, l.y1, l.y2});
    maxRow = std::max({maxRow, l.y1, l.y2});
  }
  // Centred, with the larger side spanning about 123 of the 148 pixels.
  EXPECT_NEAR(std::max(maxCol - minCol, maxRow - minRow), 123, 1);
  EXPECT_NEAR((minCol + maxCol) / 2.0, 74, 1);
  EXPECT_NEAR((minRow + maxRow) / 2.0, 74, 1);

  // Turning keeps the scale of the first redraw.
  const double scale = view.cvsc;
  view.Hdeg = 20;
  DrawWaku3D(building, true, view, 148);
  EXPECT_EQ(view.cvsc, scale);
}

TEST(WirePreview, WithoutFootprintsOnlyTheEdgesRemain) {
  const TLineList building = Box(0, 0, 1000, 1000, 3000);
  TPreviewView view;
  const TPreviewPicture with = DrawWaku3D(building, true, view, 148);
  EXPECT_EQ(Count(with, kEdge), 12);
  EXPECT_EQ(Count(with, kFootprint), 12);
  // Verticals from every end above the ground: 4 top edges x 2 ends + 4 vertical edges x 1 end.
  EXPECT_EQ(Count(with, kVertical), 12);

  view.cvsc = 0;
  const TPreviewPicture without = DrawWaku3D(building, false, view, 148);
  EXPECT_EQ(Count(without, kEdge), 12);
  EXPECT_EQ(Count(without, kFootprint), 0);
  EXPECT_EQ(Count(without, kVertical), 0);
}

TEST(WirePreview, PlanStraddlingTheOriginTurnsAsOneBody) {
  // Without tilt the picture is the plan: every turn keeps its distances.
  const TLineList building = Box(-3000, -1000, 5000, 2000, 0);
  for (int h : {0, 45, 135, 315}) {
    TPreviewView view;
    view.Hdeg = h;
    view.Vdeg = 0;
    const TPreviewPicture pic = DrawWaku3D(building, false, view, 148);
    for (std::size_t i = 0; i < building.size(); ++i) {
      const auto& e = building[i];
      const auto& w = pic.wires[i];
      const double plan = std::hypot(double(e.ed.x - e.st.x), double(e.ed.y - e.st.y));
      EXPECT_NEAR(std::hypot(w.x2 - w.x1, w.y2 - w.y1), plan, 1e-3) << "turn " << h << " edge " << i;
    }
  }
}

TEST(WirePreview, ProjectionTurnsThePlanAndLiftsByTheHeight) {
  // Turn 315 -> H = 45 degrees: the point on +x turns to -45 degrees; tilt 0 shows the plan.
  double X = 0, Y = 0;
  TProjector(315, 0).Project(SetAcadPoint(1000, 0, 5000), X, Y);
  EXPECT_NEAR(X, 1000 * std::cos(-M_PI / 4), 1e-3);
  EXPECT_NEAR(Y, 1000 * std::sin(-M_PI / 4), 1e-3);
  // Tilt 90 shows the elevation: Y is the height.
  TProjector(360, 90).Project(SetAcadPoint(300, 500, 2000), X, Y);
  EXPECT_NEAR(X, 300, 1e-3);
  EXPECT_NEAR(Y, 2000, 1e-3);
  // Tilt 60 mixes both.
  TProjector(360, 60).Project(SetAcadPoint(0, 1000, 2000), X, Y);
  EXPECT_NEAR(Y, 1000 * 0.5 + 2000 * std::sqrt(3.0) / 2, 1e-2);
}

TEST(WirePreview, EmptyOrPointLikeModelsStayFinite) {
  TPreviewView view;
  EXPECT_TRUE(DrawWaku3D({}, true, view, 148).pixels.empty());
  EXPECT_EQ(view.cvsc, 0);

  TLineEnt dot;  // a zero-length edge at the origin
  const TPreviewPicture pic = DrawWaku3D({dot}, true, view, 148);
  ASSERT_EQ(pic.pixels.size(), 2u);  // the edge and its footprint
  EXPECT_GT(view.cvsc, 0);
  EXPECT_EQ(pic.pixels[0].x1, 74);
  EXPECT_EQ(pic.pixels[0].y1, 74);
}
