// shado-cli sheet as a user runs it: the PDF read back by poppler (pdfinfo, pdftotext, pdftoppm) beside
// what check, points and sun print for the same input, a line measured on the rendered page, and the
// file's bytes across runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CliDrawings.h"
#include "CliRun.h"

namespace fs = std::filesystem;

namespace {

using Result = shado::test::ShellResult;

// All three poppler tools must be at their fixed /usr/bin paths; if one is missing, SetUp skips
// the test.
bool HavePoppler() {
  return fs::exists("/usr/bin/pdfinfo") && fs::exists("/usr/bin/pdftotext") && fs::exists("/usr/bin/pdftoppm");
}

// Reads the whole file as bytes, so two PDFs can be compared exactly; a file that cannot be opened
// gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class CliSheet : public shado::test::CliFolder {
 protected:
  CliSheet() : CliFolder("sheet") {}
  void SetUp() override {
    if (!HavePoppler()) GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext, pdftoppm) is not installed";
  }
  // stdout only by default, so JSON and CSV can be saved straight to files; withStderr merges
  // stderr for the error messages.
  Result Cli(const std::string& args, bool withStderr = false) {
    return RunCli(args, withStderr ? shado::test::Stderr::Merged : shado::test::Stderr::Dropped);
  }
  // The site and the two boxes (kSiteAndTwoBoxes) in in.dxf.
  void MakeDrawing() {
    const Result made = Python(shado::test::kSiteAndTwoBoxes, Path("in.dxf"));
    ASSERT_EQ(made.code, 0) << made.out;
  }
};

// The sample apartment: four A3 pages (the writer rounds the page to whole points: 1191 x 842); the verdict and the longest shadows are check's, the sun table
// is sun's and the point table is points' for the same settings.
TEST_F(CliSheet, TheSamplesSheetSaysWhatCheckPointsAndSunSay) {
  const std::string in = std::string(SHADO_EXAMPLES_DIR) + "/apartment.dxf";
  const std::string common = " --select layer:建物 --eval-step 60";
  const std::string at = " --at 5000,45000,北 --at 30000,50000";
  // check, points and sun are run alone with the sheet's settings, and their outputs saved in the
  // folder for the Python reader to compare with the PDF.
  const Result check = Cli("check " + in + common + " --site layer:敷地 --json");
  // The sample may pass (0) or fail (3); either verdict will do, as long as the sheet's code
  // matches it.
  ASSERT_TRUE(check.code == 0 || check.code == 3) << check.out;
  std::ofstream(Path("check.json")) << check.out;
  const Result points = Cli("points " + in + " --select layer:建物" + at + " --csv");
  ASSERT_EQ(points.code, 0) << points.out;
  std::ofstream(Path("points.csv")) << points.out;
  const Result sun = Cli("sun --csv");
  ASSERT_EQ(sun.code, 0) << sun.out;
  std::ofstream(Path("sun.csv")) << sun.out;

  const Result sheet = Cli("sheet " + in + common + " --site layer:敷地 -o " + Path("sheet.pdf") + at +
                           " --title 'サンプル集合住宅'");
  // The sheet's exit code follows its verdict, so it must equal check's.
  EXPECT_EQ(sheet.code, check.code) << sheet.out;

  // Pages and page size come from pdfinfo, each page's text from pdftotext -layout,
  // NFKC-normalised. Page 2 must carry check's verdict and largest hours at two decimals, page 1
  // the hourly diagram, the title and 1/4 with whitespace removed, page 3 every sun row joined by
  // spaces and the input's file name, page 4 every point row with its empty fields left out.
  const Result read = Python(R"(
import csv, json, subprocess, sys, unicodedata
pdf, folder = sys.argv[1], sys.argv[2]
info = subprocess.run(['pdfinfo', pdf], capture_output=True, text=True).stdout
print([l.split(':', 1)[1].strip() for l in info.splitlines() if l.startswith(('Pages', 'Page size'))])
def page(n):  # NFKC: the font maps some ideographs to their radicals' code points (⽇ for 日)
    text = subprocess.run(['pdftotext', '-layout', '-f', str(n), '-l', str(n), pdf, '-'], capture_output=True, text=True).stdout
    return unicodedata.normalize('NFKC', text)
j = json.load(open(folder + '/check.json'))
eq = page(2)
print(('判定: 適合' if j['pass'] else '判定: 不適合') in eq, '5m超 最大 %.2f h' % j['maxNearHours'] in eq,
      '10m超 最大 %.2f h' % j['maxFarHours'] in eq, '時刻日影図' in page(1), '1/4' in ''.join(page(1).split()), '4/4' in ''.join(page(4).split()))
sun_page = ' '.join(page(3).split())
rows = list(csv.DictReader(open(folder + '/sun.csv')))
print(len(rows) > 0 and all(' '.join([r['time'], r['azimuth'], r['altitude'], r['ratio'], r['direction']]) in sun_page for r in rows))
pts = list(csv.DictReader(open(folder + '/points.csv')))
pt_page = ' '.join(page(4).split())
print(len(pts), all(' '.join(v for v in [r['no'], r['x'], r['y'], r['name'], r['duration'], r['in1'], r['out1']] if v) in pt_page for r in pts))
print('サンプル集合住宅' in page(1), 'apartment.dxf' in page(3))
)",
                             Path("sheet.pdf") + " " + dir_.string());
  // Four A3 pages, every comparison true, and both --at points found in the table.
  EXPECT_EQ(read.out,
            "['4', '1191 x 842 pts (A3)']\n"
            "True True True True True True\n"
            "True\n"
            "2 True\n"
            "True True\n");
}

// Lines at the stated scale: the 30 m side of the site is 150 mm at 1:200 on the equal-time page
// (rendered at 254 dpi, 10 pixels a millimetre), and the paper follows --paper.
TEST_F(CliSheet, LinesAreAtTheStatedScale) {
  MakeDrawing();
  const std::string args =
      "sheet " + Path("in.dxf") + " --select layer:LOW --site layer:SITE --limits 4,2.5 --plane 4 --eval-step 60";
  const Result a3 = Cli(args + " --scale 200 -o " + Path("a3.pdf"));
  ASSERT_EQ(a3.code, 0) << a3.out;
  EXPECT_NE(a3.out.find("scale: 1:200 1:200"), std::string::npos) << a3.out;
  // The A2 run is only read back for its page size.
  const Result a2 = Cli(args + " --paper A2 -o " + Path("a2.pdf"));
  ASSERT_EQ(a2.code, 0) << a2.out;

  // Page 2 of the A3 sheet is rendered at 254 dpi, 10 pixels a millimetre. Every seventh row is
  // scanned for green pixels, grouped into runs of adjacent columns; the first row with exactly
  // two runs gives the distance between their centres. The 30 m side at 1:200 is 30000 / 200 = 150
  // mm, so 1500 pixels, within one. The PPM header is split on its first three newlines, which
  // takes it to hold no comment line.
  const Result read = Python(R"(
import subprocess, sys
a3, a2, folder = sys.argv[1:4]
info = subprocess.run(['pdfinfo', a2], capture_output=True, text=True).stdout
print([l.split(':', 1)[1].strip() for l in info.splitlines() if l.startswith('Page size')])
subprocess.run(['pdftoppm', '-r', '254', '-f', '2', '-l', '2', a3, folder + '/p'], check=True)
import glob
data = open(glob.glob(folder + '/p*.ppm')[0], 'rb').read()
# P6 header: magic, width height, maxval
parts = data.split(b'\n', 3)
w, h = map(int, parts[1].split())
pix = parts[3]
def green(x, y):
    r, g, b = pix[3 * (y * w + x): 3 * (y * w + x) + 3]
    return g > 90 and r < 80 and b < 80
# The site's green sides: the columns of green along rows, their runs' centres.
best = None
for y in range(0, h, 7):
    xs = [x for x in range(w) if green(x, y)]
    if not xs:
        continue
    runs, start = [], xs[0]
    for a, b in zip(xs, xs[1:] + [None]):
        if b is None or b != a + 1:
            runs.append((start + a) / 2)
            start = b
    if len(runs) == 2:
        best = runs[1] - runs[0]
        break
print(best is not None and abs(best - 1500) <= 1, best)
)",
                             Path("a3.pdf") + " " + Path("a2.pdf") + " " + dir_.string());
  // Only the first line is compared exactly: A2 is 1684 x 1191 points.
  EXPECT_EQ(read.out.substr(0, read.out.find('\n') + 1), "['1684 x 1191 pts (A2)']\n") << read.out;
  // The measured distance follows "True " and may vary, so only the start of that line is matched.
  EXPECT_NE(read.out.find("\nTrue "), std::string::npos) << read.out;
}

// The same input gives the same bytes; the verdict sets the exit code; a failed run leaves the file
// that was there, and a wrong option is a usage error.
TEST_F(CliSheet, SameBytesExitCodesAndNoHalfFile) {
  MakeDrawing();
  const std::string in = Path("in.dxf");
  const std::string rule = " --site layer:SITE --limits 4,2.5 --plane 4 --eval-step 60";
  ASSERT_EQ(Cli("sheet " + in + " --select layer:LOW" + rule + " -o " + Path("one.pdf")).code, 0);
  ASSERT_EQ(Cli("sheet " + in + " --select layer:LOW" + rule + " -o " + Path("two.pdf")).code, 0);
  const std::string one = ReadFile(Path("one.pdf"));
  EXPECT_GT(one.size(), 1000u);
  EXPECT_TRUE(one == ReadFile(Path("two.pdf"))) << "two runs differ";
  // Either the file has no CreationDate and both finds give npos, or its first one carries the
  // fixed stamp rather than the time of the run.
  EXPECT_EQ(one.find("CreationDate (D:2000"), one.find("CreationDate (D:")) << "a date of the run is in the file";

  // A failing verdict exits 3 yet still writes its sheet.
  EXPECT_EQ(Cli("sheet " + in + " --select layer:HIGH" + rule + " -o " + Path("high.pdf")).code, 3);
  EXPECT_TRUE(fs::exists(Path("high.pdf")));

  // kept.pdf holds a marker text; every refused run below targets it and must leave its bytes as
  // they were.
  std::ofstream(Path("kept.pdf")) << "before";
  struct Case {
    std::string args;
    int code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"--select layer:LOW --site layer:NONE", 1, "holds no site outline"},
      {"--select layer:LOW --site layer:SITE --limits 2,3", 1, "must not exceed"},
      {"--select layer:LOW --site layer:SITE --paper A4", 2, "--paper"},
      {"--select layer:LOW --site layer:SITE --at 1,x", 2, "--at"},
  };
  // Usage errors (2) and input errors (1) alike must leave kept.pdf untouched.
  for (const Case& c : cases) {
    const Result r = Cli("sheet " + in + " " + c.args + " -o " + Path("kept.pdf"), true);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
    EXPECT_EQ(ReadFile(Path("kept.pdf")), "before") << c.args;
  }
  // An output folder that does not exist is an input error, exit 1, and no file appears there.
  const Result nowhere = Cli("sheet " + in + " --select layer:LOW" + rule + " -o " + Path("no/such/dir/x.pdf"), true);
  EXPECT_EQ(nowhere.code, 1) << nowhere.out;
  EXPECT_FALSE(fs::exists(Path("no/such/dir/x.pdf")));
}

// With the sky-factor check's options its comparison table is added, paged, with skycheck's points,
// triangle values (planned rounded down) and verdict; then each point's sky maps, two points to an A3
// page, labelled with the point's number, position and both values. The same input gives the same bytes.
TEST_F(CliSheet, TheSkyFactorCheckAddsItsComparisonTable) {
  MakeDrawing();
  const std::string in = Path("in.dxf");
  // The sky-factor options: --kind and --zone together; --zone alone is refused at the end of the
  // test.
  const std::string sky = " --select layer:LOW --site layer:SITE --kind adjacent --zone res1";
  // skycheck's JSON gives the points, their triangle values to four decimals and the verdict that
  // the sheet's table must repeat.
  const Result check = Cli("skycheck " + in + sky + " --json");
  ASSERT_EQ(check.code, 0) << check.out;
  std::ofstream(Path("sky.json")) << check.out;
  const Result sheet = Cli("sheet " + in + sky + " --limits 4,2.5 --plane 4 --eval-step 60 -o " + Path("sky.pdf"));
  ASSERT_EQ(sheet.code, 0) << sheet.out;
  // Table values are read from page 4 on, matched by point number and x, y to whole units. Planned
  // values are rounded down to three decimals, so 0.4567 shows as 0.456 and the table minus the
  // JSON lies in (-0.0011, 0.0001]. Map pages hold two points each, so 3 points take (3 + 1) // 2
  // = 2 pages, and the page count is 4 plus table and map pages. Conforming values on the maps are
  // rounded up, 0.4561 to 0.457.
  const Result read = Python(R"(
import json, re, subprocess, sys, unicodedata
pdf, folder = sys.argv[1], sys.argv[2]
j = json.load(open(folder + '/sky.json'))
info = subprocess.run(['pdfinfo', pdf], capture_output=True, text=True).stdout
pages = int([l.split(':', 1)[1] for l in info.splitlines() if l.startswith('Pages')][0])
text = ' '.join(unicodedata.normalize('NFKC', subprocess.run(['pdftotext', '-layout', '-f', '4', pdf, '-'],
                                                              capture_output=True, text=True).stdout).split())
def planned(p):  # the table's value of the point's row
    m = re.search(r'(?:^| )%d %.0f %.0f (\d+\.\d{3}) ' % (p['no'], p['x'], p['y']), text)
    return float(m.group(1)) if m else -1
# Rounded down to 0.001 from the four decimals skycheck prints.
rows = all(-0.0011 < planned(p) - p['plannedTriangles'] <= 0.0001 for p in j['points'])
print(pages > 4, len(j['points']) > 0, rows, ('判定: 適合' if j['pass'] else '判定: 不適合') in text)
def page(n):
    return ' '.join(unicodedata.normalize('NFKC', subprocess.run(['pdftotext', '-layout', '-f', str(n), '-l', str(n), pdf, '-'],
                                                                 capture_output=True, text=True).stdout).split())
texts = [page(n) for n in range(5, pages + 1)]
tables = sum('天空率比較表' in t for t in texts)
maps = [t for t in texts if '天空図と求積表' in t]
def labelled(p):  # planned rounded down, conforming rounded up, on one page of maps
    pattern = r'測定点 %d \(%.0f, %.0f\) 計画 (\d+\.\d{3}) %% 適合 (\d+\.\d{3}) %%' % (p['no'], p['x'], p['y'])
    found = [m for m in (re.search(pattern, t) for t in maps) if m]
    if len(found) != 1: return False
    a, b = float(found[0].group(1)), float(found[0].group(2))
    return -0.0011 < a - p['plannedTriangles'] <= 0.0001 and -0.0001 <= b - p['conformingTriangles'] < 0.0011
print(len(maps) == (len(j['points']) + 1) // 2, pages == 4 + tables + len(maps), all(labelled(p) for p in j['points']),
      all('三斜面積合計' in t and '天空図円面積' in t for t in maps))
)",
                             Path("sky.pdf") + " " + dir_.string());
  EXPECT_EQ(read.out, "True True True True\nTrue True True True\n");
  // A second run with the sky maps must match the first byte for byte.
  ASSERT_EQ(Cli("sheet " + in + sky + " --limits 4,2.5 --plane 4 --eval-step 60 -o " + Path("sky2.pdf")).code, 0);
  EXPECT_TRUE(ReadFile(Path("sky.pdf")) == ReadFile(Path("sky2.pdf"))) << "two runs with the sky maps differ";
  // --zone without --kind is a usage error, exit 2.
  const Result bad = Cli("sheet " + in + " --select layer:LOW --site layer:SITE --zone res1 -o " + Path("x.pdf"), true);
  EXPECT_EQ(bad.code, 2) << bad.out;
  EXPECT_NE(bad.out.find("need --kind"), std::string::npos) << bad.out;
}

}  // namespace
