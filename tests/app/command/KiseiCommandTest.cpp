// 規制判定 as the tool window runs it: the sample apartment and its site opened in the drawing host,
// the building taken with 取得, the site selected, a side facing a road picked, the verdict placed,
// everything in one undo step.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "CommandSession.h"

using namespace shado;
namespace fs = std::filesystem;

namespace {

struct Session : test::CommandSession<> {
  Session() : CommandSession("apartment.dxf", "shado-kisei") {
    form.SetItemIndex(form.RadioGroup5, 2);  // 60 s keeps the run short
  }
  int Count(const std::string& type) {
    int n = 0;
    for (const host::Entity& e : host.document().modelSpace().entities())
      if (e.layer == "SHADO_KISEI" && e.dxfName() == type) ++n;
    return n;
  }
};

TEST(KiseiCommand, SiteRoadSideAndVerdictInOneUndoStep) {
  Session s;
  ASSERT_TRUE(s.form.Run("Button2"));
  const std::size_t before = s.Entities();
  s.form.SetText(s.form.Edit51, "6");
  // the site; the north side (side 2 from the south-west corner) faces a 6 m road; Enter; the text
  s.input->SelectLayer("敷地");
  s.input->Point({17000, 38100, 0});
  s.input->Enter();
  s.input->Point({1000, -20000, 0});
  ASSERT_TRUE(s.form.Run("Button30"));
  EXPECT_TRUE(s.ui.Errors.empty());
  EXPECT_TRUE(s.ui.Messages.empty());

  const auto& last = s.commands.Kisei().Last();
  ASSERT_TRUE(last.ran);
  EXPECT_EQ(s.form.Edit50.Text, "2:6");
  ASSERT_EQ(last.inputs.relax.size(), 1u);
  EXPECT_EQ(last.inputs.relax[0].side, 2);
  EXPECT_EQ(last.inputs.relax[0].width, 6000);
  EXPECT_EQ(last.inputs.nearHours, 4);  // Kisei.kubun 1: 4 h / 2.5 h, plane 4 m, 8-16 h
  EXPECT_EQ(last.inputs.farHours, 2.5);
  EXPECT_EQ(last.inputs.planeHeight, 4000);
  EXPECT_EQ(last.inputs.stepSeconds, 60);
  // the deemed site's north side lies 3 m north of the site's
  for (const TAcadPoint& p : last.result.deemed)
    EXPECT_TRUE(p.y == -8000 || p.y == 41000) << static_cast<double>(p.y);
  EXPECT_EQ(s.form.Label30.Caption, last.result.pass ? "適合" : "不適合");

  EXPECT_EQ(s.Count("LWPOLYLINE"), static_cast<int>(last.result.regions.size()));
  ASSERT_EQ(s.Count("TEXT"), 1);
  for (const host::Entity& e : s.host.document().modelSpace().entities())
    if (auto* t = e.as<host::Text>(); t && e.layer == "SHADO_KISEI") {
      EXPECT_EQ(t->text, last.result.verdict);
      EXPECT_EQ(e.color, 1);
    }
  // What the check measured against: the 5 m and 10 m lines of the deemed site (its north side moved
  // out 3 m by the road) and the limits' equal-time lines, on their layers in the same undo step.
  std::vector<double> tops;
  int limitLines = 0;
  for (const host::Entity& e : s.host.document().modelSpace().entities())
    if (auto* p = e.as<host::LwPolyline>()) {
      if (e.layer == "SHADO_KYOUKAI") {
        double top = -1e300;
        for (const auto& v : p->vertices) top = std::max(top, static_cast<double>(v.y));
        tops.push_back(top);
      }
      if (e.layer == "SHADO_TOUJI") ++limitLines;
    }
  std::sort(tops.begin(), tops.end());
  EXPECT_EQ(tops, (std::vector<double>{46000, 51000}));
  EXPECT_GT(limitLines, 0);
  EXPECT_EQ(limitLines, last.lines.limits.LineCount());
  EXPECT_EQ(last.lines.limits.levels.size(), 2u);

  EXPECT_TRUE(s.form.Button30.Enabled);
  EXPECT_FALSE(s.form.RunFlag);
  EXPECT_EQ(s.form.ProgressBar1.Position, 0);

  ASSERT_TRUE(s.host.document().undo());
  EXPECT_EQ(s.Entities(), before);
}

// 最大高さ: the height in the verdict label, the building at that height on the study layer in one
// undo step; taken again with 取得, it passes 規制判定.
TEST(KiseiCommand, GreatestHeightDrawnOnItsLayerPassesTheCheck) {
  Session s;
  ASSERT_TRUE(s.form.Run("Button2"));
  const std::size_t before = s.Entities();
  s.form.SetItemIndex(s.form.RadioGroup30, 1);  // 押出し
  s.form.SetChecked(s.form.CheckBox30, true);
  s.input->SelectLayer("敷地");
  ASSERT_TRUE(s.form.Run("Button40"));
  EXPECT_TRUE(s.ui.Errors.empty());
  EXPECT_TRUE(s.ui.Messages.empty());
  const auto& last = s.commands.Kisei().Last();
  ASSERT_TRUE(last.ran && last.maxHeightRun);
  const diagrams::TMaxHeightResult& m = last.maxHeight.search;
  ASSERT_TRUE(m.found);
  EXPECT_EQ(s.form.Label30.Caption, diagrams::MaxHeightText(diagrams::TStudyMode::Extrude, last.maxHeight));
  EXPECT_EQ(s.form.Label30.Caption.rfind("最大高さ ", 0), 0u) << s.form.Label30.Caption;
  int lines = 0;
  long double top = 0;
  for (const host::Entity& e : s.host.document().modelSpace().entities())
    if (auto* l = e.as<host::Line>(); l && e.layer == "SHADO_KENTOU") {
      ++lines;
      top = std::max({top, static_cast<long double>(l->start.z), static_cast<long double>(l->end.z)});
    }
  EXPECT_EQ(lines, last.drawn);
  EXPECT_NEAR(static_cast<double>(top), m.height, 1e-6);
  EXPECT_TRUE(s.form.Button40.Enabled);
  EXPECT_FALSE(s.form.RunFlag);

  s.input->SelectLayer("SHADO_KENTOU");
  ASSERT_TRUE(s.form.Run("Button2"));
  s.input->SelectLayer("敷地");
  s.input->Enter();
  ASSERT_TRUE(s.form.Run("Button30"));
  EXPECT_TRUE(s.commands.Kisei().Last().result.pass) << s.commands.Kisei().Last().result.verdict;
  ASSERT_TRUE(s.host.document().undo());  // the verdict
  ASSERT_TRUE(s.host.document().undo());  // the building
  EXPECT_EQ(s.Entities(), before);
}

TEST(KiseiCommand, NoBuildingOrNoSiteDrawsNothing) {
  Session s;
  ASSERT_TRUE(s.form.Run("Button30"));  // before 取得
  ASSERT_EQ(s.ui.Messages.size(), 1u);
  EXPECT_EQ(s.ui.Messages[0].Text, "基準データが作成されていません．");

  ASSERT_TRUE(s.form.Run("Button2"));
  const std::size_t before = s.Entities();
  s.input->SelectLayer("NO_SUCH_LAYER");
  ASSERT_TRUE(s.form.Run("Button30"));
  EXPECT_FALSE(s.commands.Kisei().Last().ran);
  EXPECT_EQ(s.Entities(), before);

  // A relaxation text that is no list names its field.
  s.form.SetText(s.form.Edit50, "north:6");
  s.input->SelectLayer("敷地");
  s.form.Run("Button30");
  ASSERT_EQ(s.ui.Errors.size(), 1u);
  EXPECT_NE(s.ui.Errors[0].find("緩和"), std::string::npos) << s.ui.Errors[0];
  EXPECT_EQ(s.Entities(), before);
}

}  // namespace
