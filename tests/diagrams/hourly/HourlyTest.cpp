// The hourly diagram against an in-memory CAD.
#include <gtest/gtest.h>

#include <cmath>

#include "FakeCad.h"
#include "automation/RunningObjects.h"
#include "base/TimeText.h"
#include "cad/DrawingOutput.h"
#include "diagrams/hourly/HourlyDrawing.h"

using namespace shado;
using namespace shado::cad;
using namespace shado::automation;
using namespace shado::diagrams;

namespace {

// The in-memory CAD with lightweight polylines.
class LwPoly : public fake::Entity, public IGcadLWPolyline {
 public:
  // Keeps the flat vertex list as given: x0, y0, x1, y1 and so on.
  LwPoly(fake::Drawing& d, GcadVertexList v) : Entity(d, "AcDbPolyline"), coords(std::move(v)) {}
  GcadVertexList Coordinates() override { return coords; }
  // Vertex i is the pair at 2i and 2i+1, so i = 1 reads coords[2] and coords[3]; at() throws past
  // the end.
  GcadPoint2 Coordinate(int i) override { return {coords.at(2 * i), coords.at(2 * i + 1)}; }
  // Bulge, elevation, thickness and area are constants, and the normal is +z: the outlines here
  // are flat straight-sided polygons.
  double GetBulge(int) override { return 0; }
  bool Closed() override { return closed; }
  double Elevation() override { return 0; }
  double Thickness() override { return 0; }
  GcadPoint Normal() override { return {0, 0, 1}; }
  double Area() override { return 0; }
  void SetClosed(bool c) override { closed = c; }
  void SetBulge(int, double) override {}
  std::shared_ptr<fake::Entity> CloneMoved(const GcadPoint&) override { return std::make_shared<LwPoly>(drawing, coords); }
  // Tests compare this list directly against the x, y pairs they expect.
  GcadVertexList coords;
  bool closed = false;
};

struct ModelSpace : fake::Block {
  using Block::Block;
  // Each added polyline is wrapped as an LwPoly and kept in this block, in the order it was added.
  std::shared_ptr<IGcadLWPolyline> AddLightWeightPolyline(const GcadVertexList& v) override {
    return add(std::make_shared<LwPoly>(drawing, v));
  }
};

// The window side: inputs, sun texts, button states, messages.
struct Form : TCommandUi {
  THourlyInputs inputs;
  TSunInput sunInput;
  TSunSettings sun = MakeSunSettings();
  // Armed only by SetRunning(true) and cleared only by Cancel; IsCancelled is its negation, so
  // every new run starts uncancelled.
  bool runFlag = false;
  bool running = false;
  int progress = 0, progressMax = 0;
  // Counts ProcessMessages calls, one for each time the drawing code yields to the window.
  int pumps = 0;
  std::vector<std::string> messages;
  std::vector<double> frames;
  // Runs inside each ProcessMessages, so a test can cancel or throw in the middle of a run.
  std::function<void(Form&)> onPump;
  // Runs for each animation frame while that frame's entities are still live.
  std::function<void(double)> onFrame;

  // Only true touches runFlag; false leaves a cancel in place.
  void SetRunning(bool r) override {
    if (r) runFlag = true;
    running = r;
  }
  void Cancel() override { runFlag = false; }
  bool IsCancelled() const override { return !runFlag; }
  void SetMaximum(int m) override { progressMax = m; }
  void SetPosition(int p) override { progress = p; }
  void Advance() override { ++progress; }
  int Position() const override { return progress; }
  void ProcessMessages() override {
    ++pumps;
    if (onPump) onPump(*this);
  }
  void ShowMessage(const std::string& t) override { messages.push_back(t); }
  void AnimationFrame(double t) override {
    frames.push_back(t);
    if (onFrame) onFrame(t);
  }
};

// Returns the four edges of a rectangle at height z, each starting where the one before ended. The
// (i + 1) % 4 closes the loop, so Box(0, 0, 10, 10, z) gives (0,0)→(10,0)→(10,10)→(0,10)→(0,0).
TLineList Box(double x0, double y0, double x1, double y1, double z) {
  const TAcadPoint p[4] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
  TLineList out;
  for (int i = 0; i < 4; ++i) {
    TLineEnt e;
    e.st = p[i];
    e.ed = p[(i + 1) % 4];
    out.push_back(e);
  }
  return out;
}

struct HourlyTest : ::testing::Test {
  HourlyTest() {
    // Points the fake linetype table at the test data directory, so loading the dashed linetype
    // can find its file.
    dwg->linetypes->dir = SHADO_DATA_DIR;
    // Swaps in the ModelSpace below, so that each polyline the drawing code adds becomes an LwPoly
    // that Live<LwPoly>() can find.
    dwg->modelSpace = std::make_shared<ModelSpace>(*dwg, "*Model_Space", true);
    app = dwg;
    // Publishes the fake application in the running object table under kGcadProgId; resetting this
    // registration leaves no CAD for a run to find.
    registration = std::make_unique<RunningObjectRegistration>(objects, kGcadProgId, app);
  }

  // Each run gets a fresh workspace and window control. The sun constants are rebuilt from
  // sunInput, so a test only changes sunInput before calling.
  void Run(bool anime, const TLineList& building) {
    TOutlineWorkspace ws;
    CadWindowControl control(platform);
    SetSunConstants(form.sun, form.sunInput);
    THourlyContext ctx{platform, control, form, form.sun, building, ws};
    DrawShadoLine(ctx, form.inputs, anime);
  }

  // Model space entities that are still live and of type T, in insertion order; the tests pair
  // outlines with labels by this index.
  template <class T>
  std::vector<std::shared_ptr<T>> Live() {
    std::vector<std::shared_ptr<T>> out;
    for (auto& e : dwg->modelSpace->live())
      if (auto x = std::dynamic_pointer_cast<T>(e)) out.push_back(x);
    return out;
  }
  // Counts how often an entry appears in the drawing's call log.
  int Count(const std::string& what) { return static_cast<int>(std::count(dwg->log.begin(), dwg->log.end(), what)); }

  std::shared_ptr<fake::Drawing> dwg = fake::Make();
  std::shared_ptr<IGcadApplication> app;
  RunningObjectTable objects;
  WindowRegistry windows;
  ManualClock clock;
  // Holds the table, registry and clock declared above it, so those members must stay declared
  // first.
  CadPlatform platform{objects, windows, clock, {}, {}, {}};
  std::unique_ptr<RunningObjectRegistration> registration;
  Form form;
  // A 10000 by 10000 footprint, 15000 high.
  TLineList tower = Box(0, 0, 10000, 10000, 15000);
};

TEST_F(HourlyTest, OneLabelledOutlinePerTimeInOneUndoGroup) {
  struct Case {
    std::string step;
    int times;
  };
  // The times start at 8, so a step of 1 gives 9 times and a step of 0.5 gives 17.
  for (const Case& c : {Case{"1.0", 9}, Case{"0.5", 17}}) {
    SCOPED_TRACE(c.step);
    // A fresh drawing for each case, so the earlier case's entities and log entries are not
    // counted.
    dwg = fake::Make();
    dwg->linetypes->dir = SHADO_DATA_DIR;
    dwg->modelSpace = std::make_shared<ModelSpace>(*dwg, "*Model_Space", true);
    app = dwg;
    registration = std::make_unique<RunningObjectRegistration>(objects, kGcadProgId, app);
    form.inputs.Step = std::stod(c.step);
    Run(false, tower);

    auto outlines = Live<LwPoly>();
    auto labels = Live<fake::Text>();
    ASSERT_EQ(static_cast<int>(outlines.size()), c.times);
    ASSERT_EQ(static_cast<int>(labels.size()), c.times);
    for (int i = 0; i < c.times; ++i) {
      const double t = 8 + i * std::stod(c.step);
      // Fractional times such as 8.5 are drawn with the dashed HIDDEN2 linetype; whole hours use
      // BYLAYER.
      const bool half = t != std::trunc(t);
      EXPECT_TRUE(outlines[i]->closed);
      EXPECT_EQ(outlines[i]->layer, "SHADO_JIKOKU");
      EXPECT_EQ(outlines[i]->linetype, half ? "HIDDEN2" : "BYLAYER") << t;
      EXPECT_EQ(labels[i]->text, TimeToHM(t));
      EXPECT_EQ(labels[i]->layer, "SHADO_JIKOKU");
      EXPECT_DOUBLE_EQ(labels[i]->widthFactor, 0.8);
      EXPECT_DOUBLE_EQ(labels[i]->height, 300.0);
      EXPECT_DOUBLE_EQ(labels[i]->insertion[2], 4000.0);
    }
    // The whole drawing is one undo group followed by one regen.
    EXPECT_EQ(dwg->log, (std::vector<std::string>{"undo-begin", "undo-end", "regen"}));
    EXPECT_EQ(dwg->layers->items.back()->name, "SHADO_JIKOKU");
    EXPECT_EQ(dwg->linetypes->items.back()->name, "HIDDEN2");
    EXPECT_FALSE(form.running);
    EXPECT_EQ(form.progress, 0);
    // Progress is back at 0 afterwards, and its maximum is the number of times.
    EXPECT_EQ(form.progressMax, c.times);
    EXPECT_TRUE(form.messages.empty());
  }
}

TEST_F(HourlyTest, NoonLabelSitsAtTheNorthmostVertexOfTheOutline) {
  // true north up the drawing, then along +x: the noon shadow and its label follow it
  for (const auto& [north, axis] : {std::pair{90.0, 1}, {0.0, 0}}) {
    SCOPED_TRACE(north);
    // Marks the earlier case's entities deleted instead of building a new drawing.
    for (auto& e : dwg->modelSpace->entities) e->deleted = true;
    form.sunInput.North = north;
    form.sunInput.FirstTime = 12;
    form.sunInput.LastTime = 12;
    Run(false, tower);
    auto outlines = Live<LwPoly>();
    auto labels = Live<fake::Text>();
    ASSERT_EQ(outlines.size(), 1u);
    double most = -1e300;
    // Starting at axis and stepping by 2 reads only y values (axis 1, north 90) or only x values
    // (axis 0, north 0), keeping the largest.
    for (std::size_t i = axis; i < outlines[0]->coords.size(); i += 2) most = std::max(most, outlines[0]->coords[i]);
    EXPECT_NEAR(labels[0]->insertion[axis], most, 1e-6);
    // The northmost vertex lies more than 11000 beyond the building's far edge at 10000.
    EXPECT_GT(most, 10000 + 11000 * 1.0);  // the noon shadow falls north, beyond the building
  }
}

TEST_F(HourlyTest, TwoSeparateBuildingsGiveTwoLabelledOutlinesPerTime) {
  TLineList two = Box(0, 0, 5000, 5000, 10000);
  // The second box is 200000 away, so each time has two separate shadows: 9 times × 2 = 18.
  for (const TLineEnt& e : Box(200000, 0, 205000, 5000, 10000)) two.push_back(e);
  Run(false, two);
  EXPECT_EQ(Live<LwPoly>().size(), 18u);
  auto labels = Live<fake::Text>();
  ASSERT_EQ(labels.size(), 18u);
  EXPECT_EQ(labels[0]->text, "08:00");
  EXPECT_EQ(labels[1]->text, "08:00");
  // The two labels of one time are drawn consecutively, the first building's first.
  EXPECT_LT(labels[0]->insertion[0], 100000);
  EXPECT_GT(labels[1]->insertion[0], 100000);
}

// The times are traced side by side on helper threads but drawn in their
// order: every outline and label equals what tracing one time after the other
// gives, on a block of buildings at a quarter-hour step.
TEST_F(HourlyTest, TimesTracedSideBySideAreDrawnInTheirOrder) {
  TLineList block;
  // A 4 × 4 grid of 9000 × 7000 boxes whose heights cycle through 9000, 11000 and 13000 by (i + j)
  // % 3.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (const TLineEnt& e : Box(i * 15000, j * 15000, i * 15000 + 9000, j * 15000 + 7000, 9000 + 2000 * ((i + j) % 3)))
        block.push_back(e);
  form.inputs.Step = 0.25;
  Run(false, block);

  // Rebuilds the same sun constants to trace the times one after another, with no threads.
  SetSunConstants(form.sun, form.sunInput);
  std::vector<GcadVertexList> expected;
  std::vector<std::string> texts;
  TOutlineWorkspace ws;
  // Adding 0.25 is exact in binary, so the loop reaches GB_owari without drift.
  for (double t = form.sun.GB_kaisi; t <= form.sun.GB_owari; t += 0.25) {
    double azimuth = 0, ratio = 1;
    GetTaiyouIti(form.sun, t, azimuth, ratio);
    // The callback runs once per outline and records each side's start point as its vertex.
    ShadowOutlines(ws, block, ShadowAngle(form.sun, azimuth), ratio, form.sun.GB_takasa,
                   [&](const TOutlineWorkspace& w) {
                     GcadVertexList v;
                     for (const TLineEnt& side : w.AryShadoLine) {
                       v.push_back(static_cast<double>(side.st.x));
                       v.push_back(static_cast<double>(side.st.y));
                     }
                     expected.push_back(v);
                     texts.push_back(TimeToHM(t));
                   },
                   nullptr);
  }
  auto outlines = Live<LwPoly>();
  auto labels = Live<fake::Text>();
  ASSERT_EQ(outlines.size(), expected.size());
  ASSERT_EQ(labels.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(outlines[k]->coords, expected[k]) << k;
    EXPECT_EQ(labels[k]->text, texts[k]) << k;
  }
  // With the times starting at 8, a quarter-hour step to 16 gives 33 times, so more than 33
  // outlines means some time produced several.
  EXPECT_GT(expected.size(), 33u);
  EXPECT_EQ(form.progress, 0);
  EXPECT_FALSE(form.running);
}

TEST_F(HourlyTest, LabelWithAzimuthWhenNotTimeOnly) {
  form.inputs.TimeOnly = false;
  Run(false, tower);
  auto labels = Live<fake::Text>();
  ASSERT_EQ(labels.size(), 9u);
  // Without TimeOnly the azimuth follows the time; %%d is the CAD text code for the degree sign.
  // Morning and afternoon azimuths mirror each other.
  EXPECT_EQ(labels.front()->text, "08:00 -53.33%%d");
  EXPECT_EQ(labels.back()->text, "16:00 53.33%%d");
  EXPECT_EQ(HourlyLabel(12, 0, false), "12:00 0.00%%d");
}

TEST_F(HourlyTest, AnimationShowsEveryOutlineAndLeavesNothing) {
  std::vector<std::size_t> shown;
  // Records how many entities are live at each frame.
  form.onFrame = [&](double) { shown.push_back(dwg->modelSpace->live().size()); };
  Run(true, tower);
  EXPECT_TRUE(dwg->modelSpace->live().empty());
  EXPECT_EQ(form.frames.size(), 9u);
  EXPECT_EQ(shown, std::vector<std::size_t>(9, 2));  // outline and label while shown
  // The ManualClock advances 500 ms per shown outline: 9 × 500 = 4500.
  EXPECT_EQ(clock.NowMs(), 9 * 500);  // one pause per shown outline
  EXPECT_EQ(Count("undo-begin"), 1);
  EXPECT_EQ(Count("undo-end"), 1);
}

TEST_F(HourlyTest, StopDuringARunKeepsWhatWasDrawnAndClosesTheGroup) {
  int times = 0;
  form.onPump = [&](Form& f) {
    // the first pump of each time follows the progress step
    if (f.progress == 3 && ++times == 1) f.Cancel();
  };
  Run(false, tower);
  EXPECT_EQ(Live<LwPoly>().size(), 2u);
  EXPECT_EQ(Count("undo-end"), 1);
  EXPECT_FALSE(form.running);
}

TEST_F(HourlyTest, ImpossibleTimeWindowIsReportedNotLooped) {
  struct Case {
    std::string first, last, step, message;
  };
  // A zero or negative step, or a first time after the last, is refused with a message instead of
  // being looped over.
  const std::vector<Case> cases = {
      {"8", "16", "0", kBadStepMessage},
      {"8", "16", "-1", kBadStepMessage},
      {"16", "8", "1", kBadWindowMessage},
      {"8.5", "8", "1", kBadWindowMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + ".." + c.last + " by " + c.step);
    // Clears the log and messages per case, since the fixture's drawing is reused.
    dwg->log.clear();
    form.messages.clear();
    form.sunInput.FirstTime = std::stod(c.first);
    form.sunInput.LastTime = std::stod(c.last);
    form.inputs.Step = std::stod(c.step);
    Run(false, tower);
    EXPECT_EQ(form.messages, std::vector<std::string>{c.message});
    EXPECT_TRUE(dwg->modelSpace->live().empty());
    // Even a refused window opens and closes the undo group and regens.
    EXPECT_EQ(dwg->log, (std::vector<std::string>{"undo-begin", "undo-end", "regen"}));
    EXPECT_FALSE(form.running);
  }
}

TEST_F(HourlyTest, AnErrorRestoresTheButtonsAndEndsTheUndoGroup) {
  // an error in the middle of the drawing
  form.onPump = [](Form&) { throw std::runtime_error("stop"); };
  EXPECT_THROW(Run(false, tower), std::runtime_error);
  EXPECT_EQ(Count("undo-begin"), 1);
  EXPECT_EQ(Count("undo-end"), 1);
  EXPECT_FALSE(form.running);
  // Progress is reset and the undo group closed even when an exception escapes.
  EXPECT_EQ(form.progress, 0);

  form.onPump = nullptr;
  form.inputs = {};
  dwg->linetypes->items.clear();
  // With the table emptied and the directory missing, the dashed linetype cannot load, and a
  // GcadError escapes.
  dwg->linetypes->dir = "/nonexistent";
  EXPECT_THROW(Run(false, tower), GcadError);
  // Counts accumulate across both runs, so 2 means the second run also closed its group.
  EXPECT_EQ(Count("undo-end"), 2);
  EXPECT_FALSE(form.running);
}

TEST_F(HourlyTest, NothingHappensWithoutACadOrABuilding) {
  // An empty building writes nothing to the drawing.
  Run(false, {});
  EXPECT_TRUE(dwg->log.empty());
  // Without the registration no CAD is found, and again nothing is written.
  registration.reset();
  Run(false, tower);
  EXPECT_TRUE(dwg->log.empty());
  EXPECT_TRUE(dwg->modelSpace->live().empty());
}

}  // namespace

// The computation alone, with no CAD: each time handed over once, in order,
// and its records exactly what the drawing then writes.
TEST_F(HourlyTest, ComputedRecordsAreWhatTheDrawingWrites) {
  TLineList building = tower;
  // A second, longer building 40000 away, beside the tower.
  for (const TLineEnt& e : Box(40000, 0, 46000, 30000, 9000)) building.push_back(e);
  form.inputs.Step = 0.5;
  form.inputs.TimeOnly = false;
  SetSunConstants(form.sun, form.sunInput);

  TOutlineWorkspace ws;
  std::vector<double> handed;
  // The callback is invoked once for each finished time.
  const THourlyResult r = ComputeHourly(form.inputs, building, form.sun, ws, nullptr,
                                        [&](const THourlyTime& time) { handed.push_back(time.t); });
  ASSERT_EQ(r.times.size(), 17u);
  EXPECT_FALSE(r.cancelled);
  EXPECT_EQ(r.steps, 17);
  ASSERT_EQ(handed.size(), r.times.size());
  for (std::size_t k = 0; k < r.times.size(); ++k) {
    EXPECT_EQ(handed[k], r.times[k].t);
    if (k) {
      EXPECT_GT(r.times[k].t, r.times[k - 1].t);
    }
    // At a half-hour step from 8, odd indices are the half hours, which are dashed.
    EXPECT_EQ(r.times[k].dashed, k % 2 == 1);
    EXPECT_FALSE(r.times[k].outlines.empty());
  }

  // The drawing then runs on the same inputs; its entities are matched to the records in order,
  // each outline of each time in turn.
  Run(false, building);
  auto outlines = Live<LwPoly>();
  auto labels = Live<fake::Text>();
  std::size_t i = 0;
  for (const THourlyTime& time : r.times) {
    for (const THourlyOutline& o : time.outlines) {
      SCOPED_TRACE(time.label);
      ASSERT_LT(i, outlines.size());
      GcadVertexList xy;
      for (const TAcadPoint& p : o.points) {
        xy.push_back(static_cast<double>(p.x));
        xy.push_back(static_cast<double>(p.y));
      }
      EXPECT_EQ(outlines[i]->coords, xy);
      EXPECT_TRUE(outlines[i]->closed);
      EXPECT_EQ(outlines[i]->linetype, time.dashed ? std::string(kDashedLinetype) : std::string("BYLAYER"));
      EXPECT_EQ(labels[i]->text, time.label);
      const GcadPoint at{static_cast<double>(o.label.x), static_cast<double>(o.label.y),
                         static_cast<double>(o.label.z)};
      EXPECT_EQ(labels[i]->insertion, at);
      ++i;
    }
  }
  // Every drawn outline matches a record, with none left over.
  EXPECT_EQ(i, outlines.size());
  EXPECT_EQ(labels.size(), outlines.size());
}

// Inputs the computation refuses: reported through the report record, no
// time computed.
TEST_F(HourlyTest, ComputationReportsRefusedInputs) {
  struct Case {
    double step, first, last;
    const char* message;
  };
  for (const Case& c : {Case{0, 8, 16, kBadStepMessage}, Case{-1, 8, 16, kBadStepMessage},
                        Case{1, 16, 8, kBadWindowMessage}}) {
    SCOPED_TRACE(c.message);
    form.inputs.Step = c.step;
    SetSunConstants(form.sun, form.sunInput);
    // Overrides the window after SetSunConstants, so the computation sees these times.
    form.sun.GB_kaisi = c.first;
    form.sun.GB_owari = c.last;
    std::vector<std::string> messages;
    TDiagramReport report;
    // Collects only the message text; the second argument is ignored.
    report.message = [&](const std::string& text, const std::string&) { messages.push_back(text); };
    TOutlineWorkspace ws;
    // No time callback is passed; the refusal reaches the caller only through the flags and the
    // report.
    const THourlyResult r = ComputeHourly(form.inputs, tower, form.sun, ws, nullptr, {}, report);
    EXPECT_TRUE(r.times.empty());
    EXPECT_EQ(r.badStep, c.message == std::string(kBadStepMessage));
    EXPECT_EQ(r.badWindow, c.message == std::string(kBadWindowMessage));
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
  }
}

