// shado-cli points as a user runs it: the grid as CSV for points picked one by one and for circle
// marks, the table drawn into a copy of the drawing and read back by ezdxf, failures and their exit
// codes.
#include <gtest/gtest.h>

#include "CliRun.h"


#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using Result = shado::test::ShellResult;

Result Shell(const std::string& command) { return shado::test::RunShell(command, false); }

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class CliPoints : public shado::test::CliFolder {
 protected:
  CliPoints() : CliFolder("points") {}
  // stdout only unless `withStderr`.
  Result Cli(const std::string& args, bool withStderr = false) {
    return RunCli(args, withStderr ? shado::test::Stderr::Merged : shado::test::Stderr::Dropped);
  }

  const std::string in_ = std::string(SHADO_EXAMPLES_DIR) + "/apartment.dxf";
};

// The L-shaped apartment (15 m, tower 21 m at its south-east corner) on 0..30 m. Points north of the
// low wing, north of the tower block, and far south of the building.
TEST_F(CliPoints, CsvGridAndTheDrawnTable) {
  const Result r = Cli("points " + in_ +
                       " --select layer:建物 --points-step 60 --points-plane 1.5 --csv"
                       " --at 9000,20000,北 --at -4000,-7000 --at 24000,36000 -o " +
                       Path("out.dxf") + " --point 50000,0");
  ASSERT_EQ(r.code, 0) << Cli("points " + in_ + " --select layer:建物 --at 9000,20000", true).out;
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[0], "no,x,y,name,duration,in1,out1,in2,out2,in3,out3");
  // numbered south to north (the points spread wider in y); unnamed points keep their picking order
  EXPECT_EQ(lines[1].substr(0, 14), "1,-4000,-7000,") << lines[1];
  EXPECT_EQ(lines[2].substr(0, 17), "2,9000,20000,北,") << lines[2];
  EXPECT_EQ(lines[3].substr(0, 15), "3,24000,36000,3") << lines[3];
  // durations as the grid writes them, CSV-quoted for their seconds mark; whole minutes at a 60 s step
  EXPECT_EQ(lines[1].substr(14), "2,\"00:00'00\"\"\",,,,,,") << lines[1];
  const std::string north = lines[2].substr(17);
  ASSERT_EQ(north.rfind("\"0", 0), 0u) << north;
  EXPECT_NE(north.substr(0, 5), "\"00:0") << north;  // the point in the L's notch is shaded for long
  EXPECT_NE(north.find("'00\"\"\",\""), std::string::npos) << north;  // entry times follow

  std::ofstream(Path("check.py")) << "import ezdxf,sys\n"
                                     "d=ezdxf.readfile(sys.argv[1])\n"
                                     "m=d.modelspace()\n"
                                     "t=sorted((e.dxf.insert.y,e.dxf.text) for e in m.query('TEXT[layer==\"SHADO_NINI\"]'))\n"
                                     "print(len(t))\n"
                                     "print(t[-1][1])\n"
                                     "print(t[-3][1].split(' ')[0])\n"
                                     "print(min(e.dxf.insert.x for e in m.query('TEXT[layer==\"SHADO_NINI\"]')))\n";
  const Result check = Shell("/usr/bin/python3 " + Path("check.py") + " " + Path("out.dxf") + " 2>&1");
  EXPECT_EQ(check.out, "4\n測定面の高さ= 1.5 メートル /評価時間= 60 秒\n北\n50000.0\n");
}

TEST_F(CliPoints, MarksAndFailures) {
  // Circle marks with their number texts, added to the sample by an independent writer.
  std::ofstream(Path("marks.py")) << "import ezdxf,sys\n"
                                     "d=ezdxf.readfile(sys.argv[1])\n"
                                     "m=d.modelspace()\n"
                                     "d.layers.add('MARKS')\n"
                                     "for x,y,t in ((9000,20000,'P1'),(-4000,-7000,'P2'),(50000,20000,None)):\n"
                                     "  m.add_circle((x,y),300,dxfattribs={'layer':'MARKS'})\n"
                                     "  if t: m.add_text(t,dxfattribs={'layer':'MARKS','insert':(x+500,y+500)})\n"
                                     "d.saveas(sys.argv[2])\n";
  ASSERT_EQ(Shell("/usr/bin/python3 " + Path("marks.py") + " " + in_ + " " + Path("marks.dxf") + " 2>&1").out, "");
  const Result marks = Cli("points " + Path("marks.dxf") + " --select layer:建物 --marks layer:MARKS --csv");
  ASSERT_EQ(marks.code, 0) << marks.out;
  const auto lines = Lines(marks.out);
  ASSERT_EQ(lines.size(), 4u) << marks.out;
  // wider in x: west to east; the mark without a text keeps its number among the circles
  EXPECT_EQ(lines[1].substr(0, 16), "1,-4000,-7000,P2") << lines[1];
  EXPECT_EQ(lines[2].substr(0, 15), "2,9000,20000,P1") << lines[2];
  EXPECT_EQ(lines[3].substr(0, 15), "3,50000,20000,3") << lines[3];

  // No circle in the selection of marks: a clear message and exit 1.
  const Result none = Cli("points " + in_ + " --select layer:建物 --marks layer:敷地", true);
  EXPECT_EQ(none.code, 1) << none.out;
  EXPECT_NE(none.out.find("no circle"), std::string::npos) << none.out;

  struct Case {
    std::string args;
    int code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"--select layer:建物", 2, "--at"},
      {"--select layer:建物 --at 1,x", 2, "--at"},
      {"--select layer:建物 --at 1,2 --points-step 20", 2, "--points-step"},
      {"--select layer:建物 --at 1,2 --points-plane x", 2, "--points-plane"},
      {"--select layer:none --at 1,2", 1, "何も選択されませんでした."},
  };
  for (const Case& c : cases) {
    const Result r = Cli("points " + in_ + " " + c.args, true);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
}

}  // namespace
