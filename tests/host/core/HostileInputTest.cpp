// Drawings from anywhere: what the loader accepts, the writer writes readably; numbers that do not
// fit are errors with their line; messages quote the file's bytes as text.
#include <gtest/gtest.h>
#include <iconv.h>

#include <functional>
#include <set>

#include "TestUtil.h"
#include "host/core/Document.h"

using namespace shado::host;
namespace fs = std::filesystem;

namespace {

// Strict UTF-8 check by glibc's converter (independent of our own decoder).
bool validUtf8(const std::string& s) {
  // Converting UTF-8 to UTF-8 makes iconv stop with -1 at the first invalid sequence. The output
  // buffer of twice the input plus 16 bytes leaves room for the whole copy, so success means every
  // input byte was consumed.
  iconv_t cd = iconv_open("UTF-8", "UTF-8");
  std::string out(s.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(s.data());
  size_t inLeft = s.size(), outLeft = out.size();
  char* o = out.data();
  size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  return rc != static_cast<size_t>(-1) && inLeft == 0;
}

// Handles as text, so a reloaded document can be compared with the one written, whatever their
// entity order.
std::set<std::string> handles(const Document& d) {
  std::set<std::string> hs;
  for (const Entity& e : d.modelSpace().entities()) hs.insert(e.handleString());
  return hs;
}

// The drawing a fuzzing run found: it loads, but its copy used to end in a blank line followed by
// the EOF record the writer adds.
std::string copyWritesUnreadableOutput() {
  // The value is built by concatenation because it holds a run of 42 raw 0x89 bytes. Its only
  // check is that $ACADVER still reads as AC1027 after the round trip.
  return "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1027\n  9\n$ACAACAD" + std::string(42, '\x89') +
         "MAINTVER\n 70\n105\n  9\n$DWGCODEPAGE\n  3\nANSI_125INTERSECTIONCOLOR\n 70\n257\n  9\n$DIMASSOC\n280\n2\n"
         "  9\n$PROJECTNAME\n  1\n\n  9\n$CAMERADISPLAY\n290\n0\n  9\n$LENSVER\n 70\n105\n  9\n$DWGCODEPAGE\n"
         "  3\nANSI_125INTERSECTIONCOLOR\n 70\n257\n  1\n0\n272\n9\n272\n9\n  0\nENDSEC\n 6\n  0\n\n";
}

// Builds a minimal file with $ACADVER and $DWGCODEPAGE in the header, then the caller's header
// groups and entity records. Both pieces must end in a newline, since the section ends are
// appended straight after them.
std::string drawing(const std::string& acadver, const std::string& header, const std::string& entities,
                     const std::string& codepage = "ANSI_1252") {
  return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n" + acadver + "\n9\n$DWGCODEPAGE\n3\n" + codepage + "\n" + header +
         "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// A TEXT record with handle 2A on layer 0 at the origin with height 1, ending at group 1 so the
// caller supplies the text. kTextEnd ends that value line and adds one more subclass marker.
const std::string kText = "0\nTEXT\n5\n2A\n100\nAcDbEntity\n8\n0\n100\nAcDbText\n10\n0.0\n20\n0.0\n30\n0.0\n40\n1.0\n1\n";
const std::string kTextEnd = "\n100\nAcDbText\n";

// Changing the first text makes its record written from the model instead of the file's bytes. The
// first model-space entity must be a Text, or this dereferences null.
void moveText(Document& d) {
  d.modify(*d.modelSpace().entities().begin()->as<Text>(), [](Text& t) { t.insert.x += 1; });
}
const Text& firstText(const Document& d) { return *d.modelSpace().entities().begin()->as<Text>(); }

}  // namespace

// Load -> (change) -> save -> load for every way a value read from a file goes back into one.
TEST(WriterCases, WhatIsAcceptedIsWrittenReadably) {
  // A case loads dxf, applies edit, writes and reloads the text, then runs check on the reloaded
  // document.
  struct Case {
    const char* name;
    std::string dxf;
    std::function<void(Document&)> edit;
    std::function<void(const Document&)> check;
  };
  const std::string r2013 = "AC1027";
  const Case cases[] = {
      {"blank lines after the last record, no EOF", copyWritesUnreadableOutput(), [](Document&) {},
       [](const Document& d) { EXPECT_EQ(d.headerString("$ACADVER"), "AC1027"); }},
      {"trailing CR LF, blanks and end-of-file marks",
       "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nPOINT\r\n10\r\n1\r\n20\r\n2\r\n0\r\nENDSEC\r\n \r\n\x1a", [](Document&) {},
       [](const Document& d) { EXPECT_EQ(d.modelSpace().entities().size(), 1u); }},
      {"line breaks escaped in text (UTF-8 drawing)", drawing(r2013, "", kText + "a\\U+000Ab\\U+000Dc" + kTextEnd),
       moveText, [](const Document& d) { EXPECT_EQ(firstText(d).text, "a\nb\rc"); }},
      {"line breaks escaped in text (Shift-JIS R12)",
       drawing("AC1009", "", "0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\n\x93\xfa\x89\x65\\U+000A2\n", "ANSI_932"), moveText,
       [](const Document& d) { EXPECT_EQ(firstText(d).text, "日影\n2"); }},
      {"value line ending in CR", drawing(r2013, "", kText + "abc\r\r" + kTextEnd), moveText,
       [](const Document& d) { EXPECT_EQ(firstText(d).text, "abc\r"); }},
      {"NUL and control characters in text", drawing(r2013, "", kText + std::string("a\0b\x01\x7f", 5) + kTextEnd),
       moveText, [](const Document& d) { EXPECT_EQ(firstText(d).text, std::string("a\0b\x01\x7f", 5)); }},
      {"empty values", drawing(r2013, "9\n$PROJECTNAME\n1\n\n", "0\nTEXT\n5\n2A\n8\n\n10\n0\n20\n0\n40\n1\n1\n\n"),
       moveText,
       [](const Document& d) {
         EXPECT_EQ(firstText(d).text, "");
         // The empty layer value comes back as layer 0. The header variable comes back as an empty
         // string, not the default given for an absent one.
         EXPECT_EQ(firstText(d).layer, "0");  // a record written anew names a layer
         EXPECT_EQ(d.headerString("$PROJECTNAME", "absent"), "");
       }},
      {"header variable repeated: the last one counts and changes",
       drawing(r2013, "9\n$INSUNITS\n70\n4\n9\n$INSUNITS\n70\n6\n", ""),
       [](Document& d) {
         // Of the two $INSUNITS groups (4, then 6), the later one is read.
         EXPECT_EQ(d.headerString("$INSUNITS"), "6");
         d.setHeaderVar("$INSUNITS", {{70, "1"}});
       },
       [](const Document& d) { EXPECT_EQ(d.headerString("$INSUNITS"), "1"); }},
      {"unknown codes between known ones",
       drawing(r2013, "",
               "0\nLINE\n5\n2B\n100\nAcDbEntity\n8\n0\n999\nnote\n100\nAcDbLine\n10\n1\n90\n7\n20\n2\n1\nstray\n"
               "30\n0\n11\n3\n21\n4\n31\n0\n1001\nAPP\n1000\nx\n"),
       [](Document& d) {
         // Only the end point changes. The unknown group 90, the stray group 1 and the 1001/1000
         // application data must still be in the written record.
         d.modify(*d.modelSpace().entities().begin()->as<Line>(), [](Line& l) { l.end.x = 5; });
       },
       [](const Document& d) {
         const Entity& e = *d.modelSpace().entities().begin();
         EXPECT_EQ(e.as<Line>()->end.x, 5);
         std::string all;
         for (const Tag& t : d.tags(e)) all += std::to_string(t.code) + "=" + t.value + ";";
         for (const char* kept : {"90=7;", "1=stray;", "1001=APP;1000=x;"})
           EXPECT_NE(all.find(kept), std::string::npos) << all;
       }},
      {"line breaks in names and header text set here", drawing(r2013, "", kText + "t" + kTextEnd),
       [](Document& d) {
         d.setLayer(*d.modelSpace().entities().begin(), "a\nb");
         d.setHeaderVar("$PROJECTNAME", {{1, "x\r\ny"}});
         // The CR LF after the digit must not stop $LUPREC from reading back as the number 4.
         d.setHeaderVar("$LUPREC", {{70, "4\r\n"}});
       },
       [](const Document& d) {
         EXPECT_EQ(d.modelSpace().entities().begin()->layer, "a\nb");
         EXPECT_EQ(d.headerString("$PROJECTNAME"), "x\r\ny");
         EXPECT_EQ(d.headerDouble("$LUPREC"), 4);
       }},
  };
  auto dir = testutil::scratch("writer-cases");
  std::vector<std::string> written;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Document> doc;
    // Load, edit, write and reload. The counts and handles must match before the case's own check
    // runs, and the file saved to disk must load too.
    ASSERT_NO_THROW(doc = Document::fromBuffer(c.dxf));
    c.edit(*doc);
    std::string out = doc->toDxf();
    std::unique_ptr<Document> back;
    ASSERT_NO_THROW(back = Document::fromBuffer(out)) << out;
    EXPECT_EQ(back->modelSpace().entities().size(), doc->modelSpace().entities().size());
    EXPECT_EQ(handles(*back), handles(*doc));
    c.check(*back);
    // Files are named by their index, so entry 0 is the fuzz case that the ezdxf run below leaves
    // out.
    std::string path = (dir / (std::to_string(written.size()) + ".dxf")).string();
    ASSERT_NO_THROW(doc->save(path));
    EXPECT_NO_THROW(Document::load(path));
    written.push_back(path);
  }

  // An independent reader agrees (the fuzz finding's header is too odd for it: skipped).
  if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3-ezdxf";
  std::string cmd = "/usr/bin/python3 -c 'import sys, ezdxf\nfor f in sys.argv[1:]: ezdxf.readfile(f)'";
  // Starting at 1 skips the fuzz case's file. Python exits nonzero if any readfile raises, and its
  // output goes to the log shown on failure.
  for (size_t i = 1; i < written.size(); ++i) cmd += " " + written[i];
  auto log = dir / "ezdxf.log";
  EXPECT_EQ(std::system((cmd + " >" + log.string() + " 2>&1").c_str()), 0) << testutil::readFile(log);
}

TEST(WriterCases, UnreadableOutputIsNeverSaved) {
  // A small drawing, and one whose text goes out in pieces checked beside the writing.
  for (int lines : {0, 30000}) {
    SCOPED_TRACE(lines);
    auto dir = testutil::scratch("unreadable");
    auto path = (dir / "out.dxf").string();
    auto doc = Document::fromBuffer(drawing("AC1027", "", ""));
    for (int i = 0; i < lines; ++i) doc->add(doc->modelSpace(), Line({i * 1.0, 0, 0}, {i + 0.5, 1, 0}));
    doc->save(path);
    const std::string before = testutil::readFile(path);
    // A header value that is no integer where one is needed: the writer cannot write it readably.
    doc->setHeaderVar("$INSUNITS", {{70, "metres"}});
    // Overwriting the existing file and writing a new path must both refuse with a message saying
    // why and that nothing was saved.
    for (auto save : {std::function<void()>([&] { doc->save(path); }),
                      std::function<void()>([&] { doc->save((dir / "new.dxf").string()); })}) {
      try {
        save();
        ADD_FAILURE() << "saved";
      } catch (const DxfError& e) {
        EXPECT_NE(std::string(e.what()).find("would not read back"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("nothing was saved"), std::string::npos) << e.what();
      }
    }
    // The old file keeps its bytes, no new file appears, and out.dxf is the only entry in the
    // directory.
    EXPECT_EQ(testutil::readFile(path), before);
    EXPECT_FALSE(fs::exists(dir / "new.dxf"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary left
  }
}

// Integer groups holding numbers no 64-bit integer holds, and numbers that are not finite.
TEST(HostileNumbers, OutOfRangeIsAnErrorWithItsLine) {
  const std::string head = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n";  // the value below is on line 10
  struct Case { const char* code; const char* value; const char* says; };
  // 9.3e18 is beyond the int64 range of about 9.22e18, 1e999 and 1e400 overflow, and nan and inf
  // are not finite. Integer groups (62, 70) say "needs an integer" and the coordinate group 10
  // says "needs a number".
  const Case cases[] = {
      {"62", "1.88889e+73", "needs an integer"}, {"62", "9.3e18", "needs an integer"},
      {"62", "-9.3e18", "needs an integer"},     {"70", "1e999", "needs an integer"},
      {"62", "nan", "needs an integer"},         {"10", "nan", "needs a number"},
      {"10", "-inf", "needs a number"},          {"10", "1e400", "needs a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.value);
    try {
      Document::fromBuffer(head + c.code + "\n" + c.value + "\n0\nENDSEC\n0\nEOF\n");
      ADD_FAILURE() << "accepted";
    } catch (const DxfError& e) {
      EXPECT_EQ(e.line(), 10);
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  // What fits is read; an int field of the model clamps what only a 64-bit group holds.
  auto d = Document::fromBuffer(head + "62\n5000000000\n0\nENDSEC\n0\nEOF\n");
  // 5000000000 fits 64 bits but not the int color field, so it clamps to 2147483647. The unchanged
  // record still writes the file's own text.
  EXPECT_EQ(d->modelSpace().entities().begin()->color, 2147483647);
  EXPECT_EQ(d->toDxf(), head + "62\n5000000000\n0\nENDSEC\n0\nEOF\n");
}

TEST(HostileMessages, QuoteTheFileAsText) {
  // Each message must be valid UTF-8 under 120 bytes. Bytes that are no UTF-8 show as \xHH in
  // capitals, and long values are cut at 40 characters: \x01 and \xFF count as one each, plus 38
  // x's, then "...".
  const std::string sec = "0\nSECTION\n2\nENTITIES\n0\nLINE\n";
  struct Case { std::string text; std::string shows; };
  const Case cases[] = {
      {sec + "\x89\x89 1\n0\n", "invalid group code '\\x89\\x89 1'"},
      {sec + "62\n\x01\xff" + std::string(300, 'x') + "\n", "found '\\x01\\xFF" + std::string(38, 'x') + "...'"},
      {sec + "10\n" + std::string(60, ' ') + "日影" + "\n", "...'"},
      {sec + "10\n" + "日影\xe6\x97" + "\n", "found '日影\\xE6\\x97'"},
      {"0\n\x93\xfa\x01\r\n", "SECTION expected, found '\\x93\\xFA\\x01'"},
  };
  for (const Case& c : cases) {
    try {
      Document::fromBuffer(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const DxfError& e) {
      std::string what = e.what();
      // Both the full message and the bare reason must be valid UTF-8.
      EXPECT_TRUE(validUtf8(what)) << what;
      EXPECT_TRUE(validUtf8(e.reason())) << e.reason();
      EXPECT_NE(what.find(c.shows), std::string::npos) << what;
      EXPECT_LT(what.size(), 120u) << what;
    }
  }
  // Cut by characters, never inside one.
  EXPECT_EQ(printableText(std::string(50, 'a'), 3), "aaa...");
  EXPECT_EQ(printableText("日影図", 2), "日影...");
  EXPECT_EQ(printableText("\xc0\xaf\xed\xa0\x80", 10), "\\xC0\\xAF\\xED\\xA0\\x80");  // overlong, surrogate
}
