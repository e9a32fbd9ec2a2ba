/*
 * Builds the sky map and its tables as plain drawing items (lines, circles, texts, polylines, each
 * with a layer), with no CAD calls. While the building is projected, TTenkuzuCollector receives
 * each edge through Edge and RimArc. It turns each edge into a polyline and records a position row
 * for each end above the measurement plane. After the map is placed, NumberTateiti matches those
 * rows to traced outline corners, and SortedTateiti orders them for TateitiTableItems.
 * TraceSkyRegion must run on the projected chain before HatchItems uses its outline. Every number
 * shown as text goes through FormatFixed.
 */
#include "sky/SkyMap.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace shado::sky {

namespace {

// Map centre in block coordinates; every map-space angle and distance here is taken from it.
const TAcadPoint kO{};
// Degrees-to-radians factor.
constexpr long double kDeg = kPi / 180;

// A point on the z = 0 plane; all map and table items are flat.
TAcadPoint At(long double x, long double y) { return TAcadPoint{x, y, 0}; }

}  // namespace

std::string FormatFixed(double v, int digits) {
  // Fixed notation of a large double can need more than 300 characters, so the buffer is sized
  // well above that.
  char buf[400];
  // True for -0.0 as well, and assigning 0 makes it positive zero.
  if (v == 0) v = 0;  // no "-0.000"
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
  // A conversion error yields an empty string rather than a partial number.
  if (ec != std::errc()) return {};
  // E.g. -0.0004 at 3 digits gives "-0.000", which the next check turns into "0.000".
  std::string s(buf, end);
  // A negative value that rounds to zero shows as zero.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

// Fields not set here keep the TSkyItem defaults (width 0.8, rotation 0, no text).
TSkyItem LineItem(const TAcadPoint& a, const TAcadPoint& b, const std::string& layer, bool dashed) {
  TSkyItem it;
  it.kind = TSkyItem::Kind::Line;
  it.a = a;
  it.b = b;
  it.layer = layer;
  it.dashed = dashed;
  return it;
}

TSkyItem CircleItem(const TAcadPoint& c, double r, const std::string& layer, bool dashed) {
  TSkyItem it;
  it.kind = TSkyItem::Kind::Circle;
  it.a = c;
  it.radius = r;
  it.layer = layer;
  it.dashed = dashed;
  return it;
}

TSkyItem TextItem(const std::string& text, const TAcadPoint& at, double height, int halign, int valign,
                  const std::string& layer, double width) {
  TSkyItem it;
  it.kind = TSkyItem::Kind::Text;
  it.text = text;
  it.a = at;
  it.height = height;
  it.halign = halign;
  it.valign = valign;
  it.layer = layer;
  it.width = width;
  return it;
}

// ------------------------------------------------------------------ the map block

TSkyItems TenkuzuFrame(long double R, long double u, double interval, const TSkyLayers& layers) {
  // Everything is in block coordinates around kO; the block is placed and turned later.
  TSkyItems out;
  const std::string& L = layers.tenku;
  out.push_back(CircleItem(kO, static_cast<double>(R), L));
  // Four outward ticks of length 0.8u start on the rim at north, south, east and west.
  out.push_back(LineItem(At(0, R), At(0, R + 0.8L * u), L));
  out.push_back(LineItem(At(0, -R), At(0, -R - 0.8L * u), L));
  out.push_back(LineItem(At(R, 0), At(R + 0.8L * u, 0), L));
  out.push_back(LineItem(At(-R, 0), At(-R - 0.8L * u, 0), L));
  const double h = static_cast<double>(0.8L * u);
  // Letters are centred horizontally with valign 1, sit u beyond the rim, and are rotated so that
  // W, E and S each face outward.
  auto letter = [&](const char* s, const TAcadPoint& at, long double rotation) {
    TSkyItem t = TextItem(s, at, h, 1, 1, L);
    t.rotation = static_cast<double>(rotation);
    out.push_back(t);
  };
  letter("N", At(0, R + u), 0);
  letter("W", At(-R - u, 0), kHalfPi);
  letter("E", At(R + u, 0), kThreeHalfPi);
  letter("S", At(0, -R - u), kPi);
  if (interval > 0) {
    // Using 359 instead of 360 avoids a duplicate 360° line; e.g. interval 10 gives lines = 35, so
    // k = 0…35 draws 36 lines from 0° to 350°, and only k = 0, 3, 6, … are solid.
    const long long lines = static_cast<long long>(std::trunc(359 / interval));
    for (long long k = 0; k <= lines; ++k)
      out.push_back(LineItem(kO, PolarPoint(kO, static_cast<long double>(k) * interval * kDeg, R), layers.memori,
                             k % 3 != 0));
    // Circle k has radius R·cos(90° − k·interval); e.g. interval 10 gives trunc(8.9) − 1 = 7
    // circles, at 80° … 20°. An interval above 89 gives no circles because the count is below 1.
    const long long circles = static_cast<long long>(std::trunc(89 / interval)) - 1;
    for (long long k = 1; k <= circles; ++k)
      out.push_back(CircleItem(kO, static_cast<double>(R * std::cos((90 - k * interval) * kDeg)), layers.memori,
                               k % 3 != 0));
  }
  return out;
}

long double HeightAbovePlane(long double z, long double h) {
  // Values under 1e-5, negatives included, count as ground level.
  if (z < 1e-5L) z = 0;
  // For a plane at or above ground, the height is z − h, clamped at 0.
  if (h >= 0) return std::max(z - h, 0.0L);
  // For a plane below ground, only points above ground count and gain the depth. E.g. h = -500
  // gives z = 3000 → 3500 and z = 0 → 0.
  return z > 0 ? z - h : 0;
}

// P0 is flattened to z = 0, and mentaka is scaled by 1000 into the units of the rows; the position
// table divides by 1000 again to show metres.
TTenkuzuCollector::TTenkuzuCollector(const TAcadPoint& P0, double mentaka, long double R, long double rot,
                                     std::string layer)
    : P0_{P0.x, P0.y, 0}, h_(static_cast<long double>(mentaka) * 1000), R_(R), rot_(rot), layer_(std::move(layer)) {}

// Each point keeps its distance from the centre and is turned by rot_ about it.
TSkyItem TTenkuzuCollector::Turned(const std::vector<TAcadPoint>& M) const {
  TSkyItem it;
  it.kind = TSkyItem::Kind::Polyline;
  it.layer = layer_;
  it.points.reserve(M.size());
  for (const TAcadPoint& p : M) it.points.push_back(PolarPoint(kO, Angle2D(kO, p) + rot_, Distance2D(kO, p)));
  return it;
}

// Only the first and last of Q become rows, and the polyline is drawn from M whatever their
// heights.
void TTenkuzuCollector::Edge(const std::vector<TAcadPoint>& Q, const std::vector<TAcadPoint>& M) {
  polylines.push_back(Turned(M));
  for (std::size_t F : {std::size_t{0}, Q.size() - 1}) {
    TAcadPoint q = Q[F];
    // Near-zero coordinates are snapped so tiny noise does not shift the angle.
    if (std::fabs(q.x) < 1e-5L) q.x = 0;
    if (std::fabs(q.y) < 1e-5L) q.y = 0;
    const long double z = HeightAbovePlane(q.z, h_);
    // Ends at or below the plane get no row.
    if (z <= 0) continue;
    const long double d = Distance2D(q, P0_);
    // A point straight above P0 (d = 0) gets 90°. E.g. z = d gives 45°, so rcosh = R·cos 45° ≈
    // 0.707R.
    const long double e = d > 0 ? std::atan(z / d) : kHalfPi;
    TTateiti row;
    row.kyori = static_cast<double>(d);
    row.takasa = static_cast<double>(z);
    // The direction is taken from P0 without rot_, unlike the polyline. NumberTateiti adds the
    // north turn to the corners before comparing.
    row.houido = static_cast<double>(Angle2D(P0_, q)) * kRadToDeg;
    row.miagedo = static_cast<double>(e) * kRadToDeg;
    row.rcosh = static_cast<double>(R_ * std::cos(e));
    AryTateiti.push_back(row);
  }
}

void TTenkuzuCollector::RimArc(const std::vector<TAcadPoint>& points) {
  // A rim arc of fewer than two points is dropped.
  if (points.size() >= 2) polylines.push_back(Turned(points));
}

// The steps run in this order: merge overlaps, split at crossings, drop duplicates, then find the
// lowest corner and trace. PrevPoint is set 1000 units below MinCorner before GetStartVertex and
// TraceOutline read the workspace.
bool TraceSkyRegion(TSkyWorkspace& sw, TProgress* progress) {
  TOutlineWorkspace& ws = sw.ws;
  // Fewer than three segments cannot close a region.
  if (ws.AryShadoLine.size() < 3) return false;
  MergeOverlapLines(ws, progress);
  ws.AryRinkaku.clear();
  SplitAtIntersections(ws, progress);
  RemoveDupLines(ws, progress);
  GetMinCorner(ws);
  ws.PrevPoint = ws.MinCorner;
  ws.PrevPoint.y -= 1000;
  ws.StartPoint = GetStartVertex(ws);
  const bool ok = TraceOutline(ws, progress);
  if (ok) RemoveOppositePairs(ws);
  // Removing opposite pairs can shrink the outline, so the count is checked again.
  return ok && ws.AryShadoLine.size() >= 3;
}

// ------------------------------------------------------------------ on the placed map

TAcadPoint TMapTransform::operator()(const TAcadPoint& p) const {
  TAcadPoint q = p;
  // The turn is skipped when it is zero; z is always dropped.
  if (turn != 0) q = PolarPoint(kO, Angle2D(kO, p) + turn, Distance2D(kO, p));
  return TAcadPoint{q.x + centre.x, q.y + centre.y, 0};
}

TMapTransform MapTransform(const TAcadPoint& IDPOINT2, double north, bool kaiten) {
  TMapTransform T;
  T.centre = IDPOINT2;
  // E.g. north 120 with kaiten gives (120 − 90)° = π/6; without kaiten the map is only moved.
  T.turn = kaiten ? (static_cast<long double>(north) - 90) * kDeg : 0;
  return T;
}

TSkyItems HatchItems(const TLineList& outline, long double R, double interval, const TMapTransform& T,
                     const std::string& layer) {
  TSkyItems out;
  // The negated test also returns nothing for a NaN interval.
  if (!(interval > 0)) return out;
  // A crossing within R·5e-6 of the rim draws no ray.
  const long double eps = R * 0.000005L;
  // Same 359 trick as the scale lines; rays stop at R − 1 so a segment lying on the rim still
  // crosses them.
  const long long n = static_cast<long long>(std::trunc(359 / interval));
  for (long long k = 0; k <= n; ++k) {
    const long double a = static_cast<long double>(k) * interval * kDeg;
    const TAcadPoint far = PolarPoint(kO, a, R - 1);
    for (const TLineEnt& s : outline) {
      TAcadPoint Q;
      // The first intersecting segment in list order is used, not the nearest one, and the loop
      // then stops for this angle.
      if (!Intersect2D(kO, far, s.st, s.ed, true, Q)) continue;
      if (Distance2D(kO, Q) < R - eps) out.push_back(LineItem(T(Q), T(PolarPoint(kO, a, R)), layer));
      break;
    }
  }
  return out;
}

TSkyItems NumberTateiti(std::vector<TTateiti>& AryTateiti, const std::vector<TAcadPoint>& corners, double north,
                        long double R, const TMapTransform& T, const std::string& layer) {
  // Rows from an earlier numbering are reset first.
  for (TTateiti& t : AryTateiti) t.no = 0;
  std::vector<bool> marked(corners.size(), false);
  // The north turn is always applied here, whatever kaiten is, to bring the corner angles into the
  // frame of houido.
  const long double turn = (static_cast<long double>(north) - 90) * kDeg;
  for (TTateiti& t : AryTateiti) {
    // Only corners closer than R qualify, and each better match lowers the limit.
    long double best = R;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      // Each improved match marks its corner. A farther corner matched first stays marked even
      // when the row then takes a nearer one.
      if (marked[i]) continue;
      long double a = Angle2D(kO, corners[i]) + turn;
      while (a < 0) a += kTwoPi;
      while (a > kTwoPi) a -= kTwoPi;
      const long double d = Distance2D(kO, corners[i]);
      // Direction must agree within 1e-5 degrees.
      if (std::fabs(t.houido - static_cast<double>(a) * kRadToDeg) < 0.00001 && d < best) {
        marked[i] = true;
        best = d;
        t.no = static_cast<std::int32_t>(i + 1);
      }
    }
  }
  // A later row whose four values all lie within 0.001 of an earlier numbered row loses its
  // number; rows already cleared are not compared.
  for (std::size_t i = 0; i < AryTateiti.size(); ++i)
    for (std::size_t j = i + 1; j < AryTateiti.size(); ++j) {
      const TTateiti& a = AryTateiti[i];
      TTateiti& b = AryTateiti[j];
      if (a.no < 1 || b.no < 1) continue;
      if (std::fabs(a.kyori - b.kyori) < 0.001 && std::fabs(a.takasa - b.takasa) < 0.001 &&
          std::fabs(a.houido - b.houido) < 0.001 && std::fabs(a.miagedo - b.miagedo) < 0.001)
        b.no = 0;
    }
  TSkyItems out;
  for (const TTateiti& t : AryTateiti) {
    if (t.no < 1) continue;
    // no − 1 indexes back into corners, and the mark is drawn through T onto the placed map.
    const TAcadPoint c = T(corners[static_cast<std::size_t>(t.no - 1)]);
    out.push_back(CircleItem(c, static_cast<double>(0.01L * R), layer));
    // The label sits 0.02R right of the mark, left and baseline aligned.
    out.push_back(TextItem("[" + std::to_string(t.no) + "]", At(c.x + 0.02L * R, c.y),
                           static_cast<double>(0.03L * R), 0, 0, layer));
  }
  return out;
}

TSkyItems TriangleItems(const std::vector<TSansya>& rows, long double R, const TMapTransform& T,
                        const std::string& layer) {
  TSkyItems out;
  for (const TSansya& r : rows) {
    // The label point lies takasa from the midpoint of base EF, towards the centre.
    const TAcadPoint mid{(r.E.x + r.F.x) / 2, (r.E.y + r.F.y) / 2, 0};
    const TAcadPoint L = PolarPoint(mid, Angle2D(mid, kO), r.takasa);
    out.push_back(CircleItem(T(L), static_cast<double>(0.02L * R), layer));
    out.push_back(TextItem(std::to_string(r.no), T(L), static_cast<double>(0.02L * R), 1, 2, layer));
    // Lines drawn: base EF, E to N, centre to N and centre to E.
    out.push_back(LineItem(T(r.E), T(r.F), layer));
    out.push_back(LineItem(T(r.E), T(r.N), layer));
    out.push_back(LineItem(T(kO), T(r.N), layer));
    out.push_back(LineItem(T(kO), T(r.E), layer));
  }
  return out;
}

// ------------------------------------------------------------------ texts and tables

std::string MensekiHeading(int index) {
  // Any index other than 1 or 2 gets the AREA heading.
  switch (index) {
    case 1: return "求積:計画";
    case 2: return "求積:適合";
    default: return "求積:AREA";
  }
}

std::string LatitudeText(const std::string& deg, const std::string& min, const std::string& sec) {
  // "%%d" is the CAD text code for the degree sign.
  return "緯度 = " + deg + "%%d" + min + "'" + sec + "\"";
}

TSkyItems TenkuTextItems(const TAcadPoint& P, long double R, long double a, const TTenkuText& t,
                         const std::string& layer) {
  TSkyItems out;
  // Line pitch is 2a.
  const long double l = 2 * a;
  const double ha = static_cast<double>(a);
  // The heading is left aligned at the map's left edge, 1.25R above the centre, 0.75a high.
  out.push_back(TextItem(t.heading, At(P.x - R, P.y + 1.25L * R), static_cast<double>(0.75L * a), 0, 2, layer));
  const std::string lines[] = {
      "目盛間隔 " + t.memori + "%%d",
      t.latitude,
      "正射影 測定面高さ = " + FormatFixed(MentakaValue(t.mentaka), 3) + " m",
      t.areas,
      t.ritu,
      "測定点 " + t.name,
  };
  // Offsets in units of 2a below P.y − 1.25R; consecutive lines are 0.75·2a = 1.5a apart.
  const long double steps[] = {0.5L, 1.25L, 2, 2.75L, 3.5L, 4.25L};
  for (int i = 0; i < 6; ++i)
    out.push_back(TextItem(lines[i], At(P.x, P.y - 1.25L * R - steps[i] * l), ha, 1, 2, layer));
  return out;
}

TSkyItems AreaTableItems(const TAreaTable& t, const std::string& layer) {
  TSkyItems out;
  // l = 2u is the row height, and the table is 16l wide.
  const long double l = 2 * t.u;
  const double h = static_cast<double>(t.u);
  const long double n = static_cast<long double>(t.rows.size());
  // n + 3 horizontal rules: top, header, n rows and the sum row.
  for (long double k = 0; k <= n + 2; ++k) out.push_back(LineItem(At(0, -k * l), At(16 * l, -k * l), layer));
  // The outer edges and the value column run the full n + 2 rows.
  for (long double x : {0.0L, 12.0L, 16.0L}) out.push_back(LineItem(At(x * l, 0), At(x * l, -(n + 2) * l), layer));
  // The base and height columns stop above the sum row, which spans them.
  for (long double x : {4.0L, 8.0L}) out.push_back(LineItem(At(x * l, 0), At(x * l, -(n + 1) * l), layer));
  auto text = [&](const std::string& s, long double x, long double y, int halign) {
    out.push_back(TextItem(s, At(x * l, y * l), h, halign, 2, layer));
  };
  // Title lines sit above the grid at positive y.
  text("目盛間隔 " + t.memori + "%%d", 1, 3.5L, 0);
  text("正射影　測定面高さ = " + FormatFixed(MentakaValue(t.mentaka), 3) + " m", 1, 2.5L, 0);
  text("天空図半径(R) = " + FormatFixed(static_cast<double>(t.R / t.scale), 3) + "(図寸mm)", 1, 1.5L, 0);
  text("三斜計算　最大分割角 = 10%%d", 1, 0.5L, 0);
  text("三角形No.", 2, -0.5L, 1);
  text("底辺(mm)", 7, -0.5L, 2);
  text("高さ(mm)", 11, -0.5L, 2);
  text("面積(mm2)", 15.5L, -0.5L, 2);
  for (std::size_t i = 0; i < t.rows.size(); ++i) {
    const TSansya& r = t.rows[i];
    // Row i is centred in grid row i + 1 (y in units of l); grid row 0 holds the column titles.
    const long double y = -(static_cast<long double>(i) + 1.5L);
    text(std::to_string(r.no), 2, y, 1);
    // Base and height are divided by scale into paper mm; the row area is printed as stored.
    text(FormatFixed(r.teihen / t.scale, 5), 7.5L, y, 2);
    text(FormatFixed(r.takasa / t.scale, 5), 11.5L, y, 2);
    text(FormatFixed(r.menseki, 3), 15.5L, y, 2);
  }
  text("三斜面積合計", 1, -(n + 1.5L), 0);
  text(FormatFixed(t.S, 3), 15.5L, -(n + 1.5L), 2);
  // The sector rows start half a row below the grid.
  long double y = n + 2.5L;
  // Several sectors list one row each, and the total is written on the row after them.
  if (t.sectors.size() > 1) {
    for (const auto& [deg, area] : t.sectors) {
      text("扇形面積 (扇形中心角 = " + FormatFixed(deg, 3) + "%%d)", 0.5L, -y, 0);
      text(FormatFixed(area, 3), 15.5L, -y, 2);
      ++y;
    }
    text("扇形面積合計 (扇形中心角 = " + FormatFixed(t.thetaDeg, 3) + "%%d)", 0.5L, -y, 0);
  } else {
    text("扇形面積 (扇形中心角 = " + FormatFixed(t.thetaDeg, 3) + "%%d)", 0.5L, -y, 0);
  }
  // The sector area goes on the last sector line, beside the total or the single sector.
  text(FormatFixed(t.sector, 3), 15.5L, -y, 2);
  text("扇形面積 - 三斜面積合計 = 水平円射影面積", 0.5L, -(y + 1), 0);
  text(FormatFixed(t.sector - t.S, 3), 15.5L, -(y + 1), 2);
  text("天空図円面積", 0.5L, -(y + 2), 0);
  text(FormatFixed(t.C3, 3), 15.5L, -(y + 2), 2);
  text("三斜計算　　天空率", 0.5L, -(y + 3), 0);
  // The rate uses the difference rounded by Round3. E.g. C3 = 100 and sector − S = 40 give 60%.
  const double ritu = (t.C3 - Round3(t.sector - t.S)) / t.C3 * 100;
  text("(" + FormatFixed(t.C3, 3) + " - " + FormatFixed(t.sector - t.S, 3) + " ) / " + FormatFixed(t.C3, 3) +
           " * 100 = " + FormatFixed(ritu, 3) + "%",
       0.5L, -(y + 4), 0);
  return out;
}

std::vector<TTateiti> SortedTateiti(const std::vector<TTateiti>& rows) {
  std::vector<TTateiti> out;
  for (const TTateiti& r : rows)
    if (r.no >= 1) out.push_back(r);
  // stable_sort keeps rows with equal numbers in their input order.
  std::stable_sort(out.begin(), out.end(), [](const TTateiti& a, const TTateiti& b) { return a.no < b.no; });
  return out;
}

double TateitiDirection(double houido, double north) {
  // Folded into 0…360 and then shifted into (−90, 270]. E.g. houido 10 with north 120 gives −20 →
  // 340 → −20.
  double a = houido + 90 - north;
  while (a > 360) a -= 360;
  while (a < 0) a += 360;
  if (a > 270) a -= 360;
  return a;
}

TSkyItems TateitiTableItems(const TTateitiTable& t, const std::string& layer) {
  TSkyItems out;
  // u = 2t is the row height, and each column is 3u wide.
  const long double u = 2 * t.t;
  const double h = static_cast<double>(t.t);
  const std::vector<TTateiti> rows = SortedTateiti(t.rows);
  const long double n = static_cast<long double>(rows.size());
  for (int k = 0; k <= static_cast<int>(rows.size()) + 3; ++k) {
    // No rule at k = 2, because the header's second and third lines share one cell.
    if (k == 2) continue;
    // The rule at k = 1 starts at 3u, so the position column spans the header rows.
    out.push_back(LineItem(At(k == 1 ? 3 * u : 0, -k * u), At(18 * u, -k * u), layer));
  }
  for (int k = 0; k <= 6; ++k) {
    // Columns 2, 4 and 5 start one row down, below the group titles "配置図" and "天空図" that span
    // them.
    const long double y0 = (k == 2 || k == 4 || k == 5) ? -u : 0;
    out.push_back(LineItem(At(3 * k * u, y0), At(3 * k * u, -(n + 3) * u), layer));
  }
  auto text = [&](const std::string& s, long double x, long double y, int halign, double width = 0.8) {
    out.push_back(TextItem(s, At(x * u, y * u), h, halign, 2, layer, width));
  };
  text("目盛間隔 " + t.memori + "%%d", 4, 3.5L, 0);
  text("正射影　測定面高さ = " + FormatFixed(MentakaValue(t.mentaka), 3) + " m", 4, 2.5L, 0);
  text("天空図半径(R) = " + FormatFixed(static_cast<double>(t.R / t.scale), 3) + " (図寸mm)", 4, 1.5L, 0);
  text("建物位置確認表", 4, 0.5L, 0);
  text("位置", 1.5L, -1, 1);
  text("No.", 1.5L, -2, 1);
  text("配置図", 6, -0.5L, 1);
  text("距離", 4.5L, -1.5L, 1);
  text("高さ", 7.5L, -1.5L, 1);
  text("(実寸m)", 4.5L, -2.5L, 1);
  text("(実寸m)", 7.5L, -2.5L, 1);
  text("天空図", 13.5L, -0.5L, 1);
  text("方位角", 10.5L, -1.5L, 1);
  text("仰角:h", 13.5L, -1.5L, 1);
  text("R*cos(h)", 16.5L, -1.5L, 1, 0.75);
  text("(%%d)", 10.5L, -2.5L, 1);
  text("(%%d)", 13.5L, -2.5L, 1);
  text("(図寸mm)", 16.5L, -2.5L, 1);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TTateiti& r = rows[i];
    // Data rows start below the three header rows, at the middle of grid row i + 3.
    const long double y = -(static_cast<long double>(i) + 1 + 2.5L);
    text("[" + std::to_string(r.no) + "]", 1.5L, y, 1);
    // Distance and height are shown in metres, dividing by 1000.
    text(FormatFixed(r.kyori / 1000, 3), 5.75L, y, 2);
    text(FormatFixed(r.takasa / 1000, 3), 8.75L, y, 2);
    text(FormatFixed(TateitiDirection(r.houido, t.north), 3), 11.75L, y, 2, 0.75);
    text(FormatFixed(r.miagedo, 3), 14.75L, y, 2);
    // R·cos h is kept in drawing units; its column is paper mm like the radius above it.
    text(FormatFixed(r.rcosh / t.scale, 3), 17.75L, y, 2);
  }
  return out;
}

}  // namespace shado::sky
