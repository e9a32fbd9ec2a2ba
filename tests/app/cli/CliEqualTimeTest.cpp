// shado-cli equal-time as a user runs it: the levels and layer of the output read back by ezdxf, and
// the command lines it refuses.
#include <gtest/gtest.h>

#include "CliRun.h"


#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using Result = shado::test::ShellResult;

// Runs a raw shell command; the check script is started with /usr/bin/python3 through it rather
// than through the fixture's Python helper.
Result Shell(const std::string& command) { return shado::test::RunShell(command, true); }

class CliEqualTime : public shado::test::CliFolder {
 protected:
  CliEqualTime() : CliFolder("equaltime") {}
  // Merges stderr so the refusal messages can be found in out.
  Result Cli(const std::string& args) { return RunCli(args, shado::test::Stderr::Merged); }
  const std::string in = std::string(SHADO_EXAMPLES_DIR) + "/apartment.dxf";
};

TEST_F(CliEqualTime, LevelsAndLayerInTheWrittenDrawing) {
  // every duration is checked by default: --levels keeps exactly the ones named
  const Result r = Cli("equal-time " + in + " -o " + Path("out.dxf") +
                       " --select layer:建物 --levels 2.5,3,4 --eval-step 60 --set Layer.Touji=等時間");
  ASSERT_EQ(r.code, 0) << r.out;

  // The script expects one text per polyline plus one mesh note ending in " mm/mesh", every
  // polyline closed with at least three vertices, and prints the distinct level labels.
  std::ofstream(Path("check.py")) << "import ezdxf,sys\n"
                                     "d=ezdxf.readfile(sys.argv[1])\n"
                                     "m=d.modelspace()\n"
                                     "assert '等時間' in d.layers\n"
                                     "p=m.query('LWPOLYLINE[layer==\"等時間\"]')\n"
                                     "t=[e.dxf.text for e in m.query('TEXT[layer==\"等時間\"]')]\n"
                                     "assert all(x.closed and len(x)>=3 for x in p)\n"
                                     "mesh=[x for x in t if x.endswith(' mm/mesh')]\n"
                                     "levels=sorted(set(x for x in t if x not in mesh))\n"
                                     "print(len(p)==len(t)-1, len(mesh), levels)\n";
  const Result check = Shell("/usr/bin/python3 " + Path("check.py") + " " + Path("out.dxf"));
  // The levels 2.5,3,4 come back as one-decimal labels with an Hr suffix, alongside exactly one
  // mesh note.
  EXPECT_EQ(check.out, "True 1 ['2.5Hr', '3.0Hr', '4.0Hr']\n");
}

TEST_F(CliEqualTime, BadLevelsAndStepsAreUsageErrors) {
  struct Case {
    std::string args;
    std::string message;
  };
  // Every case must exit 2: 2.7, 8.5 and 1 are durations not offered, 'x' is no number, and 20 is
  // refused as an eval step.
  const Case cases[] = {
      {"--levels 2.7", "--levels: 2.7 h is not offered"},
      {"--levels 8.5", "--levels: 8.5 h is not offered"},
      {"--levels 1", "--levels: 1 h is not offered"},
      {"--levels 3,x", "--levels: 'x' is not a number"},
      {"--eval-step 20", "--eval-step"},
  };
  for (const Case& c : cases) {
    const Result r = Cli("equal-time " + in + " -o " + Path("bad.dxf") + " --select layer:建物 " + c.args);
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
  // All cases write to the same bad.dxf, so this one check shows that no refused command line
  // wrote it.
  EXPECT_FALSE(fs::exists(Path("bad.dxf")));
}

}  // namespace
