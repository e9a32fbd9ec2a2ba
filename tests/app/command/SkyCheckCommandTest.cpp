// 天空３ as the tool window runs it: the sample apartment and its site in the drawing host, the building
// taken with 取得, the site selected and its road side picked; 判定 fills the grid, 作図 draws the last
// check in one undo step, 最大高さ finds a height whose building, taken again, passes 判定.
#include <gtest/gtest.h>

#include <algorithm>

#include "CommandSession.h"

using namespace shado;

namespace {

struct Session : test::CommandSession<> {
  Session() : CommandSession("apartment.dxf", "shado-skycheck") {}
  int Count(const std::string& layer) {
    int n = 0;
    for (const host::Entity& e : host.document().modelSpace().entities()) n += e.layer == layer;
    return n;
  }
};

TEST(SkyCheckCommand, RoadSidePickedGridFilledAndDrawnInOneUndoStep) {
  Session s;
  ASSERT_TRUE(s.form.Run("Button2"));
  const std::size_t before = s.Entities();
  s.form.SetText(s.form.Edit72, "");  // the road side picked on the site: the south side, side 0
  s.input->SelectLayer("敷地");
  s.input->Point({17000, -8100, 0});
  ASSERT_TRUE(s.form.Run("Button70"));
  EXPECT_TRUE(s.ui.Errors.empty());
  EXPECT_TRUE(s.ui.Messages.empty());
  const auto& last = s.commands.SkyCheck().Last();
  ASSERT_TRUE(last.ran);
  const diagrams::TSkyCheckResult& r = last.result;
  EXPECT_EQ(s.form.Edit72.Text, "0");
  EXPECT_EQ(r.kind, diagrams::TSlopeKind::Road);
  EXPECT_STREQ(r.zone->code, "mid1");  // the defaults: 第一種中高層住居専用地域, 200 %, 6 m
  EXPECT_EQ(r.applyDistance, 20000);
  EXPECT_EQ(s.Entities(), before);  // 判定 draws nothing

  // The grid holds the table, a row per point; the label the verdict.
  const auto rows = diagrams::SkyCheckTable(r);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(s.form.StringGrid70.RowCount(), static_cast<int>(rows.size()) + 1);
  EXPECT_EQ(s.form.StringGrid70.Cell(5, 0), "判定");
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (int c = 0; c < 6; ++c) EXPECT_EQ(s.form.StringGrid70.Cell(c, static_cast<int>(i) + 1), rows[i].cells[c]);
  EXPECT_EQ(s.form.Label70.Caption, diagrams::SkyCheckSummary(r).front());
  EXPECT_FALSE(s.form.Button71.Enabled);
  EXPECT_TRUE(s.form.Button70.Enabled);
  EXPECT_FALSE(s.form.RunFlag);
  EXPECT_EQ(s.form.ProgressBar1.Position, 0);

  // 作図: the table where the user points.
  s.input->Point({60000, 30000, 0});
  ASSERT_TRUE(s.form.Run("Button72"));
  EXPECT_EQ(s.Count(diagrams::kSkyCheckSolidLayer), last.drawn.solid);
  EXPECT_EQ(s.Count(diagrams::kSkyCheckPointLayer), last.drawn.points);
  EXPECT_EQ(s.Count(diagrams::kSkyCheckTableLayer), last.drawn.table);
  EXPECT_GT(last.drawn.solid, 0);
  EXPECT_GT(last.drawn.table, 0);
  ASSERT_TRUE(s.host.document().undo());
  EXPECT_EQ(s.Entities(), before);

  // Another drawing: the check made in this one is not drawn into it.
  s.commands.DrawingReplaced();
  ASSERT_TRUE(s.form.Run("Button72"));
  ASSERT_EQ(s.ui.Messages.size(), 1u);
  EXPECT_EQ(s.ui.Messages[0].Text, command::kSkyCheckNotRun);
  EXPECT_EQ(s.Entities(), before);
}

TEST(SkyCheckCommand, GreatestHeightDrawnOnTheStudyLayerPassesTheCheck) {
  Session s;
  ASSERT_TRUE(s.form.Run("Button2"));
  const std::size_t before = s.Entities();
  s.form.SetText(s.form.Edit72, "0");
  s.form.SetItemIndex(s.form.RadioGroup71, 1);  // 押出し
  s.form.SetChecked(s.form.CheckBox70, true);
  s.input->SelectLayer("敷地");
  ASSERT_TRUE(s.form.Run("Button73"));
  EXPECT_TRUE(s.ui.Errors.empty());
  EXPECT_TRUE(s.ui.Messages.empty());
  const auto& last = s.commands.SkyCheck().Last();
  ASSERT_TRUE(last.ran && last.maxHeightRun);
  const diagrams::TMaxHeightResult m = last.maxHeight.search;
  ASSERT_TRUE(m.found);
  ASSERT_FALSE(m.unbounded);
  EXPECT_EQ(s.form.Label70.Caption, diagrams::SkyMaxHeightText(diagrams::TStudyMode::Extrude, last.maxHeight));
  int lines = 0;
  long double top = -1e30L, low = 1e30L;
  for (const host::Entity& e : s.host.document().modelSpace().entities())
    if (auto* l = e.as<host::Line>(); l && e.layer == "SHADO_KENTOU") {
      ++lines;
      top = std::max({top, static_cast<long double>(l->start.z), static_cast<long double>(l->end.z)});
      low = std::min({low, static_cast<long double>(l->start.z), static_cast<long double>(l->end.z)});
    }
  EXPECT_EQ(lines, last.studyDrawn);
  EXPECT_GT(lines, 0);
  EXPECT_NEAR(static_cast<double>(top - low), m.height, 1e-6);
  EXPECT_FALSE(s.form.RunFlag);
  EXPECT_TRUE(s.form.Button73.Enabled);

  // Taken again, the building at that height passes; one undo step removes it.
  s.input->SelectLayer("SHADO_KENTOU");
  ASSERT_TRUE(s.form.Run("Button2"));
  s.input->SelectLayer("敷地");
  ASSERT_TRUE(s.form.Run("Button70"));
  ASSERT_TRUE(s.commands.SkyCheck().Last().ran);
  EXPECT_TRUE(s.commands.SkyCheck().Last().result.pass) << s.form.Label70.Caption;
  ASSERT_TRUE(s.host.document().undo());
  EXPECT_EQ(s.Entities(), before);
}

TEST(SkyCheckCommand, FieldsAndTheirErrors) {
  Session s;
  // The zones offered are those of the rule table, in its order.
  const auto& zones = diagrams::SkyCheckZones();
  ASSERT_EQ(s.form.ComboBox70.Items.size(), zones.size());
  for (std::size_t i = 0; i < zones.size(); ++i) EXPECT_EQ(s.form.ComboBox70.Items[i], zones[i].name);

  ASSERT_TRUE(s.form.Run("Button72"));  // 作図 before any 判定
  ASSERT_EQ(s.ui.Messages.size(), 1u);
  EXPECT_EQ(s.ui.Messages[0].Text, command::kSkyCheckNotRun);

  ASSERT_TRUE(s.form.Run("Button2"));
  const std::size_t before = s.Entities();
  struct Case {
    form::TEdit* edit;
    const char* text;
    const char* caption;
  };
  for (const Case c : {Case{&s.form.Edit73, "six", "幅員"}, Case{&s.form.Edit72, "1.5", "道路の辺"},
                       Case{&s.form.Edit74, "-1", "後退距離"}}) {
    const std::string keep = c.edit->Text;
    s.form.SetText(*c.edit, c.text);
    s.ui.Errors.clear();
    s.form.Run("Button70");
    ASSERT_EQ(s.ui.Errors.size(), 1u) << c.caption;
    EXPECT_NE(s.ui.Errors[0].find(c.caption), std::string::npos) << s.ui.Errors[0];
    s.form.SetText(*c.edit, keep);
  }
  // A slope the zone does not have is named, and nothing is drawn.
  s.form.SetItemIndex(s.form.RadioGroup70, 1);  // 隣地 in 第一種低層住居専用地域
  s.form.ComboBox70.ItemIndex = 0;
  s.form.ComboBox70.Text = s.form.ComboBox70.Items[0];
  s.input->SelectLayer("敷地");
  s.ui.Messages.clear();
  ASSERT_TRUE(s.form.Run("Button70"));
  ASSERT_EQ(s.ui.Messages.size(), 1u);
  EXPECT_NE(s.ui.Messages[0].Text.find("does not apply"), std::string::npos) << s.ui.Messages[0].Text;
  EXPECT_FALSE(s.commands.SkyCheck().Last().ran);
  EXPECT_EQ(s.Entities(), before);
}

}  // namespace
