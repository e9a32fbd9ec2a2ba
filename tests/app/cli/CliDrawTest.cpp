// shado-cli draw: a script draws a plan on an empty drawing and gives it its heights; hourly takes
// the result as a building. A script with an error says where and writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CliRun.h"

namespace fs = std::filesystem;

namespace {

using Result = shado::test::ShellResult;

// Fixture in its own "draw" folder; Draw runs the draw subcommand as Program() followed by "draw "
// and the arguments, through RunShell.
class CliDraw : public shado::test::CliFolder {
 protected:
  CliDraw() : CliFolder("draw") {}
  Result Draw(const std::string& args) { return shado::test::RunShell(Program() + "draw " + args, true); }
};

TEST_F(CliDraw, AScriptedPlanWithHeightsIsABuildingForTheHourlyDiagram) {
  const std::string script = std::string(SHADO_EXAMPLES_DIR) + "/two-storey-l.scr";
  // An empty drawing from an independent writer.
  ASSERT_EQ(Python("import ezdxf,sys\nezdxf.new('R2010').saveas(sys.argv[1])\n", Path("empty.dxf")).code, 0);
  // The script is run on an empty R2010 drawing written by ezdxf, so the outlines read back come
  // from the script.
  Result r = Draw(Path("empty.dxf") + " -o " + Path("house.dxf") + " --script " + script);
  ASSERT_EQ(r.code, 0) << r.out;
  const Result check = Python(
      "import ezdxf,sys\n"
      "m=ezdxf.readfile(sys.argv[1]).modelspace()\n"
      "for e in m.query('LWPOLYLINE[layer==\"建物\"]'):\n"
      "  print(len(e), e.closed, '%g %g' % (e.dxf.elevation, e.dxf.thickness))\n"
      "print(len(m.query('LWPOLYLINE[layer==\"敷地\"]')))\n",
      Path("house.dxf"));
  // In drawing order: a six-vertex closed outline at elevation 0 with thickness 3000, then a
  // four-vertex one at elevation 3000 with thickness 3000, so the upper storey starts where the
  // lower ends; then one outline on 敷地.
  EXPECT_EQ(check.out, "6 True 0 3000\n4 True 3000 3000\n1\n");

  r = RunCli("hourly " + Path("house.dxf") + " -o " + Path("hourly.dxf") + " --select layer:建物", shado::test::Stderr::Merged);
  ASSERT_EQ(r.code, 0) << r.out;
  const Result shadows = Python(
      "import ezdxf,sys\n"
      "m=ezdxf.readfile(sys.argv[1]).modelspace()\n"
      "p=[e for e in m.query('LWPOLYLINE[layer==\"SHADO_JIKOKU\"]')]\n"
      "print(len(p) > 0, max(abs(x) for e in p for x,y,*_ in e.get_points()) > 12000)\n",
      Path("hourly.dxf"));
  // The second value is true when some shadow vertex lies more than 12000 units from the origin in
  // x.
  EXPECT_EQ(shadows.out, "True True\n");
}

TEST_F(CliDraw, TheFirstErrorStopsTheScriptWithItsLineAndNothingIsWritten) {
  std::ofstream(Path("bad.scr")) << "; a plan\nLINE 0,0 1000,0\n\nCIRCLE 0,0 zero\nLINE 0,0 0,1000\n\n";
  const std::string in = std::string(SHADO_EXAMPLES_DIR) + "/apartment.dxf";
  const Result r = Draw(in + " -o " + Path("out.dxf") + " --script " + Path("bad.scr"));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("bad.scr:4: 正の数値、または点を指定してください。"), std::string::npos) << r.out;
  // Even the valid LINE before the error leaves no out.dxf behind.
  EXPECT_FALSE(fs::exists(Path("out.dxf")));
  // A run without --script is a usage error, exit 2, not the script error's 1.
  EXPECT_EQ(Draw(in + " -o " + Path("out.dxf")).code, 2);  // --script is required
}

}  // namespace
