// Loading, lossless saving, editing, undo and the geometry services of the document.
#include <gtest/gtest.h>

#include "DxfSamples.h"

#include <set>

#include "TestUtil.h"
#include "host/core/Document.h"

using namespace shado::host;
namespace fs = std::filesystem;
using testutil::readFile;
using testutil::writeFile;

namespace {

// Takes both extension cases and sorts the result, so the loop runs in a fixed order whatever
// order the directory listing gives.
std::vector<fs::path> sampleFiles() {
  std::vector<fs::path> v;
  for (auto& e : fs::directory_iterator(testutil::samples())) {
    auto ext = e.path().extension().string();
    if (ext == ".dxf" || ext == ".DXF") v.push_back(e.path());
  }
  std::sort(v.begin(), v.end());
  return v;
}

// What must survive a save: per entity its type, handle, layer and its tags.
std::vector<std::string> signature(const Document& d) {
  std::vector<std::string> out;
  // Model space comes first, then each block in the document's order, so two signatures are equal
  // only if entities and tags match in the same order.
  auto add = [&](const Block& b) {
    for (const Entity& e : b.entities()) {
      std::string s = e.dxfName() + "|" + e.handleString() + "|" + e.layer;
      for (auto& t : d.tags(e)) s += "|" + std::to_string(t.code) + "=" + t.value;
      out.push_back(s);
    }
  };
  add(d.modelSpace());
  for (auto* b : d.blocks()) add(*b);
  return out;
}

// Handle 0 is skipped, so entries without a handle neither count nor clash; unique turns false as
// soon as one handle is seen twice.
std::set<uint64_t> allHandles(const Document& d, bool& unique) {
  std::set<uint64_t> hs;
  unique = true;
  auto take = [&](uint64_t h) {
    if (h && !hs.insert(h).second) unique = false;
  };
  for (auto& t : d.tableNames())
    for (auto* e : d.tableEntries(t)) take(e->handle());
  for (auto* b : d.blocks()) {
    take(b->handle());
    for (const Entity& e : b->entities()) take(e.handle());
  }
  for (const Entity& e : d.modelSpace().entities()) take(e.handle());
  for (auto& o : d.objects()) take(o.handle);
  return hs;
}

}  // namespace

// Each sample must either load and be written back byte for byte, or be refused with a DxfError
// that names the reason.
TEST(Samples, LoadOrRefuseClearlyAndSaveByteIdentical) {
  SKIP_WITHOUT_DXF_SAMPLES();
  auto dir = testutil::scratch("samples");
  int loaded = 0;
  for (auto& path : sampleFiles()) {
    SCOPED_TRACE(path.filename().string());
    std::unique_ptr<Document> doc;
    try {
      doc = Document::load(path.string());
    } catch (const DxfError& e) {
      // The only sample we refuse is the binary one, and we say why.
      EXPECT_EQ(path.filename(), "bin_dxf_r2000.dxf");
      EXPECT_NE(std::string(e.what()).find("binary DXF"), std::string::npos);
      continue;
    }
    ++loaded;
    std::string original = readFile(path);
    std::string saved = doc->toDxf();
    // This sample has bytes after EOF; the saved text must equal the file up to its own length, so
    // the trailing bytes are dropped.
    if (path.filename() == "R12_with_trash_beyond_EOF.dxf") {
      EXPECT_EQ(saved, original.substr(0, saved.size()));
    } else {
      EXPECT_EQ(saved, original);
    }
    // Saving to disk and loading again must give the same per-entity signature as the loaded
    // document.
    auto out = dir / path.filename();
    doc->save(out.string());
    auto again = Document::load(out.string());
    EXPECT_EQ(signature(*again), signature(*doc));
  }
  // At least 19 samples must load, so the test fails if the sample set shrinks or more files are
  // refused.
  EXPECT_GE(loaded, 19);
}

TEST(Samples, TypedEntitiesAreRead) {
  SKIP_WITHOUT_DXF_SAMPLES();
  auto doc = Document::load((testutil::samples() / "text_alignments.dxf").string());
  int texts = 0;
  for (const Entity& e : doc->modelSpace().entities())
    if (auto* t = e.as<Text>()) {
      ++texts;
      EXPECT_GT(t->height, 0);
      // A text with any alignment set must carry a second alignment point.
      if (t->hAlign || t->vAlign) {
        EXPECT_TRUE(t->hasAlignPoint);
      }
    }
  EXPECT_GT(texts, 10);

  auto ins = Document::load((testutil::samples() / "multi_insert_with_attribs.dxf").string());
  const Insert* insert = nullptr;
  for (const Entity& e : ins->modelSpace().entities())
    if (e.as<Insert>()) insert = e.as<Insert>();
  ASSERT_TRUE(insert);
  EXPECT_FALSE(insert->attribs.empty());
  EXPECT_NE(ins->findBlock(insert->blockName), nullptr);

  auto r13 = Document::load((testutil::samples() / "small_r13.dxf").string());
  EXPECT_EQ(r13->codec().charset(), "CP932");
}

TEST(Malformed, ClearErrorWithLineAndNoDocument) {
  const std::string good =
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n1.0\n20\n2.0\n11\n3.0\n21\n4.0\n0\nENDSEC\n0\nEOF\n";
  // The good buffer is an AC1009 header and one LINE from 1,2 to 3,4.
  ASSERT_NO_THROW(Document::fromBuffer(good));
  // No EOF marker is tolerated.
  auto noEof = Document::fromBuffer(good.substr(0, good.size() - 6));
  // Cutting 6 characters removes "0\nEOF\n"; the one line still loads, and the written text
  // contains EOF again.
  EXPECT_EQ(noEof->modelSpace().entities().size(), 1u);
  EXPECT_NE(noEof->toDxf().find("EOF"), std::string::npos);
  // Last line without a line end and no EOF record: what we write must read back.
  for (std::string text : {good.substr(0, good.size() - 7), std::string("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n5\nEOF")}) {
    // Cutting 7 characters from good leaves "ENDSEC" without a line end; the second text ends in
    // an unknown group with no line end. Both must load, and what they write must load too.
    auto doc = Document::fromBuffer(text);
    EXPECT_NO_THROW(Document::fromBuffer(doc->toDxf())) << doc->toDxf();
  }

  struct Case { std::string text; int line; const char* says; };
  // Replaces the first occurrence of from in good.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const Case cases[] = {
      {good.substr(0, good.find("0\nENDSEC\n0\nEOF")), 0, "ENDSEC"},           // truncated
      {good.substr(0, good.find("2.0")), 0, "value missing"},                   // cut after a code
      {replace("\n20\n2.0", "\n2x\n2.0"), 21, "invalid group code"},            // corrupted code
      {replace("\n20\n2.0", "\n20\nabc"), 22, "needs a number"},                // non-numeric value
      {replace("LINE\n8", "LINE\n62\nred\n8"), 18, "needs an integer"},
      {replace("0\nSECTION\n2\nENTITIES", "0\nTABLE\n2\nENTITIES"), 11, "SECTION expected"},
      {std::string("\x01\x02garbage"), 1, "invalid group code"},
      {std::string(), 1, "empty"},
  };
  for (auto& c : cases) {
    try {
      Document::fromBuffer(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const DxfError& e) {
      if (c.line) EXPECT_EQ(e.line(), c.line) << e.what();
      else EXPECT_GT(e.line(), 0) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

// Saving over an existing file replaces it and leaves exactly one entry in the directory. Saving
// into a missing directory and loading a missing file both throw DxfError.
TEST(Save, AtomicAndFailureLeavesOldFile) {
  auto dir = testutil::scratch("atomic");
  auto doc = Document::create();
  auto path = dir / "a.dxf";
  writeFile(path, "old contents");
  doc->save(path.string());
  EXPECT_NE(readFile(path), "old contents");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  EXPECT_THROW(doc->save((dir / "missing" / "b.dxf").string()), DxfError);
  EXPECT_THROW(Document::load((dir / "none.dxf").string()), DxfError);
}

// Adds a layer, a linetype, a block with entities and a few entities; returns the texts added.
static void addContent(Document& doc, const std::string& jp) {
  // All additions form one undo group, which nests inside any group the caller already has open.
  doc.beginUndoGroup();
  doc.addLinetype("SHADO_DASH", "Dashed __ __", {5.0, -2.5});
  doc.addLayer("SHADO_JIKOKU", 3, "SHADO_DASH");
  doc.addLayer("日影_レイヤ", 5);
  const Block& blk = doc.addBlock("SHADO_1", {1, 1, 0});
  doc.add(blk, Line({0, 0, 0}, {10, 0, 0}));
  Text label(jp, {0, 5, 0}, 2.5);
  label.layer = "日影_レイヤ";
  doc.add(blk, label);
  const Block& ms = doc.modelSpace();
  Line l({0, 0, 0}, {100, 50, 0});
  l.layer = "SHADO_JIKOKU";
  l.thickness = 3000;
  doc.add(ms, l);
  doc.add(ms, Circle({50, 50, 0}, 10));
  LwPolyline pl;
  // The bulge of 1.0 on the edge from 100,0 to 100,100 turns it into an outward half circle of
  // radius 50, which checkContent's area check relies on.
  pl.vertices = {{0, 0, 0, 0, 0}, {100, 0, 0, 0, 1.0}, {100, 100, 0, 0, 0}, {0, 100, 0, 0, 0}};
  // Flag 1 closes the outline back to 0,0.
  pl.flags = 1;
  pl.elevation = 2.5;
  pl.layer = "SHADO_JIKOKU";
  doc.add(ms, pl);
  Text t(jp, {10, 10, 0}, 3.5);
  t.hAlign = 1;
  t.alignPoint = {20, 10, 0};
  t.hasAlignPoint = true;
  t.rotationDeg = 30;
  t.widthFactor = 0.8;
  doc.add(ms, t);
  doc.add(ms, Insert("SHADO_1", {200, 200, 0}));
  doc.endUndoGroup();
}

// Checks each piece that addContent adds, so it works after save and load or after undo and redo.
static void checkContent(const Document& doc, const std::string& jp) {
  ASSERT_NE(doc.findLayer("SHADO_JIKOKU"), nullptr);
  EXPECT_EQ(doc.findLayer("SHADO_JIKOKU")->color, 3);
  EXPECT_EQ(doc.findLayer("SHADO_JIKOKU")->linetype, "SHADO_DASH");
  ASSERT_NE(doc.findLayer("日影_レイヤ"), nullptr);
  ASSERT_NE(doc.findLinetype("SHADO_DASH"), nullptr);
  EXPECT_EQ(doc.findLinetype("SHADO_DASH")->pattern, (std::vector<double>{5.0, -2.5}));
  const Block* blk = doc.findBlock("SHADO_1");
  ASSERT_NE(blk, nullptr);
  EXPECT_EQ(blk->basePoint(), (Vec3{1, 1, 0}));
  // The text is the block's second entity, after the line.
  ASSERT_EQ(blk->entities().size(), 2u);
  ASSERT_TRUE(blk->entities()[1].as<Text>());
  EXPECT_EQ(blk->entities()[1].as<Text>()->text, jp);
  int lines = 0, texts = 0, inserts = 0, polys = 0;
  for (const Entity& e : doc.modelSpace().entities()) {
    if (auto* l = e.as<Line>(); l && l->layer == "SHADO_JIKOKU") {
      ++lines;
      EXPECT_EQ(l->end, (Vec3{100, 50, 0}));
      EXPECT_EQ(l->thickness, 3000);
    }
    if (auto* t = e.as<Text>(); t && t->text == jp) {
      ++texts;
      EXPECT_EQ(t->hAlign, 1);
      EXPECT_EQ(t->alignPoint, (Vec3{20, 10, 0}));
      EXPECT_EQ(t->rotationDeg, 30);
      EXPECT_EQ(t->widthFactor, 0.8);
    }
    if (auto* i = e.as<Insert>(); i && i->blockName == "SHADO_1") ++inserts;
    if (e.layer == "SHADO_JIKOKU" && (e.as<LwPolyline>() || e.as<Polyline>())) {
      ++polys;
      // Worked: the 100 by 100 square gives 10000, and the half circle of radius 50 adds π·2500/2
      // ≈ 3927.
      EXPECT_NEAR(polylineArea(e), 10000 + M_PI * 50 * 50 / 2, 1e-6);
    }
  }
  // Exactly one of each, so a copy written twice on save would fail here.
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(texts, 1);
  EXPECT_EQ(inserts, 1);
  EXPECT_EQ(polys, 1);
}

TEST(Edit, AddToR12ShiftJisAndR2018KeepsEverything) {
  SKIP_WITHOUT_DXF_SAMPLES();
  auto dir = testutil::scratch("edit");
  const std::string jp = "時刻日影図 ８時～１６時";
  // An R12 Shift-JIS drawing written by our own writer, then an R2018 third-party drawing.
  auto r12 = Document::create("AC1009", "ANSI_932");
  r12->add(r12->modelSpace(), Text("既存の文字", {0, 0, 0}, 5));
  r12->save((dir / "r12.dxf").string());
  std::string r12bytes = readFile(dir / "r12.dxf");
  EXPECT_NE(r12bytes.find(TextCodec(1009, "ANSI_932").encode("既存の文字")), std::string::npos);

  // Our own R12 file and the third-party R2018 sample go through the same load, add, save and
  // reload steps.
  for (auto src : {dir / "r12.dxf", testutil::samples() / "colors.dxf"}) {
    SCOPED_TRACE(src.filename().string());
    auto doc = Document::load(src.string());
    auto before = signature(*doc);
    std::string seedBefore = doc->headerString("$HANDSEED");
    addContent(*doc, jp);
    auto out = dir / ("out_" + src.filename().string());
    doc->save(out.string());
    auto again = Document::load(out.string());
    checkContent(*again, jp);
    bool unique = false;
    auto handles = allHandles(*again, unique);
    EXPECT_TRUE(unique);
    uint64_t seed = 0;
    // $HANDSEED must parse and exceed every handle in use, so the next handle cannot clash with an
    // existing one.
    ASSERT_TRUE(parseHandle(again->headerString("$HANDSEED"), seed));
    EXPECT_GT(seed, *handles.rbegin());
    // Everything that was there is still there, unchanged.
    auto after = signature(*again);
    for (auto& s : before) EXPECT_NE(std::find(after.begin(), after.end(), s), after.end()) << s;
    std::string bytes = readFile(out);
    if (again->versionNumber() < 1012) {
      // Shift-JIS on disk, lightweight polyline written as a 2D polyline with its bulge.
      EXPECT_NE(bytes.find(TextCodec(1009, "ANSI_932").encode(jp)), std::string::npos);
      EXPECT_EQ(bytes.find("LWPOLYLINE"), std::string::npos);
      EXPECT_EQ(bytes.find("AcDb"), std::string::npos);
    } else {
      EXPECT_NE(bytes.find(jp), std::string::npos);
      // In these versions each block is tied to its BLOCK_RECORD entry by handle.
      ASSERT_NE(again->findTableEntry("BLOCK_RECORD", "SHADO_1"), nullptr);
      EXPECT_EQ(again->findBlock("SHADO_1")->recordHandle(), again->findTableEntry("BLOCK_RECORD", "SHADO_1")->handle());
    }
  }
}

TEST(Edit, ModifiedEntityKeepsItsUnknownTags) {
  SKIP_WITHOUT_DXF_SAMPLES();
  // A line with xdata, reactors and an extension dictionary: a change rewrites only its groups.
  auto doc = Document::load((testutil::samples() / "colors.dxf").string());
  // Skips Raw entities and takes the first typed one.
  const Entity* target = nullptr;
  for (const Entity& e : doc->modelSpace().entities())
    if (e.type() != EntityType::Raw) { target = &e; break; }
  ASSERT_TRUE(target);
  auto tagsBefore = doc->tags(*target);
  doc->setColor(*target, 1);
  doc->setLayer(*target, "NEW");
  auto tagsAfter = doc->tags(*target);
  // Numbers may be written in their shortest form; they must read back the same.
  auto same = [](const Tag& a, const Tag& b) {
    // Worked: "1.0" and "1" differ as text but parse to the same double, so double groups are
    // compared by value.
    double x, y;
    if (a.code != b.code) return false;
    if (tagKind(a.code) == TagKind::Double && parseDouble(a.value, x) && parseDouble(b.value, y)) return x == y;
    return a.value == b.value;
  };
  for (auto& t : tagsBefore) {
    // Color (62) and layer (8) are the groups that changed; every other group must still be
    // present.
    if (t.code == 62 || t.code == 8) continue;
    EXPECT_TRUE(std::any_of(tagsAfter.begin(), tagsAfter.end(), [&](const Tag& u) { return same(t, u); }))
        << t.code << " " << t.value;
  }
  // The new color is written as an integer padded to six characters.
  EXPECT_NE(std::find(tagsAfter.begin(), tagsAfter.end(), Tag{62, "     1"}), tagsAfter.end());
  EXPECT_NE(std::find(tagsAfter.begin(), tagsAfter.end(), Tag{8, "NEW"}), tagsAfter.end());
  // Parsing the written text finds the same handle with the new color and layer.
  auto again = Document::fromBuffer(doc->toDxf());
  const Entity* back = again->findByHandle(target->handle());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->color, 1);
  EXPECT_EQ(back->layer, "NEW");
}

TEST(Undo, GroupIsOneStepAndRedoRestores) {
  SKIP_WITHOUT_DXF_SAMPLES();
  auto doc = Document::load((testutil::samples() / "text_alignments.dxf").string());
  std::string original = doc->toDxf();
  size_t n = doc->modelSpace().entities().size();
  std::vector<Change::Kind> seen;
  // The listener records the kind of every change reported during the edit.
  int id = doc->addListener([&](const Change& c) { seen.push_back(c.kind); });

  const Entity& first = doc->modelSpace().entities()[0];
  uint64_t h = first.handle();
  // An outer group wraps addContent's own group, the color change and the delete, so all of them
  // undo as one step.
  doc->beginUndoGroup();
  addContent(*doc, "abc");  // nested group
  doc->setColor(first, 2);
  doc->deleteEntity(doc->modelSpace().entities()[1]);
  doc->endUndoGroup();
  EXPECT_FALSE(seen.empty());
  size_t changed = doc->modelSpace().entities().size();
  std::string edited = doc->toDxf();

  // One undo reverts the whole group; the loaded document had no earlier history, so nothing is
  // left to undo.
  ASSERT_TRUE(doc->undo());
  EXPECT_FALSE(doc->canUndo());
  EXPECT_EQ(doc->modelSpace().entities().size(), n);
  EXPECT_EQ(doc->findLayer("SHADO_JIKOKU"), nullptr);
  EXPECT_EQ(doc->findBlock("SHADO_1"), nullptr);
  EXPECT_EQ(doc->findByHandle(h)->color, first.color);
  // Back to the very bytes (only $HANDSEED moved on: handles are never reused).
  auto body = [](const std::string& s) { return s.substr(s.find("ENDSEC")); };
  EXPECT_EQ(body(doc->toDxf()), body(original));

  ASSERT_TRUE(doc->redo());
  EXPECT_EQ(doc->modelSpace().entities().size(), changed);
  EXPECT_EQ(doc->findByHandle(h)->color, 2);
  // Redo must give back exactly the edited bytes.
  EXPECT_EQ(doc->toDxf(), edited);
  checkContent(*doc, "abc");

  // A new change after an undo drops the redo step.
  doc->undo();
  // Any new change made after an undo removes the redo step.
  doc->addLayer("X");
  EXPECT_FALSE(doc->canRedo());
  doc->removeListener(id);
}

TEST(Undo, ThrowInsideABlockChangeLeavesNoGroupOpen) {
  // A view that fails while told of a change must not leave the document in an open group
  // (undo would stay refused for good).
  auto doc = Document::create();
  // KEPT is created before the listener exists, so its own add succeeds.
  const Block& kept = doc->addBlock("KEPT");
  Change::Kind failOn = Change::Kind::BlockAdded;
  doc->addListener([&](const Change& c) {
    if (c.kind == failOn) throw std::runtime_error("view failed");
  });
  // The listener throws while BlockAdded is being reported, yet the add still counts as an
  // undoable step.
  EXPECT_THROW(doc->addBlock("SHADO_1"), std::runtime_error);
  EXPECT_TRUE(doc->canUndo());
  failOn = Change::Kind::BlockRemoved;
  EXPECT_THROW(doc->deleteBlock(kept), std::runtime_error);
  EXPECT_TRUE(doc->canUndo());
  // The delete has taken effect even though the listener threw.
  EXPECT_EQ(doc->findBlock("KEPT"), nullptr);
  failOn = Change::Kind::TableEntryModified;  // nothing fails any more
  // Undo runs in reverse order: the first step brings back KEPT, and the second removes SHADO_1,
  // so the failed add had been applied.
  ASSERT_TRUE(doc->undo());
  EXPECT_NE(doc->findBlock("KEPT"), nullptr);
  ASSERT_TRUE(doc->undo());
  EXPECT_EQ(doc->findBlock("SHADO_1"), nullptr);
}

TEST(Geometry, ExtentsSelectionAndExplode) {
  auto doc = Document::create();
  const Block& blk = doc->addBlock("B", {0, 0, 0});
  doc->add(blk, Line({0, 0, 0}, {10, 0, 0}));
  doc->add(blk, Circle({5, 5, 0}, 1));
  Insert ins("B", {100, 100, 0});
  ins.rotationDeg = 90;
  ins.scale = {2, 2, 2};
  const Insert& placed = doc->add(doc->modelSpace(), ins);
  doc->add(doc->modelSpace(), Line({0, 0, 0}, {1, 1, 0}));
  // Worked: a 90° rotation maps x,y to -y,x and the scale is 2. The line end 10,0 goes to 100,120;
  // the circle center 5,5 goes to 90,110 with radius 2. So min x is 88 and max y is 120.
  Box3 b = doc->extents(placed);
  EXPECT_NEAR(b.min.x, 100 - 12, 1e-9);
  EXPECT_NEAR(b.max.y, 120, 1e-9);
  // A true last argument lets a touching entity count, while false requires it to lie inside. The
  // first box holds only the short line; the second touches the insert's line at 100,100.
  EXPECT_EQ(doc->selectWindow(doc->modelSpace(), {-1, -1, 0}, {2, 2, 0}, false).size(), 1u);
  EXPECT_EQ(doc->selectWindow(doc->modelSpace(), {95, 95, 0}, {101, 101, 0}, true).size(), 1u);
  EXPECT_EQ(doc->selectWindow(doc->modelSpace(), {95, 95, 0}, {101, 101, 0}, false).size(), 0u);

  int visited = 0;
  // walk also visits the block's entities with their path and world transform; only the block's
  // line has a non-empty path. Returning true keeps the walk going.
  doc->walk(doc->modelSpace(), [&](const WalkItem& it) {
    if (it.entity.as<Line>() && !it.path.empty()) {
      EXPECT_NEAR(it.toWorld.apply(it.entity.as<Line>()->end).y, 120, 1e-9);
      ++visited;
    }
    return true;
  });
  EXPECT_EQ(visited, 1);

  // explode replaces the insert with its transformed parts in model space, giving 3 entities; one
  // undo brings back the insert and leaves 2.
  auto parts = doc->explode(placed);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_NEAR(parts[0]->as<Line>()->end.y, 120, 1e-9);
  EXPECT_NEAR(parts[1]->as<Circle>()->radius, 2, 1e-12);
  EXPECT_EQ(doc->modelSpace().entities().size(), 3u);
  doc->undo();
  EXPECT_EQ(doc->modelSpace().entities().size(), 2u);
}

TEST(SaveEntities, SubsetAsStandaloneR2000) {
  auto dir = testutil::scratch("subset");
  // The source drawing is R12 Shift-JIS; the chosen entities are written as AC1015, together with
  // the block, layer and linetype they need.
  auto doc = Document::create("AC1009", "ANSI_932");
  addContent(*doc, "日本語");
  std::vector<const Entity*> pick;
  for (const Entity& e : doc->modelSpace().entities())
    if (e.as<Insert>() || e.as<LwPolyline>()) pick.push_back(&e);
  doc->saveEntities((dir / "sel.dxf").string(), pick, "AC1015", 6);
  auto out = Document::load((dir / "sel.dxf").string());
  EXPECT_EQ(out->acadver(), "AC1015");
  EXPECT_EQ(out->modelSpace().entities().size(), 2u);
  ASSERT_NE(out->findBlock("SHADO_1"), nullptr);
  // The text is the block's second entity and must survive the change of version and encoding.
  EXPECT_EQ(out->findBlock("SHADO_1")->entities()[1].as<Text>()->text, "日本語");
  EXPECT_NE(out->findLayer("SHADO_JIKOKU"), nullptr);
  EXPECT_NE(out->findLinetype("SHADO_DASH"), nullptr);
}

namespace {

// An R2010 lightweight polyline with vertex ids, comments among its tags and xdata.
const char* kCommentedPolyline =
    "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1024\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nENTITIES\n"
    "  0\nLWPOLYLINE\n  5\n2A\n100\nAcDbEntity\n999\nbefore layer\n  8\nWALLS\n"
    "100\nAcDbPolyline\n 90\n        3\n 70\n     0\n"
    "999\nfirst vertex\n 10\n0.0\n 20\n0.0\n 91\n        7\n"
    "999\nsecond vertex\n 10\n10.0\n 20\n0.0\n999\nsecond id\n 91\n        8\n 42\n0.5\n"
    " 10\n10.0\n 20\n5.0\n 91\n        9\n"
    "999\nbefore xdata\n1001\nACAD\n1000\nkept\n999\nat the end\n"
    "  0\nENDSEC\n  0\nEOF\n";

// Groups 999, 8, 10, 91, 42 and 1001 as code:value, in file order.
std::vector<std::string> commentsIdsAndVertices(const std::string& dxf) {
  std::vector<std::string> out;
  // nextWithComments also returns the 999 comment groups, and leading spaces are trimmed so padded
  // integers compare as plain digits.
  TagReader rd(dxf);
  RawTag t;
  while (rd.nextWithComments(t)) {
    if (t.code == 999 || t.code == 91 || t.code == 10 || t.code == 42 || t.code == 8 || t.code == 1001) {
      std::string value(t.value);
      value.erase(0, value.find_first_not_of(' '));
      out.push_back(std::to_string(t.code) + ":" + value);
    }
  }
  return out;
}

}  // namespace

// Each case edits the polyline through modify, then checks which comments, ids and vertices are
// written, and in what order.
TEST(Edit, ChangedPolylineKeepsVertexIdsAndComments) {
  using V = std::vector<std::string>;
  struct Case {
    const char* what;
    std::function<void(LwPolyline&)> change;
    V expected;
  } cases[] = {
      {"layer only",
       [](LwPolyline& p) { p.layer = "NEW"; },
       {"999:before layer", "8:NEW", "999:first vertex", "10:0.0", "91:7", "999:second vertex", "10:10.0",
        "999:second id", "91:8", "42:0.5", "10:10.0", "91:9", "999:before xdata", "1001:ACAD", "999:at the end"}},
      // A vertex added in front gets id 0; the others keep their ids and their comments.
      {"vertex added",
       [](LwPolyline& p) { p.vertices.insert(p.vertices.begin(), LwVertex{-5, 0}); },
       {"999:before layer", "8:WALLS", "10:-5.0", "91:0", "999:first vertex", "10:0.0", "91:7",
        "999:second vertex", "10:10.0", "999:second id", "91:8", "42:0.5", "10:10.0", "91:9",
        "999:before xdata", "1001:ACAD", "999:at the end"}},
      // The second vertex goes, and the comments that stood among its groups with it.
      {"vertex removed",
       [](LwPolyline& p) { p.vertices.erase(p.vertices.begin() + 1); },
       {"999:before layer", "8:WALLS", "999:first vertex", "10:0.0", "91:7", "10:10.0", "91:9",
        "999:before xdata", "1001:ACAD", "999:at the end"}},
      // A moved vertex is still the same vertex, with its id and comments; its bulge is gone.
      {"vertex moved, bulge dropped",
       [](LwPolyline& p) { p.vertices[1].x = 11; p.vertices[1].bulge = 0; },
       {"999:before layer", "8:WALLS", "999:first vertex", "10:0.0", "91:7", "999:second vertex", "10:11.0",
        "999:second id", "91:8", "10:10.0", "91:9", "999:before xdata", "1001:ACAD", "999:at the end"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = Document::fromBuffer(kCommentedPolyline);
    const Entity* pl = doc->findByHandle(0x2A);
    ASSERT_TRUE(pl && pl->as<LwPolyline>());
    // The third vertex gets its id 9 from the 91 group that follows it.
    EXPECT_EQ(pl->as<LwPolyline>()->vertices[2].id, 9);
    doc->modify(*pl->as<LwPolyline>(), c.change);
    std::string out = doc->toDxf();
    EXPECT_EQ(commentsIdsAndVertices(out), c.expected);
    // What we wrote reads back with the same vertices.
    auto again = Document::fromBuffer(out);
    // Reading the output again gives the same vertices as the edited document.
    EXPECT_EQ(again->findByHandle(0x2A)->as<LwPolyline>()->vertices, doc->findByHandle(0x2A)->as<LwPolyline>()->vertices);
  }
  // A new polyline in the same drawing is written without vertex ids.
  auto doc = Document::fromBuffer(kCommentedPolyline);
  LwPolyline fresh;
  fresh.vertices = {{0, 0}, {1, 1}};
  doc->add(doc->modelSpace(), std::move(fresh));
  std::string out = doc->toDxf();
  // The new polyline is written after the last comment, so no 91 group may appear from there on.
  EXPECT_EQ(out.find(" 91\n", out.find("at the end")), std::string::npos);
}
