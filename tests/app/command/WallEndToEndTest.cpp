// 壁面/壁面等時間 through the drawing host: the sample apartment with a facade line drawn north of
// it, the wall line picked either way round, the block placed on it; an error on the way ends the
// command cleanly.
#include <gtest/gtest.h>

#include <filesystem>

#include "HostBench.h"
#include "TempDir.h"
#include "app/command/ShadoCommands.h"

using namespace shado;
namespace fs = std::filesystem;

namespace {

// Each Session loads the sample apartment into the host bench and gives the form its own temporary
// settings folder. The scripted input answers the first layer prompt with 建物, so Button2 takes the
// apartment's building before any wall is picked.
struct Session : test::HostBench {
  Session() : HostBench(test::ExampleDrawing("apartment.dxf")) {
    form = std::make_unique<form::TForm1>(ui, form::TFormPaths::InFolder(config.path()));
    commands = std::make_unique<command::TShadoCommands>(*form, platform);
    input->SelectLayer("建物");
    form->FormCreate();
    form->SetItemIndex(form->RadioGroup6, 2);  // 60 s
  }
  // The registry is released first, then the form it was built on. Both go before the other
  // members and the base bench, while the host and platform they use still exist.
  ~Session() {
    commands.reset();
    form.reset();
  }
  // A line in model space; its handle.
  std::string Line(double x0, double y0, double x1, double y1) {
    auto doc = automation::ConnectCad(objects)->ActiveDocument();
    return doc->ModelSpace()->AddLine({x0, y0, 0}, {x1, y1, 0})->Handle();
  }
  // Lists one layer's entities as their DXF names, with texts followed by their content and their
  // insertion point rounded to whole units. Two runs can then be compared as plain strings: for
  // example, a text at x 17499.6 and one at 17500.2 both read 17500.
  std::vector<std::string> Entities(const std::string& layer) {
    std::vector<std::string> out;
    for (const host::Entity& e : host.document().modelSpace().entities()) {
      if (e.layer != layer) continue;
      std::string s = e.dxfName();
      if (auto* t = e.as<host::Text>()) s += " " + t->text + " " + std::to_string(std::lround(t->insert.x)) + "," +
                                            std::to_string(std::lround(t->insert.y));
      out.push_back(s);
    }
    return out;
  }

  TempDir config{"shado-wall"};
  form::TRecordingUi ui;
  std::unique_ptr<form::TForm1> form;
  std::unique_ptr<command::TShadoCommands> commands;
};

}  // namespace

TEST(WallEndToEnd, EitherWayRoundTheSameDrawingOnTheWallLineInOneUndo) {
  std::vector<std::string> drawn[2];
  // The same wall line is drawn left to right in one fresh session and right to left in another.
  // The entities drawn on the three layers must come out equal.
  for (int swap = 0; swap < 2; ++swap) {
    Session s;
    ASSERT_TRUE(s.form->Run("Button2"));
    const std::string wall = swap ? s.Line(35000, 45000, 0, 45000) : s.Line(0, 45000, 35000, 45000);
    s.input->PickHandle(wall);
    auto doc = automation::ConnectCad(s.objects)->ActiveDocument();
    // SNAPMODE is set to 1 before the command; the check afterwards shows the command leaves it at
    // 1.
    doc->SetVariable("SNAPMODE", std::int32_t{1});
    // Counted before the command so that one undo can be shown to remove everything the command
    // drew.
    const std::size_t before = s.host.document().modelSpace().entities().size();
    ASSERT_TRUE(s.form->Run("Button5"));
    EXPECT_TRUE(s.ui.Messages.empty());
    for (const char* layer : {"SHADO_HWAKU", "SHADO_HEKIMEN", "SHADO_HTOJI"})
      for (const std::string& e : s.Entities(layer)) drawn[swap].push_back(std::string(layer) + " " + e);
    EXPECT_EQ(std::get<std::int32_t>(doc->GetVariable("SNAPMODE")), 1);
    // No entity, the picked wall line included, is left highlighted.
    for (const host::Entity& e : s.host.document().modelSpace().entities()) EXPECT_FALSE(s.host.IsHighlighted(e.objectId()));
    EXPECT_TRUE(s.form->Button5.Enabled);
    EXPECT_FALSE(s.form->Label24.Caption.empty());
    ASSERT_TRUE(s.host.document().undo());
    EXPECT_EQ(s.host.document().modelSpace().entities().size(), before);
  }
  // More than 40 entries are required, so two runs that both draw nothing cannot pass the equality
  // below.
  ASSERT_GT(drawn[0].size(), 40u);
  EXPECT_EQ(drawn[0], drawn[1]);
}

TEST(WallEndToEnd, AnErrorEndsWithItsMessageAndLeavesTheWallUnmarked) {
  Session s;
  ASSERT_TRUE(s.form->Run("Button2"));
  const std::string wall = s.Line(0, 45000, 35000, 45000);
  s.input->PickHandle(wall);
  s.form->SetText(s.form->Edit30, "");  // no frame layer: the drawing fails
  auto doc = automation::ConnectCad(s.objects)->ActiveDocument();
  // The block count before the failing command. The failure still leaves one new block, and a
  // single undo removes it, which shows the undo group was closed despite the error.
  const int blocks = doc->Blocks()->Count();
  EXPECT_FALSE(s.form->Run("Button5"));
  // Exactly one report, either as a message or as an error.
  EXPECT_EQ(s.ui.Messages.size() + s.ui.Errors.size(), 1u);
  for (const host::Entity& e : s.host.document().modelSpace().entities())
    EXPECT_FALSE(s.host.IsHighlighted(e.objectId())) << e.handleString();
  EXPECT_TRUE(s.form->Button5.Enabled);
  // Button5 is back on and Button7 off, the same states as after a normal end.
  EXPECT_FALSE(s.form->Button7.Enabled);
  // The group was ended: one undo takes the new block away.
  EXPECT_EQ(doc->Blocks()->Count(), blocks + 1);
  ASSERT_TRUE(s.host.document().undo());
  EXPECT_EQ(doc->Blocks()->Count(), blocks);
}
