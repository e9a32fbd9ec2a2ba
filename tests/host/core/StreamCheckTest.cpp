// The check a save runs on its text as it goes out: it must accept what the loader reads and
// reject what the loader rejects (with the loader's message and line), whatever the pieces.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "host/core/Document.h"
#include "host/core/DxfCheck.h"

namespace fs = std::filesystem;
using namespace shado::host;

namespace {

// The outcome of one run. ok is set only when no DxfError escaped, what holds that error's
// message, and entities holds the model-space count, which stays 0 on failure. The three fields
// are compared one by one, so the message and the count must match exactly.
struct Verdict {
  bool ok = false;
  std::string what;
  size_t entities = 0;
};

// Parses the whole text at once. A DxfError becomes a failing verdict. Any other exception type
// escapes and fails the test.
Verdict loader(const std::string& text) {
  Verdict v;
  try {
    v.entities = Document::fromBuffer(text)->modelSpace().entities().size();
    v.ok = true;
  } catch (const DxfError& e) {
    v.what = e.what();
  }
  return v;
}

// Feeds the text in slices of `piece` bytes, and the last slice may be shorter: 10 bytes with
// piece 7 go in as 7, then 3. finish() runs only after the last slice, so errors that only show at
// the end of the text, such as a cut-off pair, can surface there. Empty text feeds nothing and
// only calls finish().
Verdict streamed(const std::string& text, size_t piece) {
  Verdict v;
  DxfStreamCheck check;
  try {
    for (size_t at = 0; at < text.size(); at += piece) check.feed(std::string_view(text).substr(at, piece));
    check.finish();
    v.entities = check.modelEntities();
    v.ok = true;
  } catch (const DxfError& e) {
    v.what = e.what();
  }
  return v;
}

// Sizes 1, 2 and 7 cut lines and CR/LF pairs at many places, 4096 is a typical buffer, and
// text.size() + 1 hands over the whole text in one slice. That last size is never zero, which
// would stop `at` from advancing for non-empty text.
void agree(const std::string& text) {
  const Verdict want = loader(text);
  for (size_t piece : {size_t(1), size_t(2), size_t(7), size_t(4096), text.size() + 1}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    const Verdict got = streamed(text, piece);
    EXPECT_EQ(got.ok, want.ok) << got.what << " / " << want.what;
    EXPECT_EQ(got.what, want.what);
    EXPECT_EQ(got.entities, want.entities);
  }
}

}  // namespace

// The cases cover empty, comment-only and blank input, the binary sentinel, bad and padded
// numbers, text cut off at each point of a pair, unknown codes, misplaced or repeated sections and
// tables, unclosed blocks, CR/LF line ends, an overflowing float, and text after EOF.
TEST(StreamCheck, AgreesWithTheLoaderOnBrokenText) {
  const std::string ents = "0\nSECTION\n2\nENTITIES\n";
  const std::vector<std::string> cases = {
      "",
      "999\nonly a comment\n",
      "  \n\n\r\n",
      "AutoCAD Binary DXF\r\n\x1a",
      "5\nAB\n0\nEOF\n",
      "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nx\n0\nENDSEC\n0\nEOF\n",
      ents + "0\nLINE\n62\n1.5\n0\nENDSEC\n0\nEOF\n",
      ents + "0\nLINE\n62\n 7 \n10\n+1.5e3\n20\n-.5\n0\nENDSEC\n0\nEOF\n",
      ents + "0\nLINE\n8\n0\n",
      ents + "0\nLINE\n8\n",
      ents + "0\nLINE\n8",
      ents + "0\nLINE\nabc\n0\n",
      ents + "0\nLINE\n\n0\nENDSEC\n",
      ents + "0\nENDSEC\n  \n \t\r\n\n",
      ents + "0\nENDSEC\n\nx\n",
      ents + "0\nEOF\n",
      ents + "0\nPOLYLINE\n0\nVERTEX\n0\nVERTEX\n0\nSEQEND\n0\nINSERT\n0\nATTRIB\n0\nSEQEND\n0\nVERTEX\n0\nENDSEC\n0\nEOF\n",
      "0\nSECTION\n0\nENDSEC\n",
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nLINE\n0\nENDSEC\n",
      "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\nHEADER\n0\nENDSEC\n",
      "0\nLINE\n0\nEOF\n",
      "0\nSECTION\n2\nTABLES\n0\nLAYER\n0\nENDSEC\n",
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nA\n0\nENDSEC\n",
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nENDTAB\n0\nENDSEC\n0\nEOF\n",
      "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n0\nLINE\n0\nBLOCK\n",
      "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n0\nPOLYLINE\n0\nVERTEX\n0\nENDBLK\n0\nENDSEC\n0\nEOF\n",
      "0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n0\nEOF\n",
      "0\nSECTION\n2\nTHUMBNAILIMAGE\n0\nENDSEC\n0\nSECTION\n2\nTHUMBNAILIMAGE\n0\nENDSEC\n",
      "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nCIRCLE\r\n40\r\n1e400\r\n0\r\nENDSEC\r\n",
      ents + "0\nENDSEC\n0\nEOF\n0\nwhatever follows\n\n\n",
      ents + "1072\nx\n0\nENDSEC\n",
      ents + "0\nTEXT\n999\nnote\n1\ntext\n0\nENDSEC\n",
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i) + ": " + printableText(cases[i], 200));
    agree(cases[i]);
  }
}

TEST(StreamCheck, AgreesWithTheLoaderOnTheSamples) {
  // Without the samples folder the test is skipped rather than failed.
  if (!fs::exists(testutil::samples())) GTEST_SKIP() << "no sample drawings at " << testutil::samples();
  for (auto& entry : fs::directory_iterator(testutil::samples())) {
    std::string ext = entry.path().extension().string();
    // Both spellings of the extension count. Every other file in the folder is ignored.
    if (ext != ".dxf" && ext != ".DXF") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string text = testutil::readFile(entry.path());
    agree(text);
    // For texts the loader accepts, the text written back by toDxf must also pass the check, with
    // the same message and count the loader gives for it.
    if (auto v = loader(text); v.ok) agree(Document::fromBuffer(text)->toDxf());
  }
}
