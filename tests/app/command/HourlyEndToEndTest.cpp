// The hourly diagram end to end: a sample drawing opened in the drawing host,
// the building taken with 取得 through the tool window, 時刻 / ｱﾆﾒ run, the
// drawing saved and read back by independent readers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "CommandSession.h"
#include "TempDir.h"

using namespace shado;
namespace fs = std::filesystem;

namespace {

// Runs the command through the shell with stderr merged into the output; a non-zero status from
// pclose is appended as an "[exit N]" line, so a caller comparing the text exactly also fails when
// the command fails.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return "popen failed";
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int rc = ::pclose(p);
  if (rc != 0) out += "\n[exit " + std::to_string(rc) + "]";
  return out;
}

struct Session : test::CommandSession<> {
  explicit Session(const std::string& drawing, const std::string& layer = "建物")
      : CommandSession(drawing, "shado-hourly", layer) {}

  struct ShadowEntity {
    std::string type, layer, linetype, text;
    double x = 0, y = 0, z = 0;
  };
  // Collects the entities on one layer in model-space order; only TEXT entities fill the text and
  // insert point, so other entities keep empty text and zero coordinates.
  std::vector<ShadowEntity> Diagram(const std::string& layer = "SHADO_JIKOKU") {
    std::vector<ShadowEntity> out;
    for (const host::Entity& e : host.document().modelSpace().entities()) {
      if (e.layer != layer) continue;
      ShadowEntity s{e.dxfName(), e.layer, e.linetype, {}};
      if (auto* t = e.as<host::Text>()) {
        s.text = t->text;
        s.x = t->insert.x;
        s.y = t->insert.y;
        s.z = t->insert.z;
      }
      out.push_back(s);
    }
    return out;
  }
};

TEST(HourlyEndToEnd, WholeAndHalfHoursOnTheApartmentBlock) {
  struct Case {
    const char* step;
    int times;
  };
  // From 08:00 to 16:00 is 8 hours: a 1.0 h step gives 8 / 1 + 1 = 9 times and a 0.5 h step gives
  // 16 + 1 = 17, each time drawn as one outline and one label.
  for (const Case& c : {Case{"1.0", 9}, Case{"0.5", 17}}) {
    SCOPED_TRACE(c.step);
    Session s("apartment.dxf");
    s.commands.Acquisition().Button2Click();
    ASSERT_EQ(s.commands.AryLineEnt().size(), 6u + 16u);  // the L at its eaves, the thick tower
    ASSERT_TRUE(s.form.Button3.Enabled);
    s.form.SetText(s.form.Edit11, c.step);
    s.commands.Hourly().Button3Click();

    auto d = s.Diagram();
    std::vector<std::string> labels;
    int outlines = 0;
    for (auto& e : d) {
      if (e.type == "TEXT") labels.push_back(e.text);
      if (e.type == "LWPOLYLINE") ++outlines;
    }
    ASSERT_EQ(outlines, c.times);
    ASSERT_EQ(static_cast<int>(labels.size()), c.times);
    EXPECT_EQ(labels.front(), "08:00");
    EXPECT_EQ(labels.back(), "16:00");
    // Reads the diagram as outline-then-label pairs: for the label "08:30", substr(3) is "30", so
    // its outline must be HIDDEN2, while whole hours keep the default linetype; every label sits
    // at z 4000.
    for (std::size_t i = 0; i + 1 < d.size(); i += 2) {
      const bool half = d[i + 1].text.substr(3) == "30";
      EXPECT_EQ(d[i].linetype, half ? "HIDDEN2" : "") << d[i + 1].text;
      EXPECT_DOUBLE_EQ(d[i + 1].z, 4000);
    }
    EXPECT_TRUE(s.ui.Messages.empty());
    EXPECT_TRUE(s.form.Button2.Enabled);
    EXPECT_FALSE(s.form.Button10.Enabled);
  }
}

TEST(HourlyEndToEnd, TwoBuildingsWithAzimuthLabelsAndOneUndo) {
  Session s("two-buildings.dxf");
  s.form.SetChecked(s.form.CheckBox11, false);
  // as a front end presses the buttons: through the form's hooks
  ASSERT_TRUE(s.form.Run("Button2"));
  const std::size_t before = s.host.document().modelSpace().entities().size();
  ASSERT_TRUE(s.form.Run("Button3"));
  auto d = s.Diagram();
  // 9 times × 2 buildings × (outline + label) = 36, with each building's label directly after its
  // outline.
  ASSERT_EQ(d.size(), 36u);  // two outlines and two labels per time
  EXPECT_EQ(d[1].text, "08:00 -53.33%%d");
  EXPECT_EQ(d[3].text, "08:00 -53.33%%d");
  // The first time's two labels are told apart only by position: one on each side of x = 100000.
  EXPECT_LT(d[1].x, 100000);
  EXPECT_GT(d[3].x, 100000);
  EXPECT_EQ(d[35].text, "16:00 53.33%%d");

  ASSERT_TRUE(s.host.document().undo());
  EXPECT_TRUE(s.Diagram().empty());
  EXPECT_EQ(s.host.document().modelSpace().entities().size(), before);
}

TEST(HourlyEndToEnd, AnimationLeavesNothingInTheDrawing) {
  Session s("apartment.dxf");
  s.commands.Acquisition().Button2Click();
  const std::size_t before = s.host.document().modelSpace().entities().size();
  std::vector<std::size_t> shown;
  s.commands.SetAnimationFrame([&](double) { shown.push_back(s.Diagram().size()); });
  const auto start = s.clock.NowMs();
  s.commands.Hourly().Button17Click();
  // The manual clock only moves when the command waits, so the elapsed time is 100 + 9 × 500 =
  // 4600 ms.
  EXPECT_EQ(s.clock.NowMs() - start, 100 + 9 * 500);  // the CAD's cancel, then one pause per outline
  // Each of the 9 frames shows exactly one outline and its label, and none of them is left behind
  // afterwards.
  EXPECT_EQ(shown, std::vector<std::size_t>(9, 2));
  EXPECT_TRUE(s.Diagram().empty());
  EXPECT_EQ(s.host.document().modelSpace().entities().size(), before);
}

TEST(HourlyEndToEnd, SavedDiagramOpensInIndependentReaders) {
  Session s("apartment.dxf");
  s.commands.Acquisition().Button2Click();
  s.commands.Hourly().Button3Click();
  TempDir out;
  const std::string dxf = (out / "hourly.dxf").string();
  s.host.Save(dxf);

  const std::string check =
      "import ezdxf,sys\n"
      "d=ezdxf.readfile(sys.argv[1])\n"
      "m=d.modelspace()\n"
      "p=m.query('LWPOLYLINE[layer==\"SHADO_JIKOKU\"]')\n"
      "t=m.query('TEXT[layer==\"SHADO_JIKOKU\"]')\n"
      "assert len(p)==9 and all(x.closed for x in p), len(p)\n"
      "assert sorted(x.dxf.text for x in t)[0]=='08:00'\n"
      "assert 'HIDDEN2' in d.linetypes\n"
      "assert abs(t[0].dxf.width-0.8)<1e-9\n"
      "print('ok')\n";
  std::ofstream(out / "check.py") << check;
  // Shell appends the exit status on failure, so this exact match also proves that the script
  // exited with 0.
  EXPECT_EQ(Shell("/usr/bin/python3 " + (out / "check.py").string() + " " + dxf), "ok\n");

  const std::string pdf = (out / "hourly.pdf").string();
  // The converter's output is ignored, and timeout caps the run at 120 s; the check rests only on
  // the PDF existing and being larger than 1000 bytes.
  Shell("cd " + out.path().string() + " && QT_QPA_PLATFORM=offscreen timeout 120 librecad dxf2pdf -a -o " + pdf + " " + dxf);
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_GT(fs::file_size(pdf), 1000u);
}

TEST(HourlyEndToEnd, BadInputsAreNamedByCaptionAndTouchNothing) {
  Session s("apartment.dxf");
  ASSERT_TRUE(s.form.Run("Button2"));
  const std::size_t before = s.host.document().modelSpace().entities().size();
  s.form.SetText(s.form.Edit38, "x");
  // Run returns false and the error names the field by its caption, before anything is drawn.
  EXPECT_FALSE(s.form.Run("Button3"));
  EXPECT_EQ(s.ui.Errors, std::vector<std::string>{"文字高さ: 'x' は数値ではありません"});
  EXPECT_EQ(s.host.document().modelSpace().entities().size(), before);
  EXPECT_TRUE(s.form.Button3.Enabled);
  EXPECT_FALSE(s.host.document().undo());  // no empty undo group was left either
}

TEST(HourlyEndToEnd, TrueNorthByPointing) {
  struct Case {
    std::function<void(host::ScriptedInput&)> answer;
    std::string edit12;  // what 真北 holds afterwards
  };
  // A typed 75 is kept as "75.0000"; the two points from the origin to (-1000, 1000) give the
  // direction 135°; cancelling leaves the "90.0" that the field already held.
  const Case cases[] = {
      {[](host::ScriptedInput& in) { in.Type("75"); }, "75.0000"},
      {[](host::ScriptedInput& in) { in.Point({0, 0, 0}).Point({-1000, 1000, 0}); }, "135.0000"},
      {[](host::ScriptedInput& in) { in.Cancel(); }, "90.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit12);
    Session s("apartment.dxf");
    // This input source answers only the angle prompt; the session's own scripted input is
    // replaced for this run.
    auto input = std::make_shared<host::ScriptedInput>();  // the angle prompt's answers only
    c.answer(*input);
    s.host.SetInputSource(input);
    EXPECT_TRUE(s.form.Run("SpeedButton1"));
    EXPECT_EQ(s.form.Edit12.Text, c.edit12);
    const std::string history = s.host.HistoryText();
    EXPECT_NE(history.find("真北の方向（角度）を指示 : "), std::string::npos);
    // The line echoing the chosen angle appears only when an angle was given, so it is absent in
    // the cancelled case.
    EXPECT_EQ(history.find("指示された角度 : " + c.edit12) != std::string::npos, c.edit12 != "90.0") << history;
    // After the prompt, BLIPMODE reads 0 and the window was minimized once and restored once,
    // whether the prompt was answered or cancelled.
    EXPECT_EQ(std::get<std::int32_t>(automation::ConnectCad(s.objects)->ActiveDocument()->GetVariable("BLIPMODE")), 0);
    EXPECT_EQ(s.ui.Minimized, 1);
    EXPECT_EQ(s.ui.Restored, 1);
    EXPECT_TRUE(s.ui.Errors.empty());
  }
}

}  // namespace
