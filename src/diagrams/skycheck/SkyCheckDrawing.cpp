/*
 * Draws a sky-factor check result into model space in up to three optional parts: the conforming
 * building's edges and footprint as lines, a circle and number for each measurement point, and a
 * comparison table followed by summary lines. Everything is added inside one undo bracket, which
 * opens only after the result is known to be ok. The table's default corner depends on the largest
 * x and y over the points and site vertices, so that extent scan runs before any part is drawn.
 * Failing points and rows take the fail colour, and the counts of added entities come back in
 * TSkyCheckDrawn.
 */
#include "diagrams/skycheck/SkyCheckDrawing.h"

#include <algorithm>
#include <cmath>

#include "cad/DrawingOutput.h"

namespace shado::diagrams {

namespace {

// Widens each coordinate to double for the automation point type.
automation::GcadPoint G(const TAcadPoint& p) {
  return {static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)};
}

}  // namespace

TSkyCheckDrawn DrawSkyCheck(automation::IGcadApplication& app, automation::IGcadDocument& doc, const TSkyCheckResult& r,
                            const TSkyCheckDrawInputs& in) {
  TSkyCheckDrawn drawn;
  // A result that is not ok draws nothing and returns all counts zero, before any undo group is
  // opened.
  if (!r.ok) return drawn;
  cad::UndoBracket undo(doc);
  auto space = doc.ModelSpace();
  const double th = in.textHeight;

  if (in.solid) {
    cad::AddLayer(app, in.solidLayer);
    auto line = [&](const TAcadPoint& a, const TAcadPoint& b) {
      auto l = space->AddLine(G(a), G(b));
      l->SetLayer(in.solidLayer);
      ++drawn.solid;
    };
    // Each conforming edge and each footprint side becomes one line, and drawn.solid counts both
    // lists together.
    for (const TLineEnt& e : r.conforming.edges) line(e.st, e.ed);
    for (const TLineEnt& e : r.conforming.footprint) line(e.st, e.ed);
  }

  // These start values let any real coordinate win; with no points and no site vertices both stay
  // at -1e300.
  double xmax = -1e300, ymax = -1e300;
  for (const TSkyCheckPointResult& p : r.points) {
    xmax = std::max(xmax, static_cast<double>(p.point.at.x));
    ymax = std::max(ymax, static_cast<double>(p.point.at.y));
  }
  for (const TAcadPoint& v : r.site.v) {
    xmax = std::max(xmax, static_cast<double>(v.x));
    ymax = std::max(ymax, static_cast<double>(v.y));
  }

  if (in.points) {
    cad::AddLayer(app, in.pointLayer);
    for (const TSkyCheckPointResult& p : r.points) {
      auto c = space->AddCircle(G(p.point.at), th * 0.4);
      c->SetLayer(in.pointLayer);
      // The number sits up and right of the point: with th 300 it is 180 right and 90 up, and the
      // circle radius is 120.
      auto t = space->AddText(std::to_string(p.point.no), G(SetAcadPoint(p.point.at.x + th * 0.6, p.point.at.y + th * 0.3, p.point.at.z)), th);
      t->SetScaleFactor(0.8);
      t->SetLayer(in.pointLayer);
      if (!p.pass) {
        c->SetColor(kSkyCheckFailColor);
        t->SetColor(kSkyCheckFailColor);
      }
      // Each point adds one circle and one text.
      drawn.points += 2;
    }
  }

  if (in.comparison) {
    cad::AddLayer(app, in.tableLayer);
    // By default the corner is 10 text heights right of the rightmost x, level with the top y;
    // with th 300 and xmax 50000 that gives x 53000.
    const TAcadPoint o = in.table ? *in.table : SetAcadPoint(xmax + 10 * th, ymax, 0);
    const double l = 2 * th;  // row pitch
    // Column widths are in text heights and sum to 48, so with th 300 the table is 14400 wide.
    const double widths[kSkyCheckColumnCount] = {4, 11, 6, 6, 5, 3, 6.5, 6.5};
    double total = 0;
    for (double w : widths) total += w * th;
    const std::vector<TSkyCheckTableRow> rows = SkyCheckTable(r);
    const int n = static_cast<int>(rows.size());
    auto text = [&](const std::string& s, double x, double y, bool fail, bool centre) {
      auto t = space->AddText(s, G(SetAcadPoint(x, y, 0)), th);
      t->SetScaleFactor(0.8);
      t->SetHorizontalAlignment(centre ? automation::GcadHorizontalAlignment::Center : automation::GcadHorizontalAlignment::Left);
      t->SetVerticalAlignment(automation::GcadVerticalAlignment::Middle);
      t->SetTextAlignmentPoint(G(SetAcadPoint(x, y, 0)));
      t->SetLayer(in.tableLayer);
      if (fail) t->SetColor(kSkyCheckFailColor);
      ++drawn.table;
    };
    auto line = [&](double x0, double y0, double x1, double y1) {
      auto ln = space->AddLine(G(SetAcadPoint(x0, y0, 0)), G(SetAcadPoint(x1, y1, 0)));
      ln->SetLayer(in.tableLayer);
      ++drawn.table;
    };
    const double x0 = static_cast<double>(o.x), y0 = static_cast<double>(o.y);
    // The title sits three quarters of a row above the top rule.
    text(std::string(kSkyCheckTableTitle) + "  " + SlopeKindTitle(r.kind), x0, y0 + l * 0.75, false, false);
    // Draws n + 2 horizontal rules: the top, the one under the header and one under each of the n
    // rows.
    for (int k = 0; k <= n + 1; ++k) line(x0, y0 - k * l, x0 + total, y0 - k * l);
    double x = x0;
    // c runs up to the column count inclusive so that the closing vertical is drawn. Cell text is
    // centred in its column, with the header at half a row below the top and row i at i + 1.5
    // rows.
    for (int c = 0; c <= kSkyCheckColumnCount; ++c) {
      line(x, y0, x, y0 - (n + 1) * l);
      if (c < kSkyCheckColumnCount) {
        text(kSkyCheckColumns[c], x + widths[c] * th / 2, y0 - 0.5 * l, false, true);
        for (int i = 0; i < n; ++i)
          text(rows[static_cast<std::size_t>(i)].cells[c], x + widths[c] * th / 2, y0 - (i + 1.5) * l,
               rows[static_cast<std::size_t>(i)].fail, true);
        x += widths[c] * th;
      }
    }
    const std::vector<std::string> summary = SkyCheckSummary(r);
    // Summary lines start a quarter row below the table, and only the first one is coloured, and
    // only when the check fails.
    for (std::size_t i = 0; i < summary.size(); ++i)
      text(summary[i], x0, y0 - (n + 1.75 + static_cast<double>(i)) * l, i == 0 && !r.pass, false);
  }
  // Closes the group, so one undo removes everything drawn here.
  undo.End();
  return drawn;
}

}  // namespace shado::diagrams
