// The application sheet (申請図): the diagrams and tables a reviewer reads, composed onto landscape
// ISO A pages of a vector PDF, each with a title block, a scale bar and a north arrow.
//
// The sheet takes the records of the compute parts (the hourly diagram, the regulation check with its
// lines, the sun table, the specific points) and the user's drawing, which the drawing host's renderer
// paints under the diagrams at the stated scale. It draws nothing into a CAD.
#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "diagrams/check/Check.h"
#include "diagrams/hourly/Hourly.h"
#include "diagrams/legend/Legend.h"
#include "diagrams/points/Points.h"
#include "diagrams/skycheck/SkyCheck.h"
#include "engine/Progress.h"
#include "host/core/Document.h"

namespace shado::sheet {

enum class TPaper { A3, A2, A1 };
// "A3", "A2", "A1" (any case); false for anything else.
bool PaperFromText(const std::string& text, TPaper& paper);
std::string PaperText(TPaper paper);
// The page, landscape, in millimetres.
QSizeF PaperSizeMm(TPaper paper);

// The scales offered (1:N), the first that fits is taken.
inline constexpr std::array<int, 6> kSheetScales = {100, 200, 300, 500, 600, 1000};

// The smallest N of kSheetScales at which a world box of worldW x worldH millimetres fits into an area
// of areaW x areaH millimetres of paper; beyond 1:1000 the next of 1500, 2000, 3000, 5000, 10000, ...
int FitScale(double worldW, double worldH, double areaW, double areaH);

struct TSheetOptions {
  std::string title;        // 件名
  std::string drawingName;  // the drawing the sheet was made from (its file name)
  TPaper paper = TPaper::A3;
  int scale = 0;            // 1:scale of the diagram pages; 0: each diagram page the scale that fits
  std::string date;         // the title block's date; empty: none (the file then holds no date)
};

struct TSheetContent {
  const host::Document* drawing = nullptr;  // painted under the diagrams (may be null)
  // The hourly diagram and the sun table on the window's sun.
  TSunSettings sun;
  double hourlyStep = 1;
  diagrams::THourlyResult hourly;
  std::vector<diagrams::TSunTableRow> sunTable;
  // The regulation check with the lines it measured against.
  diagrams::TKiseiInputs kiseiInputs;
  diagrams::TKiseiResult kisei;
  diagrams::TKiseiLines lines;
  // The specific points (the point grid's rows; the page is left out when none has coordinates).
  diagrams::TPointRows points;
  std::string pointsHeading;
  // The sky-factor check of a slope limit, when one was asked for: its comparison table and, per point,
  // the sky maps of the planned and the conforming building with their triangles and area tables.
  std::optional<diagrams::TSkyCheckResult> sky;
  double skyNorth = 90;  // the check's drawing angle of true north, degrees
};

struct TSheetResult {
  int pages = 0;
  std::vector<int> scales;  // of the diagram pages, in order
};

// The sheet as PDF bytes. Without a date the file is the same for the same content (its creation date
// is a fixed one). Throws std::runtime_error when the PDF cannot be made.
QByteArray SheetPdf(const TSheetOptions& options, const TSheetContent& content, TSheetResult* result = nullptr,
                    TProgress* progress = nullptr);

// SheetPdf written to `path` through a temporary file renamed over it: a failed run leaves no file.
TSheetResult WriteSheet(const QString& path, const TSheetOptions& options, const TSheetContent& content,
                        TProgress* progress = nullptr);

}  // namespace shado::sheet
