// shado-cli skycheck as a design script runs it: a drawing made by ezdxf with a 30 x 20 m site and two
// boxes, the real shado-cli, its exit codes and JSON, the drawing it writes read back by ezdxf
// (/usr/bin/python3), and the conforming building it drew taken again as a building.
#include <gtest/gtest.h>

#include "CliDrawings.h"
#include "CliRun.h"

#include <fstream>

namespace {

using Result = shado::test::ShellResult;

// The site on layer SITE; on LOW a 26 x 14 m box 10 m high, 3 m from the road side (side 0, south); on
// HIGH the whole site 40 m high; on OUT a box reaching past the site's east side.
constexpr const char* kMakeDrawing = R"(
import ezdxf, sys
d = ezdxf.new('R2000')
m = d.modelspace()
m.add_lwpolyline([(0, 0), (30000, 0), (30000, 20000), (0, 20000)], close=True, dxfattribs={'layer': 'SITE'})
m.add_lwpolyline([(2000, 3000), (28000, 3000), (28000, 17000), (2000, 17000)], close=True,
                 dxfattribs={'layer': 'LOW', 'thickness': 10000})
m.add_lwpolyline([(0, 0), (30000, 0), (30000, 20000), (0, 20000)], close=True,
                 dxfattribs={'layer': 'HIGH', 'thickness': 40000})
m.add_lwpolyline([(20000, 5000), (35000, 5000), (35000, 10000), (20000, 10000)], close=True,
                 dxfattribs={'layer': 'OUT', 'thickness': 10000})
d.saveas(sys.argv[1])
)";

class CliSkyCheck : public shado::test::CliFolder {
 protected:
  CliSkyCheck() : CliFolder("skycheck") {
    const Result made = Python(kMakeDrawing, Path("in.dxf"));
    EXPECT_EQ(made.code, 0) << made.out;
  }
  Result Cli(const std::string& args, bool withStderr = false) {
    return RunCli(args, withStderr ? shado::test::Stderr::Merged : shado::test::Stderr::Dropped);
  }
};

constexpr const char* kSummary = R"(
import json, sys
j = json.loads(open(sys.argv[1]).read())
p = j['points']
keys = sorted(p[0].keys())
ok = all(q['plannedTriangles'] <= q['planned'] + 0.002 and q['conformingTriangles'] >= q['conforming'] - 0.002 for q in p)
print(j['kind'], j['pass'], j['margin'], j['ratio'], j['applyDistance'], len(p), p[0]['x'], p[0]['y'], ok,
      all(q['pass'] for q in p) == j['pass'], ' '.join(keys))
)";

TEST_F(CliSkyCheck, PassesAndFailsWithTheDrawingReadBack) {
  const std::string road = " --site layer:SITE --kind road --zone 第一種中高層住居専用地域 --road 0:6 --far 200 --margin 0.02 --json";
  const Result low = Cli("skycheck " + Path("in.dxf") + " --select layer:LOW" + road + " -o " + Path("out.dxf"));
  EXPECT_EQ(low.code, 0) << low.out;
  std::ofstream(Path("low.json")) << low.out;
  EXPECT_EQ(Python(kSummary, Path("low.json")).out,
            "road True 0.02 1.25 20 11 0.0 -6000.0 True True conforming conformingTriangles no pass planned "
            "plannedTriangles x y z\n");

  const Result high = Cli("skycheck " + Path("in.dxf") + " --select layer:HIGH" + road);
  EXPECT_EQ(high.code, 3) << high.out;
  std::ofstream(Path("high.json")) << high.out;
  EXPECT_EQ(Python(kSummary, Path("high.json")).out.substr(0, 10), "road False");

  // The conforming building as sloped 3D lines, the numbered points and the table.
  const Result read = Python(R"(
import ezdxf, re, sys
m = ezdxf.readfile(sys.argv[1]).modelspace()
def decoded(s):
    return re.sub(r'\\U\+([0-9A-Fa-f]{4})', lambda g: chr(int(g.group(1), 16)), s)
solid = m.query('LINE[layer=="SHADO_TEKIGO"]')
sloped = [l for l in solid if abs(l.dxf.start.z - l.dxf.end.z) > 1]
top = max(max(l.dxf.start.z, l.dxf.end.z) for l in solid)
numbers = m.query('TEXT[layer=="SHADO_TSOKUTEI"]')
texts = [decoded(t.dxf.text) for t in m.query('TEXT[layer=="SHADO_THIKAKU"]')]
print(len(sloped) > 0, round(top), len(m.query('CIRCLE[layer=="SHADO_TSOKUTEI"]')), len(numbers),
      any(t.startswith('天空率比較表') for t in texts), any('令132条' in t for t in texts))
)",
                             Path("out.dxf"));
  // The top at 1.25 × (6 + 14) m: the application distance of 20 m from the far side of the road.
  EXPECT_EQ(read.out, "True 25000 11 11 True True\n") << read.out;

  // 取得 reads the drawn conforming building back as a building: its sky factors are the conforming ones.
  const Result again = Cli("skycheck " + Path("out.dxf") + " --select layer:SHADO_TEKIGO" + road);
  std::ofstream(Path("again.json")) << again.out;
  const Result same = Python(R"(
import json, sys
a = json.loads(open(sys.argv[1]).read())['points']
b = json.loads(open(sys.argv[2]).read())['points']
print(len(a) == len(b), max(abs(p['planned'] - q['conforming']) for p, q in zip(a, b)) < 0.001)
)",
                             Path("again.json") + " " + Path("low.json"));
  EXPECT_EQ(same.out, "True True\n") << again.out;
}

TEST_F(CliSkyCheck, WrongInputIsNamed) {
  struct Case {
    std::string args;
    int code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"--select layer:LOW --kind road --zone downtown --road 0:6 --far 200", 2, "is not a zone"},
      {"--select layer:LOW --kind road --zone mid1 --road 0:6", 2, "--far"},
      {"--select layer:LOW --kind road --zone mid1 --road 0 --far 200", 2, "--road"},
      {"--select layer:LOW --kind adjacent --zone low1 --road 0:6", 1, "does not apply"},
      {"--select layer:LOW --kind north --zone com", 1, "does not apply"},
      {"--select layer:LOW --kind road --zone mid1 --road 7:6 --far 200", 1, "is not a side of the site"},
      {"--select layer:OUT --kind adjacent --zone mid1 --road 0:6", 1, "not on the site"},
  };
  for (const Case& c : cases) {
    const Result r = Cli("skycheck " + Path("in.dxf") + " --site layer:SITE " + c.args, true);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
}

// --max-height: the height found, to the centimetre, drawn on the study layer, and that building taken
// again passes the check itself.
TEST_F(CliSkyCheck, TheGreatestHeightIsDrawnAndPassesTheCheckAgain) {
  const std::string road = " --site layer:SITE --kind road --zone mid1 --road 0:6 --far 200";
  const Result found = Cli("skycheck " + Path("in.dxf") + " --select layer:LOW" + road + " --max-height scale --json -o " +
                           Path("study.dxf"));
  ASSERT_EQ(found.code, 0) << found.out;
  std::ofstream(Path("found.json")) << found.out;
  const Result figures = Python(R"(
import json, sys
j = json.loads(open(sys.argv[1]).read())
h = j['maxHeight']
print(j['kind'], j['mode'], j['found'], 10 < h < 100, round(h * 100) == h * 100, abs(j['factor'] - h / 10) < 1e-4,
      j['limitedBy'].startswith('測定点 '), j['failsAt'] == round(h + 0.01, 2), j['steps'] > 0, j['unbounded'])
)",
                                Path("found.json"));
  EXPECT_EQ(figures.out, "road scale True True True True True True True False\n");

  const Result drawn = Python(shado::test::kStudyAtMaxHeight, Path("study.dxf") + " " + Path("found.json"));
  EXPECT_EQ(drawn.out, "True True\n");
  // Only the building at that height: no conforming building.
  const Result conforming = Python(R"(
import ezdxf, sys
print(len(ezdxf.readfile(sys.argv[1]).modelspace().query('*[layer=="SHADO_TEKIGO"]')))
)",
                                   Path("study.dxf"));
  EXPECT_EQ(conforming.out, "0\n");
  const Result again = Cli("skycheck " + Path("study.dxf") + " --select layer:SHADO_KENTOU" + road);
  EXPECT_EQ(again.code, 0) << again.out;

  const Result extruded = Cli("skycheck " + Path("in.dxf") + " --select layer:LOW" + road + " --max-height extrude");
  EXPECT_EQ(extruded.code, 0) << extruded.out;
  EXPECT_NE(extruded.out.find("limited by: 測定点 "), std::string::npos) << extruded.out;
  const Result bad = Cli("skycheck " + Path("in.dxf") + " --select layer:LOW" + road + " --max-height taller", true);
  EXPECT_EQ(bad.code, 2) << bad.out;
}

}  // namespace
