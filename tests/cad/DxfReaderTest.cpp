// The DXF reader on small drawings written here, on third-party drawings and
// on broken files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cad/DxfReader.h"

using shado::TAcadPoint;
using namespace shado::cad;

namespace {

namespace fs = std::filesystem;

// One message the reader would have shown, captured by the fixture's hook so tests can check both
// its text and its caption.
struct Box {
  std::string text, caption;
};

struct DxfReaderTest : ::testing::Test {
  // Each test gets its own directory, named from the process id and the test name, so separate
  // tests and parallel runs of the suite never share files. The destructor removes it.
  DxfReaderTest() {
    dir = fs::temp_directory_path() / ("shado_dxfreader_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    // Captures every message the reader raises into `boxes` instead of showing it, so tests can
    // assert how many appeared and what they said.
    reader.MessageBox = [this](const std::string& t, const std::string& c) { boxes.push_back({t, c}); };
  }
  ~DxfReaderTest() override { fs::remove_all(dir); }

  // Writes in binary mode so "\n" stays one byte; the cut-file test counts newlines in the string
  // and expects the reader's line numbers to match. Repeated calls overwrite the same default
  // file.
  std::string Write(const std::string& bytes, const std::string& name = "t.dxf") {
    const std::string path = (dir / name).string();
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the reader opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Passes false as the second argument, which the busy test shows suppresses the busy message;
  // malformed files still raise one. `version` and `status` receive the reader's outputs.
  TDxfReadResult Read(const std::string& bytes) { return reader.ReadDxfFile(Write(bytes), false, version, status); }

  fs::path dir;
  TDxfReader reader;
  std::vector<Box> boxes;
  std::string version, status;
};

// Pairs "code\nvalue\n" from a list.
std::string Pairs(std::initializer_list<std::pair<int, std::string>> pairs) {
  // Each pair becomes two lines, code then value; {{0,"LINE"},{8,"A"}} gives "0\nLINE\n8\nA\n",
  // which is what the line-number assertions count on.
  std::string s;
  for (const auto& [c, v] : pairs) s += std::to_string(c) + "\n" + v + "\n";
  return s;
}

std::string Header(const std::string& acadver, const std::string& codepage = "") {
  std::string s = Pairs({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, acadver}});
  // An empty code page leaves $DWGCODEPAGE out entirely, so the reader has to decide the encoding
  // without it.
  if (!codepage.empty()) s += Pairs({{9, "$DWGCODEPAGE"}, {3, codepage}});
  return s + Pairs({{0, "ENDSEC"}});
}

std::string LayerTable(const std::string& name, int color) {
  // The linetype is written lower case as "hidden"; the first test expects "HIDDEN", so the reader
  // upper-cases it.
  return Pairs({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LTYPE"}, {0, "LTYPE"}, {2, "A"},
                {0, "ENDTAB"}, {0, "TABLE"}, {2, "LAYER"}, {70, "1"}, {0, "LAYER"}, {2, name},
                {70, "0"}, {62, std::to_string(color)}, {6, "hidden"}, {0, "ENDTAB"}, {0, "ENDSEC"}});
}

std::string LineOn(const std::string& layer, double x0 = 0, double x1 = 1000) {
  // Eight pairs, so sixteen lines per LINE. std::to_string writes doubles with six decimals, e.g.
  // "1000.000000".
  return Pairs({{0, "LINE"}, {8, layer}, {10, std::to_string(x0)}, {20, "0"}, {30, "0"},
                {11, std::to_string(x1)}, {21, "0"}, {31, "0"}});
}

std::string Entities(const std::string& body) {
  return Pairs({{0, "SECTION"}, {2, "ENTITIES"}}) + body + Pairs({{0, "ENDSEC"}, {0, "EOF"}});
}

TEST_F(DxfReaderTest, ByLayerColourComesFromTheLayerTableOrAnAppendedLayer) {
  // With a layer table, a LINE that has no colour of its own takes colour 3 from its layer.
  EXPECT_EQ(Read(Header("AC1015") + LayerTable("A", 3) + Entities(LineOn("A"))), TDxfReadResult::Read);
  EXPECT_EQ(version, "AC1015");
  EXPECT_EQ(status, "");
  ASSERT_EQ(reader.DxfLines.size(), 1u);
  EXPECT_EQ(reader.DxfLines[0].color, 3);
  EXPECT_EQ(reader.DxfLines[0].ed.x, 1000);
  ASSERT_EQ(reader.DxfLayers.size(), 1u);
  EXPECT_EQ(reader.DxfLayers[0].ltype, "HIDDEN");

  // Without a table, layer "A" is appended with colour 7 and CONTINUOUS; the counts of 1 also show
  // that each read starts from empty lists.
  EXPECT_EQ(Read(Entities(LineOn("A"))), TDxfReadResult::Read);
  ASSERT_EQ(reader.DxfLines.size(), 1u);
  EXPECT_EQ(reader.DxfLines[0].color, 7);
  ASSERT_EQ(reader.DxfLayers.size(), 1u);
  EXPECT_EQ(reader.DxfLayers[0].Name, "A");
  EXPECT_EQ(reader.DxfLayers[0].color, 7);
  EXPECT_EQ(reader.DxfLayers[0].ltype, "CONTINUOUS");

  // Layer names are compared exactly; a drawing without any gets layer "0".
  EXPECT_EQ(reader.GetLayerColor("a"), 7);
  // "a" does not match "A", so the lookup appended a second layer and returned 7.
  EXPECT_EQ(reader.DxfLayers.size(), 2u);
  EXPECT_EQ(Read(Entities("")), TDxfReadResult::Read);
  ASSERT_EQ(reader.DxfLayers.size(), 1u);
  EXPECT_EQ(reader.DxfLayers[0].Name, "0");
  EXPECT_TRUE(boxes.empty());
}

// Entities inside BLOCKS (the LINE at x=5 and the CIRCLE) must not reach the lists, and HATCH is
// not collected at all.
TEST_F(DxfReaderTest, BlocksAreSkippedAndEntitiesGetTheirFields) {
  const std::string blocks =
      Pairs({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "B1"}}) + LineOn("0", 5, 6) +
      Pairs({{0, "CIRCLE"}, {10, "0"}, {20, "0"}, {40, "5"}, {0, "ENDBLK"}, {0, "ENDSEC"}});
  const std::string body =
      LineOn("0") +
      // an LWPOLYLINE, then a POLYLINE of three VERTEX entities
      Pairs({{0, "LWPOLYLINE"}, {8, "0"}, {62, "2"}, {90, "2"}, {70, "1"}, {38, "250"}, {10, "0"}, {20, "0"},
             {42, "1"}, {10, "10"}, {20, "0"}}) +
      Pairs({{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "500"}, {70, "8"}}) +
      Pairs({{0, "VERTEX"}, {8, "0"}, {10, "1"}, {20, "2"}, {30, "3"}, {0, "VERTEX"}, {8, "0"}, {10, "4"},
             {20, "5"}, {30, "6"}, {42, "-0.5"}, {0, "VERTEX"}, {8, "0"}, {10, "7"}, {20, "8"}, {30, "9"},
             {0, "SEQEND"}}) +
      // a TEXT without group 1, one with, and an MTEXT in chunks
      Pairs({{0, "TEXT"}, {8, "0"}, {10, "1"}, {20, "1"}, {40, "2.5"}}) +
      Pairs({{0, "TEXT"}, {8, "0"}, {10, "1"}, {20, "1"}, {40, "2.5"}, {1, "abc"}, {73, "2"}}) +
      Pairs({{0, "MTEXT"}, {8, "0"}, {3, "first "}, {1, "second"}}) +
      Pairs({{0, "ARC"}, {8, "0"}, {10, "1"}, {20, "2"}, {40, "3"}, {50, "10"}, {51, "350"}, {39, "4"},
             {210, "0"}, {220, "0"}, {230, "-1"}}) +
      Pairs({{0, "ELLIPSE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "30"}, {21, "0"}, {40, "0.5"}, {41, "0"},
             {42, "3.14"}}) +
      Pairs({{0, "INSERT"}, {8, "0"}, {2, "B1"}, {10, "7"}, {20, "8"}, {42, "2"}, {50, "30"}}) +
      Pairs({{0, "HATCH"}, {8, "0"}, {10, "99"}});
  // EntityCount is 8 here: 1 line, 2 polylines, 2 texts (the TEXT lacking group 1 is dropped), 1
  // arc, 1 ellipse and 1 insert; vertices are not counted.
  EXPECT_EQ(Read(Header("AC1015") + blocks + Entities(body)), TDxfReadResult::Read);

  ASSERT_EQ(reader.DxfLines.size(), 1u);
  EXPECT_EQ(reader.DxfLines[0].st.x, 0);
  EXPECT_TRUE(reader.DxfCircles.empty());

  ASSERT_EQ(reader.DxfPolylines.size(), 2u);
  EXPECT_EQ(reader.DxfPolylines[0].ihand, 0);
  EXPECT_EQ(reader.DxfPolylines[0].Koudo, 250);
  EXPECT_EQ(reader.DxfPolylines[0].color, 2);
  EXPECT_EQ(reader.DxfPolylines[1].ihand, 1);
  EXPECT_EQ(reader.DxfPolylines[1].code70, 8);
  EXPECT_EQ(reader.DxfPolylines[1].color, 7);
  EXPECT_EQ(reader.DxfPolylines[1].Koudo, 500);  // the POLYLINE's own z is its elevation
  // Two vertices from the LWPOLYLINE (ihand 0) and three from the POLYLINE (ihand 1); ihand is the
  // index of the owning polyline.
  ASSERT_EQ(reader.DxfVertices.size(), 5u);
  EXPECT_EQ(reader.DxfVertices[0].ihand, 0);
  EXPECT_EQ(reader.DxfVertices[0].code42, 1);
  EXPECT_EQ(reader.DxfVertices[1].code10.x, 10);
  for (int i = 2; i < 5; ++i) EXPECT_EQ(reader.DxfVertices[i].ihand, 1);
  EXPECT_EQ(reader.DxfVertices[3].code10.y, 5);
  EXPECT_EQ(reader.DxfVertices[3].code10.z, 6);
  EXPECT_EQ(reader.DxfVertices[3].code42, -0.5);

  ASSERT_EQ(reader.DxfTexts.size(), 2u);
  EXPECT_EQ(reader.DxfTexts[0].str, "abc");
  // Absent group 41 reads as 1.0.
  EXPECT_EQ(reader.DxfTexts[0].code41, 1.0);
  EXPECT_EQ(reader.DxfTexts[0].code73, 2);
  // MTEXT group 3 chunks come before group 1 and are joined in file order.
  EXPECT_EQ(reader.DxfTexts[1].str, "first second");
  EXPECT_TRUE(reader.DxfTexts[1].mtflag);

  ASSERT_EQ(reader.DxfArcs.size(), 1u);
  EXPECT_EQ(reader.DxfArcs[0].st, 10);
  EXPECT_EQ(reader.DxfArcs[0].ed, 350);
  EXPECT_EQ(reader.DxfArcs[0].atsumi, 4);
  EXPECT_EQ(reader.DxfArcs[0].code210.z, -1);
  ASSERT_EQ(reader.DxfEllipses.size(), 1u);
  EXPECT_EQ(reader.DxfEllipses[0].endpoint.x, 30);
  EXPECT_EQ(reader.DxfEllipses[0].henpei, 0.5);
  EXPECT_EQ(reader.DxfEllipses[0].owari, 3.14);
  ASSERT_EQ(reader.DxfInserts.size(), 1u);
  EXPECT_EQ(reader.DxfInserts[0].name, "B1");
  // Only y was given as 2 (group 42); x keeps its default of 1.
  EXPECT_EQ(reader.DxfInserts[0].scale.x, 1);
  EXPECT_EQ(reader.DxfInserts[0].scale.y, 2);
  EXPECT_EQ(reader.DxfInserts[0].rotate, 30);
  EXPECT_EQ(reader.EntityCount(), 8u);
}

TEST_F(DxfReaderTest, ShiftJisDrawingIsDecodedByItsCodePage) {
  const std::string site = "\x95\x7e\x92\x6e";                  // 敷地
  const std::string text = "\x93\xfa\x89\x65\x83\x5c\x95\x5c";  // 日影ソ表 (a trail byte 0x5C)
  const std::string body = LineOn(site) + Pairs({{0, "TEXT"}, {8, site}, {10, "0"}, {20, "0"}, {1, text}});
  // The same Shift-JIS bytes must decode with an explicit ANSI_932 and with no code page at all.
  for (const std::string& codepage : {std::string("ANSI_932"), std::string()}) {
    SCOPED_TRACE(codepage);
    EXPECT_EQ(Read(Header("AC1009", codepage) + LayerTable(site, 5) + Entities(body)), TDxfReadResult::Read);
    ASSERT_EQ(reader.DxfLayers.size(), 1u);
    EXPECT_EQ(reader.DxfLayers[0].Name, "敷地");
    ASSERT_EQ(reader.DxfLines.size(), 1u);
    // The line's layer name is decoded the same way as the table's, so it still matches and gets
    // colour 5.
    EXPECT_EQ(reader.DxfLines[0].layer, "敷地");
    EXPECT_EQ(reader.DxfLines[0].color, 5);
    ASSERT_EQ(reader.DxfTexts.size(), 1u);
    EXPECT_EQ(reader.DxfTexts[0].str, "日影ソ表");
  }
  // A Latin code page reads the same bytes as its own characters.
  EXPECT_EQ(Read(Header("AC1009", "ANSI_1252") + Entities(LineOn("\xe9t\xe9"))), TDxfReadResult::Read);
  // Byte 0xE9 read under ANSI_1252 comes out as é.
  EXPECT_EQ(reader.DxfLines.at(0).layer, "été");
}

TEST_F(DxfReaderTest, Utf8FromAc1021OnAndEscapesInEveryVersion) {
  const std::string body = LineOn("敷地") + Pairs({{0, "TEXT"}, {8, "敷地"}, {1, "日影 \\U+00B0"}});
  // AC1032 text is taken as UTF-8 as it stands, while "\U+00B0" in it is still turned into its
  // character.
  EXPECT_EQ(Read(Header("AC1032") + LayerTable("敷地", 4) + Entities(body)), TDxfReadResult::Read);
  EXPECT_EQ(version, "AC1032");
  EXPECT_EQ(reader.DxfLayers.at(0).Name, "敷地");
  EXPECT_EQ(reader.DxfLines.at(0).color, 4);
  EXPECT_EQ(reader.DxfTexts.at(0).str, "日影 °");

  // Before AC1021 the host writes what its code page lacks as escapes.
  EXPECT_EQ(Read(Header("AC1015", "ANSI_1252") + Entities(LineOn("\\U+6577\\U+5730"))), TDxfReadResult::Read);
  EXPECT_EQ(reader.DxfLines.at(0).layer, "敷地");
}

TEST_F(DxfReaderTest, VectorRoutines) {
  const TAcadPoint p{3, 4, 5};
  auto same = [](const TAcadPoint& a, const TAcadPoint& b) {
    return std::fabs(a.x - b.x) < 1e-12 && std::fabs(a.y - b.y) < 1e-12 && std::fabs(a.z - b.z) < 1e-12;
  };
  // A +z normal leaves the point unchanged, and a -z normal negates x and z.
  EXPECT_TRUE(same(OcsToWcs(p, {0, 0, 1}), p));
  EXPECT_TRUE(same(OcsToWcs(p, {0, 0, -1}), TAcadPoint{-3, 4, -5}));
  // A wall facing +x: its object x axis is world y, its y axis world z.
  EXPECT_TRUE(same(OcsToWcs(p, {2, 0, 0}), TAcadPoint{5, 3, 4}));
  EXPECT_TRUE(same(UnitVector({0, 3, 4}), TAcadPoint{0, 0.6L, 0.8L}));
  // A zero vector comes back as zero, not as a division by zero.
  EXPECT_TRUE(same(UnitVector({0, 0, 0}), TAcadPoint{0, 0, 0}));
  EXPECT_TRUE(same(CrossProduct({1, 0, 0}, {0, 1, 0}), TAcadPoint{0, 0, 1}));
  // Origin plus 1·(0,1,0) + 2·(-1,0,0) + 3·(0,0,2) = (10-2, 20+1, 30+6) = (8,21,36); the third
  // axis is not normalised.
  EXPECT_TRUE(same(LocalToWorld({1, 2, 3}, {10, 20, 30}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 2}),
                   TAcadPoint{8, 21, 36}));
}

TEST_F(DxfReaderTest, MalformedPairStopsWithItsLineNumbersAndKeepsWhatWasRead) {
  struct Case {
    const char* name;
    std::string tail;
    std::string status;
  };
  // The entities section starts at line 1; the first LINE takes lines 5 to 20.
  const std::vector<Case> cases = {
      {"code not an integer", "x0\nLINE\n", "21:x0/22:LINE"},
      {"number not a number", Pairs({{0, "LINE"}, {8, "0"}, {10, "1,5"}}), "25:10/26:1,5"},
      {"colour out of range", Pairs({{0, "LINE"}, {62, "70000"}}), "23:62/24:70000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    // No header and no EOF: reading stops at the bad pair, and the LINE after it is never reached.
    const std::string file = Pairs({{0, "SECTION"}, {2, "ENTITIES"}}) + LineOn("0") + c.tail + LineOn("0");
    EXPECT_EQ(Read(file), TDxfReadResult::Malformed);
    EXPECT_EQ(status, c.status);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "DxfReport");
    std::string shown = c.status;
    // The box shows the status with spaces around each separator, e.g. "21 : x0 / 22 : LINE".
    shown.replace(shown.find(':'), 1, " : ");
    shown.replace(shown.find('/'), 1, " / ");
    // The second ':' is searched for after '/', so the first replacement is not found again.
    shown.replace(shown.find(':', shown.find('/')), 1, " : ");
    EXPECT_EQ(boxes[0].text, shown);
    ASSERT_GE(reader.DxfLines.size(), 1u);
    EXPECT_EQ(reader.DxfLines[0].ed.x, 1000);
  }
}

TEST_F(DxfReaderTest, FileCutInTheMiddleOfAnEntityIsReportedAndKeepsWhatWasRead) {
  const std::string whole = Header("AC1015") + LayerTable("A", 3) +
                            Entities(LineOn("A") + Pairs({{0, "CIRCLE"}, {8, "A"}, {10, "5"}, {20, "6"},
                                                          {40, "7"}}));
  // find gives the '\n' before "6"; +3 lands just after "6\n", where the radius code "40" begins.
  const std::size_t at = whole.find("\n6\n40\n") + 3;  // after the circle's y, before its radius
  // Cuts right after the y value, after a code with no value line, and in the middle of the code
  // ("4"); each must still keep the partial circle.
  for (const std::string& cut : {whole.substr(0, at), whole.substr(0, at + 3), whole.substr(0, at + 1)}) {
    boxes.clear();
    EXPECT_EQ(Read(cut), TDxfReadResult::Malformed);
    ASSERT_EQ(reader.DxfLines.size(), 1u);
    EXPECT_EQ(reader.DxfLines[0].color, 3);
    ASSERT_EQ(reader.DxfCircles.size(), 1u);
    EXPECT_EQ(reader.DxfCircles[0].center.y, 6);
    EXPECT_EQ(reader.DxfCircles[0].color, 3);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "DxfReport");
    EXPECT_NE(boxes[0].text.find("途中で終わっています"), std::string::npos) << boxes[0].text;
  }
  // Checks the last cut: with k newlines before `at`, the partial "4" is on line k+1 and its
  // missing value on k+2, so status ends "/k+2:".
  EXPECT_EQ(status.substr(status.find('/')), "/" + std::to_string(std::count(whole.begin(), whole.begin() + at, '\n') + 2) + ":");

  EXPECT_EQ(Read(""), TDxfReadResult::Malformed);
  EXPECT_EQ(status, "1:/2:");
}

TEST_F(DxfReaderTest, MissingFileGivesEmptyListsAnUnreadableOneIsBusy) {
  // A missing file is not an error: Read, empty lists and no message.
  EXPECT_EQ(reader.ReadDxfFile((dir / "none.dxf").string(), true, version, status), TDxfReadResult::Read);
  EXPECT_EQ(status, "");
  EXPECT_EQ(reader.EntityCount(), 0u);
  EXPECT_TRUE(boxes.empty());

  Read(Entities(LineOn("0")));
  // A directory cannot be read as a file, so it reports Busy; the line read just before is gone,
  // so lists are cleared even on this failure.
  EXPECT_EQ(reader.ReadDxfFile(dir.string(), false, version, status), TDxfReadResult::Busy);
  EXPECT_EQ(status, "busy");
  EXPECT_EQ(reader.EntityCount(), 0u);
  EXPECT_TRUE(boxes.empty());  // no owner window: nothing shown
  // Same read with true: now exactly one message appears, with caption "DxfRead".
  reader.ReadDxfFile(dir.string(), true, version, status);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "DXFファイルは使用中です．");
  EXPECT_EQ(boxes[0].caption, "DxfRead");
}

// Drawings of other programs: every text file reads to its end, the binary
// one ends in the report, none crashes.
TEST_F(DxfReaderTest, ThirdPartyDrawings) {
  // The directory comes from a macro that must be defined at compile time; the test skips when the
  // directory is absent.
  const fs::path samples = SHADO_DXF_SAMPLES_DIR;
  if (!fs::is_directory(samples)) GTEST_SKIP() << "no third-party drawings at " << samples;
  int read = 0;
  for (const auto& entry : fs::directory_iterator(samples)) {
    const std::string name = entry.path().filename().string();
    const std::string ext = entry.path().extension().string();
    if (ext != ".dxf" && ext != ".DXF") continue;
    SCOPED_TRACE(name);
    boxes.clear();
    const TDxfReadResult r = reader.ReadDxfFile(entry.path().string(), false, version, status);
    // The binary drawing is expected to fail as malformed with one message, and it does not count
    // towards `read`.
    if (name == "bin_dxf_r2000.dxf") {
      EXPECT_EQ(r, TDxfReadResult::Malformed);
      EXPECT_EQ(boxes.size(), 1u);
      continue;
    }
    EXPECT_EQ(r, TDxfReadResult::Read) << status;
    EXPECT_FALSE(reader.DxfLayers.empty());
    ++read;
  }
  EXPECT_GT(read, 10);

  // An R2018 drawing of another program, in UTF-8.
  reader.ReadDxfFile((samples / "colors.dxf").string(), false, version, status);
  EXPECT_EQ(version, "AC1032");
  EXPECT_GT(reader.EntityCount(), 0u);
  // An R12 drawing of polylines.
  reader.ReadDxfFile((samples / "POLI-ALL210_12.DXF").string(), false, version, status);
  EXPECT_EQ(version, "AC1009");
  EXPECT_FALSE(reader.DxfPolylines.empty());
  // Each polyline owns several vertices, so vertices outnumber polylines.
  EXPECT_GT(reader.DxfVertices.size(), reader.DxfPolylines.size());
}

}  // namespace
