// shado-cli hourly and sun as a user runs them: an R12 Shift-JIS drawing whose building lies on
// a Japanese layer, the output read back by ezdxf, the animation frames, a failure's exit code.
#include <gtest/gtest.h>

#include "CliRun.h"


#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using Result = shado::test::ShellResult;

Result Shell(const std::string& command) { return shado::test::RunShell(command, true); }

class CliHourly : public shado::test::CliFolder {
 protected:
  CliHourly() : CliFolder("hourly") {}
  Result Cli(const std::string& args) { return RunCli(args, shado::test::Stderr::Merged); }
};

TEST_F(CliHourly, ShiftJisDrawingWithAJapaneseBuildingLayer) {
  const std::string in = std::string(SHADO_EXAMPLES_DIR) + "/apartment-r12-sjis.dxf";
  // a setting given before the input drawing takes one value (the time step of the settings file)
  const Result r = Cli("hourly --set Jikoku.kankaku=0.5 " + in + " -o " + Path("out.dxf") + " --select layer:建物 --png " +
                       Path("out.png") + " --pixels 300 --animate-frames " + Path("frames"));
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("図形が選択されました."), std::string::npos) << r.out;

  std::ofstream(Path("check.py")) << "import ezdxf,sys\n"
                                     "d=ezdxf.readfile(sys.argv[1])\n"
                                     "m=d.modelspace()\n"
                                     "assert d.dxfversion=='AC1009' and d.encoding=='cp932', d.encoding\n"
                                     "assert '建物' in d.layers\n"
                                     "p=[e for e in m if e.dxf.layer=='SHADO_JIKOKU' and e.dxftype()!='TEXT']\n"
                                     "t=[e.dxf.text for e in m.query('TEXT[layer==\"SHADO_JIKOKU\"]')]\n"
                                     "h=[e for e in p if e.dxf.get('linetype','').upper()=='HIDDEN2']\n"
                                     "print(len(p), len(t), len(h), t[1])\n";
  const Result check = Shell("/usr/bin/python3 " + Path("check.py") + " " + Path("out.dxf"));
  EXPECT_EQ(check.out, "17 17 8 08:30\n");
  EXPECT_GT(fs::file_size(Path("out.png")), 1000u);
  std::size_t frames = 0;
  for (auto& f : fs::directory_iterator(Path("frames"))) frames += f.path().extension() == ".png";
  EXPECT_EQ(frames, 17u);
  EXPECT_TRUE(fs::exists(Path("frames/hourly-0830.png")));
}

TEST_F(CliHourly, ReportedFailuresAndBadCommandLines) {
  const std::string in = std::string(SHADO_EXAMPLES_DIR) + "/apartment.dxf";
  struct Case {
    std::string args;
    int code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"hourly " + in + " -o " + Path("a.dxf") + " --select layer:建物 --step 0", 1, "時刻の間隔が正しくありません"},
      {"hourly " + in + " -o " + Path("b.dxf") + " --select layer:none", 1, "何も選択されませんでした."},
      {"hourly " + in + " -o " + in + " --select all", 1, "over the input drawing"},
      {"hourly " + in + " -o " + Path("c.dxf") + " --select layer:建物 --set Jikoku.nothing=1", 2, "no settable key"},
      {"hourly " + in + " -o " + Path("d.dxf") + " --select circle:1", 2, "--select"},
      {"sun --lat 36:x", 2, "--lat"},
  };
  for (const Case& c : cases) {
    const Result r = Cli(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
  EXPECT_FALSE(fs::exists(Path("c.dxf")));
}

TEST_F(CliHourly, SunTableAsCsv) {
  const Result r = Cli("sun --csv --lat 36 --season winter --from 8 --to 16 --step 4 --north 0");
  ASSERT_EQ(r.code, 0) << r.out;
  // at noon the shadow falls toward true north (here +x); at 8:00 the sun is 53.33 degrees east of south
  EXPECT_EQ(r.out,
            "time,azimuth,altitude,ratio,direction\n"
            "08:00,-53.3294,7.8853,7.2202,53.3294\n"
            "12:00,0.0000,30.5500,1.6943,0.0000\n"
            "16:00,53.3294,7.8853,7.2202,306.6706\n");
}

TEST_F(CliHourly, PickNorthTakesTheTypedAngle) {
  // north at 0 degrees in the drawing: at noon the shadow falls toward +x, as with --north 0
  const Result r = Cli("sun --csv --lat 36 --from 12 --to 12 --pick-north --angle 0");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("指示された角度 : 0.0000"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("12:00,0.0000,30.5500,1.6943,0.0000\n"), std::string::npos) << r.out;
  EXPECT_EQ(Cli("sun --angle 75").code, 2);
}

}  // namespace
