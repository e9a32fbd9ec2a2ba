#include "diagrams/points/Points.h"

#include "base/TimeText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace shado::diagrams {

// --- The point grid ------------------------------------------------------

std::string DecimalText(long double value) {
  const double v = static_cast<double>(value);
  if (v == 0) return "0";
  char buf[64];
  if (std::isfinite(v) && std::fabs(v) < 1e15 && std::fabs(v) >= 1e-4) {
    for (int decimals = 0; decimals <= 15; ++decimals) {
      std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
      int significant = 0;
      bool leading = true;
      for (const char* c = buf; *c; ++c) {
        if (*c < '0' || *c > '9') continue;
        if (leading && *c == '0') continue;
        leading = false;
        ++significant;
      }
      if (significant > 15) break;
      if (std::strtod(buf, nullptr) == v) return buf;
    }
  }
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

std::optional<std::string> NameFromTexts(const TAcadPoint& p, const std::vector<TNameText>& texts) {
  for (const TNameText& t : texts) {
    if (p.x - kNameSearchDistance <= t.insertion.x && t.insertion.x <= p.x + kNameSearchDistance &&
        p.y - kNameSearchDistance <= t.insertion.y && t.insertion.y <= p.y + kNameSearchDistance)
      return t.text;
  }
  return std::nullopt;
}

void AppendPickedPoint(TTempPointList& points, const TAcadPoint& picked, const std::vector<TNameText>& texts) {
  TTempPoint tp;
  tp.pt = picked;
  tp.Name = std::to_string(points.size() + 1);
  if (auto name = NameFromTexts(picked, texts)) tp.Name = *name;
  points.push_back(std::move(tp));
}

TTempPointList PointsFromMarks(const std::vector<TAcadPoint>& circleCenters, const std::vector<TNameText>& texts) {
  TTempPointList points;
  for (const TAcadPoint& c : circleCenters) {
    TTempPoint tp;
    tp.pt = c;
    tp.Name = std::to_string(points.size() + 1);
    points.push_back(std::move(tp));
  }
  for (TTempPoint& tp : points)
    if (auto name = NameFromTexts(tp.pt, texts)) tp.Name = *name;
  return points;
}

TPointRows TempPointsToSG(TTempPointList& points) {
  // Of coinciding points the last one stays.
  for (TTempPoint& p : points) p.id = 0;
  for (std::size_t i = 0; i < points.size(); ++i)
    for (std::size_t j = i + 1; j < points.size(); ++j)
      if (SamePoint2D(points[i].pt, points[j].pt, kPointTol)) points[i].id = -1;

  TPointRows rows;
  if (!points.empty()) {
    long double xmin = points[0].pt.x, xmax = xmin, ymin = points[0].pt.y, ymax = ymin;
    for (const TTempPoint& p : points) {
      xmin = std::min(xmin, p.pt.x);
      xmax = std::max(xmax, p.pt.x);
      ymin = std::min(ymin, p.pt.y);
      ymax = std::max(ymax, p.pt.y);
    }
    const bool byX = xmax - xmin > ymax - ymin;
    auto key = [byX](const TTempPoint& p) { return byX ? p.pt.x : p.pt.y; };
    // An exchange sort: each later element strictly smaller is swapped in.
    for (std::size_t b = 0; b + 1 < points.size(); ++b)
      for (std::size_t g = b + 1; g < points.size(); ++g)
        if (key(points[g]) < key(points[b])) std::swap(points[b], points[g]);

    int r = 0;
    for (const TTempPoint& p : points) {
      if (p.id < 0) continue;
      ++r;
      TPointRow row;
      row[kColNo] = std::to_string(r);
      row[kColX] = DecimalText(p.pt.x);
      row[kColY] = DecimalText(p.pt.y);
      row[kColDuration] = DecimalText(p.pt.z / 1000);
      row[kColName] = p.Name.empty() ? std::to_string(r) : p.Name;
      rows.push_back(std::move(row));
    }
  }
  points.clear();
  return rows;
}

bool HasPointRow(const TPointRows& rows) {
  return std::any_of(rows.begin(), rows.end(),
                     [](const TPointRow& r) { return !r[kColX].empty() && !r[kColY].empty(); });
}

// --- The grid's context menu -----------------------------------------------

void ReverseRows(TPointRows& rows) { std::reverse(rows.begin(), rows.end()); }

std::string GridClipboardText(const std::vector<std::string>& header,
                              const std::vector<std::vector<std::string>>& rows) {
  std::string out;
  auto line = [&out](const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) out += '\t';
      out += cells[i];
    }
    out += "\r\n";
  };
  line(header);
  for (const auto& r : rows) line(r);
  return out;
}

std::string GridClipboardText(const TPointRows& rows) {
  std::vector<std::vector<std::string>> cells;
  cells.reserve(rows.size());
  for (const TPointRow& r : rows) cells.emplace_back(r.cells.begin(), r.cells.end());
  return GridClipboardText(std::vector<std::string>(kPointHeaders.begin(), kPointHeaders.end()), cells);
}

// --- The shadow at one instant ---------------------------------------------

namespace {

// Points closer than this to a region count as inside it (drawing units).
constexpr double kShadowTol = kPointTol;

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Distance from (x, y) to the segment a-b, squared.
}  // namespace

TPointIndex::TPointIndex(const std::vector<std::pair<double, double>>& points) {
  for (auto [x, y] : points) {
    xs_.push_back(x);
    ys_.push_back(y);
  }
  if (points.empty()) return;
  double x1 = xs_[0], y1 = ys_[0];
  x0_ = x1, y0_ = y1;
  for (std::size_t i = 0; i < xs_.size(); ++i) {
    x0_ = std::min(x0_, xs_[i]), x1 = std::max(x1, xs_[i]);
    y0_ = std::min(y0_, ys_[i]), y1 = std::max(y1, ys_[i]);
  }
  // About one point per cell.
  const double extent = std::max({x1 - x0_, y1 - y0_, 1.0});
  const double side = std::ceil(std::sqrt(static_cast<double>(points.size())));
  cell_ = extent / side;
  nx_ = static_cast<int>(std::min(side, std::floor((x1 - x0_) / cell_))) + 1;
  ny_ = static_cast<int>(std::min(side, std::floor((y1 - y0_) / cell_))) + 1;
  auto cellOf = [&](std::size_t i) {
    const int cx = std::min(nx_ - 1, static_cast<int>((xs_[i] - x0_) / cell_));
    const int cy = std::min(ny_ - 1, static_cast<int>((ys_[i] - y0_) / cell_));
    return static_cast<std::size_t>(cy) * nx_ + cx;
  };
  start_.assign(static_cast<std::size_t>(nx_) * ny_ + 1, 0);
  for (std::size_t i = 0; i < xs_.size(); ++i) ++start_[cellOf(i) + 1];
  for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
  order_.resize(xs_.size());
  std::vector<std::size_t> fill(start_.begin(), start_.end() - 1);
  for (std::size_t i = 0; i < xs_.size(); ++i) order_[fill[cellOf(i)]++] = i;
}

template <class F>
void TPointIndex::ForEachNear(double xmin, double ymin, double xmax, double ymax, F&& f) const {
  if (xs_.empty()) return;
  const double fx0 = std::floor((xmin - x0_) / cell_), fx1 = std::floor((xmax - x0_) / cell_);
  const double fy0 = std::floor((ymin - y0_) / cell_), fy1 = std::floor((ymax - y0_) / cell_);
  if (fx1 < 0 || fy1 < 0 || fx0 >= nx_ || fy0 >= ny_) return;
  const int cx0 = static_cast<int>(std::max(0.0, fx0)), cx1 = static_cast<int>(std::min<double>(nx_ - 1, fx1));
  const int cy0 = static_cast<int>(std::max(0.0, fy0)), cy1 = static_cast<int>(std::min<double>(ny_ - 1, fy1));
  for (int cy = cy0; cy <= cy1; ++cy) {
    const std::size_t row = static_cast<std::size_t>(cy) * nx_;
    for (std::size_t k = start_[row + cx0]; k < start_[row + cx1 + 1]; ++k) f(order_[k]);
  }
}

void TInstantShadow::Prepare(const TLineList& AryLineEnt) {
  edges_.clear();
  edges_.reserve(AryLineEnt.size());
  for (const TLineEnt& e : AryLineEnt) {
    Edge g;
    g.ax = static_cast<double>(e.st.x), g.ay = static_cast<double>(e.st.y);
    g.bx = static_cast<double>(e.ed.x), g.by = static_cast<double>(e.ed.y);
    g.za = e.st.z, g.zb = e.ed.z;
    g.len = std::hypot(g.bx - g.ax, g.by - g.ay);
    g.ux = g.len > 0 ? (g.bx - g.ax) / g.len : 0;
    g.uy = g.len > 0 ? (g.by - g.ay) / g.len : 0;
    edges_.push_back(g);
  }
}

bool TInstantShadow::Build(const TSunSettings& sun, double h, double t) {
  regions_.clear();
  if (edges_.empty()) return false;
  double azimuth = 0, ratio = 1;
  GetTaiyouIti(sun, t, azimuth, ratio);
  const long double angle = ShadowAngle(sun, azimuth);
  // The direction as the engine's polar point takes it (exact on the axes).
  double c = static_cast<double>(std::cos(angle)), s = static_cast<double>(std::sin(angle));
  if (angle == 0.0L) c = 1, s = 0;
  else if (angle == kHalfPi) c = 0, s = 1;
  else if (angle == kPi) c = -1, s = 0;
  else if (angle == kThreeHalfPi) c = 0, s = -1;

  regions_.reserve(edges_.size());
  for (const Edge& g : edges_) {
    Region r;
    const double la = g.za > h ? static_cast<double>((g.za - h) * ratio) : 0.0;
    const double lb = g.zb > h ? static_cast<double>((g.zb - h) * ratio) : 0.0;
    // Corners: footprint start, footprint end, shadow end, shadow start.
    const double px[4] = {g.ax, g.bx, g.bx + lb * c, g.ax + la * c};
    const double py[4] = {g.ay, g.by, g.by + lb * s, g.ay + la * s};
    r.xmin = std::min({px[0], px[1], px[2], px[3]}) - kShadowTol;
    r.xmax = std::max({px[0], px[1], px[2], px[3]}) + kShadowTol;
    r.ymin = std::min({py[0], py[1], py[2], py[3]}) - kShadowTol;
    r.ymax = std::max({py[0], py[1], py[2], py[3]}) + kShadowTol;
    // The region is the image of a trapezoid under (s, l) -> A + s(B - A) +
    // l d: convex, or flat when the footprint is a point, runs along the
    // shadow direction, or casts no shadow.
    const double sine = std::fabs(Cross(g.ux, g.uy, c, s));
    r.flat = g.len <= kShadowTol || sine <= 1e-12 || std::max(la, lb) <= kShadowTol;
    r.sides = 0;
    if (r.flat) {
      // All corners on one line (within the tolerance): the segment between
      // the two farthest apart.
      int bi = 0, bj = 0;
      double best = -1;
      for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
          const double d2 = (px[j] - px[i]) * (px[j] - px[i]) + (py[j] - py[i]) * (py[j] - py[i]);
          if (d2 > best) best = d2, bi = i, bj = j;
        }
      r.sx = px[bi], r.sy = py[bi];
      r.slen = std::sqrt(best);
      r.ux = r.slen > 0 ? (px[bj] - px[bi]) / r.slen : 0;
      r.uy = r.slen > 0 ? (py[bj] - py[bi]) / r.slen : 0;
    } else {
      // Inward unit normals of the side lines; a side of no length (a
      // corner at the plane) is left out. The footprint runs along (ux, uy),
      // the rays along (c, s); only the shadowed edge needs its length.
      const double turn = Cross(g.bx - g.ax, g.by - g.ay, c, s) >= 0 ? 1.0 : -1.0;
      auto side = [&](int i, double ex, double ey) {
        const double nx = -turn * ey, ny = turn * ex;
        r.nx[r.sides] = nx;
        r.ny[r.sides] = ny;
        r.off[r.sides] = -(nx * px[i] + ny * py[i]);
        ++r.sides;
      };
      side(0, g.ux, g.uy);
      if (lb > kShadowTol) side(1, c, s);
      const double ex = px[3] - px[2], ey = py[3] - py[2];
      const double elen = std::hypot(ex, ey);
      if (elen > kShadowTol) side(2, ex / elen, ey / elen);
      if (la > kShadowTol) side(3, -c, -s);
    }
    regions_.push_back(r);
  }
  return true;
}

bool TInstantShadow::Inside(const Region& r, double x, double y) {
  if (x < r.xmin || x > r.xmax || y < r.ymin || y > r.ymax) return false;
  if (r.flat) {
    const double wx = x - r.sx, wy = y - r.sy;
    const double along = std::clamp(wx * r.ux + wy * r.uy, 0.0, r.slen);
    const double dx = wx - along * r.ux, dy = wy - along * r.uy;
    return dx * dx + dy * dy <= kShadowTol * kShadowTol;
  }
  // Convex: inside or within the tolerance of every side line.
  for (int i = 0; i < r.sides; ++i)
    if (r.nx[i] * x + r.ny[i] * y + r.off[i] < -kShadowTol) return false;
  return true;
}

bool TInstantShadow::Contains(double x, double y) const {
  for (const Region& r : regions_)
    if (Inside(r, x, y)) return true;
  return false;
}

void TInstantShadow::Mark(const TPointIndex& points, std::vector<char>& shaded) const {
  for (const Region& r : regions_) {
    points.ForEachNear(r.xmin, r.ymin, r.xmax, r.ymax, [&](std::size_t i) {
      if (!shaded[i] && Inside(r, points.xs_[i], points.ys_[i])) shaded[i] = 1;
    });
  }
}

bool GetShadoRinkaku(TInstantShadow& shadow, const TLineList& AryLineEnt, const TSunSettings& sun, double h,
                     double t) {
  return shadow.Build(AryLineEnt, sun, h, t);
}

// --- The computation -------------------------------------------------------

double PointsStepMinutes(std::int32_t stepIndex, bool tenth) {
  const int seconds = stepIndex >= 0 && stepIndex < 3 ? kHyoukaByou[static_cast<std::size_t>(stepIndex)]
                                                      : kHyoukaByou.back();
  double q = seconds / 60.0;
  if (tenth) q = q / 10;
  return q;
}

int PointsSampleCount(const TPointsInputs& in) {
  if (!(in.stepMinutes > 0)) return 0;
  const double n = std::trunc((in.sun.GB_owari - in.sun.GB_kaisi) * 60 / in.stepMinutes);
  if (!(n > 0)) return 0;
  if (n > 1e8) return 100000000;  // far beyond any window of a day
  return static_cast<int>(n);
}

void TallySample(TPointRow& row, TPointTally& tally, bool shaded, const std::string& label) {
  if (shaded) {
    // Opens an interval when none is open and fewer than three were opened.
    if (tally.phase % 2 == 0 && tally.phase < 6) row[kColIn1 + tally.phase++] = label;
    ++tally.count;
  } else if (tally.phase % 2 == 1) {
    row[kColIn1 + tally.phase++] = label;
  }
}

void TallyClose(TPointRow& row, const TPointTally& tally, double stepMinutes, const std::string& nextLabel) {
  row[kColDuration] = TimeToHMS(tally.count * stepMinutes / 60);
  if (tally.phase % 2 == 1) row[kColIn1 + tally.phase] = nextLabel;
}

TPointCellError::TPointCellError(std::size_t row, int column, std::string text)
    : std::runtime_error("'" + text + "' は数値ではありません．"), row_(row), column_(column), text_(std::move(text)) {}

TPointsRun GetTokuteiJikan(TPointRows& rows, const TLineList& AryLineEnt, const TPointsInputs& in,
                           TProgress* progress) {
  TPointsRun run;
  if (AryLineEnt.empty()) return run;
  TProgress none;
  TProgress& pr = progress ? *progress : none;

  // The rows with both coordinates, read before anything changes.
  std::vector<std::size_t> active;
  std::vector<std::pair<double, double>> plan;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TPointRow& row = rows[i];
    if (row[kColX].empty() || row[kColY].empty()) continue;
    double x = 0, y = 0;
    if (!TextToNumber(row[kColX], x)) throw TPointCellError(i, kColX, row[kColX]);
    if (!TextToNumber(row[kColY], y)) throw TPointCellError(i, kColY, row[kColY]);
    active.push_back(i);
    plan.emplace_back(x, y);
  }
  run.started = true;

  const double q = in.stepMinutes;
  const int n = PointsSampleCount(in);
  pr.SetMaximum(n);
  for (TPointRow& row : rows)
    for (int c = kColDuration; c < kPointColumns; ++c) row[c].clear();

  // The samples fill a working copy: the window may let the user reorder
  // or reload the grid while the computation pumps its events.
  std::vector<TPointRow> work(active.size());
  std::vector<std::pair<std::string, std::string>> keys;
  for (std::size_t i = 0; i < active.size(); ++i) keys.emplace_back(rows[active[i]][kColX], rows[active[i]][kColY]);

  const TPointIndex index(plan);
  std::vector<TPointTally> tally(active.size());
  std::vector<char> shaded(active.size());
  TInstantShadow shadow;
  shadow.Prepare(AryLineEnt);

  for (int k = 0; k < n; ++k) {
    pr.SetPosition(k);
    const double t = in.sun.GB_kaisi + k * q / 60;
    if (pr.IsCancelled()) {
      run.cancelled = true;
      break;
    }
    pr.ProcessMessages();
    const std::string label = TimeToHMS(t);
    shadow.Build(in.sun, in.planeHeight, t);
    std::fill(shaded.begin(), shaded.end(), 0);
    shadow.Mark(index, shaded);
    for (std::size_t i = 0; i < active.size(); ++i) TallySample(work[i], tally[i], shaded[i] != 0, label);
    ++run.samples;
    if (k == n - 1) {
      const std::string next = TimeToHMS(t + q / 60);
      for (std::size_t i = 0; i < active.size(); ++i) TallyClose(work[i], tally[i], q, next);
    }
  }

  // The results go to the rows that still hold the coordinates they were
  // computed for, wherever those rows are now.
  std::vector<char> taken(rows.size());
  for (std::size_t i = 0; i < active.size(); ++i) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (taken[r] || rows[r][kColX] != keys[i].first || rows[r][kColY] != keys[i].second) continue;
      taken[r] = 1;
      for (int c = kColDuration; c < kPointColumns; ++c) rows[r][c] = work[i][c];
      break;
    }
  }
  pr.SetPosition(0);
  return run;
}

}  // namespace shado::diagrams
