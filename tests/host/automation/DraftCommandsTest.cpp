// The drafting commands typed into the host's command line: the entities they leave, read back
// by ezdxf from the saved drawing; undo of each; the messages of bad input; scripts; the snaps.
#include <cmath>
#include <fstream>
#include <sstream>

#include "HostFixture.h"
#include "host/automation/CommandLine.h"
#include "host/automation/Script.h"
#include "host/core/Document.h"
#include "host/core/Snap.h"

using namespace testing_host;

namespace {

using Drafting = HostFixture;

// What the model space holds, as the document would write it: changes and their undo compare.
std::string Snapshot(const host::Document& doc) {
  // Writes each entity's tags as code=value, skipping code 5, which in DXF holds the handle, so
  // that snapshots taken before a change and after its undo can match. It then writes each layer
  // with its color and off state.
  std::ostringstream out;
  for (const auto& e : doc.modelSpace().entities()) {
    for (const auto& t : doc.tags(e))
      if (t.code != 5) out << t.code << "=" << t.value << ";";
    out << "\n";
  }
  for (const auto* l : doc.layers()) out << l->name << ":" << l->color << (l->off ? "off" : "") << "\n";
  return out.str();
}

// One drafting command under test. Only `command` is undone; its saved file must read back as
// `expected`.
struct Case {
  const char* name;
  std::string setup;     // typed first (not undone)
  std::string command;   // typed, then undone
  std::string expected;  // what ezdxf reads: one line per entity
};

// For each case: start a new drawing, type the setup, take a snapshot, type the command, and check
// that the command line is back at its prompt. Then save to <name>.dxf, undo once, and require the
// snapshot to match the one taken before the command. All saved files are checked afterwards by a
// single ezdxf run.
TEST_F(Drafting, CommandsLeaveTheirEntitiesAndUndoInOneStep) {
  const std::string line = "LINE 0,0 10,0 \n";
  const std::vector<Case> cases = {
      {"pline_closed", "", "PLINE 0,0 10,0 10,5 C\n", "LWPOLYLINE 0 closed=1 (0,0,0) (10,0,0) (10,5,0) z=0 th=0"},
      {"pline_arc", "", "PL 0,0 10,0 A 10,10 L 0,10 \n", "LWPOLYLINE 0 closed=0 (0,0,0) (10,0,1) (10,10,0) (0,10,0) z=0 th=0"},
      {"rectang_relative", "", "RECTANG 0,0 @10,5\n", "LWPOLYLINE 0 closed=1 (0,0,0) (10,0,0) (10,5,0) (0,5,0) z=0 th=0"},
      {"line_polar", "", "L 1,1 @10<90 \n", "LINE 0 (1,1,0) (1,11,0) th=0"},
      {"circle", "", "C 5,5 2\n", "CIRCLE 0 (5,5,0) r=2 th=0"},
      {"circle_diameter", "", "CIRCLE 5,5 D 4\n", "CIRCLE 0 (5,5,0) r=2 th=0"},
      {"arc_three_points", "", "ARC 0,0 5,5 10,0\n", "ARC 0 (5,0,0) r=5 0..180 th=0"},
      {"text_with_blanks", "", "TEXT 1,2 3 0 階段 室\n", "TEXT 0 (1,2,0) h=3 '階段 室'"},
      {"line_on_current_layer", "LAYER M 壁 C 3 壁\n\n", "LINE 0,0 1,0 \n", "LINE 壁 (0,0,0) (1,0,0) th=0\nlayer 壁 3"},
      {"layer_new_colour_off", "", "LAYER N 窓 C 5 窓 OFF 窓\n\n", "layer 窓 5 off"},
      {"erase_last", line + "LINE 0,5 10,5 \n", "ERASE L \n", "LINE 0 (0,0,0) (10,0,0) th=0"},
      {"erase_window", line + "CIRCLE 50,50 1\n", "E W -1,-1 11,1 \n", "CIRCLE 0 (50,50,0) r=1 th=0"},
      {"move", line, "MOVE L  0,0 5,5\n", "LINE 0 (5,5,0) (15,5,0) th=0"},
      {"copy_twice", line, "CO L  0,0 0,10 @0,10 \n",
       "LINE 0 (0,0,0) (10,0,0) th=0\nLINE 0 (0,10,0) (10,10,0) th=0\nLINE 0 (0,20,0) (10,20,0) th=0"},
      {"rotate", line, "RO L  0,0 90\n", "LINE 0 (0,0,0) (0,10,0) th=0"},
      {"mirror_keep", line, "MI L  0,1 10,1 \n", "LINE 0 (0,0,0) (10,0,0) th=0\nLINE 0 (0,2,0) (10,2,0) th=0"},
      {"mirror_erase", line, "MIRROR L  0,1 10,1 Y\n", "LINE 0 (0,2,0) (10,2,0) th=0"},
      {"offset_outside", "RECTANG 0,0 10,10\n", "OFFSET 1 0,5 20,20 \n",
       "LWPOLYLINE 0 closed=1 (0,0,0) (10,0,0) (10,10,0) (0,10,0) z=0 th=0\n"
       "LWPOLYLINE 0 closed=1 (-1,-1,0) (11,-1,0) (11,11,0) (-1,11,0) z=0 th=0"},
      {"offset_circle_inside", "C 0,0 5\n", "O 2 5,0 0,0 \n", "CIRCLE 0 (0,0,0) r=5 th=0\nCIRCLE 0 (0,0,0) r=3 th=0"},
      {"chprop", line, "CHPROP L  C 1 T 300 E 100 \n", "LINE 0 c1 (0,0,100) (10,0,100) th=300"},
      {"height", "RECTANG 0,0 10,10\n", "HEIGHT L  500 3000\n",
       "LWPOLYLINE 0 closed=1 (0,0,0) (10,0,0) (10,10,0) (0,10,0) z=500 th=3000"},
      {"height_alias_default_bottom", line + "TEXT 0,0 1 0 x\n", "高さ ALL  \n3000\n",
       "LINE 0 (0,0,0) (10,0,0) th=3000\nTEXT 0 (0,0,0) h=1 'x'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new drawing per case keeps one case's entities and layers out of the next case's snapshot
    // and file.
    host.New();
    Run(c.setup);
    const std::string before = Snapshot(host.document());
    Run(c.command);
    EXPECT_EQ(host.PromptText(), "コマンド: ") << host.HistoryText();
    // The file is saved before the undo, so it holds the command's result.
    host.Save(Path(std::string(c.name) + ".dxf"));
    Run("U\n");
    EXPECT_EQ(Snapshot(host.document()), before) << "undo";
  }
  // For each file, prints a '#name' header, then one line per model-space entity and one per layer
  // other than 0 and Defpoints. Coordinates are rounded to 9 decimals, and adding 0 turns -0 into
  // 0. Arc angles are taken modulo 360. A color is printed only when it is not 256, which in DXF
  // means by layer.
  std::string code =
      "import ezdxf,sys\n"
      "def p(v): return '(%g,%g,%g)' % (round(v[0],9)+0, round(v[1],9)+0, round(v[2],9)+0)\n"
      "for name in sys.argv[1:]:\n"
      "  d=ezdxf.readfile(name)\n"
      "  print('#'+name.split('/')[-1][:-4])\n"
      "  for e in d.modelspace():\n"
      "    t=e.dxftype(); c=' c%d' % e.dxf.color if e.dxf.hasattr('color') and e.dxf.color!=256 else ''\n"
      "    if t=='LWPOLYLINE': print(t, e.dxf.layer+c, 'closed=%d' % e.closed, ' '.join(p((x,y,b)) for x,y,s,w,b in e.get_points()), 'z=%g' % e.dxf.elevation, 'th=%g' % e.dxf.thickness)\n"
      "    elif t=='LINE': print(t, e.dxf.layer+c, p(e.dxf.start), p(e.dxf.end), 'th=%g' % e.dxf.thickness)\n"
      "    elif t=='CIRCLE': print(t, e.dxf.layer+c, p(e.dxf.center), 'r=%g' % e.dxf.radius, 'th=%g' % e.dxf.thickness)\n"
      "    elif t=='ARC': print(t, e.dxf.layer+c, p(e.dxf.center), 'r=%g' % e.dxf.radius, '%g..%g' % (round(e.dxf.start_angle,9)%360+0, round(e.dxf.end_angle,9)%360+0), 'th=%g' % e.dxf.thickness)\n"
      "    elif t=='TEXT': print(t, e.dxf.layer+c, p(e.dxf.insert), 'h=%g' % e.dxf.height, repr(e.dxf.text))\n"
      "    else: print(t)\n"
      "  for l in d.layers:\n"
      "    if l.dxf.name not in ('0','Defpoints'): print('layer', l.dxf.name, l.color, *(['off'] if l.is_off() else []))\n";
  std::ofstream(Path("read.py")) << code;
  // One interpreter run reads every file. The lambda builds the argv list of paths in the same
  // order as the cases.
  const auto out = RunEzdxf("import runpy,sys\nsys.argv=['x'" + [&] {
    std::string a;
    for (const auto& c : cases) a += ",'" + Path(std::string(c.name) + ".dxf") + "'";
    return a;
  }() + "]\nrunpy.run_path('" + Path("read.py") + "')");
  if (!out) GTEST_SKIP() << "ezdxf is not installed";
  std::string expected;
  // The expected text is built in the same case order as the headers the script prints.
  for (const auto& c : cases) expected += "#" + std::string(c.name) + "\n" + c.expected + "\n";
  EXPECT_EQ(*out, expected);
}

// Each bad input must raise the error count by exactly one and put its message in the history. The
// command then either stays on the step that asked, or ends back at the command prompt, as in the
// unknown-command and empty-selection rows. An empty promptAfter means the prompt is not checked.
TEST_F(Drafting, BadInputSaysWhyAndTheCommandGoesOnOrEnds) {
  struct Bad {
    std::string typed;
    std::string message;
    std::string promptAfter;
  };
  const std::vector<Bad> cases = {
      {"CIRCEL\n", "不明なコマンド \"CIRCEL\"。", "コマンド: "},
      {"CIRCLE 0,0 abc\n", "正の数値、または点を指定してください。", "円の半径を指定 または [直径(D)]: "},
      {"CIRCLE 0,0 -1\n", "半径は 0 より大きな値にしてください。", "円の半径を指定 または [直径(D)]: "},
      {"PLINE 0,0 1,,2\n", "点、またはオプションのキーワードが必要です。", "次の点を指定 または [円弧(A)/元に戻す(U)]: "},
      {"ERASE 500,500\n", "オブジェクトが見つかりません。", "オブジェクトを選択: "},
      {"ERASE \n", "オブジェクトが選択されていません。", "コマンド: "},
      {"ARC 0,0 1,1 2,2\n", "3 点が一直線上にあるので円弧を作成できません。", "円弧の終点を指定: "},
      {"LAYER S nope\n", "画層 \"nope\" はありません。", "現在層にする画層名を入力 <0>: "},
      {"OSNAP END,FOO\n", "オブジェクト スナップ モード \"FOO\" はありません。", ""},
  };
  // Steps wait for typing, as at the keyboard, instead of asking the scripted input.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    host.New();
    host.commandLine().SetWaitForTyping(true);
    // A line is drawn first so that selection steps have something in the drawing, yet still find
    // nothing at 500,500.
    Run("LINE 0,0 10,0 \n");
    const int errors = host.commandLine().ErrorCount();
    Run(c.typed);
    EXPECT_EQ(host.commandLine().ErrorCount(), errors + 1);
    EXPECT_NE(host.HistoryText().find(c.message), std::string::npos) << host.HistoryText();
    if (!c.promptAfter.empty()) {
      EXPECT_EQ(host.PromptText(), c.promptAfter);
    }
    // Cancelling leaves the command line idle for the next case.
    Run("\003");
  }
}

TEST_F(Drafting, ScriptsStopAtTheirFirstErrorWithItsLine) {
  // Text after ';' is ignored, and a blank line types Enter. HEIGHT's answers come on separate
  // lines: an Enter to end the selection, then 0 and 3000.
  auto ok = host::RunScript(host.commandLine(),
                            "; a comment line types nothing\n"
                            "LAYER M 建物 ; make it current\n"
                            "\n"
                            "PLINE 0,0 10,0 10,10 C\n"
                            "HEIGHT L\n\n0\n3000\n"
                            "LINE 0,0 5,5");  // the last line ends without a line end: still a command
  EXPECT_TRUE(ok.ok) << ok.message;
  const auto ms = host.document().modelSpace().entities();
  ASSERT_EQ(ms.size(), 2u);  // the outline and the LINE's one segment; the LINE itself was cancelled
  EXPECT_EQ(ms[0].layer, "建物");
  EXPECT_EQ(ms[0].thickness, 3000);
  EXPECT_EQ(ms[1].thickness, 0);
  EXPECT_EQ(host.PromptText(), "コマンド: ");

  auto bad = host::RunScript(host.commandLine(), "LINE 0,0 1,0\n\nCIRCLE 1,1 x\nLINE 5,5 6,6\n\n");
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.line, 3);
  EXPECT_EQ(bad.message, "正の数値、または点を指定してください。");
  EXPECT_EQ(host.document().modelSpace().entities().size(), 3u);  // nothing after the error ran
  EXPECT_EQ(host.PromptText(), "コマンド: ");
}

// The drawing holds two lines crossing at (5,0), a circle centered at (20,0) and an arc through
// (30,0), (33,3) and (36,0). Each case picks near a point with a mode mask and, for perpendicular,
// a from-point.
TEST_F(Drafting, SnapsFindTheirPointsOnASmallDrawing) {
  Run("LINE 0,0 10,0 \nLINE 5,-5 5,5 \nCIRCLE 20,0 3\nARC 30,0 33,3 36,0\n");
  const auto& doc = host.document();
  using host::FindSnap;
  struct Snap {
    const char* name;
    double x, y;
    int modes;
    std::optional<host::Vec3> from;
    double ex, ey;
    int mode;  // 0: none found
  };
  // The mask combines the six modes but not kSnapOff. Adding kSnapOff suspends them all.
  const int all = host::kSnapEnd | host::kSnapMid | host::kSnapCentre | host::kSnapIntersection |
                  host::kSnapPerpendicular | host::kSnapNearest;
  const std::vector<Snap> cases = {
      {"end", 0.3, 0.2, all, {}, 0, 0, host::kSnapEnd},
      {"mid", 2.6, 0.2, host::kSnapMid, {}, 5, 0, 0},  // too far from the midpoint
      {"mid near", 5.4, 0.3, host::kSnapMid, {}, 5, 0, host::kSnapMid},
      {"intersection", 5.3, 0.4, host::kSnapIntersection, {}, 5, 0, host::kSnapIntersection},
      {"centre from the circle", 22.9, 0.2, host::kSnapCentre, {}, 20, 0, host::kSnapCentre},
      {"arc midpoint", 33.1, 2.8, host::kSnapMid | host::kSnapEnd, {}, 33, 3, host::kSnapMid},
      {"perpendicular", 3, 0.3, host::kSnapPerpendicular, host::Vec3{3, 4, 0}, 3, 0, host::kSnapPerpendicular},
      {"nearest only when nothing else", 7.5, 0.2, all, {}, 7.5, 0, host::kSnapNearest},
      {"end before nearest", 9.6, 0.2, all, {}, 10, 0, host::kSnapEnd},
      {"suspended", 0.3, 0.2, all | host::kSnapOff, {}, 0, 0, 0},
      {"nothing near", 50, 50, all, {}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A mode of 0 in a case means no snap may be returned.
    auto s = FindSnap(doc, c.x, c.y, 1.0, c.modes, c.from);
    if (c.mode == 0) {
      EXPECT_FALSE(s.has_value());
      continue;
    }
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->mode, c.mode);
    EXPECT_NEAR(s->point.x, c.ex, 1e-9);
    EXPECT_NEAR(s->point.y, c.ey, 1e-9);
  }
}

}  // namespace
