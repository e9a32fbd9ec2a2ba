// The entities of a large drawing are read in two halves at once. Whatever the halves give must be
// what one pass gives: the same records with the same spans, handles, object ids in the same order,
// the same next handle, the same text written, and of broken files the same failure.
#include <gtest/gtest.h>

#include "DxfSamples.h"

#include <climits>
#include <cstdint>

#include "TempDir.h"
#include "TestUtil.h"
#include "host/core/Document.h"
#include "host/core/DocumentImpl.h"

using namespace shado::host;
namespace fs = std::filesystem;

namespace {

using A = DocumentAccess;

Document::LoadOptions onePass() { return {SIZE_MAX}; }
Document::LoadOptions halves() { return {0}; }  // any entities section is split

std::string spanText(const SourceSpan& s) {
  return std::to_string(s.begin) + "-" + std::to_string(s.end) + "@" + std::to_string(s.line);
}

// What the reader leaves per entity of a space, the object ids as steps from the first (their order).
std::vector<std::string> described(const Document& d, const Block& b) {
  std::vector<std::string> out;
  const uint64_t firstId = b.entities().empty() ? 0 : (*b.entities().begin()).objectId();
  for (const Entity& ce : b.entities()) {
    Entity& e = A::mut(ce);
    // Both indexes hold every entity read; of entities sharing a handle, the first in the file.
    EXPECT_EQ(d.findById(e.objectId()), &ce);
    const Entity* byHandle = e.handle() ? d.findByHandle(e.handle()) : nullptr;
    EXPECT_TRUE(!e.handle() || byHandle);
    std::string s = e.dxfName() + "|" + e.handleString() + "|" + e.layer + "|" + spanText(A::span(e)) + "|id+" +
                    std::to_string(e.objectId() - firstId) + "|owner " + std::to_string(e.ownerHandle()) +
                    (byHandle == &ce ? "|indexed" : byHandle ? "|indexed as another" : "");
    for (auto& t : d.tags(e)) s += "|" + std::to_string(t.code) + "=" + t.value;
    if (auto* pl = e.as<Polyline>()) {
      for (auto& v : pl->vertices)
        s += "|v " + spanText(A::span(const_cast<PolyVertex&>(v))) + " " + std::to_string(A::handle(const_cast<PolyVertex&>(v))) + v.layer;
      s += "|seqend " + spanText(A::seqendSpan(*pl)) + " " + std::to_string(A::seqendHandle(*pl));
    }
    if (auto* ins = e.as<Insert>()) {
      for (auto& a : ins->attribs) s += "|attrib id+" + std::to_string(a.objectId() - firstId) + " " + a.handleString();
      s += "|seqend " + spanText(A::seqendSpan(*ins)) + " " + std::to_string(A::seqendHandle(*ins));
    }
    out.push_back(std::move(s));
  }
  return out;
}

// The outcome of a load: the document described, or the failure's message.
template <class Load> std::vector<std::string> outcomeOf(Load load) {
  std::unique_ptr<Document> doc;
  try {
    doc = load();
  } catch (const DxfError& e) {
    return {std::string("failed: ") + e.what()};
  }
  std::vector<std::string> out = described(*doc, doc->modelSpace());
  for (auto* b : doc->blocks()) {
    auto more = described(*doc, *b);
    out.insert(out.end(), more.begin(), more.end());
  }
  out.push_back(doc->toDxf());
  // The next handle given out goes past every handle read, in both halves.
  out.push_back("next " + doc->add(doc->modelSpace(), Line({0, 0, 0}, {1, 1, 0})).handleString());
  out.push_back(doc->toDxf());
  return out;
}
std::vector<std::string> outcome(const std::string& text, const Document::LoadOptions& how) {
  return outcomeOf([&] { return Document::fromBuffer(text, "<memory>", how); });
}

std::vector<fs::path> sampleFiles() {
  std::vector<fs::path> v;
  for (auto& e : fs::directory_iterator(testutil::samples()))
    if (e.path().extension() == ".dxf" || e.path().extension() == ".DXF") v.push_back(e.path());
  std::sort(v.begin(), v.end());
  return v;
}

// A drawing whose entities section holds every kind of follower: polylines with vertices,
// inserts with attributes, texts in Shift-JIS, records with comments, handles rising to the end.
std::string mixedDrawing(int plots) {
  auto doc = Document::create("AC1015", "ANSI_932");
  doc->addLayer("建物", 3);
  for (int i = 0; i < plots; ++i) {
    Line l({i * 1.0, 0, 0}, {i + 0.5, 2, 0});
    l.layer = "建物";
    doc->add(doc->modelSpace(), l);
    Polyline pl;
    pl.vertices.resize(3);
    for (int k = 0; k < 3; ++k) pl.vertices[static_cast<size_t>(k)].location = {i + k * 0.25, k * 1.5, 0};
    doc->add(doc->modelSpace(), pl);
    doc->add(doc->modelSpace(), Text("第" + std::to_string(i) + "号棟", {i * 1.0, 3, 0}, 0.5));
  }
  std::string text = doc->toDxf();
  // No handle seed: the next handle comes from the highest handle read.
  const size_t seed = text.find("\n  5\n", text.find("$HANDSEED")) + 5;
  text.replace(seed, text.find('\n', seed) - seed, "1");
  // A comment inside a record in the middle of the section.
  size_t mid = text.find("\n  0\nLINE\n", text.size() / 2);
  text.insert(mid + 1, "999\nchecked\n");
  return text;
}

// The drawing with the first value line past the middle of its entities section (where the
// second half would be looked for) made "0" and the group code after it "LINE": a line that looks
// like the start of a record but is none. Empty when the first line there is a group code 0.
std::string falseRecordStart(const std::string& good) {
  const size_t begin = good.find("\n  0\n", good.find("ENTITIES")) + 1;
  const size_t end = good.find("\nENDSEC", begin);
  const size_t q = good.find('\n', begin + (end - begin) / 2);
  TagReader rd(good);
  RawTag t, u;
  while (rd.next(t) && static_cast<size_t>(t.value.data() - good.data()) <= q) {}
  if ((t.offset > q && t.code == 0) || !rd.next(u)) return {};
  std::string s = good;
  const size_t valueAt = static_cast<size_t>(t.value.data() - good.data());
  s.replace(u.offset, static_cast<size_t>(u.value.data() - good.data()) - 1 - u.offset, "LINE");
  s.replace(valueAt, t.value.size(), "0");
  return s;
}

}  // namespace

TEST(LoadHalves, SamplesAndAMixedDrawingReadAsInOnePass) {
  std::vector<std::pair<std::string, std::string>> drawings = {{"mixed", mixedDrawing(400)}};
  if (fs::is_directory(testutil::samples()))
    for (auto& path : sampleFiles()) drawings.emplace_back(path.filename().string(), testutil::readFile(path));
  for (auto& [name, text] : drawings) {
    SCOPED_TRACE(name);
    EXPECT_EQ(outcome(text, halves()), outcome(text, onePass()));
  }
  // The default splits large drawings only, and they read the same.
  std::string large = mixedDrawing(8000);
  ASSERT_GT(large.size(), Document::LoadOptions().splitEntitiesFrom * 3 / 2);
  EXPECT_EQ(outcome(large, Document::LoadOptions()), outcome(large, onePass()));
}

TEST(LoadHalves, BrokenDrawingsFailAsInOnePass) {
  const std::string good = mixedDrawing(200);
  const size_t entities = good.find("ENTITIES"), end = good.find("ENDSEC", entities);
  const size_t quarter = entities + (end - entities) / 4, threeQuarters = entities + (end - entities) * 3 / 4;
  auto broken = [&](size_t near, const std::string& from, const std::string& to) {
    std::string s = good;
    size_t at = s.find(from, near);
    s.replace(at, from.size(), to);
    return s;
  };
  const std::string cases[] = {
      broken(quarter, "\n 10\n", "\n 10\nx"),         // a number that is none, in the first half
      broken(threeQuarters, "\n 10\n", "\n 10\nx"),   // ... in the second
      broken(quarter, "\n 20\n", "\n2x\n"),           // a group code that is none, in each half
      broken(threeQuarters, "\n 20\n", "\n2x\n"),
      broken(quarter, "\n 10\n", "\n 10\nx") .substr(0, threeQuarters),  // first failure wins
      good.substr(0, threeQuarters),                  // the section cut short in the second half
      good.substr(0, good.find("\n", threeQuarters)), // ... after a group code
  };
  std::vector<std::string> all(std::begin(cases), std::end(cases));
  for (int plots = 200; plots < 240 && all.size() == std::size(cases); ++plots)
    if (std::string s = falseRecordStart(mixedDrawing(plots)); !s.empty()) all.push_back(s);
  ASSERT_GT(all.size(), std::size(cases));
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    auto one = outcome(all[i], onePass());
    ASSERT_EQ(one.size(), 1u) << "loaded";
    EXPECT_EQ(outcome(all[i], halves()), one);
  }
}

// A file of 8 MB or more is read in two halves at once; what loads is what its bytes give, broken
// or not, and the bytes kept for unchanged records are the file's.
TEST(LoadHalves, ALargeFileReadInTwoHalvesLoadsAsItsBytes) {
  TempDir dir;
  const std::string large = mixedDrawing(24000);
  ASSERT_GT(large.size(), size_t{8} << 20);
  const std::string cases[] = {large, large.substr(0, large.size() / 2 + 7), mixedDrawing(50)};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const auto path = dir.Write("d" + std::to_string(i) + ".dxf", cases[i]);
    auto fromFile = outcomeOf([&] { return Document::load(path.string()); });
    auto fromBytes = outcome(cases[i], Document::LoadOptions());
    if (i == 1) {
      // The file's failure names the file as well.
      ASSERT_EQ(fromFile.size(), 1u);
      ASSERT_EQ(fromBytes.size(), 1u);
      EXPECT_NE(fromFile[0].find(path.string()), std::string::npos) << fromFile[0];
      EXPECT_EQ(fromFile[0].substr(0, fromBytes[0].size()), fromBytes[0].substr(0, fromBytes[0].size()));
      continue;
    }
    EXPECT_EQ(fromFile, fromBytes);
    EXPECT_EQ(Document::load(path.string())->toDxf(), cases[i]);
  }
}
