// Sky maps drawn into the real drawing host: placed by the user, turned to
// true north, the triangles, marks, result text and both tables where the user
// puts them, the batch row of maps, a cancelled placement and one undo.
#include <cmath>
#include <map>

#include "HostFixture.h"
#include "SkyModels.h"
#include "cad/DrawingOutput.h"
#include "host/core/Document.h"
#include "sky/CadArea.h"
#include "sky/SkyFactor.h"
#include "sky/SkyMapCad.h"

using namespace testing_host;
using namespace shado::sky;

namespace {

struct SkyMapHost : HostFixture {
  TLineList model = sky_test::Model({{0, 0, 12000, 8000, 15000}});
  TSkyWorkspace sw;
  TSkyMapState state;
  TSkyMapInputs in;
  TCommandUi ui;
  std::vector<std::string> messages;

  SkyMapHost() {
    in.settings.syakudo = 100;
    in.memori[0] = in.memori[1] = "30";
    in.latitude = LatitudeText("35", "41", "0");
    state.IDPOINT1 = SetAcadPoint(6000, -4000, 0);
  }
  std::string Make(int typ, bool insert) {
    const cad::CadPlatform platform = Platform();
    cad::CadWindowControl control(platform);
    struct Ui : TCommandUi {
      std::vector<std::string>& m;
      explicit Ui(std::vector<std::string>& m) : m(m) {}
      void ShowMessage(const std::string& t) override { m.push_back(t); }
    } box(messages);
    TSkyMapDrawer d(platform, control, box, model, sw, state, in);
    return d.MakeTenkuzu(typ, insert);
  }
  std::vector<const host::Text*> Texts(const std::string& layer) {
    std::vector<const host::Text*> out;
    for (const host::Entity& e : host.document().modelSpace().entities())
      if (const auto* t = e.as<host::Text>(); t && e.layer == layer) out.push_back(t);
    return out;
  }
  const host::Text* FindText(const std::string& prefix) {
    for (const host::Entity& e : host.document().modelSpace().entities())
      if (const auto* t = e.as<host::Text>(); t && t->text.rfind(prefix, 0) == 0) return t;
    return nullptr;
  }
  std::map<std::string, int> CountByLayer() {
    std::map<std::string, int> n;
    for (const host::Entity& e : host.document().modelSpace().entities()) ++n[e.layer];
    return n;
  }
  int SkyBlocks() {
    int n = 0;
    for (const host::Block* b : host.document().blocks())
      if (b->name().rfind("TENKU_", 0) == 0) ++n;
    return n;
  }
  // The values of the recalculation for the same point and settings.
  TTenkuRitu Values(int typ) {
    TSkyWorkspace w;
    EXPECT_TRUE(GetTenkuLine(w, model, in.settings, typ, state.IDPOINT1, MentakaValue(state.MENTAKA)));
    return GetTenkuRitu(w, in.settings, typ, nullptr);
  }
};

TEST_F(SkyMapHost, TypeBWithBothTablesPlacedWhereTheUserPoints) {
  in.menseki = 1;  // planned: inscribed triangles
  state.GB_TenMeiB = "P1";
  script->Point({100000, 0, 0}).Point({140000, 30000, 0}).Point({140000, -30000, 0});
  {
    auto doc = Doc();
    cad::UndoBracket undo(*doc);
    EXPECT_EQ(Make(kTypeB, true), "TENKU_1");
    undo.End();
  }
  EXPECT_EQ(script->Remaining(), 0u);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(SkyBlocks(), 0);  // every block exploded and purged
  EXPECT_DOUBLE_EQ(state.IDPOINT2.x, 100000);

  const auto n = CountByLayer();
  for (const char* layer : {"SHADO_TENKU", "SHADO_TMEMORI", "SHADO_THATCH", "SHADO_TSANSYA", "SHADO_TTATEITI"})
    EXPECT_GT(n.count(layer) ? n.at(layer) : 0, 0) << layer;
  // The map circle where the user placed it.
  int rims = 0;
  for (const host::Entity& e : host.document().modelSpace().entities())
    if (const auto* c = e.as<host::Circle>(); c && e.layer == "SHADO_TENKU")
      rims += c->radius == 25000 && c->center.x == 100000 && c->center.y == 0;
  EXPECT_EQ(rims, 1);

  // The result text shows the planned value of the recalculation.
  const TTenkuRitu v = Values(kTypeB);
  ASSERT_TRUE(v.triangles);
  const host::Text* ritu = FindText("天空率 = ");
  ASSERT_NE(ritu, nullptr);
  EXPECT_EQ(ritu->text, "天空率 = " + Format3(v.naisetu) + "%");
  EXPECT_EQ(ritu->layer, "SHADO_TENKU");
  EXPECT_NE(FindText("求積:計画"), nullptr);
  EXPECT_NE(FindText("測定点 P1"), nullptr);
  // The area table at the second point: its last line derives the same value.
  const host::Text* derivation = FindText("(196349.541 - ");
  ASSERT_NE(derivation, nullptr);
  EXPECT_NE(derivation->text.find("= " + Format3(v.naisetu) + "%"), std::string::npos) << derivation->text;
  EXPECT_EQ(derivation->layer, "SHADO_TSANSYA");
  const host::Text* heading = FindText("三角形No.");
  ASSERT_NE(heading, nullptr);
  EXPECT_DOUBLE_EQ(heading->alignPoint.x, 140000 + 2 * 3000);
  EXPECT_DOUBLE_EQ(heading->alignPoint.y, 30000 - 0.5 * 3000);
  // The position table at the third point, its rows numbered as the marks on the map.
  const host::Text* title = FindText("建物位置確認表");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->layer, "SHADO_TTATEITI");
  EXPECT_DOUBLE_EQ(title->alignPoint.y, -30000 + 0.5 * 3000);
  EXPECT_NE(FindText("[1]"), nullptr);

  const std::string saved = Path("map.dxf");
  host.Save(saved);
  if (auto out = RunEzdxf("import ezdxf\n"
                          "d = ezdxf.readfile('" + saved + "')\n"
                          "m = d.modelspace()\n"
                          "print(len(m.query('INSERT')), len([b for b in d.blocks if b.name.startswith('TENKU_')]),"
                          " len(m.query('LINE[layer==\"SHADO_TMEMORI\" & linetype==\"HIDDEN2\"]')))\n")) {
    EXPECT_EQ(*out, "0 0 8\n");  // twelve scale lines, those off the axes dashed
  }

  // One undo takes the whole command back.
  Run("UNDO 1 ");
  EXPECT_TRUE(AllEntities(*Doc()).empty());
}

TEST_F(SkyMapHost, TurnedToTrueNorthWhenAsked) {
  struct Case {
    double north;
    bool kaiten;
    double angleDeg;  // where the map's north letter ends up
  } cases[] = {{90, true, 90}, {60, true, 60}, {60, false, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.north);
    in.settings.kita = c.north;
    in.kaiten = c.kaiten;
    script->Point({0, 0, 0});
    ASSERT_FALSE(Make(kTypeA, true).empty());
    const host::Text* n = nullptr;
    for (const host::Entity& e : host.document().modelSpace().entities())
      if (const auto* t = e.as<host::Text>(); t && t->text == "N") n = t;
    ASSERT_NE(n, nullptr);
    const double r = 2500 + 150;
    EXPECT_NEAR(n->alignPoint.x, r * std::cos(c.angleDeg * M_PI / 180), 1e-6);
    EXPECT_NEAR(n->alignPoint.y, r * std::sin(c.angleDeg * M_PI / 180), 1e-6);
  }
}

TEST_F(SkyMapHost, AreaMethodTextAndCancelledPlacement) {
  // AREA: the result text carries the value the recalculation measures.
  script->Point({50000, 0, 0});
  ASSERT_EQ(Make(kTypeA, true), "TENKU_1");
  TSkyWorkspace w;
  ASSERT_TRUE(GetTenkuLine(w, model, in.settings, kTypeA, state.IDPOINT1, 0));
  in.settings.IDPOINT2 = state.IDPOINT2;
  TCadSkyArea area(objects);
  const TTenkuRitu v = GetTenkuRitu(w, in.settings, kTypeA, &area);
  ASSERT_TRUE(v.areacmd);
  const host::Text* ritu = FindText("天空率 = ");
  ASSERT_NE(ritu, nullptr);
  EXPECT_EQ(ritu->text, "天空率 = " + Format3(*v.areacmd) + "%");
  EXPECT_NE(FindText("求積:AREA"), nullptr);
  EXPECT_EQ(Texts("SHADO_TSANSYA").size(), 0u);

  // Escape at the placement: nothing drawn, no block left behind.
  const std::size_t before = AllEntities(*Doc()).size();
  script->Cancel();
  EXPECT_EQ(Make(kTypeA, true), "");
  EXPECT_EQ(AllEntities(*Doc()).size(), before);
  EXPECT_EQ(SkyBlocks(), 0);
}

TEST_F(SkyMapHost, BatchRowOfMapsAtThePitch) {
  in.menseki = 2;
  in.kyuseki[0] = in.tateiti[0] = true;  // not drawn in a batch
  const cad::CadPlatform platform = Platform();
  cad::CadWindowControl control(platform);
  TSkyMapDrawer d(platform, control, ui, model, sw, state, in);
  const std::vector<TSkyMapRow> rows = {
      {"6000", "-4000", "1", ""}, {"-3000", "4000", "2", "2"}, {"6000", "20000", "3", ""}, {"", "", "", ""},
      {"0", "-9000", "5", ""}};
  EXPECT_EQ(d.DrawBatch(kTypeA, rows, SetAcadPoint(1000, 500, 0)), 3);
  std::vector<double> centres;
  for (const host::Entity& e : host.document().modelSpace().entities())
    if (const auto* c = e.as<host::Circle>(); c && e.layer == "SHADO_TENKU" && c->radius == 2500)
      centres.push_back(c->center.x);
  EXPECT_EQ(centres, (std::vector<double>{1000, 6000, 11000}));
  EXPECT_EQ(Texts("SHADO_TSANSYA").size(), 0u);
  EXPECT_EQ(Texts("SHADO_TTATEITI").size(), 0u);
  EXPECT_EQ(CountByLayer().count("SHADO_THATCH"), 1u);
  EXPECT_EQ(SkyBlocks(), 0);
  int headings = 0;
  for (const host::Text* t : Texts("SHADO_TENKU")) headings += t->text == "求積:適合";
  EXPECT_EQ(headings, 3);
  EXPECT_EQ(state.MENTAKA, "2");  // the height of the second row stays for the rows after it
}

}  // namespace
