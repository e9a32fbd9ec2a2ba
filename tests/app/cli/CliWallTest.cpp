// shado-cli wall as a user runs it: the sample apartment with a facade line added north of it (by
// ezdxf), the output read back by ezdxf, the placement choices and the failures.
#include <gtest/gtest.h>

#include "CliRun.h"


#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using Result = shado::test::ShellResult;

Result Shell(const std::string& command) { return shado::test::RunShell(command, true); }

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

class CliWall : public shado::test::CliFolder {
 protected:
  CliWall() : CliFolder("wall") {}
  void SetUp() override {
    // Two facade lines: one 15 m north of the apartment's wing, one south of the building.
    std::ofstream(Path("make.py")) << "import ezdxf,sys\n"
                                      "d=ezdxf.readfile(sys.argv[1])\n"
                                      "m=d.modelspace()\n"
                                      "d.layers.add('壁')\n"
                                      "n=m.add_line((-5000,45000,0),(35000,45000,0),dxfattribs={'layer':'壁'})\n"
                                      "s=m.add_line((35000,-20000,0),(-5000,-20000,0),dxfattribs={'layer':'壁'})\n"
                                      "d.saveas(sys.argv[2])\n"
                                      "print(n.dxf.handle, s.dxf.handle)\n";
    const Result made = Shell("/usr/bin/python3 " + Path("make.py") + " " + std::string(SHADO_EXAMPLES_DIR) +
                              "/apartment.dxf " + Path("in.dxf"));
    ASSERT_EQ(made.code, 0) << made.out;
    const std::string handles = Trim(made.out);
    north_ = handles.substr(0, handles.find(' '));
    south_ = handles.substr(handles.find(' ') + 1);
  }
  Result Cli(const std::string& args) {
    return Shell(Program() + "wall " + Path("in.dxf") + " --select layer:建物 --settings " + Settings() + " " + args);
  }

  std::string north_, south_;
};

// What ezdxf finds in the model space: grid lines, outlines and their labels, equal-time lines and
// their labels, block references, and the extents of the grid.
const char* kCheck =
    "import ezdxf,sys\n"
    "d=ezdxf.readfile(sys.argv[1])\n"
    "m=d.modelspace()\n"
    "g=m.query('LINE[layer==\"SHADO_HWAKU\"]')\n"
    "assert all(e.dxf.color==251 for e in g)\n"
    "dash=[e for e in g if e.dxf.get('linetype','').upper()=='HIDDEN2']\n"
    "o=m.query('LWPOLYLINE[layer==\"SHADO_HEKIMEN\"]')\n"
    "assert not any(e.closed for e in o)\n"
    "ot=[e.dxf.text for e in m.query('TEXT[layer==\"SHADO_HEKIMEN\"]')]\n"
    "h=m.query('LWPOLYLINE[layer==\"SHADO_HTOJI\"]')\n"
    "ht=sorted(set(e.dxf.text for e in m.query('TEXT[layer==\"SHADO_HTOJI\"]')))\n"
    "xs=[p for e in g for p in (e.dxf.start.x,e.dxf.end.x)]\n"
    "ys=[p for e in g for p in (e.dxf.start.y,e.dxf.end.y)]\n"
    "print(len(g),len(dash),len(o)>0,len(o)==len(ot),'12:00' in ot,'1.0Hr' in ht,len(h)>0,"
    "len(m.query('INSERT')),round(min(xs)),round(max(xs)),round(min(ys)),round(max(ys)))\n";

}  // namespace

TEST_F(CliWall, ElevationOnTheFacadeLineAndWhereTheUserPutsIt) {
  std::ofstream(Path("check.py")) << kCheck;
  // On the wall line, exploded: 20 height lines (none on the wall line itself), 9 verticals over 40 m;
  // seen from the building the west end is the wall's start, so the elevation runs west to east.
  Result r = Cli("-o " + Path("a.dxf") + " --pick handle:" + north_ + " --wall-eval-step 60");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("線分が選択されました."), std::string::npos) << r.out;
  Result check = Shell("/usr/bin/python3 " + Path("check.py") + " " + Path("a.dxf"));
  EXPECT_EQ(check.out, "29 10 True True True True True 0 -5000 35000 45000 65000\n");

  // Placed at a point and kept as a block.
  r = Cli("-o " + Path("b.dxf") + " --pick handle:" + north_ +
          " --set Hekimen.senjou=0 --set Hekimen.block=1 --point 100000,0 --wall-eval-step 60");
  ASSERT_EQ(r.code, 0) << r.out;
  std::ofstream(Path("insert.py")) << "import ezdxf,sys\n"
                                      "d=ezdxf.readfile(sys.argv[1])\n"
                                      "i=d.modelspace().query('INSERT')[0]\n"
                                      "b=d.blocks[i.dxf.name]\n"
                                      "print(i.dxf.name.startswith('SHADO_'),round(i.dxf.insert.x),round(i.dxf.insert.y),"
                                      "len(b.query('LINE')))\n";
  check = Shell("/usr/bin/python3 " + Path("insert.py") + " " + Path("b.dxf"));
  EXPECT_EQ(check.out, "True 100000 0 30\n");  // 21 height lines off the wall line, 9 verticals
}

TEST_F(CliWall, FailuresEndWithAMessage) {
  struct Case {
    std::string args;
    int code;
    std::string message;
  } cases[] = {
      {"-o " + Path("c.dxf") + " --pick handle:103", 1, "線分ではありません"},
      {"-o " + Path("d.dxf") + " --pick handle:SOUTH", 1, "壁面等時間は作成できません．"},
      {"-o " + Path("e.dxf") + " --pick handle:NORTH --set Jikoku.kankaku=0", 1, "時刻の間隔が正しくありません"},
      {"-o " + Path("f.dxf") + " --pick handle:NORTH --wall-eval-step 20", 2, "--wall-eval-step"},
      {"-o " + Path("g.dxf"), 2, "--pick"},
  };
  for (Case c : cases) {
    if (auto at = c.args.find("SOUTH"); at != std::string::npos) c.args.replace(at, 5, south_);
    if (auto at = c.args.find("NORTH"); at != std::string::npos) c.args.replace(at, 5, north_);
    const Result r = Cli(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
}
