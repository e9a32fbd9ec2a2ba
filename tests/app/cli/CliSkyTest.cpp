// shado-cli sky as a user runs it: the sample apartment with points given by --at and by marks drawn
// into a copy of it, the CSV read back, the failures' exit codes.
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

class CliSky : public shado::test::CliFolder {
 protected:
  CliSky() : CliFolder("sky") {}
  // stdout only unless `withStderr`.
  Result Cli(const std::string& args, bool withStderr = false) {
    return RunCli(args, withStderr ? shado::test::Stderr::Merged : shado::test::Stderr::Dropped);
  }
};

std::vector<std::vector<std::string>> Csv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream l(line);
    while (std::getline(l, cell, ',')) cells.push_back(cell);
    if (!line.empty() && line.back() == ',') cells.emplace_back();
    rows.push_back(cells);
  }
  return rows;
}

double Value(const std::string& s) {
  // three decimals, a share in percent
  EXPECT_EQ(s.find('.'), s.size() - 4) << s;
  const double v = std::stod(s);
  EXPECT_GT(v, 0);
  EXPECT_LT(v, 100);
  return v;
}

}  // namespace

TEST_F(CliSky, ValuesOfPointsAroundTheApartment) {
  const std::string in = std::string(SHADO_EXAMPLES_DIR) + "/apartment.dxf";
  // south of the block at the site boundary and farther, east, and one point inside the block
  const Result r = Cli("sky " + in + " --select layer:建物 --scale 200 --csv --at 10000,-8000,南1 --at 25000,-20000 "
                       "--at 40000,15000,東,1.5 --at 10000,5000,中");
  ASSERT_EQ(r.code, 0) << r.out;
  const auto rows = Csv(r.out);
  ASSERT_EQ(rows.size(), 5u) << r.out;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "no,x,y,name,height,planned,conforming,area");
  EXPECT_EQ(rows[1][3], "南1");
  EXPECT_EQ(rows[2][3], "2");  // the row number when no name is given
  EXPECT_EQ(rows[2][4], "0");  // the plane height of the settings
  EXPECT_EQ(rows[3][4], "1.5");
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(rows[i].size(), 8u) << r.out;
    const double planned = Value(rows[i][5]), conforming = Value(rows[i][6]), area = Value(rows[i][7]);
    // The inscribed triangles leave sky out, the circumscribed ones add some: AREA lies between.
    EXPECT_LE(planned, area + 0.05) << i;
    EXPECT_GE(conforming, area - 0.05) << i;
    EXPECT_LT(conforming - planned, 2.0) << i;
  }
  // Farther away, more sky.
  EXPECT_GT(std::stod(rows[2][7]), std::stod(rows[1][7]));
  // Inside the block: no values, empty cells rather than zeros.
  ASSERT_EQ(rows[4].size(), 8u) << r.out;
  EXPECT_EQ(rows[4][5], "");
  EXPECT_EQ(rows[4][7], "");

  // The readable grid holds the same texts.
  const Result table = Cli("sky " + in + " --select layer:建物 --scale 200 --at 10000,-8000,南1");
  ASSERT_EQ(table.code, 0);
  EXPECT_NE(table.out.find("計画"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find(rows[1][7]), std::string::npos) << table.out;
}

TEST_F(CliSky, PointsFromMarksInTheDrawing) {
  // Two circles with a name text beside one of them, on a layer of their own.
  std::ofstream(Path("marks.py")) << "import ezdxf,sys\n"
                                     "d=ezdxf.readfile(sys.argv[1])\n"
                                     "m=d.modelspace()\n"
                                     "m.add_circle((10000,-8000),300,dxfattribs={'layer':'点'})\n"
                                     "m.add_circle((25000,-20000),300,dxfattribs={'layer':'点'})\n"
                                     "m.add_text('P1',dxfattribs={'layer':'点','insert':(10300,-7700)})\n"
                                     "d.saveas(sys.argv[2])\n";
  ASSERT_EQ(Shell("/usr/bin/python3 " + Path("marks.py") + " " + SHADO_EXAMPLES_DIR + "/apartment.dxf " +
                  Path("marks.dxf"))
                .code,
            0);
  const Result m = Cli("sky " + Path("marks.dxf") + " --select layer:建物 --marks layer:点 --csv");
  ASSERT_EQ(m.code, 0) << m.out;
  const auto rows = Csv(m.out);
  ASSERT_EQ(rows.size(), 3u) << m.out;
  EXPECT_EQ(rows[1][1] + "," + rows[1][2] + "," + rows[1][3], "10000,-8000,P1");
  EXPECT_EQ(rows[2][3], "2");
  Value(rows[2][7]);
}

TEST_F(CliSky, FailuresAndBadCommandLines) {
  const std::string in = std::string(SHADO_EXAMPLES_DIR) + "/apartment.dxf";
  struct Case {
    std::string args;
    int code;
    std::string message;
  } cases[] = {
      {"sky " + in + " --select layer:建物", 2, "--at or --marks"},
      {"sky " + in + " --select layer:建物 --at 1,x", 2, "'x'"},
      {"sky " + in + " --select layer:建物 --at 1", 2, "X,Y[,NAME[,HEIGHT_M]]"},
      {"sky " + in + " --select layer:建物 --at 1,2 --marks all", 2, "excludes"},
      {"sky " + in + " --select layer:建物 --at 1,2 --set Tenku.Syakudo=abc", 1, "図面の尺度: 'abc'"},
      {"sky " + in + " --select layer:無い --at 1,2", 1, "no building"},
  };
  for (const Case& c : cases) {
    const Result r = Cli(c.args, true);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
}
