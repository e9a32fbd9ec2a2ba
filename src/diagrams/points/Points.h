// Specific points (特定点): for each point of the site, how long it lies in the
// building's shadow within the solar-time window, and when it enters and
// leaves the shadow (up to three pairs), as the rows of the point grid.
//
// Everything here works on plain values: the grid rows as texts, the points
// picked or selected, the candidate name texts, the sun settings and the
// building model. The window, the CAD link and the command line reach it
// through these functions; none needs a CAD. PointsDrawing.h draws the
// result table (DrawNiniText).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "diagrams/points/InstantShadow.h"
#include "engine/Outline.h"
#include "engine/Sun.h"
#include "geometry/Geometry.h"

namespace shado::diagrams {

// --- The point grid ------------------------------------------------------

inline constexpr int kPointColumns = 11;
// Header texts of the grid, column 0 to 10.
inline constexpr std::array<const char*, kPointColumns> kPointHeaders = {
    "番号", " X座標", " Y座標", " 測定点", " 日影時間", " 入時刻 1",
    " 出時刻 1", " 入時刻 2", " 出時刻 2", " 入時刻 3", " 出時刻 3"};

// Column indexes.
enum TPointColumn : int {
  kColNo = 0,
  kColX = 1,
  kColY = 2,
  kColName = 3,
  kColDuration = 4,  // holds the height in metres right after loading
  kColIn1 = 5,
  kColOut1 = 6,
  kColIn2 = 7,
  kColOut2 = 8,
  kColIn3 = 9,
  kColOut3 = 10,
};

// One data row of the grid: its eleven texts, as shown.
struct TPointRow {
  std::array<std::string, kPointColumns> cells;
  std::string& operator[](int column) { return cells.at(static_cast<std::size_t>(column)); }
  const std::string& operator[](int column) const { return cells.at(static_cast<std::size_t>(column)); }
};
using TPointRows = std::vector<TPointRow>;

// Default layer of the drawn table.
inline constexpr const char* kPointsLayer = "SHADO_NINI";
// Half the side of the square around a point in which a text names it.
inline constexpr double kNameSearchDistance = 1000;
inline constexpr double kTableWidthFactor = 0.8;

inline constexpr const char* kNoBuildingMessage = "建物データがありません．";
inline constexpr const char* kNoPointMessage = "測定点データがありません．";

// Decimal text of a value: the shortest text that reads back as the same
// double, at most 15 significant digits, "." as decimal point, no exponent
// for ordinary coordinates.
std::string DecimalText(long double value);

// A text of the drawing that may name a point.
struct TNameText {
  TAcadPoint insertion;
  std::string text;
};

// The name a point takes from the texts around it: the first text (in the
// order given) whose insertion point lies within kNameSearchDistance of the
// point in x and in y, edges included. None when there is no such text.
std::optional<std::string> NameFromTexts(const TAcadPoint& p, const std::vector<TNameText>& texts);

// Picking one by one: appends the point picked, named by its position in
// the list counted from 1, or by the first text near it.
void AppendPickedPoint(TTempPointList& points, const TAcadPoint& picked,
                       const std::vector<TNameText>& texts);

// Picking marks: one point per circle center in the order given, named by
// its position among the circles counted from 1, or by the first text near
// it.
TTempPointList PointsFromMarks(const std::vector<TAcadPoint>& circleCenters,
                               const std::vector<TNameText>& texts);

// Loads picked points into grid rows (TempPointsToSG): of points at the same
// plan position (1e-5) only the last stays; the rows are numbered west to
// east when the points spread wider in x than in y, else south to north.
// Columns: number, x, y, name (the number when the name is empty), height in
// metres; the result columns empty. `points` is left empty.
TPointRows TempPointsToSG(TTempPointList& points);

// True when some row has both coordinates.
bool HasPointRow(const TPointRows& rows);

// --- The grid's context menu -----------------------------------------------

// 順位を反転: the data rows in reverse order (the header stays on top).
void ReverseRows(TPointRows& rows);
// すべてをクリップボードにコピー: the header and all rows, cells joined by a
// tab, every row ended by "\r\n".
std::string GridClipboardText(const std::vector<std::string>& header,
                              const std::vector<std::vector<std::string>>& rows);
std::string GridClipboardText(const TPointRows& rows);

// --- The computation -------------------------------------------------------

// Evaluation steps in seconds by the step choice 10 / 30 / 60 s; the last
// entry (120 s) applies when nothing is chosen.
inline constexpr std::array<int, 4> kHyoukaByou = {10, 30, 60, 120};

// The time step q in minutes of a step choice (0, 1, 2; anything else gives
// 120 s), divided by 10 when `tenth`.
double PointsStepMinutes(std::int32_t stepIndex, bool tenth);

// What the computation reads.
struct TPointsInputs {
  // Sun constants set (SetSunConstants); GB_kaisi and GB_owari give the
  // window. GB_takasa is not used.
  TSunSettings sun;
  double planeHeight = 0;   // h, millimetres
  double stepMinutes = 0.5; // q
};

// The number of samples of the window: trunc((last - first) * 60 / q), 0
// when that is not positive.
int PointsSampleCount(const TPointsInputs& in);

// The bookkeeping of one row over the samples.
struct TPointTally {
  int count = 0;  // shaded samples
  int phase = 0;  // result columns 5.. filled so far (0 to 6)
};
// One sample: a shaded sample opens an interval (when fewer than three were
// opened and none is open) and counts; a lit one closes the open interval.
// `label` is the sample's time text.
void TallySample(TPointRow& row, TPointTally& tally, bool shaded, const std::string& label);
// After the last sample: the duration count x q, and the interval still open
// closed at `nextLabel` (the last sample plus one step).
void TallyClose(TPointRow& row, const TPointTally& tally, double stepMinutes,
                const std::string& nextLabel);

// A grid cell that should hold a number and does not.
class TPointCellError : public std::runtime_error {
 public:
  TPointCellError(std::size_t row, int column, std::string text);
  std::size_t row() const { return row_; }  // data row, from 0
  int column() const { return column_; }
  const std::string& text() const { return text_; }

 private:
  std::size_t row_;
  int column_;
  std::string text_;
};

struct TPointsRun {
  bool started = false;    // false: empty building, nothing touched
  bool cancelled = false;  // stopped before the last sample
  int samples = 0;         // samples evaluated
};

// GetTokuteiJikan: clears the result columns (4 to 10) of every row and
// fills them from the samples k = 0 .. N-1 at t = first + k * q / 60. Rows
// without both coordinates are skipped. The progress gets N as its maximum
// and k before each sample; a cancel seen before a sample stops there (the
// samples done keep their entries; no duration is written), so a stop asked
// while a sample runs takes effect after it. The progress is set back to 0
// at the end. The samples are tallied apart from `rows` (the progress may
// let the window change the grid): at the end each result goes to the
// first row holding the coordinate texts it was computed for. Throws
// TPointCellError, before anything is cleared, for a coordinate that is not
// a number.
TPointsRun GetTokuteiJikan(TPointRows& rows, const TLineList& AryLineEnt, const TPointsInputs& in,
                           TProgress* progress = nullptr);

// --- The result table --------------------------------------------------------

// The table line of a row: name, duration and the filled pairs.
std::string NiniTableLine(const TPointRow& row);
// The heading: plane height as typed and the chosen step (10, 30 or 60 s;
// nothing for another choice, whatever the 1/10 option).
std::string NiniHeading(const std::string& planeHeightText, std::int32_t stepIndex);

struct TPointsTableInputs {
  std::string planeHeightText = "0.0";  // as typed, for the heading
  std::int32_t stepIndex = 1;
  double textHeight = 300;
  std::string layer = kPointsLayer;
};

// One line of the drawn table: its text and its baseline y in the block
// (the heading at 0, row r at -2 r times the text height).
struct TPointsTableLine {
  std::string text;
  double y = 0;
};

// The table of the rows as DrawNiniText writes it: the rows' lines (a row
// without a name named by its number, counted from 1), then the heading.
std::vector<TPointsTableLine> NiniTable(const TPointRows& rows, const TPointsTableInputs& in);

}  // namespace shado::diagrams
