// 取得 against an in-memory CAD: the selection set, the command-line
// messages, the building model and the buttons.
#include <gtest/gtest.h>

#include "FakeCad.h"
#include "app/command/ShadoCommands.h"
#include "automation/RunningObjects.h"

using namespace shado;
using namespace shado::cad;
using namespace shado::automation;
using namespace shado::acquisition;

namespace {

// A closed lightweight polyline whose vertices and thickness are fixed at construction. Bulges and
// elevation are zero and the normal is +z. Every setter does nothing, so the acquisition reads the
// same shape each time. In these tests a nonzero thickness yields 16 model edges and a zero
// thickness yields 4.
struct ThickPolyline : fake::Entity, IGcadLWPolyline {
  ThickPolyline(fake::Drawing& d, GcadVertexList v, double t) : Entity(d, "AcDbPolyline"), coords(std::move(v)), thickness(t) {}
  GcadVertexList Coordinates() override { return coords; }
  GcadPoint2 Coordinate(int i) override { return {coords.at(2 * i), coords.at(2 * i + 1)}; }
  double GetBulge(int) override { return 0; }
  bool Closed() override { return true; }
  double Elevation() override { return 0; }
  double Thickness() override { return thickness; }
  GcadPoint Normal() override { return {0, 0, 1}; }
  double Area() override { return 0; }
  void SetClosed(bool) override {}
  void SetBulge(int, double) override {}
  std::shared_ptr<fake::Entity> CloneMoved(const GcadPoint&) override { return nullptr; }
  GcadVertexList coords;
  double thickness;
};

// An entity whose reads fail.
struct BrokenLine : fake::Line {
  using Line::Line;
  // Every read of the start point throws, so a selection containing this line makes the
  // acquisition fail partway through the entities.
  GcadPoint StartPoint() override { throw GcadError("読めません"); }
};

// Every interactive pick throws, so only Prompt works. It records each command-line message in
// order for the tests to compare.
struct Utility : IGcadUtility {
  GcadPoint GetPoint(const std::string&) override { throw GcadError("no"); }
  double GetAngle(const std::string&) override { throw GcadError("no"); }
  std::shared_ptr<IGcadEntity> GetEntity(const std::string&) override { throw GcadError("no"); }
  void Prompt(const std::string& m) override { prompts.push_back(m); }
  std::vector<std::string> prompts;
};

// Declared ahead so OnScreenSet can hold a reference to the drawing whose picks it copies.
struct Dwg;
// The selection set the acquisition asks to select on screen. It records the filter it was given
// and receives every entity in the drawing's picks.
struct OnScreenSet : fake::SelectionSet {
  OnScreenSet(Dwg& d, std::string n);
  void SelectOnScreen(const GcadFilter& filter) override;
  Dwg& dwg;
};

struct Dwg : fake::Drawing {
  Dwg() {
    struct Sets : fake::SetTable {
      using SetTable::SetTable;
      // Counts each creation, so a test can tell whether an existing set of the same name was
      // reused instead of added again.
      std::shared_ptr<IGcadSelectionSet> Add(const std::string& name) override {
        ++added;
        // The table's drawing is this Dwg, so the downcast gives the new set access to picks and
        // filters.
        items.push_back(std::make_shared<OnScreenSet>(static_cast<Dwg&>(drawing), name));
        return items.back();
      }
    };
    sets = std::make_shared<Sets>(*this);
  }
  std::shared_ptr<IGcadUtility> Utility() override { return utility; }
  // Qualified with :: because the member function Utility() hides the struct's name inside Dwg.
  std::shared_ptr<::Utility> utility = std::make_shared<::Utility>();
  std::vector<std::shared_ptr<IGcadEntity>> picks;  // what the user selects
  std::vector<GcadFilter> filters;
};

OnScreenSet::OnScreenSet(Dwg& d, std::string n) : SelectionSet(d, std::move(n)), dwg(d) {}
void OnScreenSet::SelectOnScreen(const GcadFilter& filter) {
  dwg.filters.push_back(filter);
  for (auto& e : dwg.picks) items.push_back(e);
}

struct Button2ClickTest : ::testing::Test {
  Button2ClickTest() {
    // Registers the fake drawing under the CAD program id so the commands can find a running CAD.
    // Resetting this registration later leaves no CAD to find.
    registration = std::make_unique<RunningObjectRegistration>(objects, kGcadProgId, app);
    form.FormCreate();
  }

  // A 9000 by 6000 closed outline. Its thickness decides whether it becomes a flat ring of 4 edges
  // or a box of 16.
  std::shared_ptr<IGcadEntity> Rectangle(double thickness) {
    return dwg->modelSpace->add(
        std::make_shared<ThickPolyline>(*dwg, GcadVertexList{0, 0, 9000, 0, 9000, 6000, 0, 6000}, thickness));
  }

  std::shared_ptr<Dwg> dwg = std::make_shared<Dwg>();
  std::shared_ptr<IGcadApplication> app = dwg;
  RunningObjectTable objects;
  WindowRegistry windows;
  ManualClock clock;
  CadPlatform platform{objects, windows, clock, {}, {}, {}};
  std::unique_ptr<RunningObjectRegistration> registration;
  form::TRecordingUi ui;
  form::TForm1 form{ui, form::TFormPaths::InFolder("/nonexistent/shado-acquisition-test")};
  command::TShadoCommands commands{form, platform};
};

TEST_F(Button2ClickTest, SelectedBuildingBecomesTheModelAndEnablesTheCommands) {
  ASSERT_FALSE(form.Button3.Enabled);
  // The text is selected too but adds no edges; only the thick rectangle counts toward the model.
  dwg->picks = {Rectangle(12000), dwg->modelSpace->AddText("北棟", {0, 0, 0}, 300)};
  form.GB_toujiidx = 3;
  form.SetCaption(form.Label22, "old");
  form.SetPosition(form.UpDown3, 10);

  commands.Acquisition().Button2Click();

  // 4 bottom, 4 top and 8 vertical edges, since each corner's vertical comes once from each of its
  // two spans.
  EXPECT_EQ(commands.AryLineEnt().size(), 16u);
  EXPECT_TRUE(form.Commands.HasBuilding());
  EXPECT_EQ(dwg->utility->prompts, (std::vector<std::string>{kSelectPrompt, kSelected}));
  ASSERT_EQ(dwg->filters.size(), 1u);
  EXPECT_TRUE(dwg->filters[0].empty());  // no filter
  EXPECT_TRUE(dwg->sets->items.empty());                  // the selection set is deleted
  EXPECT_EQ(ui.Minimized, 1);
  EXPECT_EQ(ui.Restored, 1);
  EXPECT_EQ(form.GB_toujiidx, -1);
  EXPECT_EQ(form.Label22.Caption, "");
  // Both up-downs are set back to fixed starting positions, whatever UpDown3 held before.
  EXPECT_EQ(form.UpDown3.Position, 315);
  EXPECT_EQ(form.UpDown4.Position, 60);
  for (auto* b : {&form.Button3, &form.Button17, &form.Button6, &form.Button20, &form.SpeedButton1})
    EXPECT_TRUE(b->Enabled) << b->Name;
}

TEST_F(Button2ClickTest, OnlyTextsGiveAnEmptyModelButEnableTheCommands) {
  dwg->picks = {dwg->modelSpace->AddText("1F", {0, 0, 0}, 300)};
  commands.Acquisition().Button2Click();
  EXPECT_TRUE(commands.AryLineEnt().empty());
  EXPECT_TRUE(form.Button3.Enabled);
  EXPECT_EQ(dwg->utility->prompts.back(), kSelected);
}

TEST_F(Button2ClickTest, EmptyOrFailedSelectionKeepsThePreviousModel) {
  dwg->picks = {Rectangle(0)};
  commands.Acquisition().Button2Click();
  // The model left by a successful run, which the failed runs below must keep.
  ASSERT_EQ(commands.AryLineEnt().size(), 4u);
  for (auto* b : {&form.Button3, &form.Button17}) form.SetEnabled(*b, false);

  dwg->picks.clear();
  commands.Acquisition().Button2Click();
  EXPECT_EQ(dwg->utility->prompts.back(), kNothingSelected);
  EXPECT_EQ(commands.AryLineEnt().size(), 4u);
  EXPECT_FALSE(form.Button3.Enabled);  // buttons untouched
  EXPECT_TRUE(dwg->sets->items.empty());

  // The rectangle precedes the unreadable line, so part of the selection reads successfully before
  // the throw; the model still stays at the earlier 4 edges.
  dwg->picks = {Rectangle(5000), dwg->modelSpace->add(std::make_shared<BrokenLine>(*dwg, GcadPoint{}, GcadPoint{}))};
  EXPECT_THROW(commands.Acquisition().Button2Click(), GcadError);
  EXPECT_EQ(commands.AryLineEnt().size(), 4u);
  EXPECT_TRUE(dwg->sets->items.empty());  // deleted on the error too
  // The window is restored even when the acquisition throws.
  EXPECT_FALSE(ui.MinimizedNow);
}

TEST_F(Button2ClickTest, ExistingSelectionSetIsReusedAndNothingRunsWithoutACad) {
  // A set with the acquisition's own name already exists and holds a flat rectangle, which would
  // add 4 edges if it were kept.
  auto stale = dwg->sets->Add(kSelectionSetName);
  static_cast<fake::SelectionSet&>(*stale).items.push_back(Rectangle(0));
  dwg->picks = {Rectangle(3000)};
  commands.Acquisition().Button2Click();
  EXPECT_EQ(dwg->sets->added, 1);                      // not added again
  // Exactly the 16 edges of the 3000-thick rectangle, with none from the stale flat one.
  EXPECT_EQ(commands.AryLineEnt().size(), 16u);        // the stale content was cleared

  registration.reset();
  dwg->utility->prompts.clear();
  // Set so the test can see the reset happen even though no CAD is found afterwards.
  form.GB_hyoukaidx = 2;
  commands.Acquisition().Button2Click();
  EXPECT_TRUE(dwg->utility->prompts.empty());
  EXPECT_EQ(form.GB_hyoukaidx, -1);  // the form is reset before the CAD is looked for
}

}  // namespace
