/*
 * Runs the sky-factor calculation row by row. Each row's point is parsed, its outline traced by
 * GetTenkuLine and its values computed by GetTenkuRitu, and the row is reported to the port. The
 * plane height carries over from row to row through result.MENTAKA. A cancel request, an empty
 * coordinate or an unparsable one ends the loop.
 */
#include "sky/Recalc.h"

namespace shado::sky {

namespace {

// Text that TextToNumber rejects throws TSkyInputError, which quotes the text.
long double Coordinate(const std::string& text) {
  long double v = 0;
  if (!TextToNumber(text, v)) throw TSkyInputError("'" + text + "' は有効な浮動小数点数ではありません");
  return v;
}

}  // namespace

TSkyRecalcResult RecalculateSkyRows(const TLineList& AryLineEnt, const TSkyRecalcInputs& in, TSkyWorkspace& sw,
                                    ISkyAreaHost* area, ISkyRecalcPort& port, TProgress* progress) {
  TSkyRecalcResult result;
  result.typ = SkyType(in.settings.hankeiA, in.settings.hankeiB);
  result.MENTAKA = in.MENTAKA;
  if (AryLineEnt.empty()) {
    result.building = false;
    port.ShowMessage(kNoBuildingMessage, TSkyMessageOwner::MainWindow);
    return result;
  }
  for (std::size_t i = 0; i < in.rows.size(); ++i) {
    if (progress) {
      progress->ProcessMessages();
      if (progress->IsCancelled()) {
        result.cancelled = true;
        break;
      }
    }
    const TSkyGridRow& g = in.rows[i];
    TSkyRowResult row;
    row.row = static_cast<int>(i) + 1;
    // A height cell containing ':' reads as "0". An empty one keeps the previous height: cells 10,
    // empty, 5 use 10, 10, 5.
    row.height = g.height.find(':') != std::string::npos ? "0" : g.height;
    if (g.x.empty() || g.y.empty()) {
      row.status = TSkyRowStatus::NoPoint;
      port.RowComputed(row);
      port.ShowMessage(kNoPointMessage, TSkyMessageOwner::Grid);
      break;
    }
    TAcadPoint p;
    // The row is reported as NoPoint before the parse error propagates.
    try {
      p = TAcadPoint{Coordinate(g.x), Coordinate(g.y), 0};
    } catch (const TSkyInputError&) {
      row.status = TSkyRowStatus::NoPoint;
      port.RowComputed(row);
      throw;
    }
    result.IDPOINT1 = p;
    if (!row.height.empty()) result.MENTAKA = row.height;

    if (!GetTenkuLine(sw, AryLineEnt, in.settings, result.typ, p, MentakaValue(result.MENTAKA), progress)) {
      sw.ws.AryShadoLine.clear();
      row.status = TSkyRowStatus::NoOutline;
    } else {
      row.values = GetTenkuRitu(sw, in.settings, result.typ, area);
      const TTenkuRitu& v = row.values;
      if (!v.triangles) {
        row.status = TSkyRowStatus::NoTriangles;
      } else {
        row.status = v.notApplicable ? TSkyRowStatus::NotApplicable : TSkyRowStatus::Done;
        row.planned = v.notApplicable ? kNotApplicableText : Format3(v.naisetu);
        row.conforming = v.notApplicable ? kNotApplicableText : Format3(v.gaisetu);
        // The area column holds the CAD-measured value when there is one, else kNotApplicableText
        // for an enclosed point, else it stays empty.
        if (v.areacmd) row.area = Format3(*v.areacmd);
        else if (sw.enclosed) row.area = kNotApplicableText;
      }
    }
    port.RowComputed(row);
    // A row counts only here, so the NoPoint row that stops the loop is never counted.
    ++result.rowsDone;
  }
  return result;
}

}  // namespace shado::sky
