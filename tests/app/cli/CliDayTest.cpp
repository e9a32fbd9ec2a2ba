// shado-cli with the sun of any day and the standard clock, as a user runs it: the legend of the
// diagrams and the sun table read back by ezdxf, the sun table's CSV, and bad days, longitudes and
// clock times named in the error.
#include <gtest/gtest.h>

#include "CliRun.h"

#include <filesystem>
#include <fstream>

namespace {

using Result = shado::test::ShellResult;

class CliDay : public shado::test::CliFolder {
 protected:
  CliDay() : CliFolder("day") {}
  Result Cli(const std::string& args) { return RunCli(args, shado::test::Stderr::Merged); }
  // The texts of a layer, one a line, in drawing order.
  Result Texts(const std::string& dxf, const std::string& layer) {
    return Python("import ezdxf,sys\n"
                  "d=ezdxf.readfile(sys.argv[1])\n"
                  "for e in d.modelspace().query('TEXT[layer==\"" + layer + "\"]'): print(e.dxf.text)\n",
                  dxf);
  }
  const std::string in = std::string(SHADO_EXAMPLES_DIR) + "/apartment.dxf";
};

TEST_F(CliDay, TheLegendOfTheHourlyDiagramNamesItsAssumptions) {
  // The regulation's defaults.
  Result r = Cli("hourly " + in + " -o " + Path("winter.dxf") + " --select layer:建物");
  ASSERT_EQ(r.code, 0) << r.out;
  Result legend = Texts(Path("winter.dxf"), "SHADO_HANREI");
  EXPECT_EQ(legend.out,
            "緯度 36°00′00″\n"
            "日 冬至 (赤緯 -23.45°)\n"
            "時刻 真太陽時\n"
            "時間帯 08:00～16:00  間隔 1:00\n"
            "測定面 4.00 m\n"
            "真北 90.00°\n")
      << legend.out;

  // A summer day on the clock in Tokyo, half-hourly, the legend where --point puts it.
  r = Cli("hourly " + in + " -o " + Path("summer.dxf") +
          " --select layer:建物 --date 2026-06-21 --clock standard --lon 139:41 --lat 35:40 --from 7 --to 17 "
          "--step 0:30 --point -40000,-30000");
  ASSERT_EQ(r.code, 0) << r.out;
  legend = Python("import ezdxf,sys\n"
                  "d=ezdxf.readfile(sys.argv[1])\n"
                  "m=d.modelspace()\n"
                  "for e in m.query('TEXT[layer==\"SHADO_HANREI\"]'): print(e.dxf.text)\n"
                  "f=m.query('LWPOLYLINE[layer==\"SHADO_HANREI\"]')[0]\n"
                  "print(tuple(round(v) for v in f.get_points('xy')[0]))\n"
                  "t=[e.dxf.text for e in m.query('TEXT[layer==\"SHADO_JIKOKU\"]')]\n"
                  "print(len(t), t[0], t[-1])\n",
                  Path("summer.dxf"));
  EXPECT_EQ(legend.out,
            "緯度 35°40′00″  経度 139°41′00″\n"
            "日 2026-06-21 (赤緯 +23.44°)\n"
            "時刻 中央標準時 (東経135°基準, 均時差 -1分44秒)\n"
            "時間帯 07:00～17:00  間隔 0:30\n"
            "測定面 4.00 m\n"
            "真北 90.00°\n"
            "(-40000, -30000)\n"
            "21 07:00 17:00\n")
      << legend.out;
}

TEST_F(CliDay, SunTableOnTheStandardClock) {
  // 11 February at Akashi (135 E): the sun crosses the meridian at about 12:14 JST.
  const Result r = Cli("sun --csv --date 2026-02-11 --clock standard --lon 135 --from 12 --to 12.5 --step 15min");
  ASSERT_EQ(r.code, 0) << r.out;
  ASSERT_EQ(r.out.substr(0, r.out.find('\n')), "time,azimuth,altitude,ratio,direction,solar_time");
  EXPECT_NE(r.out.find("\n12:00,-4.4"), std::string::npos) << r.out;  // before noon: east of south
  EXPECT_NE(r.out.find("\n12:15,0.2"), std::string::npos) << r.out;  // 47 s after solar noon
  EXPECT_NE(r.out.find(",11:45'50\"\n"), std::string::npos) << r.out;

  // The default table keeps its columns.
  const Result d = Cli("sun --csv --step 8");
  EXPECT_EQ(d.out.substr(0, d.out.find('\n')), "time,azimuth,altitude,ratio,direction");
}

TEST_F(CliDay, TheSunTableDrawnIntoADrawing) {
  const Result r = Cli("sun -o " + Path("table.dxf") + " --point 1000,2000 --step 2 --date 03-21");
  ASSERT_EQ(r.code, 0) << r.out;
  const Result t = Texts(Path("table.dxf"), "SHADO_HANREI");
  // The title, the header, five rows of five cells, then the legend.
  EXPECT_EQ(t.out.substr(0, t.out.find('\n')), "日影倍率表") << t.out;
  EXPECT_NE(t.out.find("時刻\n方位角\n高度\n日影倍率\n日影方向\n"), std::string::npos) << t.out;
  EXPECT_NE(t.out.find("12:00\n0.00°\n"), std::string::npos) << t.out;
  EXPECT_NE(t.out.find("日 3月21日 (赤緯 +0."), std::string::npos) << t.out;
}

TEST_F(CliDay, BadDaysLongitudesAndClockTimes) {
  struct Case {
    std::string args;
    int code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"sun --date 02-30", 1, "--date: '02-30' is no day of the calendar"},
      {"sun --date 2025-02-29", 1, "--date"},
      {"sun --date 6/xx", 1, "--date: '6/xx' is not MM-DD"},
      {"sun --clock standard --lon 181", 1, "--lon: '181' is outside -180 .. 180"},
      {"sun --declination 40", 1, "--declination"},
      {"sun --step 30s", 2, "--step"},
      {"sun --step 0.5min", 1, "--step"},
      // 5:00 JST on the winter solstice: the sun is not up yet.
      {"sun --clock standard --from 5", 1, "開始時刻: '5' の太陽が出ていません（真太陽時 05:0"},
      {"sun --date 12-22 --to 17:30", 2, "--to"},
      {"sun --date 12-22 --to 17.5", 1, "終了時刻: '17.5' の太陽が出ていません"},
      {"hourly " + in + " -o " + Path("x.dxf") + " --select layer:建物 --date 02-30", 1, "--date"},
  };
  for (const Case& c : cases) {
    const Result r = Cli(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
  EXPECT_FALSE(std::filesystem::exists(Path("x.dxf")));
}

}  // namespace
