// The recalculation of the measurement-point grid (再計算 of tab 天空２): the
// three sky-factor values of every row, in order. The window reads its grid
// and fields into TSkyRecalcInputs and fills the grid from what the port is
// told; nothing here knows the window.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Outline.h"
#include "geometry/Geometry.h"
#include "sky/SkyFactor.h"

namespace shado::sky {

// The grid after the first recalculation: eight columns, these headers.
inline constexpr int kGridColumns = 8;
inline constexpr int kColHeight = 4;
inline constexpr int kColPlanned = 5;
inline constexpr int kColConforming = 6;
inline constexpr int kColArea = 7;
inline constexpr const char* kHeaderPlanned = " 計画";
inline constexpr const char* kHeaderConforming = " 適合";
inline constexpr const char* kHeaderArea = " AREA";

inline constexpr const char* kNoBuildingMessage = "建物データがありません．";
inline constexpr const char* kNoPointMessage = "測定点データがありません．";
// The three value cells of a row whose point the building surrounds all
// round (the sky it sees is a hole in the covered region, which one traced
// outline cannot hold), and why.
inline constexpr const char* kNotApplicableText = "全周";
inline constexpr const char* kNotApplicableReason =
    "建物が測定点の全周を囲んでいるため、天空率を求められません．";

// Columns 1 to 4 of one grid row, as typed.
struct TSkyGridRow {
  std::string x;       // " X座標"
  std::string y;       // " Y座標"
  std::string name;    // " 測定点"
  std::string height;  // " 測定面", metres; empty keeps the height used last
};

struct TSkyRecalcInputs {
  TSkySettings settings;
  std::string MENTAKA;  // the plane height used last (metres, text)
  std::vector<TSkyGridRow> rows;  // grid rows 1, 2, ...
};

enum class TSkyRowStatus {
  Done,           // the three values
  NoPoint,        // x or y empty: the loop stops at this row
  NoOutline,      // nothing above the plane, or no outline traced
  NoTriangles,    // fewer than two corners, or a triangle mode without rows
  NotApplicable,  // the building surrounds the point: no value applies (kNotApplicableReason)
};

// What one row's cells become.
struct TSkyRowResult {
  int row = 0;             // grid row, 1-based
  TSkyRowStatus status = TSkyRowStatus::NoOutline;
  std::string height;      // column 4 (a text with ":" reads "0")
  std::string planned;     // column 5, "%.3f" or empty (or kNotApplicableText)
  std::string conforming;  // column 6
  std::string area;        // column 7; empty also when no drawing host measured it
  TTenkuRitu values;
};

// Who a message box belongs to.
enum class TSkyMessageOwner { MainWindow, Grid };

// What the recalculation tells the window.
class ISkyRecalcPort {
 public:
  virtual ~ISkyRecalcPort() = default;
  virtual void ShowMessage(const std::string& text, TSkyMessageOwner owner) = 0;
  // Write the row's cells 4 to 7; select the row unless status is NoPoint.
  virtual void RowComputed(const TSkyRowResult& result) = 0;
};

// A grid coordinate that is not a number; it ends the recalculation (the
// rows done keep their values) and the front end shows its text.
class TSkyInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TSkyRecalcResult {
  int typ = kTypeB;          // the map type computed
  bool building = true;      // false: no building, nothing computed
  bool cancelled = false;    // progress asked to stop; rows after the last reported are untouched
  int rowsDone = 0;          // rows reported with values or empty cells (the stopping row excluded)
  std::string MENTAKA;       // the plane height used last
  TAcadPoint IDPOINT1;       // the last point computed
};

// Computes every row in order. Given a progress object, the outline
// routines move the bar and let the front end handle events; a cancel
// request is honoured between rows. The window disables 再計算 before and
// enables it and the four drawing buttons after, whatever the result.
TSkyRecalcResult RecalculateSkyRows(const TLineList& AryLineEnt, const TSkyRecalcInputs& in, TSkyWorkspace& sw,
                                    ISkyAreaHost* area, ISkyRecalcPort& port, TProgress* progress = nullptr);

}  // namespace shado::sky
