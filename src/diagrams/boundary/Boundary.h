// The deemed boundary lines (みなし境界線): closed lines 5 m and 10 m outside
// a site outline, where the shadow regulations measure shadow time. The
// site's plan segments are traced into their outline, each side is moved
// outward; where two moved sides cross (an inward corner) they are cut at the
// crossing, elsewhere (an outward corner) a circular arc about the site's
// corner joins them. Each line is a closed lightweight polyline whose arcs
// are given as bulges.
//
// The computation takes numbers and gives records and needs no CAD;
// BoundaryDrawing.h puts the records into the drawing.
#pragma once

#include <string>
#include <vector>

#include "engine/Outline.h"
#include "geometry/Geometry.h"

namespace shado::diagrams {

inline constexpr const char* kKyoukaiSelectPrompt = "敷地の線分、ポリラインを選択 : \r\n";
inline constexpr const char* kKyoukaiFailedMessage = "\r\nみなし境界線の作成に失敗しました.\r\n";
inline constexpr const char* kKyoukaiFirstOnlyMessage =
    "\r\n敷地が複数の外形に分かれています. 最初の外形だけに境界線を作成しました.\r\n";
inline constexpr const char* kKyoukaiLayerDefault = "SHADO_KYOUKAI";
// The distance of the first line; line i lies at i times it (drawing units).
inline constexpr double kKyoukaiStep = 5000;
inline constexpr int kKyoukaiLines = 2;

// One boundary line: a closed lightweight polyline.
struct TKyoukaisen {
  double distance = 0;               // from the site outline
  std::vector<TLwpEle> vertices;     // code10 vertex, code42 bulge of the span to the next
};

struct TKyoukaiResult {
  // The site's outline as traced (counter-clockwise sides), empty when it
  // could not be traced.
  TLineList outline;
  std::vector<TKyoukaisen> lines;    // at 5000, then at 10000; empty on failure
  int outlines = 0;                  // separate outlines the site traced to
  // What the command line shows: "" when all went well, the failure, or that
  // only the first of several outlines was used.
  std::string message;
  // The corner arcs, numbered across both lines (center, hankei, stdeg, eddeg).
  std::vector<TArcEnt> arcs;
};

// The boundary lines of the site whose plan segments are `site` (as the
// acquisition converts a selection: curves in chords, thickness extruded).
// Two segments or fewer give nothing and no message.
TKyoukaiResult MakeKyoukaisen(const TLineList& site, TOutlineWorkspace& ws);

}  // namespace shado::diagrams
