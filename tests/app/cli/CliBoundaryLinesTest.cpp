// shado-cli boundary and lines as a user runs them: a small site drawing made by ezdxf, the real
// shado-cli, and the output read back by ezdxf (/usr/bin/python3); distances measured with shapely.
#include <gtest/gtest.h>

#include "CliRun.h"


#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using Result = shado::test::ShellResult;

Result Shell(const std::string& command) { return shado::test::RunShell(command, true); }

// The drawing: a 20 m x 10 m site of four lines on layer SITE, a closed polyline of the same size on
// layer LOT (far away), a circle of radius 1000 about (50000, 0) on layer ROUND.
constexpr const char* kMakeDrawing = R"(
import ezdxf, sys
d = ezdxf.new('R2000')
m = d.modelspace()
c = [(0, 0), (20000, 0), (20000, 10000), (0, 10000)]
for i in range(4):
    m.add_line(c[i], c[(i + 1) % 4], dxfattribs={'layer': 'SITE'})
m.add_lwpolyline([(x + 100000, y) for x, y in c], close=True, dxfattribs={'layer': 'LOT'})
m.add_circle((50000, 0), 1000, dxfattribs={'layer': 'ROUND'})
d.saveas(sys.argv[1])
)";

class CliBoundaryLines : public shado::test::CliFolder {
 protected:
  CliBoundaryLines() : CliFolder("boundary") {
    std::ofstream(Path("make.py")) << kMakeDrawing;
    const Result made = Shell("/usr/bin/python3 " + Path("make.py") + " " + Path("site.dxf"));
    EXPECT_EQ(made.code, 0) << made.out;
  }
  Result Cli(const std::string& args) { return RunCli(args, shado::test::Stderr::Merged); }
};

TEST_F(CliBoundaryLines, BoundaryOfLinesAndOfAClosedPolyline) {
  // Per output: the closed polylines on SHADO_KYOUKAI, their vertex counts, the quarter-arc bulges,
  // and whether every span end and every point along the arcs lies 5 m (10 m) off the site.
  const std::string check = R"(
import ezdxf, sys, math
from shapely.geometry import Polygon, Point
dx = float(sys.argv[2])
site = Polygon([(dx, 0), (dx + 20000, 0), (dx + 20000, 10000), (dx, 10000)])
m = ezdxf.readfile(sys.argv[1]).modelspace()
lines = m.query('LWPOLYLINE[layer=="SHADO_KYOUKAI"]')
out = [len(lines)]
for i, e in enumerate(lines):
    b = [round(v[4], 6) for v in e.get_points('xyseb') if v[4] != 0]
    pts = [p for v in e.virtual_entities() for p in (v.flattening(1) if v.dxftype() == 'ARC' else (v.dxf.start, v.dxf.end))]
    miss = max(abs(site.distance(Point(p.x, p.y)) - 5000 * (i + 1)) for p in pts)
    out += [e.closed, len(e), len(b), b[0] == round(math.tan(math.radians(22.5)), 6), miss < 1e-3]
print(*out)
)";
  for (const auto& [select, dx] : {std::pair{std::string("layer:SITE"), "0"}, {std::string("layer:LOT"), "100000"}}) {
    const Result r = Cli("boundary " + Path("site.dxf") + " -o " + Path("out.dxf") + " --select " + select);
    ASSERT_EQ(r.code, 0) << r.out;
    const Result c = Python(check, Path("out.dxf") + " " + dx);
    EXPECT_EQ(c.out, "2 True 8 4 True True True 8 4 True True\n") << select;
  }
}

TEST_F(CliBoundaryLines, LinesOfACircle) {
  const Result r = Cli("lines " + Path("site.dxf") + " -o " + Path("lines.dxf") + " --pick at:51000,0");
  ASSERT_EQ(r.code, 0) << r.out;
  const Result c = Python(R"(
import ezdxf, sys, math
m = ezdxf.readfile(sys.argv[1]).modelspace()
red = [e for e in m.query('LINE') if e.dxf.color == 1]
on = all(abs(math.hypot(p[0] - 50000, p[1]) - 1000) < 1e-3 for e in red for p in (e.dxf.start, e.dxf.end))
print(len(red), on, len(m.query('CIRCLE')))
)",
                          Path("lines.dxf"));
  EXPECT_EQ(c.out, "64 True 1\n");
}

TEST_F(CliBoundaryLines, NothingToWorkOnIsAnError) {
  struct Case {
    std::string args;
    std::string message;
  };
  const std::string in = Path("site.dxf");
  const std::vector<Case> cases = {
      {"boundary " + in + " -o " + Path("a.dxf") + " --select layer:NONE", "holds no site outline"},
      {"lines " + in + " -o " + Path("b.dxf") + " --pick at:-90000,-90000", "hits no object"},
  };
  for (const Case& c : cases) {
    const Result r = Cli(c.args);
    EXPECT_EQ(r.code, 1) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
  EXPECT_FALSE(fs::exists(Path("a.dxf")));
  EXPECT_FALSE(fs::exists(Path("b.dxf")));
}

}  // namespace
