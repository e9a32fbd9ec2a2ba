// The equal-time diagram drawn into the drawing host on the sample apartment
// drawing, read back from the host's document.
#include <gtest/gtest.h>

#include <map>

#include "cad/Clock.h"
#include "diagrams/equaltime/EqualTimeDrawing.h"
#include "engine/Prism.h"
#include "host/automation/Host.h"
#include "host/core/Document.h"

using namespace shado;
using namespace shado::diagrams;

namespace {

// The building of the sample drawing: the L at its 15 m eaves, the 21 m
// tower in its corner.
TLineList Apartment() {
  // Only the eaves ring of the L is given, six edges at 15 m with no walls, while AddPrism builds
  // the tower as a full prism.
  TLineList m;
  const double l[6][2] = {{0, 0}, {30000, 0}, {30000, 30000}, {18000, 30000}, {18000, 12000}, {0, 12000}};
  for (int i = 0; i < 6; ++i) {
    TLineEnt e;
    e.st = SetAcadPoint(l[i][0], l[i][1], 15000);
    e.ed = SetAcadPoint(l[(i + 1) % 6][0], l[(i + 1) % 6][1], 15000);
    m.push_back(e);
  }
  // The tower's 10 m square (x 20–30 m, y 0–10 m) lies inside the L's footprint, in its south-east
  // corner.
  AddPrism(m,
           {SetAcadPoint(20000, 0, 0), SetAcadPoint(30000, 0, 0), SetAcadPoint(30000, 10000, 0),
            SetAcadPoint(20000, 10000, 0)},
           21000);
  return m;
}

struct HostSession {
  HostSession()
      : host(objects, windows, host::Document::load(std::string(SHADO_EXAMPLES_DIR) + "/apartment.dxf")) {}

  // Scans every model-space entity and keeps those whose layer name matches exactly.
  std::vector<const host::Entity*> OnLayer(const std::string& layer) {
    std::vector<const host::Entity*> out;
    for (const host::Entity& e : host.document().modelSpace().entities())
      if (e.layer == layer) out.push_back(&e);
    return out;
  }

  // Members are initialised in declaration order: host needs objects and windows already built,
  // and platform needs host, so keep this order.
  automation::RunningObjectTable objects;
  automation::WindowRegistry windows;
  cad::ManualClock clock;
  host::Host host;
  // The platform's event pump forwards to the host, so drawing calls reach the host's document.
  cad::CadPlatform platform{objects, windows, clock, [this] { host.ProcessEvents(); }, {}, {}};
};

TEST(EqualTimeHost, TheRegulatedLevelsOfTheApartmentInOneUndoStep) {
  HostSession s;
  TEqualTimeInputs in;
  // The level index is (hours − 1.5) × 2, so 2.5, 3.0, 4.0 and 5.0 h set slots 2, 3, 5 and 7.
  for (double h : {2.5, 3.0, 4.0, 5.0}) in.levels[static_cast<int>((h - 1.5) * 2)] = true;
  in.stepSeconds = 60;
  in.meshCells = 640;
  TMeshWorkspace ws;
  const TSunSettings sun = MakeSunSettings();
  const TEqualTimeResult r = DrawToujikan5A(s.platform, in, Apartment(), sun, ws);
  ASSERT_TRUE(r.messages.empty());
  ASSERT_EQ(r.levels.size(), 4u);

  std::map<std::string, int> labels;
  int polylines = 0;
  std::string meshText;
  for (const host::Entity* e : s.OnLayer("SHADO_TOUJI")) {
    if (const auto* p = e->as<host::LwPolyline>()) {
      ++polylines;
      EXPECT_TRUE(p->closed());
      EXPECT_GE(p->vertices.size(), 3u);
    } else if (const auto* t = e->as<host::Text>()) {
      EXPECT_DOUBLE_EQ(t->height, 300);
      EXPECT_DOUBLE_EQ(t->widthFactor, 0.8);
      // The mesh-size text is the one text that is not a level label: it sits at z 0 in the
      // layer's colour and is kept out of the label counts.
      if (t->text.find("mm/mesh") != std::string::npos) {
        meshText = t->text;
        EXPECT_EQ(t->color, host::kColorByLayer);
        EXPECT_DOUBLE_EQ(t->insert.z, 0);
        continue;
      }
      ++labels[t->text];
      EXPECT_DOUBLE_EQ(t->insert.z, 4000);
      // std::stod reads the leading number and stops at "Hr", so "4.0Hr" gives 4.0 and index 5,
      // whose colour the label must carry.
      const int index = static_cast<int>((std::stod(t->text) - 1.5) * 2);
      EXPECT_EQ(t->color, LevelColor(index)) << t->text;
    }
  }
  // Each closed polyline is one line of some level, and each line gets exactly one label.
  EXPECT_EQ(polylines, r.LineCount());
  for (const TEqualTimeLevel& l : r.levels) {
    EXPECT_EQ(labels[l.text], static_cast<int>(l.lines.size())) << l.text;
    EXPECT_GE(l.lines.size(), 1u) << l.text;
  }
  EXPECT_EQ(meshText, *r.meshText);

  // the longer the time, the smaller the area inside its line
  auto area = [](const TEqualTimeLine& line) {
    // Shoelace sum over the closed ring; the absolute value makes the result independent of
    // winding.
    double a = 0;
    for (std::size_t i = 0, j = line.points.size() - 1; i < line.points.size(); j = i++)
      a += static_cast<double>(line.points[j].x * line.points[i].y - line.points[i].x * line.points[j].y);
    return std::abs(a) / 2;
  };
  // Levels come longest first, so each level's first line must enclose less area than the next
  // one's.
  for (std::size_t i = 1; i < r.levels.size(); ++i)
    EXPECT_LT(area(r.levels[i - 1].lines[0]), area(r.levels[i].lines[0]));

  // one undo takes the whole diagram away
  ASSERT_TRUE(s.host.document().undo());
  EXPECT_TRUE(s.OnLayer("SHADO_TOUJI").empty());
}

TEST(EqualTimeHost, AnErrorWhileDrawingStillEndsTheUndoGroup) {
  HostSession s;
  TEqualTimeInputs in;
  // Slot 3 is (3.0 − 1.5) × 2.
  in.levels[3] = true;  // 3.0Hr
  in.stepSeconds = 120;
  in.meshCells = 320;
  TMeshWorkspace ws;
  const TSunSettings sun = MakeSunSettings();
  DrawToujikan5A(s.platform, in, Apartment(), sun, ws);
  // The first diagram's entity count is kept to show that the later undo leaves it intact.
  const std::size_t first = s.OnLayer("SHADO_TOUJI").size();
  ASSERT_GT(first, 0u);

  TEqualTimeInputs bad = in;
  bad.layer = "BAD<LAYER>";  // a name the drawing refuses
  EXPECT_THROW(DrawToujikan5A(s.platform, bad, Apartment(), sun, ws), automation::GcadError);

  in.layer = "SHADO_TOUJI2";
  DrawToujikan5A(s.platform, in, Apartment(), sun, ws);
  ASSERT_FALSE(s.OnLayer("SHADO_TOUJI2").empty());
  // had the failed drawing left its group open, this undo would take both diagrams
  ASSERT_TRUE(s.host.document().undo());
  EXPECT_TRUE(s.OnLayer("SHADO_TOUJI2").empty());
  EXPECT_EQ(s.OnLayer("SHADO_TOUJI").size(), first);
}

TEST(EqualTimeHost, AnEmptyRangeLeavesTheDrawingAlone) {
  HostSession s;
  TEqualTimeInputs in;
  in.levels[0] = true;
  TMeshWorkspace ws;
  TLineList low = Apartment();
  // Moving every edge to 1 m puts the whole building under the 4 m plane, so no shadow range
  // exists.
  for (TLineEnt& e : low) e.st.z = e.ed.z = 1000;  // below the plane
  const std::size_t before = s.host.document().modelSpace().entities().size();
  const TEqualTimeResult r = DrawToujikan5A(s.platform, in, low, MakeSunSettings(), ws);
  EXPECT_TRUE(r.emptyRange);
  EXPECT_EQ(s.host.document().modelSpace().entities().size(), before);
  // With nothing drawn, the document must stay unmodified, which also means no empty undo step was
  // recorded.
  EXPECT_FALSE(s.host.document().isModified());
}

}  // namespace
