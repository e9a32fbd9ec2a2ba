// Specific points: the grid, the bookkeeping of entry and exit times, and the
// shadow hours against a computation of this file's own (its own sun
// position and a ray from each point toward the sun through box buildings).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "diagrams/points/Points.h"
#include "base/TimeText.h"
#include "engine/Prism.h"

using namespace shado;
using namespace shado::diagrams;

namespace {

// --- An independent model: box buildings and a sun of this file's own -----

struct Box {
  double x0, y0, x1, y1, top;
};

struct Sky {
  double latitudeDeg = 36;
  double declinationDeg = -23.45;
  double northDeg = 90;  // drawing angle of true north
};

// Horizontal unit vector toward the sun and the sun's altitude (radians).
void SunToward(const Sky& sky, double t, double& dx, double& dy, double& altitude) {
  const double d2r = M_PI / 180;
  const double phi = sky.latitudeDeg * d2r, dec = sky.declinationDeg * d2r;
  const double H = (t - 12) * 15 * d2r;
  altitude = std::asin(std::sin(phi) * std::sin(dec) + std::cos(phi) * std::cos(dec) * std::cos(H));
  // azimuth from south, positive toward west
  const double A = std::atan2(std::sin(H) * std::cos(dec),
                              std::sin(phi) * std::cos(dec) * std::cos(H) - std::cos(phi) * std::sin(dec));
  const double toward = (sky.northDeg + 180) * d2r - A;
  dx = std::cos(toward);
  dy = std::sin(toward);
}

// Does the ray from (x, y, h) toward the sun meet the box (closed)?
bool RayHitsBox(const Box& b, double x, double y, double h, double dx, double dy, double alt) {
  const double e = 1e-6;
  const double o[3] = {x, y, h};
  const double d[3] = {dx * std::cos(alt), dy * std::cos(alt), std::sin(alt)};
  const double lo[3] = {b.x0 - e, b.y0 - e, -e}, hi[3] = {b.x1 + e, b.y1 + e, b.top + e};
  double s0 = 0, s1 = 1e300;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-300) {
      if (o[i] < lo[i] || o[i] > hi[i]) return false;
      continue;
    }
    double a = (lo[i] - o[i]) / d[i], c = (hi[i] - o[i]) / d[i];
    if (a > c) std::swap(a, c);
    s0 = std::max(s0, a);
    s1 = std::min(s1, c);
    if (s0 > s1) return false;
  }
  return true;
}

// The expected result texts (columns 4 to 10) of a shade sequence.
std::array<std::string, 7> Expected(const std::vector<bool>& shade, double first, double q) {
  std::array<std::string, 7> out;
  std::vector<std::pair<int, int>> spans;  // [entry sample, exit sample)
  int count = 0;
  for (int k = 0; k < static_cast<int>(shade.size()); ++k) {
    if (!shade[k]) continue;
    ++count;
    if (k == 0 || !shade[k - 1]) spans.push_back({k, -1});
    spans.back().second = k + 1;
  }
  auto label = [&](int k) { return TimeToHMS(first + k * q / 60); };
  out[0] = TimeToHMS(count * q / 60);
  for (std::size_t i = 0; i < spans.size() && i < 3; ++i) {
    out[1 + 2 * i] = label(spans[i].first);
    out[2 + 2 * i] = label(spans[i].second);
  }
  return out;
}

TLineList Model(const std::vector<Box>& boxes) {
  TLineList model;
  for (const Box& b : boxes)
    AddPrism(model, {{b.x0, b.y0, 0}, {b.x1, b.y0, 0}, {b.x1, b.y1, 0}, {b.x0, b.y1, 0}}, b.top);
  return model;
}

TPointRows Rows(const std::vector<std::pair<double, double>>& points) {
  TPointRows rows;
  for (auto [x, y] : points) {
    TPointRow r;
    r[kColNo] = std::to_string(rows.size() + 1);
    r[kColX] = DecimalText(x);
    r[kColY] = DecimalText(y);
    r[kColName] = "P" + std::to_string(rows.size() + 1);
    rows.push_back(r);
  }
  return rows;
}

std::array<std::string, 7> Results(const TPointRow& r) {
  std::array<std::string, 7> out;
  for (int c = kColDuration; c <= kColOut3; ++c) out[c - kColDuration] = r[c];
  return out;
}

TPointsInputs Inputs(const Sky& sky, double stepSeconds, double h = 0) {
  TSunInput texts;
  texts.North = sky.northDeg;
  TPointsInputs in;
  in.sun = MakeSunSettings(texts);
  in.planeHeight = h;
  in.stepMinutes = stepSeconds / 60;
  return in;
}

// --- The site of the shadow tests --------------------------------------------

// Around the main block B1: B3 to its east (a point between them is shaded by
// B3 in the morning and by B1 in the afternoon), B2 far to the east, and a
// ring of four bars far to the west around a court.
const Box kB1{0, 0, 20000, 10000, 20000};
const Box kB3{60000, 0, 80000, 10000, 20000};
const Box kB2{200000, 0, 210000, 10000, 20000};
const std::vector<Box> kRing = {{-200000, 0, -140000, 5000, 10000},
                                {-200000, 55000, -140000, 60000, 10000},
                                {-200000, 5000, -195000, 55000, 10000},
                                {-145000, 5000, -140000, 55000, 10000}};

std::vector<Box> Site() {
  std::vector<Box> all = kRing;
  all.insert(all.end(), {kB1, kB3, kB2});
  return all;
}

struct Named {
  const char* what;
  double x, y;
};

std::vector<Named> SitePoints(double noonTip) {
  std::vector<Named> pts = {
      {"between two blocks: shaded twice", 40000, 25000},
      {"north-east of B1: shaded at the last sample", 60000, 50000},
      {"foot of B1's south wall: on the shadow's edge", 10000, 0},
      {"north of B1 at the noon tip: on the shadow's edge at noon", 10000, 10000 + noonTip},
      {"north of B2: the second building's shadow", 205000, 30000},
      {"the court inside the ring", -170000, 30000},
      {"corner of B1", 20000, 10000},
  };
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) pts.push_back({"grid", -40000.0 + 25000.3 * i, -15000.0 + 22000.7 * j});
  return pts;
}

bool InsideAnyFootprint(const std::vector<Box>& boxes, double x, double y) {
  for (const Box& b : boxes)
    if (x > b.x0 && x < b.x1 && y > b.y0 && y < b.y1) return true;
  return false;
}

TEST(PointsShadow, HoursAndTimesMatchARayTowardTheSun) {
  for (const double north : {90.0, 60.0}) {
    SCOPED_TRACE(north);
    Sky sky;
    sky.northDeg = north;
    const TPointsInputs in = Inputs(sky, 60);
    double az = 0, noonRatio = 1;
    GetTaiyouIti(in.sun, 12, az, noonRatio);
    const std::vector<Box> boxes = Site();
    std::vector<Named> pts = SitePoints(20000 * noonRatio);
    std::erase_if(pts, [&](const Named& p) { return InsideAnyFootprint(boxes, p.x, p.y); });
    std::vector<std::pair<double, double>> plan;
    for (const Named& p : pts) plan.push_back({p.x, p.y});

    TPointRows rows = Rows(plan);
    const TPointsRun run = GetTokuteiJikan(rows, Model(boxes), in);
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.cancelled);
    ASSERT_EQ(run.samples, 480);

    for (std::size_t i = 0; i < pts.size(); ++i) {
      SCOPED_TRACE(pts[i].what);
      std::vector<bool> shade(480);
      for (int k = 0; k < 480; ++k) {
        const double t = 8 + k * 1.0 / 60;
        double dx, dy, alt;
        SunToward(sky, t, dx, dy, alt);
        for (const Box& b : boxes) shade[k] = shade[k] || RayHitsBox(b, pts[i].x, pts[i].y, 0, dx, dy, alt);
      }
      EXPECT_EQ(Results(rows[i]), Expected(shade, 8, 1.0)) << pts[i].x << "," << pts[i].y;
    }

    if (north != 90) continue;
    // What the cases are there for.
    EXPECT_FALSE(rows[0][kColIn2].empty());                  // shaded twice
    EXPECT_EQ(rows[1][kColOut1].substr(0, 8), "16:00'00");   // open at the end: closed at 16:00
    EXPECT_EQ(rows[2][kColDuration].substr(0, 8), "08:00'00");  // the wall's foot: on the boundary all day
    EXPECT_FALSE(rows[3][kColIn1].empty());                  // touched at noon
    EXPECT_FALSE(rows[4][kColIn1].empty());                  // second building
    EXPECT_FALSE(rows[5][kColIn1].empty());                  // court: shaded early and late ...
    EXPECT_NE(rows[5][kColDuration].substr(0, 8), "08:00'00");  // ... lit at midday
    EXPECT_FALSE(rows[5][kColIn2].empty());
  }
}

TEST(PointsShadow, ShadowEdgesCountAsShade) {
  // Equinox noon at latitude 36, north up: the shadow runs straight north.
  // The tip of the noon shadow and the foot of a wall along the sun are on
  // the boundary; a millimetre off they are not.
  TSunInput texts;
  texts.Season = 1;
  const TSunSettings sun = MakeSunSettings(texts);
  double az = 0, ratio = 1;
  GetTaiyouIti(sun, 12, az, ratio);
  const TLineList model = Model({kB1});
  TInstantShadow shadow;
  ASSERT_TRUE(GetShadoRinkaku(shadow, model, sun, 0, 12));
  const double tip = 10000 + 20000 * ratio;
  EXPECT_TRUE(shadow.Contains(10000, tip));
  EXPECT_TRUE(shadow.Contains(0, tip));      // the tip's corner
  EXPECT_FALSE(shadow.Contains(10000, tip + 1));
  EXPECT_FALSE(shadow.Contains(-1, tip));
  EXPECT_TRUE(shadow.Contains(0, 5000));      // the west wall's foot
  EXPECT_FALSE(shadow.Contains(-0.001, 5000));
  // A plane above the eaves: nothing but the footprints.
  ASSERT_TRUE(GetShadoRinkaku(shadow, model, sun, 25000, 12));
  EXPECT_TRUE(shadow.Contains(20000, 5000));
  EXPECT_FALSE(shadow.Contains(10000, 10001));
  EXPECT_FALSE(GetShadoRinkaku(shadow, {}, sun, 0, 12));
}

TEST(PointsShadow, TheIndexedMarkFindsWhatTheDirectTestFinds) {
  // Scattered points, points on one line, one point: the cell index must not
  // lose a point at any time of the day.
  std::vector<std::vector<std::pair<double, double>>> sets(3);
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % 100000 / 100000.0;
  };
  for (int i = 0; i < 400; ++i) sets[0].push_back({-100000 + 400000 * next(), -50000 + 200000 * next()});
  for (int i = 0; i < 50; ++i) sets[1].push_back({-60000 + 3000.0 * i, 30000});
  sets[2].push_back({10000, 20000});
  const TLineList model = Model(Site());
  const TSunSettings sun = MakeSunSettings();
  TInstantShadow shadow;
  shadow.Prepare(model);
  int shadedSeen = 0;
  for (const auto& pts : sets) {
    const TPointIndex index(pts);
    for (double t = 8; t <= 16; t += 0.75) {
      ASSERT_TRUE(shadow.Build(sun, 0, t));
      std::vector<char> marked(pts.size());
      shadow.Mark(index, marked);
      for (std::size_t i = 0; i < pts.size(); ++i)
        ASSERT_EQ(marked[i] != 0, shadow.Contains(pts[i].first, pts[i].second)) << t << " " << i;
      shadedSeen += static_cast<int>(std::count(marked.begin(), marked.end(), 1));
    }
  }
  EXPECT_GT(shadedSeen, 200);
}

// --- The bookkeeping -------------------------------------------------------

TEST(PointsTally, EntriesExitsAndDuration) {
  struct Case {
    const char* what;
    std::function<bool(double)> shaded;
    std::array<std::string, 7> expect;
  };
  const std::string s = "\"";
  const std::vector<Case> cases = {
      {"9:00 to 11:30", [](double t) { return t >= 9 && t < 11.5; },
       {"02:30'00" + s, "09:00'00" + s, "11:30'00" + s, "", "", "", ""}},
      {"four intervals: three pairs, all four counted",
       [](double t) { return (t >= 8.5 && t < 9) || (t >= 10 && t < 10.5) || (t >= 12 && t < 12.5) || t >= 15; },
       {"02:30'00" + s, "08:30'00" + s, "09:00'00" + s, "10:00'00" + s, "10:30'00" + s, "12:00'00" + s,
        "12:30'00" + s}},
      {"shaded at the last sample", [](double t) { return t >= 15.25; },
       {"00:45'00" + s, "15:15'00" + s, "16:00'00" + s, "", "", "", ""}},
      {"never", [](double) { return false; }, {"00:00'00" + s, "", "", "", "", "", ""}},
      {"always", [](double) { return true; }, {"08:00'00" + s, "08:00'00" + s, "16:00'00" + s, "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPointRow row;
    row[kColName] = "A";
    TPointTally tally;
    const double q = 0.5;
    for (int k = 0; k < 960; ++k) {
      const double t = 8 + k * q / 60;
      TallySample(row, tally, c.shaded(t), TimeToHMS(t));
      if (k == 959) TallyClose(row, tally, q, TimeToHMS(t + q / 60));
    }
    EXPECT_EQ(Results(row), c.expect);
  }
  TPointRow row;
  row[kColName] = "A";
  row[kColDuration] = "02:30'00" + s;
  row[kColIn1] = "09:00'00" + s;
  row[kColOut1] = "11:30'00" + s;
  EXPECT_EQ(NiniTableLine(row), "A 02:30'00\" [09:00'00\"-11:30'00\"] ");
  row[kColIn2] = "12:00'00" + s;
  row[kColOut2] = "13:00'00" + s;
  EXPECT_EQ(NiniTableLine(row), "A 02:30'00\" [09:00'00\"-11:30'00\"]  [12:00'00\"-13:00'00\"] ");
}

TEST(PointsTally, StepChoicesAndSampleCounts) {
  struct Case {
    int index;
    bool tenth;
    int samples;
  };
  for (const Case& c : {Case{0, false, 2880}, Case{1, false, 960}, Case{2, false, 480}, Case{-1, false, 240},
                        Case{0, true, 28800}, Case{1, true, 9600}, Case{2, true, 4800}}) {
    TPointsInputs in;
    in.stepMinutes = PointsStepMinutes(c.index, c.tenth);
    EXPECT_EQ(PointsSampleCount(in), c.samples) << c.index << " " << c.tenth;
  }
  EXPECT_EQ(NiniHeading("1.5", 0), "測定面の高さ= 1.5 メートル /評価時間= 10 秒");
  EXPECT_EQ(NiniHeading("0.0", 2), "測定面の高さ= 0.0 メートル /評価時間= 60 秒");
  EXPECT_EQ(NiniHeading("0.0", -1), "測定面の高さ= 0.0 メートル /評価時間= ");
}

// --- The run: progress, stop, errors -------------------------------------------

struct StopAt : TProgress {
  int stopAt = -1, position = -1, maximum = -1, pumps = 0;
  bool stop = false;
  std::function<void(int)> onPump;
  void SetMaximum(int m) override { maximum = m; }
  void SetPosition(int p) override { position = p; }
  void ProcessMessages() override {
    ++pumps;
    if (position == stopAt) stop = true;  // the user presses 中止 while sample stopAt runs
    if (onPump) onPump(position);
  }
  bool IsCancelled() const override { return stop; }
};

TEST(PointsRun, AStopTakesEffectAfterTheCurrentSample) {
  TPointRows rows = Rows({{10000, 0}, {40000, 25000}});
  rows[1][kColDuration] = "old";
  rows.push_back(TPointRow{});  // a row without coordinates stays empty
  StopAt progress;
  progress.stopAt = 5;
  const TPointsRun run = GetTokuteiJikan(rows, Model({kB1, kB3}), Inputs(Sky{}, 30), &progress);
  EXPECT_TRUE(run.cancelled);
  EXPECT_EQ(run.samples, 6);
  EXPECT_EQ(progress.maximum, 960);
  EXPECT_EQ(progress.pumps, 6);
  EXPECT_EQ(progress.position, 0);
  EXPECT_EQ(rows[0][kColIn1], "08:00'00\"");  // what was found stays
  EXPECT_EQ(rows[0][kColOut1], "");
  EXPECT_EQ(rows[0][kColDuration], "");       // no duration after a stop
  EXPECT_EQ(rows[1][kColDuration], "");
  EXPECT_EQ(Results(rows[2]), (std::array<std::string, 7>{}));
}

TEST(PointsRun, RowsReorderedOrReloadedDuringARunGetTheirOwnResults) {
  TPointRows rows = Rows({{10000, 0}, {40000, 25000}, {-50000, -50000}});
  TPointRows before = rows;
  GetTokuteiJikan(before, Model({kB1, kB3}), Inputs(Sky{}, 60));
  StopAt progress;
  progress.onPump = [&](int position) {
    if (position != 3) return;
    ReverseRows(rows);  // a row dragged, or the menu's reverse
    rows.erase(rows.begin());  // the lit point gone
    rows.push_back(Rows({{1, 1}})[0]);  // a new one
  };
  GetTokuteiJikan(rows, Model({kB1, kB3}), Inputs(Sky{}, 60), &progress);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(Results(rows[0]), Results(before[1]));
  EXPECT_EQ(Results(rows[1]), Results(before[0]));
  EXPECT_EQ(Results(rows[2]), (std::array<std::string, 7>{}));
}

TEST(PointsRun, BadCellsAndEmptyBuildingsTouchNothing) {
  TPointRows rows = Rows({{10000, 0}});
  rows[0][kColDuration] = "kept";
  EXPECT_FALSE(GetTokuteiJikan(rows, {}, Inputs(Sky{}, 30)).started);
  EXPECT_EQ(rows[0][kColDuration], "kept");
  EXPECT_FALSE(HasPointRow(TPointRows(2)));
  EXPECT_TRUE(HasPointRow(rows));

  rows[0][kColY] = "12a";
  try {
    GetTokuteiJikan(rows, Model({kB1}), Inputs(Sky{}, 30));
    FAIL() << "no error";
  } catch (const TPointCellError& e) {
    EXPECT_EQ(e.row(), 0u);
    EXPECT_EQ(e.column(), kColY);
    EXPECT_EQ(e.text(), "12a");
  }
  EXPECT_EQ(rows[0][kColDuration], "kept");
}

TEST(PointsRun, PlaneHeightShortensTheShadow) {
  // 20 m block, noon at the winter solstice: the shadow reaches 20 x ratio
  // on the ground and (20 - 4) x ratio on a plane 4 m up.
  const TPointsInputs ground = Inputs(Sky{}, 60);
  double az, ratio;
  GetTaiyouIti(ground.sun, 12, az, ratio);
  TPointsInputs up = ground;
  up.planeHeight = 4000;
  up.sun.GB_kaisi = 12;
  up.sun.GB_owari = 12.125;  // 7 samples
  TPointsInputs low = up;
  low.planeHeight = 0;
  const double y = 10000 + 18000 * ratio;
  TPointRows a = Rows({{10000, y}}), b = a;
  GetTokuteiJikan(a, Model({kB1}), low);
  GetTokuteiJikan(b, Model({kB1}), up);
  EXPECT_EQ(a[0][kColDuration], "00:07'00\"");
  EXPECT_EQ(b[0][kColDuration], "00:00'00\"");
}

// --- Loading the grid ----------------------------------------------------------

TEST(PointsGrid, DuplicatesOrderAndNames) {
  struct Case {
    const char* what;
    TTempPointList points;
    std::vector<std::string> names;  // in grid order
  };
  auto P = [](double x, double y, const char* name) { return TTempPoint{0, {x, y, 0}, name}; };
  const std::vector<Case> cases = {
      {"wider in x: west to east", {P(300, 0, "c"), P(100, 50, "a"), P(200, -50, "b")}, {"a", "b", "c"}},
      {"wider in y: south to north", {P(0, 300, "c"), P(50, 100, "a"), P(-50, 200, "b")}, {"a", "b", "c"}},
      {"a square: south to north", {P(0, 100, "n"), P(100, 0, "s")}, {"s", "n"}},
      {"the later of two at one place stays", {P(0, 0, "old"), P(500, 0, "x"), P(0.000001, 0, "new")}, {"new", "x"}},
      {"no name: the number", {P(0, 0, ""), P(10, 0, "")}, {"1", "2"}},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    const TPointRows rows = TempPointsToSG(c.points);
    EXPECT_TRUE(c.points.empty());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      names.push_back(rows[i][kColName]);
      EXPECT_EQ(rows[i][kColNo], std::to_string(i + 1));
      for (int col = kColIn1; col <= kColOut3; ++col) EXPECT_EQ(rows[i][col], "");
    }
    EXPECT_EQ(names, c.names);
  }
  TTempPointList one = {TTempPoint{0, {12345.5, -0.1, 1500}, "A"}};
  const TPointRows rows = TempPointsToSG(one);
  EXPECT_EQ(rows[0][kColX], "12345.5");
  EXPECT_EQ(rows[0][kColY], "-0.1");
  EXPECT_EQ(rows[0][kColDuration], "1.5");
  EXPECT_EQ(DecimalText(1.0 / 3), "0.333333333333333");
  EXPECT_EQ(DecimalText(100000), "100000");
}

TEST(PointsGrid, NamesFromNearbyTexts) {
  const std::vector<TNameText> texts = {{{5000, 5000, 0}, "far"},
                                        {{1000, -1000, 0}, "corner"},
                                        {{0, 0, 0}, "centre"}};
  EXPECT_EQ(NameFromTexts({0, 0, 0}, texts), "corner");  // the first within the square, edges included
  EXPECT_EQ(NameFromTexts({5999, 5999, 0}, texts), "far");
  EXPECT_EQ(NameFromTexts({3000, 0, 0}, texts), std::nullopt);

  TTempPointList picked;
  AppendPickedPoint(picked, {0, 0, 0}, {{{1001, 0, 0}, "too far"}});
  AppendPickedPoint(picked, {0, 5000, 0}, {{{300, 5200, 0}, "B-7"}});
  ASSERT_EQ(picked.size(), 2u);
  EXPECT_EQ(picked[0].Name, "1");
  EXPECT_EQ(picked[1].Name, "B-7");

  const TTempPointList marks = PointsFromMarks({{0, 0, 0}, {10000, 0, 0}, {20000, 0, 0}},
                                               {{{10200, 300, 0}, "二"}, {{0, 900, 0}, "一"}});
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(marks[0].Name, "一");
  EXPECT_EQ(marks[1].Name, "二");
  EXPECT_EQ(marks[2].Name, "3");
}

TEST(PointsGrid, ReverseAndClipboard) {
  TPointRows rows = Rows({{1, 2}, {3, 4}, {5, 6}, {7, 8}});
  ReverseRows(rows);
  EXPECT_EQ(rows[0][kColName], "P4");
  EXPECT_EQ(rows[3][kColName], "P1");
  TPointRows one = Rows({{1, 2}});
  ReverseRows(one);
  EXPECT_EQ(one[0][kColName], "P1");
  one[0][kColDuration] = "00:30'00\"";
  EXPECT_EQ(GridClipboardText(one),
            "番号\t X座標\t Y座標\t 測定点\t 日影時間\t 入時刻 1\t 出時刻 1\t 入時刻 2\t 出時刻 2\t 入時刻 3\t 出時刻 3\r\n"
            "1\t1\t2\tP1\t00:30'00\"\t\t\t\t\t\t\r\n");
}

// The table's lines, computed without a CAD: one line per row from the top
// down (a row without a name named by its number), the heading at 0; the
// rows themselves are left as they are.
TEST(PointsTableLines, RowsThenHeadingTwoTextHeightsApart) {
  TPointRows rows(2);
  rows[0][kColName] = "A";
  rows[0][kColDuration] = "01:30'00\"";
  rows[0][kColIn1] = "10:00";
  rows[0][kColOut1] = "11:30";
  rows[1][kColDuration] = "00:00'00\"";
  TPointsTableInputs in;
  in.textHeight = 250;
  in.planeHeightText = "4.0";
  in.stepIndex = 2;
  const std::vector<TPointsTableLine> lines = NiniTable(rows, in);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, NiniTableLine(rows[0]));
  EXPECT_EQ(lines[0].y, -500);
  TPointRow named = rows[1];
  named[kColName] = "2";
  EXPECT_EQ(lines[1].text, NiniTableLine(named));
  EXPECT_EQ(lines[1].y, -1000);
  EXPECT_EQ(lines[2].text, NiniHeading("4.0", 2));
  EXPECT_EQ(lines[2].y, 0);
  EXPECT_EQ(rows[1][kColName], "");
}

}  // namespace
