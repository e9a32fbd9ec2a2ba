/*
 * Tests the drawing output helpers against an in-memory drawing. The areas covered are numbered
 * block names, linetype and layer creation, the temporary selection set, last-entity lookup,
 * explode and purge of inserted blocks, user-placed insertion and the undo bracket. The fixture
 * gives each test a fresh drawing, and Platform routes waits to the drawing's Pump and logs
 * minimize and restore, so tests can check the order of calls. The last test checks the shipped
 * linetype file itself.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "FakeCad.h"
#include "cad/DrawingOutput.h"

using namespace shado::cad;
using namespace shado::automation;

namespace {

struct DrawingOutputTest : ::testing::Test {
  // Linetype loads read from the shipped data folder, so kLinetypeFile resolves during tests.
  DrawingOutputTest() { dwg->linetypes->dir = SHADO_DATA_DIR; }

  // Message processing pumps the drawing so queued user input is taken during waits; minimize and
  // restore only append to the log.
  CadPlatform Platform() {
    return CadPlatform{objects, windows, clock, [this] { dwg->Pump(); },
                       [this] { dwg->log.push_back("minimize"); },
                       [this] { dwg->log.push_back("restore"); }};
  }
  std::vector<std::string> BlockNames() {
    std::vector<std::string> names;
    for (auto& b : dwg->blockList) names.push_back(b->name);
    return names;
  }

  std::shared_ptr<fake::Drawing> dwg = fake::Make();
  RunningObjectTable objects;
  WindowRegistry windows;
  ManualClock clock;
};

TEST_F(DrawingOutputTest, NumberedBlockTakesOneMoreThanTheLargestNumberOfItsPrefix) {
  struct Case {
    std::vector<std::string> existing;
    std::string prefix;
    std::string expected;
  };
  // The new number is one more than the largest plain unsigned number after the prefix, with the
  // prefix compared without case. Names with signs, spaces, letters or an oversized number are
  // ignored. For example, SHADO_3 and shado_7 give SHADO_8.
  const std::vector<Case> cases = {
      {{}, "SHADO_", "SHADO_1"},
      {{"SHADO_3", "shado_7", "SHADO_X"}, "SHADO_", "SHADO_8"},
      {{"SHADO_2"}, "shado_", "shado_3"},                     // the new name keeps the prefix's case
      {{"TENKU_9", "XSHADO_5", "SHADO_"}, "SHADO_", "SHADO_1"},  // prefix must stand at the start
      {{"SHADO_-4", "SHADO_ 5", "SHADO_99999999999"}, "SHADO_", "SHADO_1"},
      {{"TENKU_12"}, "TENKU_", "TENKU_13"},
  };
  for (const Case& c : cases) {
    // Each case gets its own drawing so names do not leak between cases.
    auto d = fake::Make();
    for (const auto& n : c.existing) d->Blocks()->Add({0, 0, 0}, n);
    auto block = AddNumberedBlock(*d, c.prefix);
    EXPECT_EQ(block->Name(), c.expected) << c.prefix << " after " << ::testing::PrintToString(c.existing);
    EXPECT_EQ(d->blockList.size(), c.existing.size() + 1);
  }
}

TEST_F(DrawingOutputTest, LinetypePresentInAnyCaseIsNotLoadedAgain) {
  dwg->linetypes->items.push_back(std::make_shared<fake::Named>("hidden2"));
  // kDashedLinetype matches hidden2 without regard to case, so nothing is loaded and the list
  // keeps its single entry.
  EXPECT_TRUE(LoadLinetype(*dwg, kDashedLinetype, kLinetypeFile));
  EXPECT_EQ(dwg->linetypes->loads, 0);
  EXPECT_EQ(dwg->linetypes->items.size(), 1u);
}

TEST_F(DrawingOutputTest, MissingLinetypeIsLoadedFromTheShippedFile) {
  dwg->linetypes->items.push_back(std::make_shared<fake::Named>("CONTINUOUS"));
  EXPECT_TRUE(LoadLinetype(*dwg, kDashedLinetype, kLinetypeFile));
  EXPECT_EQ(dwg->linetypes->loads, 1);
  EXPECT_EQ(dwg->linetypes->items.back()->name, "HIDDEN2");
  // a second call finds it
  EXPECT_TRUE(LoadLinetype(*dwg, kDashedLinetype, kLinetypeFile));
  EXPECT_EQ(dwg->linetypes->loads, 1);
}

TEST_F(DrawingOutputTest, LinetypeMissingFromTheFileOrAMissingFileEndsTheAction) {
  // An unknown linetype name and a missing file both raise GcadError instead of returning false.
  EXPECT_THROW(LoadLinetype(*dwg, "NO_SUCH_TYPE", kLinetypeFile), GcadError);
  EXPECT_THROW(LoadLinetype(*dwg, kDashedLinetype, "missing.lin"), GcadError);
}

TEST_F(DrawingOutputTest, AddLayerLeavesAnExistingLayerUnchanged) {
  EXPECT_TRUE(AddLayer(*dwg, "SHADO_JIKOKU"));
  // The second name differs only in case, so the existing layer is found and keeps its original
  // name. The list holds one earlier layer plus the added one.
  EXPECT_TRUE(AddLayer(*dwg, "shado_jikoku"));
  ASSERT_EQ(dwg->layers->items.size(), 2u);
  EXPECT_EQ(dwg->layers->items[1]->name, "SHADO_JIKOKU");
}

TEST_F(DrawingOutputTest, TempSelSetIsReusedEmptiedOrAdded) {
  auto other = dwg->SelectionSets()->Add("SSTEMP");  // not the same name
  // The temp set is matched by its exact name ssTemp, so SSTEMP is not reused.
  auto first = GetTempSelSet(*dwg);
  EXPECT_EQ(first->Name(), "ssTemp");
  EXPECT_NE(first, other);
  dwg->ModelSpace()->AddLine({0, 0, 0}, {1, 0, 0});
  first->Select(GcadSelectMode::Last, {0, 0, 0}, {0, 0, 0}, {});
  ASSERT_EQ(first->Count(), 1);
  // A second call returns the same set emptied instead of adding one, so only two sets were ever
  // added.
  auto again = GetTempSelSet(*dwg);
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->Count(), 0);
  EXPECT_EQ(dwg->sets->added, 2);
}

TEST_F(DrawingOutputTest, LastEntityIdIsZeroWhenEmptyOrFailingAndAlwaysDeletesTheScratchSet) {
  // With nothing in model space the id is 0, and the scratch set is removed in every case.
  EXPECT_EQ(GetLastEntityId(*dwg), 0);
  EXPECT_TRUE(dwg->sets->items.empty());

  auto line = dwg->ModelSpace()->AddLine({0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(GetLastEntityId(*dwg), line->ObjectID());
  EXPECT_TRUE(dwg->sets->items.empty());

  // A failing selection also yields 0 rather than an exception.
  dwg->failSelect = true;
  EXPECT_EQ(GetLastEntityId(*dwg), 0);
  EXPECT_TRUE(dwg->sets->items.empty());
}

TEST_F(DrawingOutputTest, ExplodeLastInsertOnlyTouchesAReferenceOfThatExactName) {
  auto block = dwg->Blocks()->Add({0, 0, 0}, "SHADO_1");
  block->AddLine({0, 0, 0}, {10, 0, 0});
  dwg->ModelSpace()->InsertBlock({100, 200, 0}, "SHADO_1", 1, 1, 1, 0);

  EXPECT_FALSE(ExplodeLastInsert(*dwg, "shado_1"));  // exact comparison
  EXPECT_EQ(dwg->modelSpace->live().size(), 1u);

  GcadPoint at{};
  // The optional pointer receives the insertion point. The exploded line is offset by it, so 10,0
  // becomes 110,200.
  EXPECT_TRUE(ExplodeLastInsert(*dwg, "SHADO_1", &at));
  EXPECT_EQ(at, (GcadPoint{100, 200, 0}));
  auto live = dwg->modelSpace->live();
  ASSERT_EQ(live.size(), 1u);
  auto exploded = std::dynamic_pointer_cast<fake::Line>(live[0]);
  ASSERT_TRUE(exploded);
  EXPECT_EQ(exploded->end, (GcadPoint{110, 200, 0}));
  EXPECT_TRUE(dwg->sets->items.empty());

  EXPECT_FALSE(ExplodeLastInsert(*dwg, "SHADO_1"));  // last entity is a line now
}

TEST_F(DrawingOutputTest, ExplodeLastInsertReportsFailureAsFalse) {
  dwg->Blocks()->Add({0, 0, 0}, "SHADO_1");
  auto ref = dwg->ModelSpace()->InsertBlock({0, 0, 0}, "SHADO_1", 1, 1, 1, 0);
  // A failing explode is reported as false, and still no selection set is left.
  std::dynamic_pointer_cast<fake::BlockRef>(ref)->failExplode = true;
  EXPECT_FALSE(ExplodeLastInsert(*dwg, "SHADO_1"));
  EXPECT_TRUE(dwg->sets->items.empty());
}

TEST_F(DrawingOutputTest, DeleteBlockDefIgnoresCaseAndSwallowsFailures) {
  dwg->Blocks()->Add({0, 0, 0}, "SHADO_1");
  dwg->Blocks()->Add({0, 0, 0}, "SHADO_2");
  dwg->ModelSpace()->InsertBlock({0, 0, 0}, "SHADO_2", 1, 1, 1, 0);
  // Definitions are matched without case. A referenced definition or an unknown name is left alone
  // without throwing.
  DeleteBlockDef(*dwg, "shado_1");
  EXPECT_NO_THROW(DeleteBlockDef(*dwg, "SHADO_2"));  // still referenced: stays
  EXPECT_NO_THROW(DeleteBlockDef(*dwg, "NONE"));
  EXPECT_EQ(BlockNames(), std::vector<std::string>{"SHADO_2"});
}

TEST_F(DrawingOutputTest, InsertNewBlockPlacedByTheUserIsExplodedAndPurged) {
  auto block = AddNumberedBlock(*dwg, "SHADO_");
  block->AddText("12:00", {1, 2, 0}, 3.5);
  // The queued point is where the user places the block, so the text at 1,2 lands at 1001,2002
  // after exploding.
  dwg->insertionPoints.push_back({1000, 2000, 0});

  InsertNewBlock(Platform(), *dwg, *dwg, *block, "0.0", false);

  ASSERT_EQ(dwg->sent.size(), 1u);
  // The sent command names the block, then answers the scale prompt with 1.0 and the rotation
  // prompt with the given 0.0, each ended by a carriage return.
  EXPECT_EQ(dwg->sent[0], "-INSERT\rSHADO_1\rS\r1.0\rR\r0.0\r");
  EXPECT_GE(dwg->pumps, 1);  // the wait let the host take its input
  auto live = dwg->modelSpace->live();
  ASSERT_EQ(live.size(), 1u);
  auto text = std::dynamic_pointer_cast<fake::Text>(live[0]);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->insertion, (GcadPoint{1001, 2002, 0}));
  EXPECT_TRUE(BlockNames().empty());
  // The host window is minimized for the placement and restored afterwards.
  EXPECT_EQ(dwg->log, (std::vector<std::string>{"minimize", "restore"}));
  EXPECT_TRUE(dwg->sets->items.empty());
}

TEST_F(DrawingOutputTest, CancelledPlacementLeavesAnUnreferencedDefinitionAndTheNextNumberFollows) {
  // With no insertion point queued the placement is cancelled, and the user's earlier line must
  // survive.
  auto userLine = dwg->ModelSpace()->AddLine({0, 0, 0}, {5, 5, 0});
  auto block = AddNumberedBlock(*dwg, "SHADO_");
  InsertNewBlock(Platform(), *dwg, *dwg, *block, "0.0", false);

  EXPECT_EQ(dwg->modelSpace->live().size(), 1u);
  EXPECT_FALSE(std::dynamic_pointer_cast<fake::Line>(userLine)->deleted);
  EXPECT_EQ(BlockNames(), std::vector<std::string>{"SHADO_1"});
  // The leftover SHADO_1 makes the next block SHADO_2.
  EXPECT_EQ(AddNumberedBlock(*dwg, "SHADO_")->Name(), "SHADO_2");
  EXPECT_EQ(dwg->log, (std::vector<std::string>{"minimize", "insert-cancelled", "restore"}));
}

TEST_F(DrawingOutputTest, KeptBlockStaysAReference) {
  auto block = AddNumberedBlock(*dwg, "SHADO_");
  block->AddLine({0, 0, 0}, {1, 0, 0});
  dwg->insertionPoints.push_back({0, 0, 0});
  // Passing true keeps both the placed reference and its definition.
  InsertNewBlock(Platform(), *dwg, *dwg, *block, "0.0", true);
  auto live = dwg->modelSpace->live();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0]->ObjectName(), "AcDbBlockReference");
  EXPECT_EQ(BlockNames(), std::vector<std::string>{"SHADO_1"});
}

TEST_F(DrawingOutputTest, WallFormExplodesThePlacedReferenceById) {
  auto block = AddNumberedBlock(*dwg, "SHADO_");
  block->AddLine({0, 0, 0}, {1, 0, 0});
  dwg->insertionPoints.push_back({10, 0, 0});
  // The wall form explodes the placed reference, purges the definition and logs a regen.
  EXPECT_TRUE(InsertNewBlockById(Platform(), *dwg, *dwg, *block, "0.0", false));
  auto live = dwg->modelSpace->live();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0]->ObjectName(), "AcDbLine");
  EXPECT_TRUE(BlockNames().empty());
  EXPECT_NE(std::find(dwg->log.begin(), dwg->log.end(), "regen"), dwg->log.end());
}

TEST_F(DrawingOutputTest, WallFormLeavesTheUsersOwnReferenceAloneWhenCancelled) {
  dwg->Blocks()->Add({0, 0, 0}, "DOOR");
  auto userRef = dwg->ModelSpace()->InsertBlock({0, 0, 0}, "DOOR", 1, 1, 1, 0);
  auto block = AddNumberedBlock(*dwg, "SHADO_");
  // A cancelled placement still returns true, and the user's DOOR reference and definition stay
  // untouched.
  EXPECT_TRUE(InsertNewBlockById(Platform(), *dwg, *dwg, *block, "0.0", false));
  EXPECT_FALSE(std::dynamic_pointer_cast<fake::BlockRef>(userRef)->deleted);
  EXPECT_EQ(BlockNames(), (std::vector<std::string>{"DOOR", "SHADO_1"}));
}

TEST_F(DrawingOutputTest, WallFormReportsAFailedExplode) {
  auto block = AddNumberedBlock(*dwg, "SHADO_");
  dwg->insertionPoints.push_back({0, 0, 0});
  // the reference the fake places cannot be exploded
  auto platform = Platform();
  // Every reference present after the wait is marked unexplodable, so the explode that follows
  // placement fails.
  platform.processMessages = [this] {
    dwg->Pump();
    for (auto& e : dwg->modelSpace->live()) {
      if (auto r = std::dynamic_pointer_cast<fake::BlockRef>(e)) r->failExplode = true;
    }
  };
  EXPECT_FALSE(InsertNewBlockById(platform, *dwg, *dwg, *block, "0.0", false));
  EXPECT_EQ(ExplodePurgeFailedMessage("SHADO_1"), "SHADO_1 の分解、パージに失敗しました．");
  // After the failure the definition stays in the drawing.
  EXPECT_EQ(BlockNames(), std::vector<std::string>{"SHADO_1"});
}

TEST_F(DrawingOutputTest, InsertBlockAtExplodesAndPurgesUnlessKept) {
  auto block = AddNumberedBlock(*dwg, "TENKU_");
  block->AddLine({0, 0, 0}, {1, 1, 0});
  // No user interaction is needed: placing at 5,5 moves the line end from 1,1 to 6,6 after
  // exploding.
  InsertBlockAt(*dwg, {5, 5, 0}, *block, 0.0, false);
  auto live = dwg->modelSpace->live();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(std::dynamic_pointer_cast<fake::Line>(live[0])->end, (GcadPoint{6, 6, 0}));
  EXPECT_TRUE(BlockNames().empty());

  auto kept = AddNumberedBlock(*dwg, "TENKU_");
  InsertBlockAt(*dwg, {0, 0, 0}, *kept, 0.0, true);
  EXPECT_EQ(dwg->modelSpace->live().back()->ObjectName(), "AcDbBlockReference");
  EXPECT_EQ(BlockNames(), std::vector<std::string>{"TENKU_1"});
}

TEST_F(DrawingOutputTest, UndoBracketEndsTheGroupEvenWhenTheCommandFails) {
  {
    // End closes the undo group and regenerates, giving begin, end, regen in that order.
    UndoBracket undo(*dwg);
    dwg->ModelSpace()->AddLine({0, 0, 0}, {1, 0, 0});
    undo.End();
  }
  EXPECT_EQ(dwg->log, (std::vector<std::string>{"undo-begin", "undo-end", "regen"}));

  dwg->log.clear();
  // When a call throws before End, destroying the bracket still closes the group, so the log
  // matches the normal path.
  EXPECT_THROW(
      {
        UndoBracket undo(*dwg);
        dwg->ObjectIdToObject(12345);  // a failing automation call
        undo.End();
      },
      GcadError);
  EXPECT_EQ(dwg->log, (std::vector<std::string>{"undo-begin", "undo-end", "regen"}));
}

TEST(LinetypeFile, HoldsWellFormedIsoPatternsIncludingHidden2) {
  std::ifstream in(std::string(SHADO_DATA_DIR) + "/gcadiso.lin");
  ASSERT_TRUE(in);
  std::string line, name;
  std::map<std::string, std::vector<double>> patterns;
  while (std::getline(in, line)) {
    // Blank lines and lines starting with two semicolons are skipped as comments.
    if (line.empty() || line.rfind(";;", 0) == 0) continue;
    // A header is a star, the name, a comma and a description. The name ends at the first comma
    // and must be unique.
    if (line[0] == '*') {
      ASSERT_NE(line.find(','), std::string::npos) << line;
      name = line.substr(1, line.find(',') - 1);
      ASSERT_EQ(patterns.count(name), 0u) << "duplicate " << name;
      patterns[name];
      continue;
    }
    // Each header takes exactly one pattern line starting with "A,". Clearing name afterwards
    // makes a second pattern line fail the check below.
    ASSERT_EQ(line.rfind("A,", 0), 0u) << line;
    ASSERT_FALSE(name.empty());
    std::stringstream ss(line.substr(2));
    std::string item;
    auto& p = patterns[name];
    while (std::getline(ss, item, ',')) p.push_back(std::stod(item));
    name.clear();
  }
  ASSERT_TRUE(patterns.count("HIDDEN2"));
  EXPECT_EQ(patterns["HIDDEN2"], (std::vector<double>{3, -0.75}));
  EXPECT_EQ(patterns["ISO02W100"], (std::vector<double>{12, -3}));
  // Every pattern has at least a dash and a gap, starts with a non-negative length, and is
  // negative at each odd position.
  for (const auto& [n, p] : patterns) {
    ASSERT_GE(p.size(), 2u) << n;
    EXPECT_GE(p.front(), 0) << n << " starts with a dash or dot";
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (i % 2 == 1) {
        EXPECT_LT(p[i], 0) << n << " alternates dash and gap";
      }
    }
  }
}

}  // namespace
