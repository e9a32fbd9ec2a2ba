#include "engine/Outline.h"

#include "engine/OutlineIndex.h"
#include "engine/OutlineSupport.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace shado {

using namespace outline_detail;

bool BuildShadowSegments(TOutlineWorkspace& ws, const TLineList& AryLineEnt,
                         long double shadowAngle, double ratio, double h, TProgress* progress) {
  TLineList& out = ws.AryShadoLine;
  const std::size_t n = AryLineEnt.size();
  out.clear();
  out.reserve(4 * n);
  for (const TLineEnt& e : AryLineEnt) out.push_back(Segment(Footprint(e.st), Footprint(e.ed)));
  // ShadowOfPoint with the cosine and sine taken once (PolarPoint's own
  // arithmetic, axis directions included).
  const long double c = std::cos(shadowAngle), sn = std::sin(shadowAngle);
  const bool axis = shadowAngle == 0.0L || shadowAngle == kHalfPi || shadowAngle == kPi ||
                    shadowAngle == kThreeHalfPi;
  auto shadow = [&](const TAcadPoint& p) {
    TAcadPoint q = p;
    if (p.z > h) {
      const double len = static_cast<double>((p.z - h) * ratio);
      if (axis) {
        q = PolarPoint(p, shadowAngle, len);
      } else {
        q.x = p.x + len * c;
        q.y = p.y + len * sn;
      }
    }
    q.z = 0;
    return q;
  };
  TClockPump pump(progress);
  for (const TLineEnt& e : AryLineEnt) {
    if (pump.Poll()) {
      out.clear();
      return false;
    }
    const TAcadPoint sst = shadow(e.st);
    const TAcadPoint sed = shadow(e.ed);
    out.push_back(Segment(sst, sed));
    out.push_back(Segment(sst, Footprint(e.st)));
    out.push_back(Segment(sed, Footprint(e.ed)));
  }
  return true;
}

void SortTempPoints(TOutlineWorkspace& ws, const TAcadPoint& p) {
  TTempPointList& pts = ws.AryTempPoint;
  const std::size_t n = pts.size();
  for (std::size_t b = 0; b + 1 < n; ++b) {
    double d = static_cast<double>(Distance2D(pts[b].pt, p));
    for (std::size_t g = b + 1; g < n; ++g) {
      const double dg = static_cast<double>(Distance2D(pts[g].pt, p));
      if (dg < d) {
        std::swap(pts[b], pts[g]);
        d = dg;
      }
    }
  }
}

TAcadPoint GetMinCorner(TOutlineWorkspace& ws) {
  const TLineList& list = ws.AryRinkaku;
  TAcadPoint m;
  if (!list.empty()) {
    m = list.front().st;
    for (const TLineEnt& e : list) {
      m.x = std::fmin(m.x, std::fmin(e.st.x, e.ed.x));
      m.y = std::fmin(m.y, std::fmin(e.st.y, e.ed.y));
    }
  }
  ws.MinCorner = m;
  return m;
}

TAcadPoint GetStartVertex(const TOutlineWorkspace& ws) {
  const TAcadPoint& mc = ws.MinCorner;
  TAcadPoint best = mc;
  bool found = false;
  long double bestDist = 0;
  auto consider = [&](const TAcadPoint& v) {
    if (std::fabs(v.x - mc.x) >= 1e-5L) return;
    const long double d = Distance2D(v, mc);
    if (!found || d < bestDist) {
      found = true;
      bestDist = d;
      best = v;
    }
  };
  for (const TLineEnt& e : ws.AryRinkaku) {
    consider(e.st);
    consider(e.ed);
  }
  return best;
}

double TurnAngle(const TAcadPoint& q, const TAcadPoint& p, const TAcadPoint& x) {
  constexpr double twoPi = 2 * M_PI;
  double a = static_cast<double>(Angle2D(p, x) - Angle2D(p, q));
  while (a < 0) a += twoPi;
  while (a >= twoPi) a -= twoPi;
  return a;
}

void RemoveOppositePairs(TOutlineWorkspace& ws) {
  TLineList& list = ws.AryShadoLine;
  const std::size_t n = list.size();
  if (n < 2) return;
  std::vector<bool> drop(n, false);
  bool any = false;
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t l = k + 1; l < n; ++l) {
      if (SamePoint2D(list[k].st, list[l].ed, kTol) && SamePoint2D(list[k].ed, list[l].st, kTol)) {
        drop[k] = drop[l] = true;
        any = true;
        break;
      }
    }
  }
  if (!any) return;
  for (std::size_t i = 0; i < n; ++i) list[i].id = drop[i] ? -1 : 0;
  KeepMarked(list, ws.AryPackLine);
}

TAcadPoint NorthmostVertex(const TLineList& polygon, long double northAngle) {
  if (polygon.empty()) return TAcadPoint{};
  const long double c = northAngle - kHalfPi;
  const TAcadPoint origin{};
  auto score = [&](const TAcadPoint& v) {
    return PolarPoint(origin, Angle2D(origin, v) - c, Distance2D(origin, v)).y;
  };
  TAcadPoint best = polygon.front().st;
  long double bestScore = score(best);
  for (const TLineEnt& s : polygon) {
    const long double a = score(s.st);
    if (a >= bestScore) {
      best = s.st;
      bestScore = a;
      continue;
    }
    const long double b = score(s.ed);
    if (b >= bestScore) {
      best = s.ed;
      bestScore = b;
    }
  }
  return best;
}

bool GetShadoHani(const TLineList& AryLineEnt, TSunSettings& sun, const TSunTexts& texts,
                  double& xmin, double& ymin, double& xmax, double& ymax) {
  if (AryLineEnt.empty()) return false;
  SetSunConstants(sun, texts);
  const double h = sun.GB_takasa;
  double x0 = static_cast<double>(AryLineEnt.front().st.x);
  double y0 = static_cast<double>(AryLineEnt.front().st.y);
  double x1 = x0, y1 = y0;
  auto widen = [&](const TAcadPoint& p) {
    if (p.x < x0) x0 = static_cast<double>(p.x);
    if (p.y < y0) y0 = static_cast<double>(p.y);
    if (p.x > x1) x1 = static_cast<double>(p.x);
    if (p.y > y1) y1 = static_cast<double>(p.y);
  };
  for (double t = sun.GB_kaisi; t <= sun.GB_owari; t += 1) {
    double azimuth = 0, ratio = 1;
    GetTaiyouIti(sun, t, azimuth, ratio);
    const long double angle = ShadowAngle(sun, azimuth);
    for (const TLineEnt& e : AryLineEnt) {
      widen(e.st);
      widen(e.ed);
      if (e.st.z > h) widen(ShadowOfPoint(e.st, angle, ratio, h));
      if (e.ed.z > h) widen(ShadowOfPoint(e.ed, angle, ratio, h));
    }
  }
  xmin = x0;
  ymin = y0;
  xmax = x1;
  ymax = y1;
  return true;
}

std::string TimeToHMS(double t) {
  int hours = static_cast<int>(std::trunc(t));
  const double frac = t - hours;
  int minutes = static_cast<int>(std::trunc(frac * 60));
  int seconds = static_cast<int>(std::trunc((frac - minutes / 60.0) * 60 * 60));
  if (seconds % 5 != 0) seconds += 5 - seconds % 5;
  if (seconds >= 60) {
    seconds -= 60;
    ++minutes;
  }
  if (minutes >= 60) {
    minutes -= 60;
    ++hours;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2d:%.2d'%.2d\"", hours, minutes, seconds);
  return buf;
}

std::string TimeToHM(double t) {
  const int hours = static_cast<int>(std::trunc(t));
  const int minutes = static_cast<int>(std::trunc((t - hours) * 60));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%2.2d:%2.2d", hours, minutes);
  return buf;
}

std::int32_t RoundAway(long double x) {
  return static_cast<std::int32_t>(x >= 0 ? std::trunc(x + 0.5L) : std::trunc(x - 0.5L));
}

// --- The outline sequence, indexed ------------------------------------------
//
// Each routine gives what its all-pairs reference (OutlineReference.cpp) gives,
// in the same order, but finds the segments that can matter through a grid or
// an end-point index instead of trying every other segment.

namespace {

constexpr std::uint32_t kNone = 0xffffffffu;

// Runs `work` on a helper thread while the caller goes on; Join() waits for
// it and passes on what it threw. When `aside` is false (small work, where a
// thread costs more than it saves), on a single core, or when no thread can
// be started, the work is done at once.
class TSideTask {
 public:
  TSideTask(bool aside, std::function<void()> work) : work_(std::move(work)) {
    if (aside && std::thread::hardware_concurrency() > 1) {
      try {
        thread_ = std::thread([this] { Run(); });
        return;
      } catch (const std::system_error&) {
      }
    }
    Run();
  }
  TSideTask(const TSideTask&) = delete;
  TSideTask& operator=(const TSideTask&) = delete;
  ~TSideTask() {
    if (thread_.joinable()) thread_.join();
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

 private:
  void Run() {
    try {
      work_();
    } catch (...) {
      error_ = std::current_exception();
    }
  }
  std::function<void()> work_;
  std::exception_ptr error_;
  std::thread thread_;
};

// An item with its key, for SortByKey.
struct TKeyedItem {
  double key;
  std::uint32_t item;
};

// Sorts by key (NaN aside), equal keys in their former order: a radix sort
// of the keys' bits, eleven at a time, skipping the digits all keys share.
inline void SortByKey(std::vector<TKeyedItem>& list, std::vector<TKeyedItem>& scratch) {
  const std::size_t m = list.size();
  if (m < 2) return;
  auto bits = [](double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return (b >> 63) ? ~b : (b | 0x8000000000000000ull);  // ordered as the values
  };
  std::vector<std::uint64_t> code(m), codeScratch(m);
  for (std::size_t i = 0; i < m; ++i) code[i] = bits(list[i].key + 0.0);  // -0 as +0
  scratch.resize(m);
  constexpr int kDigit = 11;
  constexpr std::uint64_t kMask = (1u << kDigit) - 1;
  std::vector<std::uint32_t> count(kMask + 2);
  for (int shift = 0; shift < 64; shift += kDigit) {
    std::fill(count.begin(), count.end(), 0);
    const std::uint64_t first = (code[0] >> shift) & kMask;
    bool same = true;
    for (std::size_t i = 0; i < m; ++i) {
      const std::uint64_t d = (code[i] >> shift) & kMask;
      ++count[d + 1];
      same = same && d == first;
    }
    if (same) continue;
    for (std::size_t d = 0; d <= kMask; ++d) count[d + 1] += count[d];
    for (std::size_t i = 0; i < m; ++i) {
      const std::uint32_t at = count[(code[i] >> shift) & kMask]++;
      scratch[at] = list[i];
      codeScratch[at] = code[i];
    }
    list.swap(scratch);
    code.swap(codeScratch);
  }
}

// A hash index from 64-bit keys to numbers, open addressing in one array.
// Callers check what a number leads to; keys may collide.
class TKeyIndex {
 public:
  explicit TKeyIndex(std::size_t items) {
    std::size_t size = 16;
    while (size < 2 * items) size <<= 1;
    slots_.assign(size, TSlot{0, kNone});
    mask_ = size - 1;
  }
  std::uint32_t Find(std::uint64_t key) const {
    key = key ? key : 1;
    for (std::size_t at = Home(key);; at = (at + 1) & mask_) {
      if (slots_[at].key == key) return slots_[at].value;
      if (slots_[at].key == 0) return kNone;
    }
  }
  // Sets the number of `key`, replacing the one it had. At most `items` keys.
  void Set(std::uint64_t key, std::uint32_t value) {
    key = key ? key : 1;
    std::size_t at = Home(key);
    while (slots_[at].key != 0 && slots_[at].key != key) at = (at + 1) & mask_;
    slots_[at] = TSlot{key, value};
  }

 private:
  struct TSlot {
    std::uint64_t key;
    std::uint32_t value;
  };
  std::size_t Home(std::uint64_t key) const { return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 17) & mask_; }
  std::vector<TSlot> slots_;
  std::size_t mask_ = 0;
};

// Marks seen items once per query.
class TStamps {
 public:
  explicit TStamps(std::size_t n) : stamp_(n, 0) {}
  void Next() { ++now_; }
  bool First(std::uint32_t i) {
    if (stamp_[i] == now_) return false;
    stamp_[i] = now_;
    return true;
  }

 private:
  std::vector<std::uint32_t> stamp_;
  std::uint32_t now_ = 0;
};

// Distance2D in double, from the differences taken in long double.
double Hypot(const TAcadPoint& a, const TAcadPoint& b) {
  const double dx = static_cast<double>(a.x - b.x), dy = static_cast<double>(a.y - b.y);
  return std::sqrt(dx * dx + dy * dy);
}

// A hash of a segment's two ends (in double); equal ends give equal hashes.
std::uint64_t WalkKey(const TAcadPoint& a, const TAcadPoint& b) {
  std::uint64_t h = 1469598103934665603ull;
  for (const long double v : {a.x, a.y, b.x, b.y}) {
    const double d = static_cast<double>(v) + 0.0;  // -0 and +0 alike
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    h = (h ^ bits) * 1099511628211ull;
    h ^= h >> 29;
  }
  return h;
}

// The ends of a segment list in double: start x, y, end x, y of each segment.
std::vector<double> EndsInDouble(const TLineList& list) {
  std::vector<double> at(4 * list.size());
  for (std::size_t j = 0; j < list.size(); ++j) {
    at[4 * j] = static_cast<double>(list[j].st.x);
    at[4 * j + 1] = static_cast<double>(list[j].st.y);
    at[4 * j + 2] = static_cast<double>(list[j].ed.x);
    at[4 * j + 3] = static_cast<double>(list[j].ed.y);
  }
  return at;
}

// FarthestPair, with the root taken only for the pairs that may beat the
// farthest so far: a pair whose squared distance (in double, relative error
// far below 1e-9) is clearly the smaller cannot pass FarthestPair's test.
void FarthestEnds(const TAcadPoint& a, const TAcadPoint& b, const TAcadPoint& c, const TAcadPoint& d, TAcadPoint& p,
                  TAcadPoint& q) {
  const TAcadPoint pts[4] = {a, b, c, d};
  static constexpr int pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  double best = 0, bestSquared = 0;
  int found = -1;
  for (int k = 0; k < 6; ++k) {
    const TAcadPoint &u = pts[pairs[k][0]], &v = pts[pairs[k][1]];
    const double dx = static_cast<double>(u.x - v.x), dy = static_cast<double>(u.y - v.y);
    const double squared = dx * dx + dy * dy;
    if (found >= 0 && squared < bestSquared * (1 - 1e-9)) continue;
    const long double dist = Distance2D(u, v);
    if (dist > best) {
      best = static_cast<double>(dist);
      bestSquared = squared;
      found = k;
    }
  }
  if (found < 0) return;
  p = pts[pairs[found][0]];
  q = pts[pairs[found][1]];
}

// `moved`, when given, gets a mark for each segment whose ends were moved by
// taking in another one.
// `ends`, when given, holds the ends of the soup in double as EndsInDouble
// gives them.
void MergeOverlap(TOutlineWorkspace& ws, TProgress* progress, TClockPump& pump,
                  std::vector<char>* moved = nullptr, const std::vector<double>* ends = nullptr) {
  TLineList& list = ws.AryShadoLine;
  const std::size_t n = list.size();
  if (moved) moved->assign(n, 0);
  // The ends in double (x, y of end k at 2k and 2k + 1), and their box.
  std::vector<double> own;
  if (!ends) {
    own = EndsInDouble(list);
    ends = &own;
  }
  const std::vector<double>& at = *ends;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (std::size_t j = 0; j < n; ++j) {
    list[j].id = 0;
    const double* a = &at[4 * j];
    x0 = std::min({x0, a[0], a[2]});
    y0 = std::min({y0, a[1], a[3]});
    x1 = std::max({x1, a[0], a[2]});
    y1 = std::max({y1, a[1], a[3]});
  }
  if (n < 2) return;
  TProgressStepper stepper(progress, n);
  // Ends listed by cell where they lie, with their number (2i for the start
  // of segment i, 2i+1 for its end). A segment merged into a later one hands
  // its ends on to it (`heir`), so the ends found always lead to the segment
  // now holding them: its ends move only to ends of the segments merged into
  // it, which are listed where they are.
  TCellGrid grid;
  grid.Setup(x0, y0, x1, y1, 2 * n, 1);
  const std::size_t cellCount = grid.Count();
  struct TListed {
    double x, y;
    std::uint32_t k;
  };
  // Each cell's entries from `start` to `live` are still of use; the others
  // have been moved behind.
  struct TRange {
    std::uint32_t start, live;
  };
  std::vector<TRange> range(cellCount + 1, TRange{0, 0});
  std::vector<TListed> listed(2 * n);
  {
    std::vector<std::uint32_t> of(2 * n);
    for (std::size_t k = 0; k < 2 * n; ++k) {
      of[k] = static_cast<std::uint32_t>(grid.Cell(at[2 * k], at[2 * k + 1]));
      ++range[of[k] + 1].start;
    }
    for (std::size_t c = 0; c < cellCount; ++c) range[c + 1].start += range[c].start;
    for (std::size_t c = 0; c < cellCount; ++c) range[c].live = range[c].start;
    for (std::size_t k = 0; k < 2 * n; ++k)
      listed[range[of[k]].live++] = {at[2 * k], at[2 * k + 1], static_cast<std::uint32_t>(k)};
  }
  // What a query reads of a segment, in one record: the ends it has now,
  // the query that judged it last, and for each end the listed end
  // that stands for it (the other listed ends of the segments merged into it
  // lie inside it or on its ends a second time, and leave the lists when met).
  struct TSeg {
    double ax, ay, bx, by;
    std::uint32_t stamp, rep[2];
  };
  std::vector<TSeg> seg(n);
  // Kept apart from the records: most ends found lead to segments passed
  // already, which is told without reading their records.
  std::vector<std::uint32_t> heir(n);
  auto keepEnds = [&](std::size_t j) {
    seg[j].ax = static_cast<double>(list[j].st.x);
    seg[j].ay = static_cast<double>(list[j].st.y);
    seg[j].bx = static_cast<double>(list[j].ed.x);
    seg[j].by = static_cast<double>(list[j].ed.y);
  };
  for (std::size_t j = 0; j < n; ++j) {
    seg[j].ax = at[4 * j];
    seg[j].ay = at[4 * j + 1];
    seg[j].bx = at[4 * j + 2];
    seg[j].by = at[4 * j + 3];
    heir[j] = static_cast<std::uint32_t>(j);
    seg[j].stamp = 0;
    seg[j].rep[0] = static_cast<std::uint32_t>(2 * j);
    seg[j].rep[1] = static_cast<std::uint32_t>(2 * j + 1);
  }
  auto holder = [&](std::uint32_t k) {
    std::uint32_t r = k;
    while (heir[r] != r) r = heir[r];
    while (heir[k] != r) {
      const std::uint32_t up = heir[k];
      heir[k] = r;
      k = up;
    }
    return r;
  };
  std::uint32_t query = 0;
  std::vector<std::uint32_t> cand;
  // What each walk kept, by the segment's two ends (the lesser first).
  struct TWalked {
    long double ax, ay, bx, by;
    std::uint32_t from, count;
  };
  std::vector<TWalked> walked;
  std::vector<std::uint32_t> found;
  TKeyIndex walkedAt(n);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    stepper.Step();
    if (pump.Poll()) break;
    TLineEnt& c = list[i];
    const long double l = Distance2D(c.st, c.ed);
    if (l <= 1e-5L) {
      c.id = -1;
      continue;
    }
    // An end on c lies within the thin ellipse |d(st)+d(ed)-l| < 1e-5.
    const double m = 0.02 + std::sqrt(static_cast<double>(l) * 1e-5);
    const double cx = static_cast<double>(c.st.x), cy = static_cast<double>(c.st.y);
    const double len = static_cast<double>(l);
    const double ux = (static_cast<double>(c.ed.x) - cx) / len, uy = (static_cast<double>(c.ed.y) - cy) / len;
    // Collinear2D needs both ends of o within 0.01 of c's line (its
    // directions snap to the axes within 1e-5, hence the allowance).
    const double slack = 2e-5 / len;
    auto offLine = [&](double x, double y) {
      const double px = x - cx, py = y - cy;
      return std::fabs(px * uy - py * ux) > 0.02 + (std::fabs(px) + std::fabs(py)) * slack;
    };
    // The two tests of the merge, first in double where the answer is clear
    // beyond the rounding of either way of working them out; the long double
    // tests decide the rest.
    auto onC = [&](const TAcadPoint& x) {
      const double d = Hypot(c.st, x) + Hypot(c.ed, x), v = std::fabs(d - len);
      const double margin = 1e-14 * (d + len) + 1e-12;
      if (v < 1e-5 - margin) return true;
      if (v > 1e-5 + margin) return false;
      return std::fabs(Distance2D(c.st, x) + Distance2D(c.ed, x) - l) < 1e-5L;
    };
    // Collinear2D takes the offsets by angles that snap to the axes where a
    // difference of coordinates is below 1e-5: that moves an offset by at most
    // 1e-5 for the end's own angle and its distance from st times 1e-5 / len
    // for c's direction.
    auto collinear = [&](const TLineEnt& o) {
      bool clear = true;
      for (const TAcadPoint* q : {&o.st, &o.ed}) {
        const double px = static_cast<double>(q->x - c.st.x), py = static_cast<double>(q->y - c.st.y);
        const double d = std::fabs(px) + std::fabs(py);
        const double off = std::fabs(px * uy - py * ux);
        const double margin = 2e-5 + 2e-5 * d / len + 1e-13 * d + 1e-12;
        if (off > 0.01 + margin) return false;
        if (!(off < 0.01 - margin)) clear = false;
      }
      return clear || Collinear2D(c.st, c.ed, o.st, o.ed);
    };
    auto judge = [&] {
      if (cand.size() > 1) std::sort(cand.begin(), cand.end());
      for (std::uint32_t j : cand) {
        TLineEnt& o = list[j];
        if ((onC(o.st) || onC(o.ed)) && collinear(o)) {
          const TAcadPoint was[4] = {c.st, c.ed, o.st, o.ed};
          const std::uint32_t wasRep[4] = {seg[i].rep[0], seg[i].rep[1], seg[j].rep[0], seg[j].rep[1]};
          FarthestEnds(c.st, c.ed, o.st, o.ed, o.st, o.ed);
          for (int end = 0; end < 2; ++end) {
            const TAcadPoint& now = end == 0 ? o.st : o.ed;
            for (int w = 0; w < 4; ++w)
              if (was[w].x == now.x && was[w].y == now.y) {
                seg[j].rep[end] = wasRep[w];
                break;
              }
          }
          keepEnds(j);
          if (moved && (o.st.x != was[2].x || o.st.y != was[2].y || o.ed.x != was[3].x || o.ed.y != was[3].y))
            (*moved)[j] = 1;
          c.id = -1;
          heir[i] = j;
          break;
        }
      }
    };
    const std::uint32_t self = static_cast<std::uint32_t>(i);
    ++query;
    cand.clear();
    // A segment with the same two ends as one walked before finds what that
    // walk kept: the line test depends on the ends alone, and what was
    // dropped from the lists since is dropped again by the tests below.
    const bool flip = c.ed.x < c.st.x || (c.ed.x == c.st.x && c.ed.y < c.st.y);
    const TAcadPoint& lo = flip ? c.ed : c.st;
    const TAcadPoint& hi = flip ? c.st : c.ed;
    const std::uint64_t key = WalkKey(lo, hi);
    const std::uint32_t before = walkedAt.Find(key);
    if (before != kNone) {
      const TWalked& w = walked[before];
      if (w.ax == lo.x && w.ay == lo.y && w.bx == hi.x && w.by == hi.y) {
        for (std::uint32_t f = w.from; f < w.from + w.count; ++f) {
          const std::uint32_t k = found[f];
          const std::uint32_t j = holder(k >> 1);
          TSeg& o = seg[j];
          if (j <= self || (k != o.rep[0] && k != o.rep[1]) || o.stamp == query) continue;
          o.stamp = query;
          if (offLine(o.ax, o.ay) || offLine(o.bx, o.by)) continue;
          cand.push_back(j);
        }
        judge();
        continue;
      }
    }
    const std::uint32_t from = static_cast<std::uint32_t>(found.size());
    grid.ForCells(cx, cy, static_cast<double>(c.ed.x), static_cast<double>(c.ed.y), m, [&](int cell) {
      TRange& r = range[static_cast<std::size_t>(cell)];
      std::uint32_t last = r.live;
      for (std::uint32_t q = r.start; q < last;) {
        const TListed& e = listed[q];
        // Cheap first test: the end as listed lies near c's line.
        const double px = e.x - cx, py = e.y - cy;
        const double along = px * ux + py * uy;
        if (std::fabs(px * uy - py * ux) > m || along < -m || along > len + m) {
          ++q;
          continue;
        }
        const std::uint32_t j = holder(e.k >> 1);
        TSeg& o = seg[j];
        if (j < self || (e.k != o.rep[0] && e.k != o.rep[1])) {
          // Held by a segment already passed and kept, or dropped without
          // heir, or no longer an end of the segment holding it: never of
          // use again.
          --last;
          std::swap(listed[q], listed[last]);
          continue;
        }
        ++q;
        found.push_back(e.k);
        // Each segment is judged once per query: its ends do not move while c looks.
        if (j == self || o.stamp == query) continue;
        o.stamp = query;
        if (offLine(o.ax, o.ay) || offLine(o.bx, o.by)) continue;
        cand.push_back(j);
      }
      r.live = last;
    });
    walkedAt.Set(key, static_cast<std::uint32_t>(walked.size()));
    walked.push_back({lo.x, lo.y, hi.x, hi.y, from, static_cast<std::uint32_t>(found.size()) - from});
    judge();
  }
}

// A segment in double, for tests that only rule pairs out.
struct TFlat {
  double ax, ay, bx, by;
};

TFlat Flat(const TLineEnt& e) {
  return {static_cast<double>(e.st.x), static_cast<double>(e.st.y), static_cast<double>(e.ed.x),
          static_cast<double>(e.ed.y)};
}

// True when both ends of q lie clearly on one side of p's line, beyond any
// rounding: then the two cannot meet.
bool Apart(const TFlat& p, const TFlat& q) {
  if (std::max(p.ax, p.bx) < std::min(q.ax, q.bx) - 1e-6 || std::max(q.ax, q.bx) < std::min(p.ax, p.bx) - 1e-6 ||
      std::max(p.ay, p.by) < std::min(q.ay, q.by) - 1e-6 || std::max(q.ay, q.by) < std::min(p.ay, p.by) - 1e-6)
    return true;
  const double ux = p.bx - p.ax, uy = p.by - p.ay;
  const double cx = q.ax - p.ax, cy = q.ay - p.ay, dx = q.bx - p.ax, dy = q.by - p.ay;
  const double o1 = ux * cy - uy * cx, o2 = ux * dy - uy * dx;
  const double eps = 1e-9 * (std::fabs(ux) + std::fabs(uy)) * (std::fabs(cx) + std::fabs(cy) + std::fabs(dx) + std::fabs(dy)) + 1e-9;
  return (o1 > eps && o2 > eps) || (o1 < -eps && o2 < -eps);
}

double SegmentDistance(double px, double py, const TFlat& f) {
  const double dx = f.bx - f.ax, dy = f.by - f.ay;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - f.ax) * dx + (py - f.ay) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (f.ax + t * dx), py - (f.ay + t * dy));
}

// PolarPoint(st, a, -d) and PolarPoint(ed, a, d) with one cosine and sine.
void Extend(const TLineEnt& e, long double a, long double d, TLineEnt& out) {
  if (a == 0.0L || a == kHalfPi || a == kPi || a == kThreeHalfPi) {
    out.st = PolarPoint(e.st, a, -d);
    out.ed = PolarPoint(e.ed, a, d);
    return;
  }
  const long double c = std::cos(a), s = std::sin(a);
  out.st = e.st;
  out.ed = e.ed;
  out.st.x = e.st.x + -d * c;
  out.st.y = e.st.y + -d * s;
  out.ed.x = e.ed.x + d * c;
  out.ed.y = e.ed.y + d * s;
}

void SplitAll(TOutlineWorkspace& ws, TProgress* progress, TClockPump& pump) {
  const TLineList& src = ws.AryShadoLine;
  const std::size_t n = src.size();
  TLineList& out = ws.AryRinkaku;
  out.clear();
  out.reserve(std::max<std::size_t>(1000, 3 * n));
  if (n == 0) return;
  std::vector<TLineEnt> ext(n);
  std::vector<TFlat> fx(n);
  auto prepare = [&](std::size_t i0, std::size_t i1) {
    for (std::size_t i = i0; i < i1; ++i) {
      Extend(src[i], Angle2D(src[i].st, src[i].ed), 1e-5L, ext[i]);
      fx[i] = Flat(ext[i]);
    }
  };
  TCellGrid grid;
  constexpr double kMargin = 1e-3;
  auto along = [&](std::size_t i, auto&& f) {
    grid.ForCells(static_cast<double>(ext[i].st.x), static_cast<double>(ext[i].st.y),
                  static_cast<double>(ext[i].ed.x), static_cast<double>(ext[i].ed.y), kMargin, f);
  };
  TCellLists cells;
  auto index = [&] {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Extents(ext, x0, y0, x1, y1);
    grid.Setup(x0, y0, x1, y1, n, 1.5);
    cells.Build(grid.Count(), n, [&](std::size_t i, auto emit) { along(i, emit); });
  };
  struct TCut {
    double d;
    std::uint32_t by;  // the crossing segment; 0 before them, n after them
    TAcadPoint pt;
  };
  // Segments [i0, i1) cut into `pieces`. `poll` is asked between segments
  // whether to give up.
  auto cut = [&](std::size_t i0, std::size_t i1, TLineList& pieces, auto&& poll) {
    TStamps seen(n);
    std::vector<std::uint32_t> cand;
    std::vector<TCut> pts;
    for (std::size_t i = i0; i < i1; ++i) {
      if (poll()) return;
      seen.Next();
      cand.clear();
      along(i, [&](int cell) {
        cells.ForItems(cell, [&](std::uint32_t j) {
          if (j != i && seen.First(j)) cand.push_back(j);
        });
      });
      const TAcadPoint& st = src[i].st;
      pts.clear();
      pts.push_back({0, 0, st});
      for (std::uint32_t j : cand) {
        if (Apart(fx[i], fx[j]) || Apart(fx[j], fx[i])) continue;
        TAcadPoint x;
        if (Intersect2D(ext[i].st, ext[i].ed, ext[j].st, ext[j].ed, true, x))
          pts.push_back({static_cast<double>(Distance2D(x, st)), j + 1, x});
      }
      pts.push_back({static_cast<double>(Distance2D(src[i].ed, st)), static_cast<std::uint32_t>(n) + 1, src[i].ed});
      // Few points: an insertion sort by distance, equal distances in the
      // order of the list (the crossings as the segments come, between the
      // start and the end).
      auto before = [](const TCut& a, const TCut& b) { return a.d < b.d || (a.d == b.d && a.by < b.by); };
      for (std::size_t k = 1; k < pts.size(); ++k)
        for (std::size_t q = k; q > 0 && before(pts[q], pts[q - 1]); --q) std::swap(pts[q], pts[q - 1]);
      for (std::size_t k = 0; k + 1 < pts.size(); ++k)
        if (!SamePoint2D(pts[k].pt, pts[k + 1].pt, kTol)) pieces.push_back(Segment(pts[k].pt, pts[k + 1].pt));
    }
  };
  TProgressStepper stepper(progress, n);
  // Large soups are prepared and cut on two threads: this one takes the first
  // half (and keeps the front end's events going), a helper the second; the
  // cells are listed here between the two steps.
  const std::size_t half = 2 * n >= ws.ThreadedFrom && std::thread::hardware_concurrency() > 1 ? n / 2 : n;
  std::atomic<bool> stop{false};
  std::atomic<int> stage{0};  // 1: the helper's half prepared, 2: the cells listed (or no cut wanted)
  auto advance = [&](int to) {
    stage.store(to, std::memory_order_release);
    stage.notify_all();
  };
  TLineList second;
  std::thread helper;
  // However this thread leaves, the helper is let go and waited for.
  struct THelperEnd {
    std::thread& helper;
    std::atomic<bool>& stop;
    std::atomic<int>& stage;
    ~THelperEnd() {
      if (!helper.joinable()) return;
      stop = true;
      stage.store(2, std::memory_order_release);
      stage.notify_all();
      helper.join();
    }
  } helperEnd{helper, stop, stage};
  if (half < n) {
    try {
      helper = std::thread([&] {
        prepare(half, n);
        advance(1);
        for (int now = stage.load(std::memory_order_acquire); now < 2; now = stage.load(std::memory_order_acquire))
          stage.wait(now, std::memory_order_acquire);
        cut(half, n, second, [&] { return stop.load(std::memory_order_relaxed); });
      });
    } catch (const std::system_error&) {
    }
  }
  prepare(0, half);
  if (helper.joinable()) {
    for (int now = stage.load(std::memory_order_acquire); now < 1; now = stage.load(std::memory_order_acquire))
      stage.wait(now, std::memory_order_acquire);
  } else {
    prepare(half, n);
  }
  index();
  advance(2);
  if (!helper.joinable()) cut(half, n, second, [] { return false; });
  cut(0, half, out, [&] {
    stepper.Step();
    return pump.Poll();
  });
  if (pump.Cancelled()) stop = true;
  if (helper.joinable()) helper.join();
  out.insert(out.end(), second.begin(), second.end());
}

// True when a later segment of `list` has the same ends as segment i, either
// way round (RemoveDupLines drops segment i then).
bool RepeatedLater(const TLineList& list, const TPointIndex& ends, std::size_t i) {
  const TLineEnt& e = list[i];
  bool dup = false;
  ends.Near(e.st, [&](std::uint32_t k) {
    const std::size_t j = k >> 1;
    if (dup || j <= i) return;
    const TLineEnt& m = list[j];
    dup = (SamePoint2D(e.st, m.st, kTol) && SamePoint2D(e.ed, m.ed, kTol)) ||
          (SamePoint2D(e.st, m.ed, kTol) && SamePoint2D(e.ed, m.st, kTol));
  });
  return dup;
}

void RemoveDuplicates(TOutlineWorkspace& ws, TProgress* progress, TClockPump& pump) {
  TLineList& list = ws.AryRinkaku;
  const std::size_t n = list.size();
  for (TLineEnt& e : list) e.id = 0;
  const TPointIndex ends(list);
  TProgressStepper stepper(progress, n);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    stepper.Step();
    if (pump.Poll()) break;
    if (RepeatedLater(list, ends, i)) list[i].id = -1;
  }
  KeepMarked(list, ws.AryPackLine);
}

// The walk of TraceOutline over the segments of AryRinkaku still `alive`
// (all when null); n is their number.
bool Walk(TOutlineWorkspace& ws, const TPointIndex& ends, const std::vector<char>* alive, std::size_t n,
          TProgress* progress, TClockPump& pump) {
  const TLineList& rk = ws.AryRinkaku;
  TLineList& out = ws.AryShadoLine;
  TAcadPoint P = ws.StartPoint;
  TAcadPoint Q = ws.PrevPoint;
  out.clear();
  out.reserve(1000);
  TProgressStepper stepper(progress, n, 30, true);
  std::vector<std::uint32_t> at;
  bool closed = false;
  for (std::size_t step = 0; step < 2 * n + 1; ++step) {
    stepper.Step();
    if (pump.Poll()) return false;
    at.clear();
    ends.Near(P, [&](std::uint32_t k) {
      const std::uint32_t j = k >> 1;
      if (!alive || (*alive)[j]) at.push_back(j);
    });
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    double best = 2 * M_PI;
    TAcadPoint next = Q;
    TAcadPoint back = P;
    for (std::uint32_t j : at) {
      const TLineEnt& e = rk[j];
      if (SamePoint2D(e.st, P, kTol) && !SamePoint2D(e.ed, Q, kTol)) {
        const double a = TurnAngle(Q, P, e.ed);
        if (a < best) {
          best = a;
          next = e.ed;
          back = e.st;
        }
      } else if (SamePoint2D(e.ed, P, kTol) && !SamePoint2D(e.st, Q, kTol)) {
        const double a = TurnAngle(Q, P, e.st);
        if (a < best) {
          best = a;
          next = e.st;
          back = e.ed;
        }
      }
    }
    if (SamePoint2D(next, P, kTol)) break;
    WalkSide(out, P, Q, next, back);
    P = next;
    Q = back;
    if (SamePoint2D(P, ws.StartPoint, kTol)) {
      closed = true;
      break;
    }
  }
  if (!closed) return false;
  return CloseWalk(out);
}

// Inside-or-on test of points against one closed chain of sides, with the
// sides listed per grid cell: the on-the-boundary tests of InsidePolygon2D on
// the sides near the point, then the crossings of a ray toward +x.
class TPolygonTest {
 public:
  explicit TPolygonTest(const TLineList& sides) : sides_(sides), seen_(sides.size()) {
    if (!Extents(sides, x0_, y0_, x1_, y1_)) return;
    grid_.Setup(x0_, y0_, x1_, y1_, sides.size(), 2);
    cells_.Build(grid_.Count(), sides.size(), [&](std::size_t i, auto emit) {
      grid_.ForCells(static_cast<double>(sides[i].st.x), static_cast<double>(sides[i].st.y),
                     static_cast<double>(sides[i].ed.x), static_cast<double>(sides[i].ed.y), kMargin, emit);
    });
  }

  void Box(double& x0, double& y0, double& x1, double& y1) const {
    x0 = x0_ - kMargin;
    y0 = y0_ - kMargin;
    x1 = x1_ + kMargin;
    y1 = y1_ + kMargin;
  }

  bool Inside(const TAcadPoint& p) {
    if (sides_.empty()) return false;
    const double px = static_cast<double>(p.x), py = static_cast<double>(p.y);
    if (px < x0_ - kMargin || px > x1_ + kMargin || py < y0_ - kMargin || py > y1_ + kMargin) return false;
    bool on = false;
    cells_.ForItems(grid_.Cell(px, py), [&](std::uint32_t i) {
      if (on) return;
      const TLineEnt& s = sides_[i];
      if (SamePoint2D(p, s.st, kTol) || SamePoint2D(p, s.ed, kTol)) {
        on = true;
        return;
      }
      // The foot test of InsidePolygon2D holds within 1e-5 of the side only.
      if (SegmentDistance(px, py, Flat(s)) > kMargin) return;
      const TAcadPoint foot = PolarPoint(p, Angle2D(s.st, s.ed) + kHalfPi, 100);
      TAcadPoint x;
      on = Intersect2D(p, foot, s.st, s.ed, false, x) && SamePoint2D(x, p, kTol) && OnSegment2D(p, s.st, s.ed);
    });
    if (on) return true;
    // Crossings of a ray toward the nearer side of the box, +x or -x.
    bool in = false;
    seen_.Next();
    const int row = grid_.Row(py);
    const int col = grid_.Col(px);
    const bool east = x1_ - px < px - x0_;
    const int from = east ? col : 0, to = east ? grid_.Cols() - 1 : col;
    for (int c = from; c <= to; ++c) {
      cells_.ForItems(row * grid_.Cols() + c, [&](std::uint32_t i) {
        if (!seen_.First(i)) return;
        const TAcadPoint& a = sides_[i].st;
        const TAcadPoint& b = sides_[i].ed;
        if ((a.y > p.y) == (b.y > p.y)) return;
        const long double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (east ? x > p.x : x < p.x) in = !in;
      });
    }
    return in;
  }

 private:
  static constexpr double kMargin = 1e-3;
  const TLineList& sides_;
  TCellGrid grid_;
  TCellLists cells_;
  TStamps seen_;
  double x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
};

}  // namespace

void MergeOverlapLines(TOutlineWorkspace& ws, TProgress* progress) {
  TClockPump pump(progress);
  MergeOverlap(ws, progress, pump);
  KeepMarked(ws.AryShadoLine, ws.AryMergeLine);
}

namespace {

// The largest distance between ends of different segments of the n
// segments from `list` on.
double FarthestEndDistance(const TLineEnt* list, std::size_t n) {
  // The farthest end from any point is a corner of the convex hull of all
  // ends, unless that corner is the other end of the point's own segment:
  // then every end is tried.
  if (n < 2) return 0;
  auto end = [&](std::size_t k) -> const TAcadPoint& { return (k & 1) ? list[k >> 1].ed : list[k >> 1].st; };
  // Ends by x, then y; the keys sit next to the numbers so the sort reads no
  // segment. Equal points may come in any order: the hull's corners are the same.
  struct TKeyed {
    long double x, y;
    std::uint32_t k;
  };
  // Ends well inside the octagon of the extreme ends (least and greatest x,
  // y, x+y, x-y) are no hull corners and cannot change which ends are: they
  // are left out of the hull's construction.
  std::vector<double> fx(2 * n), fy(2 * n);
  for (std::size_t k = 0; k < 2 * n; ++k) {
    fx[k] = static_cast<double>(end(k).x);
    fy[k] = static_cast<double>(end(k).y);
  }
  std::size_t ext[8] = {0, 0, 0, 0, 0, 0, 0, 0};  // least x, x+y, y, greatest x-y, x, x+y, y, least x-y
  for (std::size_t k = 1; k < 2 * n; ++k) {
    const double x = fx[k], y = fy[k];
    if (x < fx[ext[0]]) ext[0] = k;
    if (x + y < fx[ext[1]] + fy[ext[1]]) ext[1] = k;
    if (y < fy[ext[2]]) ext[2] = k;
    if (x - y > fx[ext[3]] - fy[ext[3]]) ext[3] = k;
    if (x > fx[ext[4]]) ext[4] = k;
    if (x + y > fx[ext[5]] + fy[ext[5]]) ext[5] = k;
    if (y > fy[ext[6]]) ext[6] = k;
    if (x - y < fx[ext[7]] - fy[ext[7]]) ext[7] = k;
  }
  // The octagon's sides (counter-clockwise) as inward half-planes, with a
  // margin far beyond the rounding of the hull's own tests.
  struct TSide {
    double ax, ay, nx, ny;
  };
  std::vector<TSide> sides;
  for (int a = 0; a < 8; ++a) {
    const std::size_t p = ext[a], q = ext[(a + 1) % 8];
    const double dx = fx[q] - fx[p], dy = fy[q] - fy[p];
    const double len = std::hypot(dx, dy);
    if (!(len > 0)) continue;
    sides.push_back({fx[p], fy[p], -dy / len, dx / len});
  }
  constexpr double kInside = 1e-3;
  auto deepInside = [&](std::size_t k) {
    if (sides.size() < 3) return false;
    for (const TSide& sd : sides)
      if (!((fx[k] - sd.ax) * sd.nx + (fy[k] - sd.ay) * sd.ny > kInside)) return false;
    return true;
  };
  std::vector<TKeyed> keyed;
  keyed.reserve(2 * n);
  for (std::size_t k = 0; k < 2 * n; ++k)
    if (!deepInside(k)) keyed.push_back({end(k).x, end(k).y, static_cast<std::uint32_t>(k)});
  std::sort(keyed.begin(), keyed.end(),
            [](const TKeyed& a, const TKeyed& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<std::uint32_t> order(keyed.size());
  for (std::size_t k = 0; k < keyed.size(); ++k) order[k] = keyed[k].k;
  auto cross = [&](std::uint32_t o, std::uint32_t a, std::uint32_t b) {
    const TAcadPoint &O = end(o), &A = end(a), &B = end(b);
    return (A.x - O.x) * (B.y - O.y) - (A.y - O.y) * (B.x - O.x);
  };
  std::vector<std::uint32_t> hull(4 * n + 2);
  std::size_t h = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    while (h >= 2 && cross(hull[h - 2], hull[h - 1], order[i]) <= 0) --h;
    hull[h++] = order[i];
  }
  for (std::size_t i = order.size() - 1, lo = h + 1; i-- > 0;) {
    while (h >= lo && cross(hull[h - 2], hull[h - 1], order[i]) <= 0) --h;
    hull[h++] = order[i];
  }
  hull.resize(h);
  // Every end standing on a hull corner (ends may coincide).
  std::vector<std::uint32_t> corners;
  std::vector<char> isCorner(2 * n, 0);
  {
    std::vector<std::pair<long double, long double>> at;
    for (std::uint32_t k : hull) at.push_back({end(k).x, end(k).y});
    std::sort(at.begin(), at.end());
    for (std::size_t k = 0; k < 2 * n; ++k)
      if (std::binary_search(at.begin(), at.end(), std::pair<long double, long double>{end(k).x, end(k).y})) {
        corners.push_back(static_cast<std::uint32_t>(k));
        isCorner[k] = 1;
      }
  }
  // Squared distances, summed as Distance2D sums them: the root of the largest
  // is the largest root.
  auto d2 = [&](std::size_t a, std::size_t b) {
    const TAcadPoint &p = end(a), &q = end(b);
    const long double dy = p.y - q.y, dx = p.x - q.x;
    return dy * dy + dx * dx;
  };
  long double all = 0, apart = 0;
  for (std::uint32_t a : corners)
    for (std::uint32_t b : corners) {
      const long double v = d2(a, b);
      all = std::max(all, v);
      if ((a >> 1) != (b >> 1)) apart = std::max(apart, v);
    }
  if (apart == all) return static_cast<double>(std::sqrt(apart));
  long double best = 0;
  for (std::size_t a = 0; a < 2 * n; ++a) {
    const TAcadPoint& p = end(a);
    if (isCorner[a ^ 1]) {
      for (std::size_t b = 0; b < 2 * n; ++b)
        if ((b >> 1) != (a >> 1)) best = std::max(best, Distance2D(p, end(b)));
    } else {
      for (std::uint32_t b : corners)
        if ((b >> 1) != (a >> 1)) best = std::max(best, Distance2D(p, end(b)));
    }
  }
  return static_cast<double>(best);
}

}  // namespace

double GetMaxKyori(TOutlineWorkspace& ws) {
  ws.MaxKyori = FarthestEndDistance(ws.AryShadoLine.data(), ws.AryShadoLine.size());
  return ws.MaxKyori;
}

void SplitAtIntersections(TOutlineWorkspace& ws, TProgress* progress) {
  TClockPump pump(progress);
  SplitAll(ws, progress, pump);
}

void RemoveDupLines(TOutlineWorkspace& ws, TProgress* progress) {
  TClockPump pump(progress);
  RemoveDuplicates(ws, progress, pump);
}

bool TraceOutline(TOutlineWorkspace& ws, TProgress* progress) {
  TClockPump pump(progress);
  const TPointIndex ends(ws.AryRinkaku);
  return Walk(ws, ends, nullptr, ws.AryRinkaku.size(), progress, pump);
}

bool InsidePolygon2D(const TAcadPoint& p, const TLineList& segments, double factor) {
  // The ray direction: the first half-degree step whose direction passes
  // clear (by 1e-5) of every end point as seen from p.
  std::vector<long double> endAngles;
  endAngles.reserve(2 * segments.size());
  for (const TLineEnt& s : segments) {
    endAngles.push_back(Angle2D(p, s.st));
    endAngles.push_back(Angle2D(p, s.ed));
  }
  std::sort(endAngles.begin(), endAngles.end());
  constexpr double kStep = 0.008726646259971648;  // half a degree
  constexpr double twoPi = 2 * M_PI;
  double dir = 0;
  for (double a = 0; a < twoPi; a += kStep) {
    dir = a;
    bool clear = true;
    for (auto it = std::lower_bound(endAngles.begin(), endAngles.end(), a - 1e-5L);
         it != endAngles.end() && *it <= a + 1e-5L; ++it)
      if (std::fabs(*it - a) < 1e-5L) {
        clear = false;
        break;
      }
    if (clear) break;
  }
  const TAcadPoint R = PolarPoint(p, dir, static_cast<long double>(factor) * 1000);
  std::vector<TAcadPoint> hits;
  for (const TLineEnt& s : segments) {
    if (SamePoint2D(p, s.st, kTol) || SamePoint2D(p, s.ed, kTol)) return true;
    const TAcadPoint foot = PolarPoint(p, Angle2D(s.st, s.ed) + kHalfPi, 100);
    TAcadPoint x;
    if (Intersect2D(p, foot, s.st, s.ed, false, x) && SamePoint2D(x, p, kTol) &&
        OnSegment2D(p, s.st, s.ed))
      return true;
    if (Intersect2D(p, R, s.st, s.ed, true, x)) {
      if (SamePoint2D(x, p, kTol)) return true;
      bool seen = false;
      for (const TAcadPoint& h : hits)
        if (SamePoint2D(h, x, kTol)) {
          seen = true;
          break;
        }
      if (!seen) hits.push_back(x);
    }
  }
  return hits.size() % 2 == 1;
}

void RemoveEnclosedLines(TOutlineWorkspace& ws) {
  TPolygonTest polygon(ws.AryShadoLine);
  for (TLineEnt& e : ws.AryRinkaku) e.id = (polygon.Inside(e.st) || polygon.Inside(e.ed)) ? -1 : 0;
  KeepMarked(ws.AryRinkaku, ws.AryPackLine);
}

namespace {

bool Touches(const TLineList& list, const TPointIndex& ends, const std::vector<char>* alive, std::size_t self,
             const TAcadPoint& v) {
  bool hit = false;
  ends.Near(v, [&](std::uint32_t k) {
    const std::size_t j = k >> 1;
    if (hit || j == self || (alive && !(*alive)[j])) return;
    hit = SamePoint2D(v, (k & 1) ? list[j].ed : list[j].st, kTol);
  });
  return hit;
}

}  // namespace

void PruneOpenLines(TOutlineWorkspace& ws) {
  TLineList& list = ws.AryRinkaku;
  const TPointIndex ends(list);
  const std::size_t n = list.size();
  std::vector<bool> keep(n);
  for (std::size_t i = 0; i < n; ++i)
    keep[i] = Touches(list, ends, nullptr, i, list[i].st) && Touches(list, ends, nullptr, i, list[i].ed);
  for (std::size_t i = 0; i < n; ++i) list[i].id = keep[i] ? 0 : -1;
  KeepMarked(list, ws.AryPackLine);
}

namespace {

// The outline sequence from the split on, over the merged soup in
// ws.AryShadoLine (MaxKyori set); nothing is done when already cancelled.
// `alongside`, when given, is done beside the building of the trace's
// indexes (on a helper thread for large lists); it must not touch the lists.
TOutlineResult TraceMerged(TOutlineWorkspace& ws, const TPolygonSink& sink, TProgress* progress, TClockPump& pump,
                           const std::function<void()>& alongside = {}) {
  TOutlineResult result;
  if (!pump.Cancelled()) SplitAll(ws, progress, pump);
  if (pump.Cancelled()) {
    result.cancelled = true;
    return result;
  }

  // The outline loop works on AryRinkaku in place: segments taken out are
  // only marked dead, and the lists below find what a step needs without
  // going over every segment. Repeated segments are dead from the start.
  TLineList& rk = ws.AryRinkaku;
  const std::size_t n = rk.size();
  std::vector<char> alive(n, 1);
  std::size_t count = n;
  // Segments by their lowest x and y, ends by x: the bounding-box corner and
  // the start vertex come from the first live entries. They are sorted on a
  // helper thread for large lists while this one builds the other indexes.
  std::vector<std::uint32_t> byX(n), byY(n), endsByX(2 * n);
  std::vector<double> keyX(n), keyY(n);
  TCellGrid grid;
  TCellLists cells;
  auto lowX = [&](std::uint32_t i) { return std::fmin(rk[i].st.x, rk[i].ed.x); };
  auto lowY = [&](std::uint32_t i) { return std::fmin(rk[i].st.y, rk[i].ed.y); };
  auto endAt = [&](std::uint32_t k) -> const TAcadPoint& { return (k & 1) ? rk[k >> 1].ed : rk[k >> 1].st; };
  TSideTask sorts(2 * n >= ws.ThreadedFrom, [&] {
    // Sorted by the keys rounded to double, which keeps their order up to
    // ties: the least of the live entries is among those sharing the first
    // live entry's key (see `least` below), and the start vertex search over
    // endsByX takes every end near the corner whatever its place among equal
    // keys.
    std::vector<TKeyedItem> keyed(2 * n), scratch(2 * n);
    auto sortBy = [&](std::vector<std::uint32_t>& order, std::vector<double>* keys, std::size_t m, auto&& key) {
      keyed.resize(m);
      for (std::size_t i = 0; i < m; ++i)
        keyed[i] = {static_cast<double>(key(static_cast<std::uint32_t>(i))), static_cast<std::uint32_t>(i)};
      SortByKey(keyed, scratch);
      for (std::size_t i = 0; i < m; ++i) order[i] = keyed[i].item;
      if (keys)
        for (std::size_t i = 0; i < m; ++i) (*keys)[i] = keyed[i].key;
    };
    sortBy(byX, &keyX, n, lowX);
    sortBy(byY, &keyY, n, lowY);
    sortBy(endsByX, nullptr, 2 * n, [&](std::uint32_t k) { return endAt(k).x; });
    // The segments by the cells they pass, for the enclosed ones.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (Extents(rk, x0, y0, x1, y1)) {
      grid.Setup(x0, y0, x1, y1, n, 2);
      cells.Build(grid.Count(), n, [&](std::size_t i, auto emit) {
        grid.ForCells(static_cast<double>(rk[i].st.x), static_cast<double>(rk[i].st.y),
                      static_cast<double>(rk[i].ed.x), static_cast<double>(rk[i].ed.y), 1e-3, emit);
      });
    }
    if (alongside) alongside();
  });
  const TPointIndex ends(rk);
  {
    // RemoveDupLines.
    TProgressStepper stepper(progress, n);
    for (std::size_t i = 0; i + 1 < n; ++i) {
      stepper.Step();
      if (pump.Poll()) break;
      if (RepeatedLater(rk, ends, i)) {
        alive[i] = 0;
        --count;
      }
    }
  }
  if (pump.Cancelled()) {
    sorts.Join();  // it reads the list
    for (std::size_t i = 0; i < n; ++i) rk[i].id = alive[i] ? 0 : -1;
    KeepMarked(rk, ws.AryPackLine);
    result.cancelled = true;
    return result;
  }
  // The ends of other segments at each end (SamePoint2D), in lists: which
  // segments meet an end, and whether any live one does, without going
  // through the point index again.
  std::vector<std::uint32_t> mateStart(2 * n + 1), mates;
  mates.reserve(4 * n);
  for (std::size_t k = 0; k < 2 * n; ++k) {
    mateStart[k] = static_cast<std::uint32_t>(mates.size());
    const TAcadPoint& v = endAt(static_cast<std::uint32_t>(k));
    ends.Near(v, [&](std::uint32_t m) {
      if ((m >> 1) != (k >> 1) && SamePoint2D(v, endAt(m), kTol)) mates.push_back(m);
    });
  }
  mateStart[2 * n] = static_cast<std::uint32_t>(mates.size());
  sorts.Join();
  // The least exact key of the live entries, from the first live one at p.
  auto least = [&](const std::vector<std::uint32_t>& order, const std::vector<double>& keys, std::size_t p,
                   auto&& exact) {
    long double low = exact(order[p]);
    for (std::size_t q = p + 1; q < n && keys[q] == keys[p]; ++q)
      if (alive[order[q]]) low = std::fmin(low, exact(order[q]));
    return low;
  };
  std::size_t firstLive = 0, px = 0, py = 0, pe = 0;

  TStamps seen(n);
  std::vector<std::uint32_t> removed, cand;
  // No live segment but its own meets end k.
  auto free = [&](std::uint32_t k) {
    for (std::uint32_t q = mateStart[k]; q < mateStart[k + 1]; ++q)
      if (alive[mates[q] >> 1]) return false;
    return true;
  };
  // One pass of PruneOpenLines over the candidates; returns what it took out.
  // The outcome does not depend on the order of `over`: every segment is
  // judged before any is taken out.
  auto prunePass = [&](const std::vector<std::uint32_t>& over) {
    std::vector<std::uint32_t> gone;
    for (std::uint32_t i : over)
      if (alive[i] && (free(2 * i) || free(2 * i + 1))) gone.push_back(i);
    for (std::uint32_t i : gone) alive[i] = 0;
    count -= gone.size();
    return gone;
  };
  auto allLive = [&] {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < n; ++i)
      if (alive[i]) out.push_back(static_cast<std::uint32_t>(i));
    return out;
  };
  // The live segments meeting an end of the given ones.
  auto neighbours = [&](const std::vector<std::uint32_t>& of) {
    std::vector<std::uint32_t> out;
    seen.Next();
    for (std::uint32_t i : of)
      for (std::uint32_t q = mateStart[2 * i]; q < mateStart[2 * i + 2]; ++q) {
        const std::uint32_t j = mates[q] >> 1;
        if (alive[j] && seen.First(j)) out.push_back(j);
      }
    return out;
  };
  bool settled = false;  // no live segment has a free end
  for (;;) {
    if (pump.Poll()) {
      result.cancelled = true;
      break;
    }
    TAcadPoint corner;
    if (count > 0) {
      while (!alive[firstLive]) ++firstLive;
      while (!alive[byX[px]]) ++px;
      while (!alive[byY[py]]) ++py;
      while (!alive[endsByX[pe] >> 1]) ++pe;
      corner = rk[firstLive].st;
      corner.x = std::fmin(corner.x, least(byX, keyX, px, lowX));
      corner.y = std::fmin(corner.y, least(byY, keyY, py, lowY));
    }
    ws.MinCorner = corner;
    ws.PrevPoint = corner;
    TAcadPoint start = corner;
    std::uint32_t bestEnd = kNone;
    long double bestDist = 0;
    for (std::size_t q = pe; q < 2 * n && count > 0; ++q) {
      const std::uint32_t k = endsByX[q];
      const TAcadPoint& v = endAt(k);
      // Later ends lie no more than the rounding of the keys to the left.
      if (v.x - corner.x >= 1e-5L + std::fabs(v.x) * 1e-15L) break;
      if (!alive[k >> 1] || std::fabs(v.x - corner.x) >= 1e-5L) continue;
      const long double d = Distance2D(v, corner);
      if (bestEnd == kNone || d < bestDist || (d == bestDist && k < bestEnd)) {
        bestEnd = k;
        bestDist = d;
        start = v;
      }
    }
    ws.StartPoint = start;
    ws.AryShadoLine.clear();
    const bool ok = Walk(ws, ends, &alive, count, progress, pump);
    if (pump.Cancelled()) {
      result.cancelled = true;
      break;
    }
    if (!ok) {
      // A walk that starts on a chain with a free end (a flat line apart
      // from the building, say) only goes out and back. Such chains bound
      // nothing: once they are taken out the trace starts again.
      std::vector<std::uint32_t> gone = prunePass(allLive());
      const bool pruned = !gone.empty();
      while (!gone.empty()) gone = prunePass(neighbours(gone));
      settled = true;
      if (!pruned) {
        result.traceFailed = true;
        break;
      }
      if (count < 3) break;
      continue;
    }
    ++result.polygons;
    if (sink) sink(ws);

    // RemoveEnclosedLines over the segments near the polygon's box.
    removed.clear();
    {
      TPolygonTest polygon(ws.AryShadoLine);
      double bx0, by0, bx1, by1;
      polygon.Box(bx0, by0, bx1, by1);
      cand.clear();
      seen.Next();
      if (count > 0)
        grid.ForBox(bx0, by0, bx1, by1, [&](int cell) {
          cells.ForItems(cell, [&](std::uint32_t i) {
            if (alive[i] && seen.First(i)) cand.push_back(i);
          });
        });
      for (std::uint32_t i : cand)
        if (polygon.Inside(rk[i].st) || polygon.Inside(rk[i].ed)) removed.push_back(i);
      for (std::uint32_t i : removed) alive[i] = 0;
      count -= removed.size();
    }
    // PruneOpenLines, then again while more than 3 are left and it still
    // takes some. Only segments meeting ends just taken out can have become
    // free; a full pass is needed when the last round stopped short.
    std::vector<std::uint32_t> gone = prunePass(settled ? neighbours(removed) : allLive());
    settled = false;
    while (count > 3) {
      if (gone.empty()) {
        settled = true;
        break;
      }
      gone = prunePass(neighbours(gone));
    }
    if (count < 3) break;
  }
  for (std::size_t i = 0; i < n; ++i) rk[i].id = alive[i] ? 0 : -1;
  KeepMarked(rk, ws.AryPackLine);
  result.rinkakuLeft = rk.size();
  return result;
}

// Convex parts of the shadow, for finding the segments of the merged soup
// that lie deep inside one of them: the shadow of each edge, and the shadow of
// each level convex roof outline with its walls (the hull of the outline and
// of its shadow). Such a segment cannot take part in any outline: the sides
// of those shadows (or the longer collinear segments they were merged into)
// stay in the soup as closed chains around it, so it lies inside the outline
// of its area, away from it, and is taken out with the enclosed segments once
// that outline is traced. Its crossings with other segments lie inside too,
// so the pieces along the outlines are the same without it.
class TShadowParts {
 public:
  // `at`: the ends of the soup BuildShadowSegments leaves for the building
  // `model` and the measurement height h, in double (start x, y, end x, y of
  // each segment): the footprints, then the shadow and the two rays of each
  // edge.
  TShadowParts(const std::vector<double>& at, const TLineList& model, double h) {
    const std::size_t edges = model.size();
    if (edges == 0 || at.size() != 16 * edges) return;
    struct TEnds {
      double x[2], y[2];
    };
    auto segment = [&](std::size_t i) {
      return TEnds{{at[4 * i], at[4 * i + 2]}, {at[4 * i + 1], at[4 * i + 3]}};
    };
    // A roof's hull holds the shadows of its edges.
    const std::vector<std::vector<std::size_t>> loops = RoofLoops(model, h);
    std::vector<char> inLoop(edges, 0);
    for (const std::vector<std::size_t>& loop : loops)
      for (std::size_t i : loop) inLoop[i] = 1;
    for (std::size_t i = 0; i < edges; ++i) {
      if (inLoop[i]) continue;
      const TEnds foot = segment(i), shadow = segment(edges + 3 * i);
      const double corners[4][2] = {{foot.x[0], foot.y[0]},
                                    {foot.x[1], foot.y[1]},
                                    {shadow.x[1], shadow.y[1]},
                                    {shadow.x[0], shadow.y[0]}};
      double cx[4], cy[4];
      std::size_t m = 0;
      for (const auto& c : corners) {
        const double x = c[0], y = c[1];
        if (m > 0 && x == cx[m - 1] && y == cy[m - 1]) continue;
        cx[m] = x;
        cy[m] = y;
        ++m;
      }
      if (m > 1 && cx[0] == cx[m - 1] && cy[0] == cy[m - 1]) --m;
      // Fewer than three corners (an edge at or below the plane, a vertical
      // one) make no part.
      if (m < 3) continue;
      TPart q;
      q.x.assign(cx, cx + m);
      q.y.assign(cy, cy + m);
      Add(std::move(q));
    }
    for (const std::vector<std::size_t>& loop : loops) {
      std::vector<std::pair<double, double>> pts;
      for (std::size_t i : loop)
        for (const TEnds& e : {segment(i), segment(edges + 3 * i)})
          for (int end = 0; end < 2; ++end) pts.push_back({e.x[end], e.y[end]});
      Add(Hull(std::move(pts)));
    }
    if (parts_.empty()) return;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const TPart& q : parts_) {
      x0 = std::min(x0, q.x0), y0 = std::min(y0, q.y0);
      x1 = std::max(x1, q.x1), y1 = std::max(y1, q.y1);
    }
    grid_.Setup(x0, y0, x1, y1, parts_.size(), 1);
    cells_.Build(grid_.Count(), parts_.size(), [&](std::size_t i, auto emit) {
      const TPart& q = parts_[i];
      grid_.ForBox(q.x0, q.y0, q.x1, q.y1, emit);
    });
  }

  // True when every point of e lies inside some part, farther than kDepth
  // from each of its sides: then e keeps that distance from the outside of
  // the shadow.
  bool Deep(const TLineEnt& e) const {
    return Deep(static_cast<double>(e.st.x), static_cast<double>(e.st.y), static_cast<double>(e.ed.x),
                static_cast<double>(e.ed.y));
  }
  bool Deep(const double ax, const double ay, const double bx, const double by) const {
    if (parts_.empty()) return false;
    // From st on, the part holding the point reached so far deep inside that
    // takes the segment farthest on, until ed is reached or none does.
    double reach = 0;
    for (int steps = 0; steps < 64; ++steps) {
      const double t = reach;
      const double px = ax + (bx - ax) * t, py = ay + (by - ay) * t;
      double best = reach;
      cells_.ForItems(grid_.Cell(px, py), [&](std::uint32_t i) {
        const TPart& q = parts_[i];
        if (px < q.x0 || px > q.x1 || py < q.y0 || py > q.y1) return;
        double t0 = 0, t1 = 1;
        if (q.Clip(ax, ay, bx, by, t0, t1) && t0 <= t) best = std::max(best, t1);
      });
      if (best >= 1) return true;
      if (!(best > reach)) return false;
      reach = best;
    }
    return false;
  }

 private:
  // Far beyond the tolerances of the merge (0.01 off the line) and of the
  // end-point comparisons (1e-5), in drawing units.
  static constexpr double kDepth = 1.0;

  struct TPart {
    std::vector<double> x, y;
    std::vector<double> nx, ny, c;  // inward unit normals: nx x + ny y - c is the depth
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // A strictly convex polygon; false otherwise.
    bool Setup() {
      const std::size_t n = x.size();
      if (n < 3) return false;
      double area = 0;
      for (std::size_t k = 0; k < n; ++k) area += x[k] * y[(k + 1) % n] - x[(k + 1) % n] * y[k];
      if (!(std::fabs(area) > 0)) return false;
      const double sign = area > 0 ? 1 : -1;
      nx.resize(n), ny.resize(n), c.resize(n);
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t j = (k + 1) % n, l = (k + 2) % n;
        const double ex = x[j] - x[k], ey = y[j] - y[k];
        const double len = std::hypot(ex, ey);
        if (!(len > 1e-6)) return false;
        if (!(sign * (ex * (y[l] - y[j]) - ey * (x[l] - x[j])) > 0)) return false;
        nx[k] = -sign * ey / len;
        ny[k] = sign * ex / len;
        c[k] = nx[k] * x[k] + ny[k] * y[k];
      }
      x0 = *std::min_element(x.begin(), x.end()), x1 = *std::max_element(x.begin(), x.end());
      y0 = *std::min_element(y.begin(), y.end()), y1 = *std::max_element(y.begin(), y.end());
      return true;
    }
    // Narrows [t0, t1] to the stretch of the segment a-b deeper than kDepth
    // inside; false when there is none.
    bool Clip(double ax, double ay, double bx, double by, double& t0, double& t1) const {
      for (std::size_t k = 0; k < nx.size(); ++k) {
        const double da = nx[k] * ax + ny[k] * ay - c[k] - kDepth;  // depth beyond kDepth at a
        const double db = nx[k] * bx + ny[k] * by - c[k] - kDepth;
        if (da <= 0 && db <= 0) return false;
        if (da < 0) t0 = std::max(t0, da / (da - db));
        else if (db < 0) t1 = std::min(t1, da / (da - db));
        if (!(t0 < t1)) return false;
      }
      return true;
    }
  };

  void Add(TPart q) {
    if (q.Setup()) parts_.push_back(std::move(q));
  }

  // Convex hull (monotone chain, collinear points dropped).
  static TPart Hull(std::vector<std::pair<double, double>> pts) {
    std::sort(pts.begin(), pts.end());
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    TPart q;
    if (pts.size() < 3) return q;
    std::vector<std::pair<double, double>> h(2 * pts.size());
    std::size_t k = 0;
    auto turn = [](const std::pair<double, double>& a, const std::pair<double, double>& b,
                   const std::pair<double, double>& c) {
      return (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first);
    };
    for (std::size_t i = 0; i < pts.size(); ++i) {
      while (k >= 2 && turn(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
      h[k++] = pts[i];
    }
    for (std::size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
      while (k >= lower && turn(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
      h[k++] = pts[i];
    }
    for (std::size_t i = 0; i + 1 < k; ++i) {
      q.x.push_back(h[i].first);
      q.y.push_back(h[i].second);
    }
    return q;
  }

  // Closed loops of level edges above h (one height, each corner shared by
  // exactly two edges of the loop, bit for bit) bounding a strictly convex
  // outline: a roof whose walls reach down to the ground under it.
  static std::vector<std::vector<std::size_t>> RoofLoops(const TLineList& model, double h) {
    using TKey = std::array<long double, 3>;
    auto key = [](const TAcadPoint& p) { return TKey{p.x, p.y, p.z}; };
    // The ends of the level edges sorted by position: the edges meeting at a
    // corner are one run, in edge order.
    std::vector<std::pair<TKey, std::size_t>> ends;
    std::vector<std::size_t> level;
    for (std::size_t i = 0; i < model.size(); ++i) {
      const TLineEnt& e = model[i];
      if (!(e.st.z == e.ed.z && e.st.z > h) || (e.st.x == e.ed.x && e.st.y == e.ed.y)) continue;
      level.push_back(i);
      ends.push_back({key(e.st), i});
      ends.push_back({key(e.ed), i});
    }
    std::sort(ends.begin(), ends.end());
    std::vector<std::size_t> hits;
    auto edgesAt = [&](const TKey& k) -> const std::vector<std::size_t>& {
      hits.clear();
      auto it = std::lower_bound(ends.begin(), ends.end(), k,
                                 [](const std::pair<TKey, std::size_t>& a, const TKey& b) { return a.first < b; });
      for (; it != ends.end() && it->first == k; ++it) hits.push_back(it->second);
      return hits;
    };
    std::vector<std::vector<std::size_t>> loops;
    std::vector<char> used(model.size(), 0);
    for (std::size_t first : level) {
      if (used[first]) continue;
      std::vector<std::size_t> members{first};
      std::vector<TAcadPoint> corners{model[first].st};
      TAcadPoint next = model[first].ed;
      std::size_t current = first;
      bool closed = false;
      for (;;) {
        edgesAt(key(next));
        if (hits.size() != 2) break;
        const std::size_t other = hits[0] == current ? hits[1] : hits[0];
        if (other == first) {
          closed = key(next) == key(corners.front());
          break;
        }
        if (used[other] || members.size() > model.size()) break;
        corners.push_back(next);
        members.push_back(other);
        used[other] = 1;
        current = other;
        next = key(model[other].st) == key(next) ? model[other].ed : model[other].st;
      }
      used[first] = 1;
      if (closed && corners.size() >= 3 && Convex(corners)) loops.push_back(std::move(members));
    }
    return loops;
  }

  static bool Convex(const std::vector<TAcadPoint>& c) {
    const std::size_t n = c.size();
    long double area = 0;
    for (std::size_t i = 0; i < n; ++i) area += c[i].x * c[(i + 1) % n].y - c[(i + 1) % n].x * c[i].y;
    if (area == 0) return false;
    const long double sign = area > 0 ? 1 : -1;
    for (std::size_t i = 0; i < n; ++i) {
      const TAcadPoint &a = c[i], &b = c[(i + 1) % n], &d = c[(i + 2) % n];
      if (!(sign * ((b.x - a.x) * (d.y - b.y) - (b.y - a.y) * (d.x - b.x)) > 0)) return false;
    }
    return true;
  }

  std::vector<TPart> parts_;
  TCellGrid grid_;
  TCellLists cells_;
};


}  // namespace

TOutlineResult TraceOutlines(TOutlineWorkspace& ws, const TPolygonSink& sink, TProgress* progress) {
  TClockPump pump(progress);
  MergeOverlap(ws, progress, pump);
  KeepMarked(ws.AryShadoLine, ws.AryMergeLine);
  if (!pump.Cancelled()) {
    GetMaxKyori(ws);
    ws.MaxKyori *= 1000;
  }
  return TraceMerged(ws, sink, progress, pump);
}

TOutlineResult ShadowOutlines(TOutlineWorkspace& ws, const TLineList& AryLineEnt,
                              long double shadowAngle, double ratio, double h,
                              const TPolygonSink& sink, TProgress* progress) {
  if (!BuildShadowSegments(ws, AryLineEnt, shadowAngle, ratio, h, progress)) {
    TOutlineResult r;
    r.cancelled = true;
    return r;
  }
  // The convex parts of the shadow are found on a helper thread from the ends
  // of the soup while this one merges it; then, until the merge is done, which
  // segments of the soup as it was lie deep inside them. The merge keeps most
  // segments as they are, and their marks are those; the others are marked
  // after it.
  const bool aside = ws.AryShadoLine.size() >= ws.ThreadedFrom;
  std::optional<TShadowParts> parts;
  std::vector<char> deepBefore;
  std::size_t deepBeforeCount = 0;  // marks found, from the first segment on
  std::atomic<bool> mergeDone{false};
  std::optional<TSideTask> partsTask;
  // The ends in double, which the merge reads too and nobody changes.
  const std::vector<double> before = EndsInDouble(ws.AryShadoLine);
  if (aside)
    partsTask.emplace(true, [&, caller = std::this_thread::get_id()] {
      parts.emplace(before, AryLineEnt, h);
      if (std::this_thread::get_id() == caller) return;  // no helper thread: nothing ahead of the merge
      const std::size_t n = before.size() / 4;
      deepBefore.resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        if ((i & 63) == 0 && mergeDone.load(std::memory_order_relaxed)) break;
        deepBefore[i] = parts->Deep(before[4 * i], before[4 * i + 1], before[4 * i + 2], before[4 * i + 3]);
        deepBeforeCount = i + 1;
      }
    });
  else
    parts.emplace(before, AryLineEnt, h);
  TClockPump pump(progress);
  std::vector<char> moved;
  MergeOverlap(ws, progress, pump, &moved, &before);
  mergeDone.store(true, std::memory_order_relaxed);
  // Where each kept segment stood in the soup.
  std::vector<std::uint32_t> origin;
  origin.reserve(ws.AryShadoLine.size());
  for (std::size_t i = 0; i < ws.AryShadoLine.size(); ++i)
    if (ws.AryShadoLine[i].id != -1) origin.push_back(static_cast<std::uint32_t>(i));
  KeepMarked(ws.AryShadoLine, ws.AryMergeLine);
  if (partsTask) partsTask->Join();
  if (pump.Cancelled()) return TraceMerged(ws, sink, progress, pump);
  const TShadowParts& shadows = *parts;

  // The segments deep inside a shadow are left out before the split. The
  // polygons are the same; what a failed trace leaves behind is not, so the
  // outlines are handed on only at the end, and a failed run is done again
  // with every segment.
  TLineList& soup = ws.AryShadoLine;
  std::vector<std::uint32_t> todo;  // segments without a mark from before the merge
  for (std::size_t k = 0; k < soup.size(); ++k) {
    const std::uint32_t i = origin[k];
    if (i < deepBeforeCount && !moved[i])
      soup[k].id = deepBefore[i] ? -1 : 0;
    else
      todo.push_back(static_cast<std::uint32_t>(k));
  }
  auto markDeep = [&](std::size_t from, std::size_t to) {
    for (std::size_t q = from; q < to; ++q) soup[todo[q]].id = shadows.Deep(soup[todo[q]]) ? -1 : 0;
  };
  // A helper marks the second half of those.
  const std::size_t share = aside ? todo.size() / 2 : todo.size();
  {
    TSideTask marking(aside, [&] { markDeep(share, todo.size()); });
    markDeep(0, share);
    marking.Join();
  }
  std::size_t deep = 0;
  for (const TLineEnt& e : soup) deep += e.id == -1;
  if (deep == 0) {
    GetMaxKyori(ws);
    ws.MaxKyori *= 1000;
    return TraceMerged(ws, sink, progress, pump);
  }
  // The whole merged soup is kept aside for a second run.
  TLineList merged;
  merged.reserve(soup.size() - deep);
  for (const TLineEnt& e : soup)
    if (e.id != -1) merged.push_back(e);
  soup.swap(merged);
  // Its largest end distance is taken beside the trace, which does not
  // depend on it.
  double farthest = 0;
  auto farthestAside = [&] { farthest = FarthestEndDistance(merged.data(), merged.size()); };

  struct TTraced {
    TLineList polygon;
    TAcadPoint minCorner, prevPoint, startPoint;
  };
  std::vector<TTraced> traced;
  TOutlineResult r = TraceMerged(
      ws,
      [&](const TOutlineWorkspace& w) { traced.push_back({w.AryShadoLine, w.MinCorner, w.PrevPoint, w.StartPoint}); },
      progress, pump, farthestAside);
  ws.MaxKyori = farthest * 1000;
  if (r.traceFailed && !r.cancelled) {
    for (TLineEnt& e : merged) e.id = 0;
    ws.AryShadoLine = std::move(merged);
    return TraceMerged(ws, sink, progress, pump);
  }
  if (sink && !traced.empty()) {
    TTraced last{std::move(ws.AryShadoLine), ws.MinCorner, ws.PrevPoint, ws.StartPoint};
    for (TTraced& t : traced) {
      ws.AryShadoLine = std::move(t.polygon);
      ws.MinCorner = t.minCorner;
      ws.PrevPoint = t.prevPoint;
      ws.StartPoint = t.startPoint;
      sink(ws);
    }
    ws.AryShadoLine = std::move(last.polygon);
    ws.MinCorner = last.minCorner;
    ws.PrevPoint = last.prevPoint;
    ws.StartPoint = last.startPoint;
  }
  return r;
}

}  // namespace shado
