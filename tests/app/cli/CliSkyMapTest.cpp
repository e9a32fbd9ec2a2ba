// shado-cli skymap as a user runs it: a type B map of the sample apartment with both tables, placed at
// the points given, read back by ezdxf (blocks exploded, entities on the layers set), its PNG, and the
// batch row of maps.
#include <gtest/gtest.h>

#include "CliRun.h"


#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using Result = shado::test::ShellResult;

Result Shell(const std::string& command) { return shado::test::RunShell(command, true); }

class CliSkyMap : public shado::test::CliFolder {
 protected:
  CliSkyMap() : CliFolder("skymap") {}
  Result Cli(const std::string& args) { return RunCli(args, shado::test::Stderr::Merged); }
};

const char* kCheck =
    "import ezdxf,sys\n"
    "d=ezdxf.readfile(sys.argv[1])\n"
    "m=d.modelspace()\n"
    "n=lambda q: len(m.query(q))\n"
    "t=lambda l: [e.dxf.text for e in m.query('TEXT[layer==\"%s\"]' % l)]\n"
    "rim=[c for c in m.query('CIRCLE[layer==\"SHADO_TENKU\"]') if abs(c.dxf.radius-20000)<1e-6]\n"
    "print(n('INSERT'), len([b for b in d.blocks if b.name.upper().startswith('TENKU_')]),\n"
    "  [(round(c.dxf.center.x),round(c.dxf.center.y)) for c in rim],\n"
    "  n('LINE[layer==\"SHADO_TMEMORI\"]'), n('LINE[layer==\"SHADO_TMEMORI\" & linetype==\"HIDDEN2\"]'),\n"
    "  n('CIRCLE[layer==\"SHADO_TMEMORI\"]'), n('LINE[layer==\"SHADO_THATCH\"]')>0,\n"
    "  n('LWPOLYLINE[layer==\"SHADO_TENKU\"]')>0, n('LINE[layer==\"SHADO_TSANSYA\"]')>0,\n"
    "  '求積:計画' in t('SHADO_TENKU'), '測定点 南1' in t('SHADO_TENKU'),\n"
    "  '三斜計算　　天空率' in t('SHADO_TSANSYA'), '建物位置確認表' in t('SHADO_TTATEITI'), '[1]' in t('SHADO_TTATEITI'))\n"
    "print([s for s in t('SHADO_TENKU') if s.startswith('天空率 = ')][0])\n"
    "h=[e for e in m.query('TEXT[layer==\"SHADO_TSANSYA\"]') if e.dxf.text=='三角形No.'][0]\n"
    "print(round(h.dxf.align_point.x), round(h.dxf.align_point.y))\n";

}  // namespace

TEST_F(CliSkyMap, TypeBMapWithBothTablesAndABatchRow) {
  const std::string in = std::string(SHADO_EXAMPLES_DIR) + "/apartment.dxf";
  const std::string settings =
      " --scale 200 --set Tenku.HankeiB=100 --set Tenku.MojiB=5 --set Tenku.MemoriB=30 --set Tenku.HatchB=10"
      " --set Tenku.Menseki=1 --set Tenku.KyusekiB=1 --set Tenku.tateitiB=1";
  // The map, then the area table, then the position table, each where its --point says.
  Result r = Cli("skymap " + in + " -o " + Path("b.dxf") + " --select layer:建物 --type B --at 10000,-8000,南1" +
                 settings + " --point 100000,0 --point 130000,30000 --point 130000,-30000 --png " + Path("b.png"));
  ASSERT_EQ(r.code, 0) << r.out;
  std::ofstream(Path("check.py")) << kCheck;
  const Result check = Shell("/usr/bin/python3 " + Path("check.py") + " " + Path("b.dxf"));
  ASSERT_EQ(check.code, 0) << check.out;
  const std::string first = check.out.substr(0, check.out.find('\n'));
  EXPECT_EQ(first, "0 0 [(100000, 0)] 12 8 1 True True True True True True True True") << check.out;
  // The result text carries the planned value that sky computes for the same point.
  const Result sky = Shell("QT_QPA_PLATFORM=offscreen " + std::string(SHADO_BINARY_DIR) + "/bin/shado-cli sky " + in +
                           " --select layer:建物 --at 10000,-8000 --csv" + settings + " --settings " +
                           Path("Shado.ini") + " 2>/dev/null | tail -1 | cut -d, -f6");
  ASSERT_EQ(sky.code, 0);
  std::string planned = sky.out.substr(0, sky.out.find('\n'));
  EXPECT_NE(check.out.find("天空率 = " + planned + "%\n"), std::string::npos) << check.out << planned;
  // The table's heading row where the second point put its top-left corner (pitch 2 × 1000).
  EXPECT_NE(check.out.find("\n134000 29000\n"), std::string::npos) << check.out;
  std::ifstream png(Path("b.png"), std::ios::binary);
  char magic[4] = {};
  png.read(magic, 4);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");

  // 一括: three maps from the centre at the X pitch (500 paper mm at 1:200), no tables.
  r = Cli("skymap " + in + " -o " + Path("batch.dxf") + " --select layer:建物 --type B --batch --at 10000,-8000 "
          "--at 25000,-20000 --at 40000,15000" + settings + " --set Tenku.IkkatsuB=500 --point 0,100000");
  ASSERT_EQ(r.code, 0) << r.out;
  std::ofstream(Path("batch.py")) << "import ezdxf,sys\n"
                                     "m=ezdxf.readfile(sys.argv[1]).modelspace()\n"
                                     "print(sorted(round(c.dxf.center.x) for c in m.query('CIRCLE[layer==\"SHADO_TENKU\"]')"
                                     " if abs(c.dxf.radius-20000)<1e-6), len(m.query('*[layer==\"SHADO_TSANSYA\"]')),"
                                     " len(m.query('*[layer==\"SHADO_TTATEITI\"]')), len(m.query('INSERT')))\n";
  const Result batch = Shell("/usr/bin/python3 " + Path("batch.py") + " " + Path("batch.dxf"));
  EXPECT_EQ(batch.out, "[0, 100000, 200000] 0 0 0\n");

  // --batch needs the centre.
  r = Cli("skymap " + in + " -o " + Path("c.dxf") + " --select layer:建物 --batch --at 10000,-8000");
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find("--point"), std::string::npos) << r.out;
}
