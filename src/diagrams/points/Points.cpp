/*
 * Turns picked or marked plan points into grid rows, writes coordinates as short decimal text, and
 * puts rows on the clipboard. It also counts, for every row with both coordinates, how long the
 * point lies in the building's shadow during the day's window. GetTokuteiJikan parses the
 * coordinates, then takes one sample every stepMinutes from GB_kaisi. At each sample it builds the
 * instant shadow, marks the shaded points and feeds each row's tally. At the end it copies the
 * tallies back to the rows that still hold the same coordinate text.
 */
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
    // Tries more and more decimals and returns the first text that parses back to the same double.
    // For 0.1, "0" fails and "0.1" succeeds; once more than 15 significant digits would be needed,
    // it falls back to %.15g.
    for (int decimals = 0; decimals <= 15; ++decimals) {
      std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
      int significant = 0;
      bool leading = true;
      for (const char* c = buf; *c; ++c) {
        if (*c < '0' || *c > '9') continue;
        // Leading zeros (as in "0.001") are not significant, so they are not counted.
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
    // A square window, edges included, around the point; the first text in list order wins.
    if (p.x - kNameSearchDistance <= t.insertion.x && t.insertion.x <= p.x + kNameSearchDistance &&
        p.y - kNameSearchDistance <= t.insertion.y && t.insertion.y <= p.y + kNameSearchDistance)
      return t.text;
  }
  return std::nullopt;
}

void AppendPickedPoint(TTempPointList& points, const TAcadPoint& picked, const std::vector<TNameText>& texts) {
  TTempPoint tp;
  tp.pt = picked;
  // Default name is the 1-based position: with 3 points already listed, the new one is "4".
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
  // Names are looked up after all points are numbered, so a point without a nearby text keeps its
  // number.
  for (TTempPoint& tp : points)
    if (auto name = NameFromTexts(tp.pt, texts)) tp.Name = *name;
  return points;
}

TPointRows TempPointsToSG(TTempPointList& points) {
  // Of coinciding points the last one stays.
  for (TTempPoint& p : points) p.id = 0;
  // Each point that coincides with a later one is marked -1, so of each coinciding group only the
  // last is kept. The check is quadratic in the point count.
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
    // Sorts along the longer extent of the points; equal extents sort by y.
    const bool byX = xmax - xmin > ymax - ymin;
    auto key = [byX](const TTempPoint& p) { return byX ? p.pt.x : p.pt.y; };
    // An exchange sort: each later element strictly smaller is swapped in.
    for (std::size_t b = 0; b + 1 < points.size(); ++b)
      for (std::size_t g = b + 1; g < points.size(); ++g)
        if (key(points[g]) < key(points[b])) std::swap(points[b], points[g]);

    // Rows are numbered by the points kept, so dropped duplicates leave no gaps.
    int r = 0;
    for (const TTempPoint& p : points) {
      if (p.id < 0) continue;
      ++r;
      TPointRow row;
      row[kColNo] = std::to_string(r);
      row[kColX] = DecimalText(p.pt.x);
      row[kColY] = DecimalText(p.pt.y);
      // The duration column receives the point's z divided by 1000.
      row[kColDuration] = DecimalText(p.pt.z / 1000);
      row[kColName] = p.Name.empty() ? std::to_string(r) : p.Name;
      rows.push_back(std::move(row));
    }
  }
  // The list is consumed: the caller gets rows only.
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
  // Cells are tab-separated, and every line, including the last, ends with CRLF.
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

// --- The computation -------------------------------------------------------

double PointsStepMinutes(std::int32_t stepIndex, bool tenth) {
  // An index outside 0..2 takes the table's last entry. An entry of 300 seconds gives 5 minutes,
  // or 0.5 with tenth.
  const int seconds = stepIndex >= 0 && stepIndex < 3 ? kHyoukaByou[static_cast<std::size_t>(stepIndex)]
                                                      : kHyoukaByou.back();
  double q = seconds / 60.0;
  if (tenth) q = q / 10;
  return q;
}

int PointsSampleCount(const TPointsInputs& in) {
  if (!(in.stepMinutes > 0)) return 0;
  // The window is in hours: from 8 to 16 with a 1-minute step gives 480 samples. The negated tests
  // also turn NaN into 0.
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
  // Total time in hours: 30 shaded samples at 2 minutes give 1 hour.
  row[kColDuration] = TimeToHMS(tally.count * stepMinutes / 60);
  // An interval still open at the last sample ends at the time one step after it.
  if (tally.phase % 2 == 1) row[kColIn1 + tally.phase] = nextLabel;
}

TPointCellError::TPointCellError(std::size_t row, int column, std::string text)
    : std::runtime_error("'" + text + "' は数値ではありません．"), row_(row), column_(column), text_(std::move(text)) {}

TPointsRun GetTokuteiJikan(TPointRows& rows, const TLineList& AryLineEnt, const TPointsInputs& in,
                           TProgress* progress) {
  TPointsRun run;
  // With no building nothing runs: started stays false and the rows are left as they are.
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
    // Parse errors are thrown before any row is cleared.
    if (!TextToNumber(row[kColX], x)) throw TPointCellError(i, kColX, row[kColX]);
    if (!TextToNumber(row[kColY], y)) throw TPointCellError(i, kColY, row[kColY]);
    active.push_back(i);
    plan.emplace_back(x, y);
  }
  run.started = true;

  const double q = in.stepMinutes;
  const int n = PointsSampleCount(in);
  pr.SetMaximum(n);
  // Result columns are cleared for every row, including rows without coordinates.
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
    // Cancel is checked before events are pumped, so a cancel during the pump takes effect at the
    // next sample.
    if (pr.IsCancelled()) {
      run.cancelled = true;
      break;
    }
    pr.ProcessMessages();
    const std::string label = TimeToHMS(t);
    // The result is not checked: the building is known to be non-empty here.
    shadow.Build(in.sun, in.planeHeight, t);
    std::fill(shaded.begin(), shaded.end(), 0);
    shadow.Mark(index, shaded);
    for (std::size_t i = 0; i < active.size(); ++i) TallySample(work[i], tally[i], shaded[i] != 0, label);
    ++run.samples;
    // A cancelled run leaves the loop before this, so durations and any open interval's end stay
    // empty.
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
      // Rows are matched by exact coordinate text. taken keeps two points with equal coordinates
      // from writing into one row. A point whose row was deleted or edited meanwhile is dropped.
      if (taken[r] || rows[r][kColX] != keys[i].first || rows[r][kColY] != keys[i].second) continue;
      taken[r] = 1;
      for (int c = kColDuration; c < kPointColumns; ++c) rows[r][c] = work[i][c];
      break;
    }
  }
  // The progress position goes back to zero when the run ends.
  pr.SetPosition(0);
  return run;
}

}  // namespace shado::diagrams
