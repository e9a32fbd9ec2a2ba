// shado-cli check as a design script runs it: a drawing made by ezdxf with a square site and two
// boxes of different heights, the real shado-cli, its exit code and JSON figures, and the drawing it
// writes read back by ezdxf (/usr/bin/python3).
#include <gtest/gtest.h>

#include "CliDrawings.h"
#include "CliRun.h"


#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using Result = shado::test::ShellResult;

class CliCheck : public shado::test::CliFolder {
 protected:
  // The site and the two boxes (kSiteAndTwoBoxes) in in.dxf.
  CliCheck() : CliFolder("check") {
    const Result made = Python(shado::test::kSiteAndTwoBoxes, Path("in.dxf"));
    EXPECT_EQ(made.code, 0) << made.out;
  }
  // stdout only unless `withStderr`.
  Result Cli(const std::string& args, bool withStderr = false) {
    return RunCli(args, withStderr ? shado::test::Stderr::Merged : shado::test::Stderr::Dropped);
  }
};

constexpr const char* kFigures = R"(
import json, sys
j = json.loads(open(sys.argv[1]).read())
print(j['pass'], j['limits'], j['plane'], j['window'], j['step'], j['farthestLine'], j['farthestBeyond'] > 1.0,
      j['regions'] > 0, len(j['sides']), j['relax'])
)";

TEST_F(CliCheck, TheLowBoxCompliesAndTheHighOneFailsBeyondTheTenMetreLine) {
  const std::string common = " --site layer:SITE --limits 4,2.5 --plane 4 --eval-step 60 --json";
  const Result low = Cli("check " + Path("in.dxf") + " --select layer:LOW" + common);
  EXPECT_EQ(low.code, 0) << low.out;
  std::ofstream(Path("low.json")) << low.out;
  EXPECT_EQ(Python(kFigures, Path("low.json")).out, "True [4, 2.5] 4 [8, 16] 60 0 False False 4 []\n");

  const Result high =
      Cli("check " + Path("in.dxf") + " -o " + Path("out.dxf") + " --select layer:HIGH" + common + " --relax 0:4");
  EXPECT_EQ(high.code, 3) << high.out;
  std::ofstream(Path("high.json")) << high.out;
  EXPECT_EQ(Python(kFigures, Path("high.json")).out, "False [4, 2.5] 4 [8, 16] 60 10 True True 4 [[0, 4]]\n");

  // The drawing: red closed regions and the verdict at the site's south-west corner on SHADO_KISEI.
  const Result read = Python(R"(
import ezdxf, re, sys
m = ezdxf.readfile(sys.argv[1]).modelspace()
def decoded(s):  # the \\U+XXXX escapes of an R2000 file
    return re.sub(r'\\U\+([0-9A-Fa-f]{4})', lambda g: chr(int(g.group(1), 16)), s)
regions = m.query('LWPOLYLINE[layer=="SHADO_KISEI"]')
texts = m.query('TEXT[layer=="SHADO_KISEI"]')
t = texts[0]
print(len(regions) > 0, all(e.closed and e.dxf.color == 1 for e in regions), len(texts),
      t.dxf.color, tuple(round(v) for v in t.dxf.insert)[:2], '不適合' in decoded(t.dxf.text))
)",
                             Path("out.dxf"));
  EXPECT_EQ(read.out, "True True 1 1 (0, 0) True\n");
}

// The greatest height of the low box, scaled: its figures, the building at that height drawn on
// SHADO_KENTOU (read back by ezdxf), and that drawing taken again by shado-cli check, which passes.
TEST_F(CliCheck, TheGreatestHeightIsDrawnAndPassesTheCheckAgain) {
  const std::string common = " --site layer:SITE --limits 4,2.5 --plane 4 --eval-step 60";
  const Result found = Cli("check " + Path("in.dxf") + " -o " + Path("study.dxf") + " --select layer:LOW" + common +
                           " --max-height scale --json");
  ASSERT_EQ(found.code, 0) << found.out;
  std::ofstream(Path("found.json")) << found.out;
  const Result figures = Python(R"(
import json, sys
j = json.loads(open(sys.argv[1]).read())
h = j['maxHeight']
print(j['mode'], j['found'], 18 < h < 27, round(h * 100) == h * 100, abs(j['factor'] - h / 18) < 1e-4,
      j['limitedBy'], j['failsAt'] == round(h + 0.01, 2), j['steps'] > j['fullChecks'] > 0)
)",
                                Path("found.json"));
  EXPECT_EQ(figures.out, "scale True True True True 10m True True\n");

  const Result drawn = Python(shado::test::kStudyAtMaxHeight, Path("study.dxf") + " " + Path("found.json"));
  EXPECT_EQ(drawn.out, "True True\n");

  const Result again = Cli("check " + Path("study.dxf") + " --select layer:SHADO_KENTOU" + common);
  EXPECT_EQ(again.code, 0) << again.out;

  // Extruded, the same box (a flat block) gives the same height; plain text names the line.
  const Result extruded =
      Cli("check " + Path("in.dxf") + " --select layer:LOW" + common + " --max-height extrude");
  EXPECT_EQ(extruded.code, 0) << extruded.out;
  EXPECT_NE(extruded.out.find("limited by: the 10m line"), std::string::npos) << extruded.out;
  const Result bad = Cli("check " + Path("in.dxf") + " --select layer:LOW" + common + " --max-height taller", true);
  EXPECT_EQ(bad.code, 2) << bad.out;
}

TEST_F(CliCheck, PlainTextAndWrongInput) {
  const Result text = Cli("check " + Path("in.dxf") + " --select layer:HIGH --site layer:SITE --eval-step 60");
  EXPECT_EQ(text.code, 3) << text.out;
  EXPECT_NE(text.out.find("result: fails"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("farthest:"), std::string::npos) << text.out;

  struct Case {
    std::string args;
    int code;
    std::string message;
  };
  const std::string in = Path("in.dxf");
  const std::vector<Case> cases = {
      {"--select layer:LOW --site layer:SITE --limits 4", 2, "--limits"},
      {"--select layer:LOW --site layer:SITE --relax north:6", 2, "--relax"},
      {"--select layer:LOW --site layer:SITE --limits 2,3", 1, "must not exceed"},
      {"--select layer:LOW --site layer:SITE --relax 7:6", 1, "is not a side of the site"},
      {"--select layer:LOW --site layer:NONE", 1, "holds no site outline"},
  };
  for (const Case& c : cases) {
    const Result r = Cli("check " + in + " " + c.args, true);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
}

// What the check measured against is drawn with it: its 5 m and 10 m lines are those `boundary` draws
// for the site (moved out by half the width of a relaxed side), its limit lines those `equal-time
// --levels 4,2.5` draws on the rule's day, window, plane and step.
TEST_F(CliCheck, ItsLinesAreTheBoundaryLinesAndTheLimitsEqualTimeLines) {
  const std::string in = Path("in.dxf");
  const std::string rule = " --limits 4,2.5 --plane 4 --eval-step 60";
  EXPECT_EQ(Cli("check " + in + " -o " + Path("chk.dxf") + " --select layer:HIGH --site layer:SITE" + rule).code, 3);
  EXPECT_EQ(Cli("check " + in + " -o " + Path("relaxed.dxf") + " --select layer:HIGH --site layer:SITE --relax 0:4" +
                rule).code, 3);
  ASSERT_EQ(Cli("boundary " + in + " -o " + Path("bnd.dxf") + " --select layer:SITE").code, 0);
  ASSERT_EQ(Cli("equal-time " + in + " -o " + Path("et.dxf") +
                " --select layer:HIGH --levels 4,2.5 --eval-step 60 --season winter --from 8 --to 16 --plane 4")
                .code, 0);
  const Result read = Python(R"(
import ezdxf, sys
def lines(path, layer):
    m = ezdxf.readfile(path).modelspace()
    return sorted((e.dxf.color, e.closed, tuple((round(x, 3), round(y, 3), round(b, 6)) for x, y, _, _, b in e.get_points()))
                  for e in m.query('LWPOLYLINE[layer=="%s"]' % layer))
chk, bnd, et = sys.argv[1:4]
kyoukai, touji = lines(chk, 'SHADO_KYOUKAI'), lines(chk, 'SHADO_TOUJI')
print(len(kyoukai), kyoukai == lines(bnd, 'SHADO_KYOUKAI'))
print(len(touji) >= 2, sorted({c for c, _, _ in touji}) == sorted({c for c, _, _ in lines(et, 'SHADO_TOUJI')}),
      touji == lines(et, 'SHADO_TOUJI'))
relaxed = lines(sys.argv[4], 'SHADO_KYOUKAI')
print(sorted(round(min(p[1] for p in pts)) for _, _, pts in relaxed))
)",
                             Path("chk.dxf") + " " + Path("bnd.dxf") + " " + Path("et.dxf") + " " + Path("relaxed.dxf"));
  EXPECT_EQ(read.out.substr(0, read.out.find('\n') + 1), "2 True\n") << read.out;
  EXPECT_NE(read.out.find("True True True\n"), std::string::npos) << read.out;
  EXPECT_NE(read.out.find("[-12000, -7000]\n"), std::string::npos) << read.out;
}

}  // namespace
