#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "automation/RunningObjects.h"
#include "automation/Windows.h"
#include "host/automation/Host.h"
#include "host/view/DrawingView.h"

using namespace shado;
using namespace shado::host;
using automation::GcadError;
using automation::GcadPoint;

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char arg0[] = "host_view_tests";
    static char* argv[] = {arg0, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A drawing of a line A (0,0)-(100,0), a line B (50,50)-(300,50), a circle C at (100,100) r 20, shown in
// a 400 x 300 view.
struct ViewFixture : ::testing::Test {
  ViewFixture() {
    auto doc = Document::create();
    const Block& ms = doc->modelSpace();
    Line a;
    a.start = {0, 0, 0};
    a.end = {100, 0, 0};
    idA = doc->add(ms, a).objectId();
    Line b;
    b.start = {50, 50, 0};
    b.end = {300, 50, 0};
    idB = doc->add(ms, b).objectId();
    idC = doc->add(ms, Circle({100, 100, 0}, 20)).objectId();
    doc->clearUndo();
    host = std::make_unique<Host>(objects, windows, std::move(doc));
    view = std::make_unique<DrawingView>(*host);
    view->resize(400, 300);
    view->show();
    view->zoomExtents();
    host->SetInputSource(std::shared_ptr<InputSource>(view.get(), [](InputSource*) {}));
    app = automation::ConnectCad(objects);
  }
  ~ViewFixture() override {
    host->SetInputSource(std::make_shared<ScriptedInput>());
    view.reset();
  }
  QPoint At(double x, double y) { return view->toDevice(x, y).toPoint(); }
  // Runs the user's actions once the prompt waits.
  void User(std::function<void()> actions) {
    QTimer::singleShot(0, view.get(), [this, actions] {
      ASSERT_TRUE(view->isAsking());
      actions();
    });
  }
  std::vector<std::uint64_t> Ids(automation::IGcadSelectionSet& set) {
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < set.Count(); ++i) ids.push_back(static_cast<std::uint64_t>(set.Item(i)->ObjectID()));
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  automation::RunningObjectTable objects;
  automation::WindowRegistry windows;
  std::unique_ptr<Host> host;
  std::unique_ptr<DrawingView> view;
  std::shared_ptr<automation::IGcadApplication> app;
  std::uint64_t idA = 0, idB = 0, idC = 0;
};

}  // namespace

TEST_F(ViewFixture, PointPromptTakesAClickSnappedToAnEndPointOrTypedCoordinates) {
  auto utility = app->ActiveDocument()->Utility();
  // Three pixels off the end of line A: the end point itself.
  User([this] { QTest::mouseClick(view.get(), Qt::LeftButton, {}, At(100, 0) + QPoint(3, -2)); });
  GcadPoint p = utility->GetPoint("点を指示: ");
  EXPECT_DOUBLE_EQ(p[0], 100);
  EXPECT_DOUBLE_EQ(p[1], 0);

  // Far from every end point: where the cursor is.
  User([this] { QTest::mouseClick(view.get(), Qt::LeftButton, {}, At(200, 150)); });
  p = utility->GetPoint("点を指示: ");
  EXPECT_NEAR(p[0], 200, 1.0);
  EXPECT_NEAR(p[1], 150, 1.0);

  User([this] { view->typed("12.5,-7"); });
  p = utility->GetPoint("点を指示: ");
  EXPECT_DOUBLE_EQ(p[0], 12.5);
  EXPECT_DOUBLE_EQ(p[1], -7);
}

TEST_F(ViewFixture, AnglePromptTakesTwoPointsOrTypedDegrees) {
  auto utility = app->ActiveDocument()->Utility();
  User([this] {
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, At(0, 0));
    // The second point is asked by a new prompt.
    QTimer::singleShot(0, view.get(), [this] { QTest::mouseClick(view.get(), Qt::LeftButton, {}, At(100, 0) + QPoint(1, 1)); });
  });
  EXPECT_NEAR(utility->GetAngle("角度: "), 0.0, 1e-9);
  User([this] { view->typed("90"); });
  EXPECT_NEAR(utility->GetAngle("角度: "), M_PI / 2, 1e-9);
}

TEST_F(ViewFixture, EscapeCancelsAndEnterAnswersNothing) {
  auto utility = app->ActiveDocument()->Utility();
  User([this] { QTest::keyClick(view.get(), Qt::Key_Escape); });
  try {
    utility->GetPoint("点を指示: ");
    FAIL() << "no error";
  } catch (const GcadError& e) {
    EXPECT_EQ(e.kind(), GcadError::Kind::Cancelled);
  }
  EXPECT_FALSE(view->isAsking());
  User([this] { QTest::keyClick(view.get(), Qt::Key_Return); });
  EXPECT_THROW(utility->GetPoint("点を指示: "), GcadError);
}

TEST_F(ViewFixture, EntityPromptTakesAClickOnTheEntity) {
  auto utility = app->ActiveDocument()->Utility();
  User([this] { QTest::mouseClick(view.get(), Qt::LeftButton, {}, At(200, 50) + QPoint(0, 2)); });
  auto e = utility->GetEntity("図形を選択: ");
  ASSERT_TRUE(e);
  EXPECT_EQ(static_cast<std::uint64_t>(e->ObjectID()), idB);
}

TEST_F(ViewFixture, SelectionTakesWindowsCrossingsAndPicksEndedByEnterOrRightClick) {
  auto doc = app->ActiveDocument();
  auto set = doc->SelectionSets()->Add("ssTest");
  // Left to right around line A only (line B starts inside but leaves): a window takes A alone.
  const QPoint a1 = At(-10, -10), a2 = At(120, 60);
  User([&] {
    QTest::mousePress(view.get(), Qt::LeftButton, {}, a1);
    QTest::mouseMove(view.get(), a2);
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, a2);
    EXPECT_EQ(view->picked().size(), 1u);
    QTest::mouseClick(view.get(), Qt::RightButton, {}, a2);
  });
  set->SelectOnScreen({});
  EXPECT_EQ(Ids(*set), (std::vector<std::uint64_t>{idA}));

  // Right to left over the same corners: a crossing takes A and B; a pick adds C; Enter ends.
  set->Clear();
  User([&] {
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, a2);  // first corner by a click ...
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, a1);  // ... second corner by another
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, At(120, 100));
    QTest::keyClick(view.get(), Qt::Key_Return);
  });
  set->SelectOnScreen({});
  EXPECT_EQ(Ids(*set), (std::vector<std::uint64_t>{idA, idB, idC}));

  // A filter keeps what it names: only lines, though the crossing takes the circle too.
  set->Clear();
  User([&] {
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, At(400, 200));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, At(-20, -20));
    QTest::mouseClick(view.get(), Qt::RightButton, {}, At(0, 0));
  });
  set->SelectOnScreen({{0, "LINE"}});
  EXPECT_EQ(Ids(*set), (std::vector<std::uint64_t>{idA, idB}));
  set->Delete();
}

// SELECT SINGLE at the command line (how the line tool asks for its object):
// the first object clicked ends the selection, with no Enter needed.
TEST_F(ViewFixture, ASingleSelectionAtTheCommandLineEndsWithTheFirstClick) {
  User([this] {
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, At(200, 50) + QPoint(0, 2));
    // Had the click not ended it, the prompt would still wait: end it for the test to go on.
    if (view->isAsking()) QTest::keyClick(view.get(), Qt::Key_Escape);
  });
  host->TypeCommand("SELECT SINGLE ");
  host->ProcessEvents();
  EXPECT_TRUE(host->commandLine().IsIdle());
  // The chosen object's point (on line B, y = 50) becomes the last point.
  EXPECT_NE(host->Variables().Text("LASTPOINT").find(",50.0000,"), std::string::npos)
      << host->Variables().Text("LASTPOINT");
  EXPECT_NE(host->HistoryText().find("認識された数: 1"), std::string::npos) << host->HistoryText();
}

TEST_F(ViewFixture, AClickInsideALargeOutlineButAwayFromItsSidesStartsARectangle) {
  // A site outline around everything: its box holds every click, its sides are far away.
  LwPolyline site;
  site.flags = 1;
  site.vertices = {{-50, -50}, {350, -50}, {350, 150}, {-50, 150}};
  const auto idSite = host->document().add(host->document().modelSpace(), site).objectId();
  view->zoomExtents();
  auto set = app->ActiveDocument()->SelectionSets()->Add("ssTest");
  User([&] {
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, At(-10, -10));
    EXPECT_TRUE(view->picked().empty());
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, At(120, 60));  // window around line A
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, At(350, 20));   // on the site's side
    QTest::keyClick(view.get(), Qt::Key_Space);
  });
  set->SelectOnScreen({});
  auto expected = std::vector<std::uint64_t>{idA, idSite};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Ids(*set), expected);
  set->Delete();
}

TEST_F(ViewFixture, EntitiesHighlightedThroughTheAutomationAreDrawnHighlighted) {
  auto set = app->ActiveDocument()->SelectionSets()->Add("ssTest");
  set->Select(automation::GcadSelectMode::Crossing, {-1, -1, 0}, {101, 1, 0}, {{0, "LINE"}});
  ASSERT_EQ(set->Count(), 1);
  const QPoint mid = At(50, 0);
  const QColor before = view->grab().toImage().pixelColor(mid);
  set->Item(0)->Highlight(true);
  const QColor lit = view->grab().toImage().pixelColor(mid);
  EXPECT_NE(lit, before);
  set->Item(0)->Highlight(false);
  EXPECT_EQ(view->grab().toImage().pixelColor(mid), before);
  set->Delete();
}

TEST_F(ViewFixture, WheelZoomsAtTheCursorAndMiddleDragPans) {
  const QPoint c = At(100, 0);
  const double before = view->view().scale();
  QWheelEvent wheel(QPointF(c), view->mapToGlobal(QPointF(c)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(view.get(), &wheel);
  EXPECT_GT(view->view().scale(), before);
  // The point under the cursor stays.
  EXPECT_NEAR(view->toDevice(100, 0).x(), c.x(), 1.0);
  EXPECT_NEAR(view->toDevice(100, 0).y(), c.y(), 1.0);

  const QPointF p0 = view->toDevice(0, 0);
  QTest::mousePress(view.get(), Qt::MiddleButton, {}, QPoint(200, 150));
  QMouseEvent move(QEvent::MouseMove, QPointF(230, 140), view->mapToGlobal(QPointF(230, 140)), Qt::NoButton,
                   Qt::MiddleButton, Qt::NoModifier);
  QApplication::sendEvent(view.get(), &move);
  QTest::mouseRelease(view.get(), Qt::MiddleButton, {}, QPoint(230, 140));
  EXPECT_NEAR(view->toDevice(0, 0).x(), p0.x() + 30, 1e-6);
  EXPECT_NEAR(view->toDevice(0, 0).y(), p0.y() - 10, 1e-6);
}

namespace {
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};
}  // namespace

TEST_F(ViewFixture, RepaintsWhenTheDrawingChanges) {
  QApplication::processEvents();
  PaintCounter counter;
  view->installEventFilter(&counter);
  QApplication::processEvents();
  ASSERT_EQ(counter.paints, 0);
  Line l;
  l.start = {0, 100, 0};
  l.end = {300, 0, 0};
  host->document().add(host->document().modelSpace(), l);
  QApplication::processEvents();
  EXPECT_GE(counter.paints, 1);
  const int afterAdd = counter.paints;
  host->document().undo();
  QApplication::processEvents();
  EXPECT_GT(counter.paints, afterAdd);
  view->removeEventFilter(&counter);
}

// The drawing aids: OSMODE's snaps (a perpendicular foot from the base point), F3 suspending them,
// F8's ortho; ZOOM told by the command line; a click while nothing is asked selects for the panel.
TEST_F(ViewFixture, SnapsOrthoZoomAndTheIdleSelection) {
  // LINE from a typed point to a click; the next point is cancelled.
  auto lineTo = [this](const std::string& from, QPoint click) -> const Line* {
    host->TypeCommand("LINE " + from + "\n");
    User([this, click] {
      QTest::mouseClick(view.get(), Qt::LeftButton, {}, click);
      QTimer::singleShot(0, view.get(), [this] { view->cancelInput(); });
    });
    host->ProcessEvents();
    const auto ms = host->document().modelSpace().entities();
    return ms[ms.size() - 1].as<Line>();
  };
  host->Variables().Set("OSMODE", static_cast<std::int32_t>(kSnapPerpendicular));
  const Line* l = lineTo("60,-40", At(61, 1) + QPoint(0, -2));
  ASSERT_NE(l, nullptr);
  EXPECT_DOUBLE_EQ(l->end.x, 60);  // the foot on line A
  EXPECT_DOUBLE_EQ(l->end.y, 0);

  QTest::keyClick(view.get(), Qt::Key_F3);
  EXPECT_TRUE(std::get<std::int32_t>(host->Variables().Get("OSMODE")) & kSnapOff);
  QTest::keyClick(view.get(), Qt::Key_F8);
  l = lineTo("0,200", At(130, 190));
  ASSERT_NE(l, nullptr);
  EXPECT_NEAR(l->end.x, 130, 2.0);  // ortho: along x from the base point
  EXPECT_DOUBLE_EQ(l->end.y, 200);

  auto tenUnits = [this] { return view->toDevice(10, 0).x() - view->toDevice(0, 0).x(); };
  const double before = tenUnits();
  host->TypeCommand("ZOOM W 0,0 10,10\n");
  host->ProcessEvents();
  EXPECT_GT(tenUnits(), 200);
  host->TypeCommand("ZOOM P\n");
  host->ProcessEvents();
  EXPECT_DOUBLE_EQ(tenUnits(), before);

  QTest::mouseClick(view.get(), Qt::LeftButton, {}, At(20, 0));
  EXPECT_EQ(view->selection(), std::vector<std::uint64_t>{idA});
  QTest::keyClick(view.get(), Qt::Key_Escape);
  EXPECT_TRUE(view->selection().empty());
}
