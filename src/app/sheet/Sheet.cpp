/*
 * Renders a multi-page landscape PDF sheet from computed shadow, regulation and sky-factor
 * results. SheetWriter plans the pages first: two diagram pages, sun-table pages, point-table
 * pages and, when the sky check succeeded, sky-table and sky-map pages. It then paints each page
 * through a PageCanvas that turns millimetres into 1/1200-inch device units, and draws the shared
 * frame and title block last. The PDF bytes are built in memory, and their dates and document id
 * are overwritten in place so that equal input gives equal bytes. WriteSheet then saves those
 * bytes through a QSaveFile.
 */
#include "app/sheet/Sheet.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>

#include "base/TimeText.h"
#include "diagrams/equaltime/EqualTime.h"
#include "host/render/Renderer.h"
#include "host/render/ViewTransform.h"
#include "sky/SkyFactor.h"
#include "sky/SkyMap.h"

namespace shado::sheet {

namespace {

// Device resolution of the PDF, in units per inch. Every millimetre value reaches the painter
// through PageCanvas::d, which multiplies by kDpi / kMmPerInch, about 47.24.
constexpr int kDpi = 1200;
constexpr double kMmPerInch = 25.4;
// The page's layout in millimetres.
constexpr double kFrame = 10;        // the border frame's distance from the paper's edge
constexpr double kBand = 56;         // the band of the title block, scale bar and key at the bottom
constexpr double kTitleWidth = 175;  // the title block
constexpr double kRow = 6;           // a table row
constexpr double kText = 3;          // ordinary text height
const QString kFont = QStringLiteral("Noto Sans CJK JP");

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Formats v with a fixed number of decimals using the C locale's printf rules, so the decimal
// separator does not follow the Qt locale.
std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  // A value that rounds to zero keeps its sign in printf, so Fixed(-0.004, 2) first gives "-0.00".
  // Because it holds only '-', '0' and '.', the sign is dropped and the result is "0.00".
  if (s.find_first_not_of("-0.") == std::string::npos && s.front() == '-') s.erase(0, 1);
  return s;
}

// A world box (drawing units, millimetres).
struct Box {
  // Starts inverted, with min above max, so that the first add sets all four edges. Until then
  // empty() reports true.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  void add(double x, double y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  void add(const TAcadPoint& p) { add(static_cast<double>(p.x), static_cast<double>(p.y)); }
  // True until at least one point has been added.
  bool empty() const { return x0 > x1 || y0 > y1; }
};

// The points of a boundary line with its arcs (bulges) in short chords.
std::vector<QPointF> BulgedPoints(const diagrams::TKyoukaisen& line) {
  std::vector<QPointF> out;
  // The line is treated as closed: the last vertex's segment runs back to vertex 0 through the
  // modulo below. A single vertex pairs with itself and gives a zero chord.
  const std::size_t n = line.vertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& a = line.vertices[i].code10;
    const auto& b = line.vertices[(i + 1) % n].code10;
    const double bulge = line.vertices[i].code42;
    const QPointF pa(static_cast<double>(a.x), static_cast<double>(a.y));
    const QPointF pb(static_cast<double>(b.x), static_cast<double>(b.y));
    out.push_back(pa);
    // A straight segment contributes only its start point. The end point arrives as the next
    // segment's start.
    if (bulge == 0) continue;
    // The arc's centre and sweep from the bulge (tan of a quarter of the included angle).
    const double theta = 4 * std::atan(bulge);
    const double dx = pb.x() - pa.x(), dy = pb.y() - pa.y();
    const double chord = std::hypot(dx, dy);
    if (chord <= 0) continue;
    // The radius is signed, negative for a negative bulge, so the centre falls on the correct
    // side. Example: bulge 1 gives theta = pi, a half circle; a chord of 10 gives radius 10 / (2
    // sin 90°) = 5.
    const double radius = chord / (2 * std::sin(theta / 2));
    const double mx = (pa.x() + pb.x()) / 2, my = (pa.y() + pb.y()) / 2;
    const double sagitta = radius * std::cos(theta / 2);
    // The centre lies on the chord's perpendicular through its midpoint, at distance r
    // cos(theta/2) from it. In the half-circle example that distance is 0, so the centre is the
    // midpoint.
    const double cx = mx - dy / chord * sagitta, cy = my + dx / chord * sagitta;
    const double start = std::atan2(pa.y() - cy, pa.x() - cx);
    // One piece per 2° of sweep, and never fewer than 4. The half circle gives ceil(180 / 2) = 90
    // pieces.
    const int pieces = std::max(4, static_cast<int>(std::ceil(std::fabs(theta) / (std::numbers::pi / 90))));
    // Only the interior points k = 1 .. pieces-1 are added, because both ends of the arc are
    // vertices that are pushed elsewhere.
    for (int k = 1; k < pieces; ++k) {
      const double t = start + theta * k / pieces;
      out.emplace_back(cx + std::fabs(radius) * std::cos(t), cy + std::fabs(radius) * std::sin(t));
    }
  }
  return out;
}

// One page being drawn: device units are 1/kDpi inch.
class PageCanvas {
 public:
  PageCanvas(QPainter& p, QSizeF paperMm) : p_(p), paper_(paperMm) {}
  // Device units per millimetre of paper: 1200 / 25.4 ≈ 47.24.
  double dpmm() const { return kDpi / kMmPerInch; }
  double d(double mm) const { return mm * dpmm(); }
  QPointF pt(double x, double y) const { return {d(x), d(y)}; }
  QRectF rect(double x, double y, double w, double h) const { return {d(x), d(y), d(w), d(h)}; }
  QSizeF paper() const { return paper_; }
  QPainter& painter() { return p_; }

  // One face only (emphasis is by size): the writer embeds its fonts in an order of its own, which
  // differs between runs when there are several.
  QFont font(double heightMm, bool bold = false) const {
    QFont f(kFont);
    // Bold text is drawn 8% larger in the same face instead of a bold weight. The pixel size is
    // clamped to at least 1, so tiny heights still give a usable font.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(d(bold ? heightMm * 1.08 : heightMm)))));
    // Glyphs straight from the character map, so that every glyph maps back to its character.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
  }
  void pen(double widthMm, const QColor& color = Qt::black, Qt::PenStyle style = Qt::SolidLine) {
    // Flat caps and mitre joins keep line ends exactly at their coordinates, so lines that meet
    // form clean corners.
    QPen pen(color, d(widthMm), style, Qt::FlatCap, Qt::MiterJoin);
    p_.setPen(pen);
  }
  // Text in a box (millimetres), elided when it does not fit on one line unless `wrap`.
  void text(double x, double y, double w, double h, const QString& s, double heightMm,
            int align = Qt::AlignLeft | Qt::AlignVCenter, bool bold = false, bool wrap = false) {
    const QFont f = font(heightMm, bold);
    p_.setFont(f);
    p_.setPen(Qt::black);
    const QRectF r = rect(x, y, w, h);
    if (wrap) {
      p_.drawText(r, align | Qt::TextWrapAnywhere, s);
    } else {
      // Without wrap the text is cut with an ellipsis to the box width in device units, so it
      // never spills into neighbouring cells.
      p_.drawText(r, align, QFontMetricsF(f, p_.device()).elidedText(s, Qt::ElideRight, r.width()));
    }
  }

 private:
  QPainter& p_;
  QSizeF paper_;
};

// What a diagram page draws over the user's drawing.
enum class DiagramKind { Hourly, EqualTime };

struct PagePlan {
  // One planned page. For table and sky-map pages, firstRow and rows select the slice of the
  // source list drawn there. name is the page title shown in the title block.
  enum class Kind { Diagram, SunTable, Points, Sky, SkyMaps } kind;
  DiagramKind diagram = DiagramKind::Hourly;
  int firstRow = 0, rows = 0;  // of a table page
  std::string name;
};

// The sky map of one building seen from a measurement point: the traced outline (map coordinates in
// drawing units, north up, the point at 0,0) with the triangles of its value and the area table's sums.
struct SkyMapFigure {
  bool traced = false;
  TLineList outline;
  sky::TSansyaPoints points;
  sky::TSansyaRows rows;
};

// As the check measures it: inscribed triangles for the planned building, circumscribed ones for the
// conforming one, on the larger map at the plane of the point (its z).
SkyMapFigure SkyMapOf(const TLineList& model, const TAcadPoint& at, double north, bool inscribed) {
  SkyMapFigure f;
  sky::TSkySettings settings;
  settings.kita = north;
  sky::TSkyWorkspace sw;
  // The measurement plane is the point's z divided by 1000. If no outline can be traced, the
  // returned figure keeps traced = false and has empty rows.
  if (!sky::GetTenkuLine(sw, model, settings, sky::kTypeB, at, static_cast<double>(at.z) / 1000)) return f;
  f.traced = true;
  f.outline = sw.ws.AryShadoLine;
  const sky::TTenkuRitu t = sky::GetTenkuRitu(sw, settings, sky::kTypeB, nullptr);
  f.points = t.points;
  // Area-table rows are filled only when triangles were built and the case applies. Otherwise rows
  // stays empty and the map page prints a notice instead of a table.
  if (t.triangles && !t.notApplicable) f.rows = inscribed ? t.inscribed : t.circumscribed;
  return f;
}

// The drawing texts' degree sign as it reads on paper.
QString ItemText(const std::string& s) {
  QString t = QString::fromStdString(s);
  // Replaces each "%%d" escape with a degree sign, both where text is measured and where it is
  // painted.
  t.replace(QStringLiteral("%%d"), QStringLiteral("°"));
  return t;
}

class SheetWriter {
 public:
  // Holds references to the options and content, so both must outlive the writer. The paper size
  // is fixed here from the options.
  SheetWriter(const TSheetOptions& o, const TSheetContent& c) : o_(o), c_(c), paper_(PaperSizeMm(o.paper)) {}

  QByteArray write(TSheetResult& result, TProgress* progress) {
    // Planning must come first: both the progress maximum and every title block's page total read
    // pages_.
    plan();
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    {
      QPdfWriter pdf(&buf);
      pdf.setPageSize(QPageSize(o_.paper == TPaper::A1   ? QPageSize::A1
                                : o_.paper == TPaper::A2 ? QPageSize::A2
                                                         : QPageSize::A3));
      pdf.setPageOrientation(QPageLayout::Landscape);
      pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
      pdf.setResolution(kDpi);
      // An empty title falls back to the same default title that FixedXmp writes.
      pdf.setTitle(Q(o_.title.empty() ? "日影図" : o_.title));
      pdf.setCreator(QStringLiteral("Shado"));
      // Fixed metadata and the later byte rewrite are used only when no date is given, so that
      // repeated runs give identical files.
      if (o_.date.empty()) pdf.setDocumentXmpMetadata(FixedXmp());
      QPainter p;
      // A painter that cannot start on the writer aborts the whole sheet before any page is drawn.
      if (!p.begin(&pdf)) throw std::runtime_error("cannot start the PDF document");
      if (progress) progress->SetMaximum(static_cast<int>(pages_.size()));
      // Cancellation is checked before each page. The painter is ended first, then the exception
      // leaves, and no bytes are returned.
      for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (progress && progress->IsCancelled()) {
          p.end();
          throw std::runtime_error("cancelled");
        }
        // The writer starts with one page already open, so a new page is needed only from the
        // second page on.
        if (i > 0) pdf.newPage();
        PageCanvas canvas(p, paper_);
        // Page numbers are 1-based, for the "n / total" row of the title block.
        drawPage(canvas, pages_[i], static_cast<int>(i) + 1, result);
        if (progress) {
          progress->Advance();
          progress->ProcessMessages();
        }
      }
      p.end();
    }
    // Set only after every page is drawn, so a cancelled run never reports a page count.
    result.pages = static_cast<int>(pages_.size());
    if (o_.date.empty()) FixCreationDate(data);
    return data;
  }

 private:
  // The diagram area (millimetres).
  QRectF area() const {
    // The drawing area lies 2 mm inside the frame on every side and stops above the bottom band.
    // On A3 (420 × 297) it is x 12, y 12, width 396, height 297 − 20 − 56 − 4 = 217.
    return {kFrame + 2, kFrame + 2, paper_.width() - 2 * kFrame - 4, paper_.height() - 2 * kFrame - kBand - 4};
  }
  // A heading, the column heads, the rows and `notes` lines of notes below them.
  int tableRowsPerPage(std::size_t notes) const {
    // Subtracts the heading offset (14), the header row, a 4 mm gap and 5 mm per note line, then
    // divides by the row height. On A3 with one note: (217 − 14 − 6 − 4 − 5) / 6 = 31.3, so 31
    // rows. The result is at least 1.
    return std::max(1, static_cast<int>((area().height() - 14 - kRow - 4 - 5 * static_cast<double>(notes)) / kRow));
  }

  // Fills pages_ once, in the printed order. Each table is split into page-sized row slices.
  void plan() {
    pages_.push_back({PagePlan::Kind::Diagram, DiagramKind::Hourly, 0, 0, "時刻日影図"});
    pages_.push_back({PagePlan::Kind::Diagram, DiagramKind::EqualTime, 0, 0, "等時間日影図"});
    const int sunRows = static_cast<int>(c_.sunTable.size());
    int per = tableRowsPerPage(sunNotes().size());
    // The first == 0 test forces one sun-table page even when the table is empty; that page then
    // has rows = 0.
    for (int first = 0; first == 0 || first < sunRows; first += per)
      pages_.push_back({PagePlan::Kind::SunTable, DiagramKind::Hourly, first, std::min(per, sunRows - first), "日影倍率表"});
    // Only points with both X and Y filled are listed. With none, no point-table page is added.
    for (const auto& row : c_.points)
      if (!row[diagrams::kColX].empty() && !row[diagrams::kColY].empty()) points_.push_back(row);
    const int pointRows = static_cast<int>(points_.size());
    per = tableRowsPerPage(1);
    for (int first = 0; first < pointRows; first += per)
      pages_.push_back({PagePlan::Kind::Points, DiagramKind::Hourly, first, std::min(per, pointRows - first),
                        "特定点日影時間表"});
    if (c_.sky && c_.sky->ok) {
      const int skyRows = static_cast<int>(c_.sky->points.size());
      per = tableRowsPerPage(1 + c_.sky->notes.size());
      // The sky table's notes are the verdict line plus the check's own notes, which matches
      // drawSkyTable.
      for (int first = 0; first == 0 || first < skyRows; first += per)
        pages_.push_back({PagePlan::Kind::Sky, DiagramKind::Hourly, first, std::min(per, skyRows - first), "天空率比較表"});
      // Sky-map pages hold one cell per point. Unlike the sky table, they add no page when there
      // are no points.
      per = skyMapCols() * skyMapRows();
      for (int first = 0; first < skyRows; first += per)
        pages_.push_back({PagePlan::Kind::SkyMaps, DiagramKind::Hourly, first, std::min(per, skyRows - first), "天空図と求積表"});
    }
  }

  // XMP metadata without dates or random ids, so that the same sheet gives the same bytes.
  QByteArray FixedXmp() const {
    // The title is HTML-escaped because it is placed inside XML text.
    QString title = Q(o_.title.empty() ? "日影図" : o_.title).toHtmlEscaped();
    return QStringLiteral(
               "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
               "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
               "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
               "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
               "xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
               "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>\n"
               "<xmp:CreatorTool>Shado</xmp:CreatorTool>\n"
               "</rdf:Description>\n"
               "</rdf:RDF>\n"
               "</x:xmpmeta>\n"
               "<?xpacket end='w'?>\n")
        .arg(title)
        .toUtf8();
  }

  // The writer stamps the creation date and a random document id; both are replaced by fixed values
  // of the same length, so the cross-reference offsets stay right.
  static void FixCreationDate(QByteArray& data) {
    // Matches PDF date strings such as (D:yyyymmddhhmmss+hh'mm'), capturing the 14 digits and an
    // optional zone suffix.
    static const QRegularExpression date(QStringLiteral("\\(D:(\\d{14})(Z|[+-]\\d\\d'\\d\\d')?\\)"));
    static const QRegularExpression id(QStringLiteral("/ID \\[\\s*<([0-9a-fA-F]+)>\\s*<([0-9a-fA-F]+)>\\s*\\]"));
    // Searching the trailer and info dictionaries only: they are plain text near the end.
    QString text = QString::fromLatin1(data);
    auto it = date.globalMatch(text);
    while (it.hasNext()) {
      const auto m = it.next();
      const qsizetype at = m.capturedStart(1);
      // Same-length replacement: 14 digits for 14 digits, so no object offset moves.
      data.replace(at, 14, "20000101000000");
      // Only a 7-character zone of the form +hh'mm' is replaced. A bare "Z" is left as it is.
      if (m.capturedLength(2) == 7) data.replace(m.capturedStart(2), 7, "+00'00'");
    }
    auto ids = id.globalMatch(text);
    while (ids.hasNext()) {
      const auto m = ids.next();
      // Each hex id string is overwritten with as many '0' characters as it had.
      for (int g = 1; g <= 2; ++g) data.replace(m.capturedStart(g), m.capturedLength(g), QByteArray(m.capturedLength(g), '0'));
    }
  }

  void drawPage(PageCanvas& c, const PagePlan& page, int number, TSheetResult& result) {
    QPainter& p = c.painter();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The border frame.
    c.pen(0.5);
    p.setBrush(Qt::NoBrush);
    p.drawRect(c.rect(kFrame, kFrame, paper_.width() - 2 * kFrame, paper_.height() - 2 * kFrame));
    // The top of the bottom band, shared by the frame line here and the band contents drawn later.
    const double bandTop = paper_.height() - kFrame - kBand;
    c.pen(0.35);
    p.drawLine(c.pt(kFrame, bandTop), c.pt(paper_.width() - kFrame, bandTop));

    // Stays 0 for table and map pages, which makes the title block print "-" as the scale.
    int scale = 0;
    const TSunSettings* sun = &c_.sun;
    switch (page.kind) {
      case PagePlan::Kind::Diagram:
        // The equal-time page states the sun settings of the regulation check. Every other page
        // uses the general sun settings.
        if (page.diagram == DiagramKind::EqualTime) sun = &c_.kisei.sun;
        scale = drawDiagram(c, page.diagram);
        // result.scales gets one entry per diagram page, in page order.
        result.scales.push_back(scale);
        break;
      case PagePlan::Kind::SunTable:
        drawSunTable(c, page);
        break;
      case PagePlan::Kind::Points:
        drawPointsTable(c, page);
        break;
      case PagePlan::Kind::Sky:
        drawSkyTable(c, page);
        break;
      case PagePlan::Kind::SkyMaps:
        drawSkyMaps(c, page);
        break;
    }
    // Drawn after the page body, so the title block sits over anything drawn near it.
    drawTitleBlock(c, page.name, scale, *sun, number);
  }

  // --- Title block ----------------------------------------------------------

  void drawTitleBlock(PageCanvas& c, const std::string& name, int scale, const TSunSettings& sun, int number) {
    QPainter& p = c.painter();
    // The block occupies the right end of the bottom band, kTitleWidth wide and kBand high.
    const double x = paper_.width() - kFrame - kTitleWidth, y = paper_.height() - kFrame - kBand;
    const double labelW = 26;
    // The sun's assumptions as the legend words them: latitude, day (declination), time system.
    const std::vector<std::string> legend = diagrams::LegendLines(sun, {sun.GB_kaisi, sun.GB_owari, ""}, 0);
    // Strips word from the front of line when line starts with it; otherwise returns line
    // unchanged. rfind(w, 0) == 0 is a starts-with test.
    auto after = [](const std::string& line, const char* word) {
      const std::string w = word;
      return line.rfind(w, 0) == 0 ? line.substr(w.size()) : line;
    };
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"件名", o_.title},
        {"図面名", name},
        {"元図", o_.drawingName},
        {"縮尺", scale > 0 ? "1:" + std::to_string(scale) : "-"},
        {"日付", o_.date},
        {"緯度", legend.size() > 0 ? after(legend[0], "緯度 ") : ""},
        {"日・赤緯", legend.size() > 1 ? after(legend[1], "日 ") : ""},
        {"時刻系", legend.size() > 2 ? after(legend[2], "時刻 ") : ""},
        {"図面番号", std::to_string(number) + " / " + std::to_string(pages_.size())},
    };
    // Nine rows share the band: 56 / 9 ≈ 6.2 mm each.
    const double h = kBand / static_cast<double>(rows.size());
    c.pen(0.35);
    p.setBrush(Qt::NoBrush);
    p.drawLine(c.pt(x, y), c.pt(x, y + kBand));
    p.drawLine(c.pt(x + labelW, y), c.pt(x + labelW, y + kBand));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const double ry = y + h * static_cast<double>(i);
      if (i > 0) {
        c.pen(0.18);
        p.drawLine(c.pt(x, ry), c.pt(paper_.width() - kFrame, ry));
      }
      c.text(x + 1.5, ry, labelW - 2, h, Q(rows[i].first), kText * 0.85);
      // The first two values are bold, and the first is also 10% larger.
      c.text(x + labelW + 1.5, ry, kTitleWidth - labelW - 3, h, Q(rows[i].second), i == 0 ? kText * 1.1 : kText,
             Qt::AlignLeft | Qt::AlignVCenter, i <= 1);
    }
  }

  // --- Diagram pages ----------------------------------------------------------

  Box diagramBox(DiagramKind kind) const {
    Box b;
    // The site outline is always part of the fitted extent, on both diagram kinds.
    for (const TLineEnt& e : c_.kisei.outline) b.add(e.st), b.add(e.ed);
    if (kind == DiagramKind::Hourly) {
      for (const auto& t : c_.hourly.times)
        for (const auto& o : t.outlines)
          for (const auto& q : o.points) b.add(q);
    } else {
      // Boundary lines add only their vertices, not the arc points, so a bulging arc can reach
      // past the box.
      for (const auto& line : c_.lines.boundary)
        for (const auto& v : line.vertices) b.add(v.code10);
      for (const auto& level : c_.lines.limits.levels)
        for (const auto& line : level.lines)
          for (const auto& q : line.points) b.add(q);
      for (const auto& region : c_.kisei.regions)
        for (const auto& q : region) b.add(q);
    }
    // Only when no result geometry exists is the user's drawing extent used. If that is also
    // empty, a 1000 × 1000 box at the origin is used.
    if (b.empty() && c_.drawing) {
      const QRectF ext = host::Renderer(*c_.drawing).extents();
      if (!ext.isNull()) b.add(ext.left(), ext.top()), b.add(ext.right(), ext.bottom());
    }
    if (b.empty()) b.add(0, 0), b.add(1000, 1000);
    return b;
  }

  int drawDiagram(PageCanvas& c, DiagramKind kind) {
    QPainter& p = c.painter();
    const QRectF a = area();
    const Box box = diagramBox(kind);
    // A margin of 4 mm of paper on every side of what the diagram needs.
    const int scale = o_.scale > 0 ? o_.scale
                                   : FitScale(box.x1 - box.x0, box.y1 - box.y0, a.width() - 8, a.height() - 8);
    // Example: at 1:200, 47.24 / 200 ≈ 0.236 device units per drawing unit.
    const double k = c.dpmm() / scale;  // device units per drawing unit
    const double cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
    // The world point at the middle of the page that puts the box's centre at the area's centre.
    const QPointF areaMid = c.pt(a.center().x(), a.center().y());
    const QPointF pageMid = c.pt(paper_.width() / 2, paper_.height() / 2);
    // The view centres its world point on the page middle. The centre is shifted by the
    // area-to-page offset converted to world units, with y negated because world y points up and
    // device y points down, so the box centre lands on the area centre.
    const host::ViewTransform view(QSizeF(c.d(paper_.width()), c.d(paper_.height())),
                                   QPointF(cx - (areaMid.x() - pageMid.x()) / k, cy + (areaMid.y() - pageMid.y()) / k), k);
    const QTransform w2d = view.worldToDevice();

    p.save();
    // Clips the drawing and the overlays to the area, so nothing reaches the band or the frame.
    p.setClipRect(c.rect(a.x(), a.y(), a.width(), a.height()));
    if (c_.drawing) {
      host::RenderOptions ro;
      ro.background = host::RenderOptions::Background::White;
      ro.fillBackground = false;
      ro.lineWidth = c.d(0.13);
      // The user's drawing goes underneath, with a thin 0.13 mm line and no background fill, so
      // the result lines drawn next stay on top.
      host::Renderer(*c_.drawing).render(p, view, ro);
    }
    if (kind == DiagramKind::Hourly)
      drawHourly(c, w2d);
    else
      drawEqualTime(c, w2d);
    // Restores the state saved above, which removes the clip before the arrow, bar and band texts
    // are drawn.
    p.restore();

    drawNorthArrow(c, a);
    drawScaleBar(c, scale);
    if (kind == DiagramKind::Hourly)
      drawHourlyNotes(c);
    else
      drawVerdict(c);
    // The page's name at the top left of the area.
    c.text(a.x() + 2, a.y() + 1, 120, 9, kind == DiagramKind::Hourly ? "時刻日影図" : "等時間日影図", 6,
           Qt::AlignLeft | Qt::AlignVCenter, true);
    return scale;
  }

  void polygon(PageCanvas& c, const QTransform& w2d, const std::vector<QPointF>& world, bool closed) {
    QPolygonF poly;
    poly.reserve(static_cast<qsizetype>(world.size()) + 1);
    for (const QPointF& q : world) poly << w2d.map(q);
    // Closing repeats the first point and still uses drawPolyline, so the shape is never filled
    // whatever brush is set.
    if (closed && !poly.isEmpty()) poly << poly.front();
    c.painter().drawPolyline(poly);
  }
  static std::vector<QPointF> Points(const std::vector<TAcadPoint>& pts) {
    std::vector<QPointF> out;
    out.reserve(pts.size());
    for (const auto& q : pts) out.emplace_back(static_cast<double>(q.x), static_cast<double>(q.y));
    return out;
  }
  void label(PageCanvas& c, const QTransform& w2d, const TAcadPoint& at, const std::string& text, const QColor& color,
             double heightMm = 2.2) {
    QPainter& p = c.painter();
    p.setFont(c.font(heightMm));
    p.setPen(color);
    const QPointF d = w2d.map(QPointF(static_cast<double>(at.x), static_cast<double>(at.y)));
    // The text's baseline starts 0.5 mm right of and 0.5 mm above the anchor point.
    p.drawText(d + QPointF(c.d(0.5), -c.d(0.5)), Q(text));
  }

  void drawHourly(PageCanvas& c, const QTransform& w2d) {
    QPainter& p = c.painter();
    p.setBrush(Qt::NoBrush);
    const QColor blue(0, 70, 200);
    for (const auto& t : c_.hourly.times) {
      c.pen(0.25, blue, t.dashed ? Qt::DashLine : Qt::SolidLine);
      for (const auto& o : t.outlines) polygon(c, w2d, Points(o.points), true);
    }
    // Labels are drawn in a second pass so no outline is painted over them.
    for (const auto& t : c_.hourly.times)
      for (const auto& o : t.outlines) label(c, w2d, o.label, t.label, blue);
    drawSite(c, w2d);
  }

  void drawSite(PageCanvas& c, const QTransform& w2d) {
    QPainter& p = c.painter();
    c.pen(0.35, QColor(0, 130, 0));
    for (const TLineEnt& e : c_.kisei.outline)
      p.drawLine(w2d.map(QPointF(static_cast<double>(e.st.x), static_cast<double>(e.st.y))),
                 w2d.map(QPointF(static_cast<double>(e.ed.x), static_cast<double>(e.ed.y))));
  }

  static QColor LevelQColor(int index) {
    // The equal-time colours of a CAD (index 2..6) as they read on paper.
    static const QColor colors[] = {QColor(200, 150, 0), QColor(0, 150, 0), QColor(0, 150, 170), QColor(0, 0, 220),
                                    QColor(180, 0, 180)};
    // Indices wrap modulo 5: index 5 gives the first colour, 6 the second.
    return colors[static_cast<std::size_t>(index % 5)];
  }

  void drawEqualTime(PageCanvas& c, const QTransform& w2d) {
    QPainter& p = c.painter();
    // The violating regions, filled.
    p.setBrush(QColor(230, 0, 0, 90));
    c.pen(0.25, QColor(220, 0, 0));
    for (const auto& region : c_.kisei.regions) {
      QPolygonF poly;
      for (const auto& q : region) poly << w2d.map(QPointF(static_cast<double>(q.x), static_cast<double>(q.y)));
      p.drawPolygon(poly);
    }
    p.setBrush(Qt::NoBrush);
    // The 5 m and 10 m lines.
    for (std::size_t i = 0; i < c_.lines.boundary.size(); ++i) {
      // The first boundary line is thin and dashed. Every later one is thicker and dash-dotted,
      // matching the key in drawVerdict.
      c.pen(i == 0 ? 0.3 : 0.45, QColor(90, 90, 90), i == 0 ? Qt::DashLine : Qt::DashDotLine);
      polygon(c, w2d, BulgedPoints(c_.lines.boundary[i]), true);
    }
    // The limits' equal-time lines, emphasised.
    for (const auto& level : c_.lines.limits.levels) {
      // Colour by level index, so lines, labels and key entries of a level share the same colour.
      c.pen(0.7, LevelQColor(level.index));
      for (const auto& line : level.lines) polygon(c, w2d, Points(line.points), true);
    }
    for (const auto& level : c_.lines.limits.levels)
      for (const auto& line : level.lines) label(c, w2d, line.label, level.text, LevelQColor(level.index), 2.8);
    drawSite(c, w2d);
  }

  void drawNorthArrow(PageCanvas& c, const QRectF& a) {
    QPainter& p = c.painter();
    const double r = 8;
    const QPointF centre = c.pt(a.right() - r - 4, a.top() + r + 4);
    // GB_kita is in degrees, counter-clockwise from the drawing's +X. The sine is negated because
    // device y grows downwards.
    const double angle = c_.sun.GB_kita * std::numbers::pi / 180;  // drawing angle of true north
    const QPointF dir(std::cos(angle), -std::sin(angle));
    const QPointF side(-dir.y(), dir.x());
    c.pen(0.25);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, c.d(r), c.d(r));
    QPolygonF arrow;
    // A four-point dart: tip on the circle, two barbs at 0.6 r behind with 0.35 r side offset, and
    // a notch at 0.3 r.
    arrow << centre + dir * c.d(r) << centre - dir * c.d(r * 0.6) + side * c.d(r * 0.35)
          << centre - dir * c.d(r * 0.3) << centre - dir * c.d(r * 0.6) - side * c.d(r * 0.35);
    p.setBrush(Qt::black);
    p.drawPolygon(arrow);
    p.setBrush(Qt::NoBrush);
    const QPointF n = centre + dir * c.d(r + 3.2);
    // The N sits 3.2 mm beyond the circle. The device position is converted back to millimetres
    // because text() takes millimetres.
    c.text(n.x() / c.dpmm() - 5, n.y() / c.dpmm() - 2.5, 10, 5, "N", 3.5, Qt::AlignCenter, true);
  }

  // The bar: a round length of 40 .. 100 mm of paper in five parts, black and white.
  void drawScaleBar(PageCanvas& c, int scale) {
    QPainter& p = c.painter();
    const double x = kFrame + 6, y = paper_.height() - kFrame - kBand + 6;
    double metres = 1;
    // Picks the first round length whose bar is at least 40 mm of paper. Example at 1:200: 5 m
    // gives 25 mm and 10 m gives 50 mm, so the bar shows 10 m in five 10 mm parts. Above 1:25000
    // none reaches 40 mm and 1000 m is kept.
    for (double m : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0}) {
      metres = m;
      if (m * 1000 / scale >= 40) break;
    }
    const double len = metres * 1000 / scale;
    c.pen(0.2);
    for (int i = 0; i < 5; ++i) {
      p.setBrush(i % 2 == 0 ? Qt::black : Qt::white);
      p.drawRect(c.rect(x + len * i / 5, y + 4, len / 5, 2));
    }
    p.setBrush(Qt::NoBrush);
    // Steps of 5 label only both ends, e.g. "0" and "10m".
    for (int i = 0; i <= 5; i += 5) {
      const double v = metres * i / 5;
      // Whole values print without decimals, fractional ones with one.
      c.text(x + len * i / 5 - 10, y + 6.3, 20, 4, Q(Fixed(v, v == std::floor(v) ? 0 : 1)) + (i == 5 ? "m" : ""), 2.5,
             Qt::AlignCenter);
    }
    c.text(x, y - 1, 60, 5, "縮尺 1:" + QString::number(scale), 3.2, Qt::AlignLeft | Qt::AlignVCenter, true);
  }

  void drawHourlyNotes(PageCanvas& c) {
    const double x = kFrame + 6 + 105, y = paper_.height() - kFrame - kBand + 4;
    // Same legend arguments as sunNotes, but without the azimuth line that sunNotes adds.
    const std::vector<std::string> lines = diagrams::LegendLines(
        c_.sun, {c_.sun.GB_kaisi, c_.sun.GB_owari, diagrams::StepHoursText(c_.hourlyStep)}, c_.sun.GB_takasa / 1000);
    double ty = y;
    for (const std::string& line : lines) {
      c.text(x, ty, paper_.width() - kFrame - kTitleWidth - x - 2, 5, Q(line), 2.8);
      ty += 5;
    }
    QPainter& p = c.painter();
    // The key sits 14 mm above the frame bottom, in its own two rows below the legend lines.
    const double ky = paper_.height() - kFrame - 14;
    c.pen(0.25, QColor(0, 70, 200));
    p.drawLine(c.pt(kFrame + 6, ky), c.pt(kFrame + 18, ky));
    c.text(kFrame + 20, ky - 2.5, 40, 5, "正時の日影線", 2.6);
    c.pen(0.25, QColor(0, 70, 200), Qt::DashLine);
    p.drawLine(c.pt(kFrame + 6, ky + 6), c.pt(kFrame + 18, ky + 6));
    c.text(kFrame + 20, ky + 3.5, 40, 5, "正時以外の日影線", 2.6);
    c.pen(0.35, QColor(0, 130, 0));
    p.drawLine(c.pt(kFrame + 62, ky), c.pt(kFrame + 74, ky));
    c.text(kFrame + 76, ky - 2.5, 30, 5, "敷地", 2.6);
  }

  void drawVerdict(PageCanvas& c) {
    QPainter& p = c.painter();
    const diagrams::TKiseiResult& r = c_.kisei;
    const diagrams::TKiseiInputs& in = c_.kiseiInputs;
    const double x = kFrame + 6 + 105, y = paper_.height() - kFrame - kBand + 3;
    const double w = paper_.width() - kFrame - kTitleWidth - x - 2;
    c.text(x, y, w, 8, r.pass ? "判定: 適合" : "判定: 不適合", 5.5, Qt::AlignLeft | Qt::AlignVCenter, true);
    c.text(x, y + 8, w, 5, "5m超 最大 " + Q(Fixed(r.maxNearHours, 2)) + " h (規制 " + Q(Fixed(in.nearHours, 1)) +
                               " h)   10m超 最大 " + Q(Fixed(r.maxFarHours, 2)) + " h (規制 " +
                               Q(Fixed(in.farHours, 1)) + " h)",
           2.8);
    c.text(x, y + 13, w, 14, Q(r.verdict), 2.4, Qt::AlignLeft | Qt::AlignTop, false, true);
    // The key of the lines.
    const double kx = kFrame + 6, ky = paper_.height() - kFrame - 27;
    struct Key {
      QColor color;
      double width;
      Qt::PenStyle style;
      std::string text;
    };
    // The two boundary styles come first, then one entry per limit level, naming which regulation
    // value it marks.
    std::vector<Key> keys = {{QColor(90, 90, 90), 0.3, Qt::DashLine, "5mライン"},
                             {QColor(90, 90, 90), 0.45, Qt::DashDotLine, "10mライン"}};
    for (const auto& level : c_.lines.limits.levels)
      keys.push_back({LevelQColor(level.index), 0.7, Qt::SolidLine,
                      level.text + " 等時間日影線 (" +
                          (level.index == c_.lines.nearLevel ? std::string("5m超の規制値") : std::string("10m超の規制値")) +
                          ")"});
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // Four entries per column, with the fifth and later ones in a second column 52 mm to the
      // right.
      const double ly = ky + 5 * static_cast<double>(i % 4);
      const double lx = kx + (i < 4 ? 0 : 52);
      c.pen(keys[i].width, keys[i].color, keys[i].style);
      p.drawLine(c.pt(lx, ly), c.pt(lx + 10, ly));
      c.text(lx + 12, ly - 2.5, 88, 5, Q(keys[i].text), 2.5);
    }
    const double ry = ky + 5 * static_cast<double>(std::min<std::size_t>(keys.size(), 4));
    // The region entry goes below the first column only if it still fits above the frame.
    if (ry < paper_.height() - kFrame - 2) {
      c.pen(0.25, QColor(220, 0, 0));
      p.setBrush(QColor(230, 0, 0, 90));
      p.drawRect(c.rect(kx, ry - 1.5, 10, 3));
      p.setBrush(Qt::NoBrush);
      c.text(kx + 12, ry - 2.5, 60, 5, "規制値を超える範囲", 2.5);
    }
  }

  // --- Tables -------------------------------------------------------------------

  void table(PageCanvas& c, const std::string& heading, const std::vector<std::string>& heads,
             const std::vector<double>& widths, const std::vector<std::vector<std::string>>& rows,
             const std::vector<std::string>& notes) {
    QPainter& p = c.painter();
    const QRectF a = area();
    c.text(a.x() + 2, a.y() + 1, 200, 9, Q(heading), 6, Qt::AlignLeft | Qt::AlignVCenter, true);
    double total = 0;
    for (double w : widths) total += w;
    // The table starts 4 mm in and 14 mm down, the same 14 that tableRowsPerPage reserves for the
    // heading.
    const double x0 = a.x() + 4, y0 = a.y() + 14;
    p.setBrush(QColor(225, 225, 225));
    c.pen(0.18);
    p.drawRect(c.rect(x0, y0, total, kRow));
    p.setBrush(Qt::NoBrush);
    double x = x0;
    for (std::size_t i = 0; i < heads.size(); ++i) {
      // widths needs an entry for each head, because indexing follows heads.
      c.text(x, y0, widths[i], kRow, Q(heads[i]), kText * 0.9, Qt::AlignCenter, true);
      x += widths[i];
    }
    double y = y0 + kRow;
    for (const auto& row : rows) {
      x = x0;
      for (std::size_t i = 0; i < heads.size(); ++i) {
        // The first column is centred and the rest right-aligned. A row with fewer cells than
        // heads gets blanks.
        c.text(x + 1, y, widths[i] - 2, kRow, i < row.size() ? Q(row[i]) : QString(), kText,
               i == 0 ? int(Qt::AlignCenter) : int(Qt::AlignRight | Qt::AlignVCenter));
        x += widths[i];
      }
      y += kRow;
    }
    // The grid.
    c.pen(0.18);
    // The small tolerance keeps the last horizontal rule despite the floating-point sum of row
    // heights.
    for (double ly = y0; ly <= y + 1e-9; ly += kRow) p.drawLine(c.pt(x0, ly), c.pt(x0 + total, ly));
    x = x0;
    // Draws widths.size() + 1 verticals, one at each column edge including both outer ones.
    for (std::size_t i = 0; i <= widths.size(); ++i) {
      p.drawLine(c.pt(x, y0), c.pt(x, y));
      if (i < widths.size()) x += widths[i];
    }
    c.pen(0.35);
    p.drawRect(c.rect(x0, y0, total, y - y0));
    double ny = y + 4;
    for (const std::string& note : notes) {
      c.text(x0, ny, a.width() - 8, 5, Q(note), 2.8);
      ny += 5;
    }
  }

  // Used both when planning and when drawing, so the rows per page agree with the notes actually
  // printed.
  std::vector<std::string> sunNotes() const {
    std::vector<std::string> notes = diagrams::LegendLines(
        c_.sun, {c_.sun.GB_kaisi, c_.sun.GB_owari, diagrams::StepHoursText(c_.hourlyStep)}, c_.sun.GB_takasa / 1000);
    notes.insert(notes.begin(), "方位角: 南から西を正  日影方向: 図面の +X から反時計回り");
    return notes;
  }

  void drawSunTable(PageCanvas& c, const PagePlan& page) {
    // Under the standard clock an extra column shows the true solar time of each row.
    const bool standard = c_.sun.GB_jikokukei == kClockStandard;
    std::vector<std::string> heads = {"時刻", "方位角 (°)", "高度 (°)", "日影倍率", "日影方向 (°)"};
    std::vector<double> widths = {28, 40, 40, 40, 40};
    if (standard) heads.push_back("真太陽時"), widths.push_back(34);
    std::vector<std::vector<std::string>> rows;
    for (int i = page.firstRow; i < page.firstRow + page.rows; ++i) {
      const auto& r = c_.sunTable[static_cast<std::size_t>(i)];
      std::vector<std::string> row = {base::TimeToHM(r.t)};
      // Rows with the sun below the horizon show dashes instead of values.
      if (r.up) {
        for (double v : {r.azimuthDeg, r.altitudeDeg, r.ratio, r.directionDeg}) row.push_back(Fixed(v, 4));
      } else {
        row.insert(row.end(), {"-", "-", "-", "-"});
      }
      if (standard) row.push_back(base::TimeToHMS(r.solarTime));
      rows.push_back(row);
    }
    table(c, "日影倍率表", heads, widths, rows, sunNotes());
  }

  void drawPointsTable(PageCanvas& c, const PagePlan& page) {
    std::vector<std::string> heads;
    for (const char* h : diagrams::kPointHeaders) heads.push_back(h);
    // Widths are given for eleven columns. Columns past the row's cells print blank.
    const std::vector<double> widths = {14, 34, 34, 40, 28, 24, 24, 24, 24, 24, 24};
    std::vector<std::vector<std::string>> rows;
    for (int i = page.firstRow; i < page.firstRow + page.rows; ++i) {
      const auto& r = points_[static_cast<std::size_t>(i)];
      // Copies the row's cells as they are, already formatted.
      rows.emplace_back(r.cells.begin(), r.cells.end());
    }
    table(c, "特定点日影時間表", heads, widths, rows, {c_.pointsHeading});
  }

  void drawSkyTable(PageCanvas& c, const PagePlan& page) {
    const diagrams::TSkyCheckResult& r = *c_.sky;
    const std::vector<std::string> heads = {"番号", "X座標", "Y座標", "計画建築物 (%)", "適合建築物 (%)", "差 (%)", "判定"};
    const std::vector<double> widths = {16, 36, 36, 40, 40, 30, 24};
    std::vector<std::vector<std::string>> rows;
    for (int i = page.firstRow; i < page.firstRow + page.rows; ++i) {
      const auto& p = r.points[static_cast<std::size_t>(i)];
      // Coordinates print rounded to whole drawing units, percentages to three decimals.
      rows.push_back({std::to_string(p.point.no), Fixed(static_cast<double>(p.point.at.x), 0),
                      Fixed(static_cast<double>(p.point.at.y), 0), Fixed(p.plannedShown, 3), Fixed(p.conformingShown, 3),
                      Fixed(p.difference, 3), p.pass ? "適合" : "不適合"});
    }
    // The first note is the overall verdict and margin, followed by the check's own notes.
    std::vector<std::string> notes = {std::string("判定: ") + (r.pass ? "適合" : "不適合") + "  (余裕 " +
                                      Fixed(r.margin, 3) + " %)"};
    notes.insert(notes.end(), r.notes.begin(), r.notes.end());
    table(c, "天空率比較表", heads, widths, rows, notes);
  }

  // --- Sky maps ---------------------------------------------------------------------

  // A point's cell holds its two maps side by side, each over its area table.
  static constexpr double kSkyCellW = 190, kSkyCellH = 160;
  // On A3 the area is 396 × 217 mm, giving 2 columns and 1 row. On A1 it is 817 × 514 mm, giving 4
  // × 3.
  int skyMapCols() const { return std::max(1, static_cast<int>(area().width() / kSkyCellW)); }
  int skyMapRows() const { return std::max(1, static_cast<int>(area().height() / kSkyCellH)); }

  // The extent of drawing items (drawing units, y up), texts measured in the sheet's font.
  Box itemsBox(PageCanvas& c, const sky::TSkyItems& items) const {
    Box b;
    // Text widths are measured at a 10 mm font and scaled to each item's height below.
    const QFontMetricsF fm(c.font(10), c.painter().device());
    for (const sky::TSkyItem& it : items) {
      switch (it.kind) {
        case sky::TSkyItem::Kind::Line:
          b.add(it.a), b.add(it.b);
          break;
        case sky::TSkyItem::Kind::Circle:
          b.add(static_cast<double>(it.a.x) - it.radius, static_cast<double>(it.a.y) - it.radius);
          b.add(static_cast<double>(it.a.x) + it.radius, static_cast<double>(it.a.y) + it.radius);
          break;
        case sky::TSkyItem::Kind::Polyline:
          for (const auto& q : it.points) b.add(q);
          break;
        case sky::TSkyItem::Kind::Text: {
          // Scales the width measured at 10 mm to the item height. Example: 20 mm at 10 mm becomes
          // 6 for a height of 3.
          const double w = fm.horizontalAdvance(ItemText(it.text)) / c.d(10) * it.height;
          // halign 0, 1 or 2 shifts the text left by none, half or all of its width, as in
          // painting.
          const double x = static_cast<double>(it.a.x) - w * it.halign / 2, y = static_cast<double>(it.a.y);
          b.add(x, y - it.height * 0.7), b.add(x + w, y + it.height * 0.7);
          break;
        }
      }
    }
    return b;
  }

  static QColor LayerColor(const std::string& layer) {
    const sky::TSkyLayers L;
    if (layer == L.memori) return QColor(150, 150, 150);
    if (layer == L.hatch) return QColor(70, 120, 220);
    if (layer == L.sansya) return QColor(200, 0, 0);
    return Qt::black;
  }

  // Drawing items fitted into a box of the page (millimetres), at most `maxScale` mm per drawing unit,
  // centred across and put at the box's top.
  void paintItems(PageCanvas& c, const sky::TSkyItems& items, const QRectF& box, double maxScale = 1e300) {
    const Box b = itemsBox(c, items);
    if (b.empty()) return;
    // k is millimetres of paper per drawing unit: the smaller of maxScale and the fits in width
    // and height. Zero-size extents are guarded by 1e-9.
    const double k = std::min({maxScale, box.width() / std::max(1e-9, b.x1 - b.x0), box.height() / std::max(1e-9, b.y1 - b.y0)});
    const double ox = box.x() + (box.width() - (b.x1 - b.x0) * k) / 2;
    // Maps a drawing point to device units with y flipped, so the box's top edge holds the item
    // extent's highest y.
    auto P = [&](const TAcadPoint& q) {
      return c.pt(ox + (static_cast<double>(q.x) - b.x0) * k, box.y() + (b.y1 - static_cast<double>(q.y)) * k);
    };
    QPainter& p = c.painter();
    p.setBrush(Qt::NoBrush);
    for (const sky::TSkyItem& it : items) {
      const QColor color = LayerColor(it.layer);
      // Hatch lines are drawn thinner than the other layers.
      const double width = it.layer == sky::TSkyLayers().hatch ? 0.08 : 0.15;
      switch (it.kind) {
        case sky::TSkyItem::Kind::Line:
          c.pen(width, color, it.dashed ? Qt::DashLine : Qt::SolidLine);
          p.drawLine(P(it.a), P(it.b));
          break;
        case sky::TSkyItem::Kind::Circle:
          c.pen(width, color, it.dashed ? Qt::DashLine : Qt::SolidLine);
          p.drawEllipse(P(it.a), c.d(it.radius * k), c.d(it.radius * k));
          break;
        case sky::TSkyItem::Kind::Polyline: {
          c.pen(width * 2, color);
          QPolygonF poly;
          for (const auto& q : it.points) poly << P(q);
          p.drawPolyline(poly);
          break;
        }
        case sky::TSkyItem::Kind::Text: {
          // Text height is the item height in drawing units times k, in paper millimetres.
          const double h = it.height * k;  // millimetres
          const QFont f = c.font(h);
          p.setFont(f);
          p.setPen(color);
          const QString text = ItemText(it.text);
          const double w = QFontMetricsF(f, p.device()).horizontalAdvance(text);
          const QPointF at = P(it.a);
          // Horizontal placement uses the same halign rule as itemsBox, so painting matches the
          // fitted extent.
          const double x = at.x() - w * it.halign / 2;
          // With valign 2 the box is centred on the anchor. Otherwise it sits above the anchor
          // with the text on its bottom.
          const QRectF r(x - c.d(1), at.y() - c.d(h) * (it.valign == 2 ? 0.75 : 1.5), w + c.d(2),
                         c.d(h) * (it.valign == 2 ? 1.5 : 1.5));
          p.drawText(r, Qt::AlignHCenter | (it.valign == 2 ? Qt::AlignVCenter : Qt::AlignBottom), text);
          break;
        }
      }
    }
  }

  // One map with its triangles over its area table, in a box of the page.
  void drawSkyMap(PageCanvas& c, const QRectF& box, const diagrams::TSkyCheckPointResult& pr, bool planned) {
    const diagrams::TSkyCheckResult& r = *c_.sky;
    // The caption shows the value and how it was obtained: inscribed or circumscribed triangles
    // when they exist, otherwise the exact value.
    const double value = planned ? pr.plannedShown : pr.conformingShown;
    const std::string method =
        pr.trianglesOk ? (planned ? "三斜 内接" : "三斜 外接") : std::string("正確な値");
    c.text(box.x(), box.y(), box.width(), 6,
           Q(std::string(planned ? "計画建築物" : "適合建築物") + "  " + Fixed(value, 3) + " %  (" + method + ")"),
           kText, Qt::AlignCenter, true);
    // The planned building is traced with inscribed triangles and the conforming edges with
    // circumscribed ones, both at the point's own height.
    const SkyMapFigure f =
        SkyMapOf(planned ? r.planned : r.conforming.edges, pr.point.at, c_.skyNorth, planned);
    const sky::TSkySettings settings;
    const long double R = settings.R(sky::kTypeB);
    const sky::TSkyLayers L;
    const sky::TMapTransform T;
    // The frame is always drawn. The outline, hatch and triangles are added on top when present.
    sky::TSkyItems items = sky::TenkuzuFrame(R, R * 0.05L, 10, L);
    for (const TLineEnt& e : f.outline) items.push_back(sky::LineItem(e.st, e.ed, L.tenku));
    // Hatching and triangles need a traced outline. An untraced figure shows only the frame.
    if (f.traced) {
      const sky::TSkyItems hatch = sky::HatchItems(f.outline, R, 3, T, L.hatch);
      items.insert(items.end(), hatch.begin(), hatch.end());
      const sky::TSkyItems tri = sky::TriangleItems(f.rows.rows, R, T, L.sansya);
      items.insert(items.end(), tri.begin(), tri.end());
    }
    // The map is square at most and never taller than 45% of the box, which leaves the rest for
    // the area table.
    const double mapH = std::min(box.width(), box.height() * 0.45);
    paintItems(c, items, QRectF(box.x(), box.y() + 7, box.width(), mapH));
    // The table starts 2 mm below the map, which itself starts 7 mm under the caption.
    const double tableTop = box.y() + 9 + mapH;
    const QRectF tableBox(box.x() + 2, tableTop, box.width() - 4, box.bottom() - tableTop);
    // Without a traced outline or triangle rows no table is painted. A one-line notice takes its
    // place.
    if (!f.traced || f.rows.rows.empty()) {
      c.text(tableBox.x(), tableBox.y(), tableBox.width(), 6,
             f.traced ? "三斜が求まりません (正確な値で判定)" : "測定面より上に見える部分はありません", kText * 0.9,
             Qt::AlignCenter);
      return;
    }
    sky::TAreaTable table;
    table.rows = f.rows.rows;
    table.S = f.rows.sum;
    table.thetaDeg = f.points.thetaDeg;
    table.sector = f.points.sector;
    if (f.points.sectors.size() > 1)
      for (const sky::TSkySector& sec : f.points.sectors) table.sectors.emplace_back(sec.thetaDeg, sec.sector);
    table.C3 = f.points.C3;
    table.R = R;
    table.scale = settings.syakudo;
    table.u = 1;
    table.memori = "10";
    // The plane height prints as z / 1000 with three decimals.
    table.mentaka = Fixed(static_cast<double>(pr.point.at.z) / 1000, 3);
    // Text no higher than 2.2 mm (the table's text is one unit high).
    paintItems(c, sky::AreaTableItems(table, L.sansya), tableBox, 2.2);
  }

  void drawSkyMaps(PageCanvas& c, const PagePlan& page) {
    const diagrams::TSkyCheckResult& r = *c_.sky;
    const QRectF a = area();
    const int cols = skyMapCols();
    const double cw = a.width() / cols, ch = a.height() / skyMapRows();
    QPainter& p = c.painter();
    // Cells fill rows first: column k % cols, row k / cols.
    for (int k = 0; k < page.rows; ++k) {
      const auto& pr = r.points[static_cast<std::size_t>(page.firstRow + k)];
      // Cells divide the whole area evenly, so they are at least kSkyCellW × kSkyCellH and may be
      // larger.
      const QRectF cell(a.x() + cw * (k % cols), a.y() + ch * (k / cols), cw, ch);
      c.pen(0.25);
      p.setBrush(Qt::NoBrush);
      p.drawRect(c.rect(cell.x() + 1, cell.y() + 1, cell.width() - 2, cell.height() - 2));
      c.text(cell.x() + 3, cell.y() + 2, cell.width() - 6, 7,
             Q("測定点 " + std::to_string(pr.point.no) + "  (" + Fixed(static_cast<double>(pr.point.at.x), 0) + ", " +
               Fixed(static_cast<double>(pr.point.at.y), 0) + ")   計画 " + Fixed(pr.plannedShown, 3) + " %  適合 " +
               Fixed(pr.conformingShown, 3) + " %  差 " + Fixed(pr.difference, 3) + "  " + (pr.pass ? "適合" : "不適合")),
             kText * 1.1, Qt::AlignLeft | Qt::AlignVCenter, true);
      // Each cell is split into two halves, planned on the left and conforming on the right, below
      // a 10 mm heading.
      const double half = (cell.width() - 6) / 2;
      drawSkyMap(c, QRectF(cell.x() + 3, cell.y() + 10, half - 2, cell.height() - 12), pr, true);
      drawSkyMap(c, QRectF(cell.x() + 5 + half, cell.y() + 10, half - 2, cell.height() - 12), pr, false);
    }
  }

  // References to the caller's objects. write() must run while both are alive.
  const TSheetOptions& o_;
  const TSheetContent& c_;
  QSizeF paper_;
  std::vector<PagePlan> pages_;
  // The filtered point rows that point-table pages index with firstRow.
  diagrams::TPointRows points_;
};

}  // namespace

// Accepts A3, A2 or A1 in any letter case and with surrounding spaces. On anything else it returns
// false and leaves paper unchanged.
bool PaperFromText(const std::string& text, TPaper& paper) {
  const QString t = Q(text).trimmed().toUpper();
  if (t == "A3") paper = TPaper::A3;
  else if (t == "A2") paper = TPaper::A2;
  else if (t == "A1") paper = TPaper::A1;
  else return false;
  return true;
}

std::string PaperText(TPaper paper) {
  // Any value other than A1 or A2 is named A3.
  return paper == TPaper::A1 ? "A1" : paper == TPaper::A2 ? "A2" : "A3";
}

// Landscape width × height in millimetres. Any paper other than A1 or A2 gets the A3 size.
QSizeF PaperSizeMm(TPaper paper) {
  switch (paper) {
    case TPaper::A1: return {841, 594};
    case TPaper::A2: return {594, 420};
    default: return {420, 297};
  }
}

// Returns the smallest-n ratio found: first the first entry of kSheetScales that fits both sides,
// then a growing series.
int FitScale(double worldW, double worldH, double areaW, double areaH) {
  auto fits = [&](int n) { return worldW / n <= areaW && worldH / n <= areaH; };
  for (int n : kSheetScales)
    if (fits(n)) return n;
  // The series runs 1:1500, 2000, 3000, 5000, 10000, then 15000, 20000 and so on. It stops at
  // 1:150000000, the first value not below 1e8, even if that still does not fit.
  for (int decade = 1000;; decade *= 10)
    for (int f : {15, 20, 30, 50, 100}) {
      const int n = decade / 10 * f;
      if (fits(n) || n >= 100000000) return n;
    }
}

// Result details are copied out only when result is non-null. Exceptions from writing, including
// cancellation, pass through unchanged.
QByteArray SheetPdf(const TSheetOptions& options, const TSheetContent& content, TSheetResult* result,
                    TProgress* progress) {
  TSheetResult r;
  QByteArray data = SheetWriter(options, content).write(r, progress);
  if (result) *result = r;
  return data;
}

TSheetResult WriteSheet(const QString& path, const TSheetOptions& options, const TSheetContent& content,
                        TProgress* progress) {
  TSheetResult r;
  const QByteArray data = SheetPdf(options, content, &r, progress);
  // The PDF is built completely before the file is opened, so a failure or cancellation while
  // building leaves any existing file untouched.
  QSaveFile f(path);
  // The target is replaced only after a full write and a successful commit. Any failure throws
  // with the path and the file's error text.
  if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
    throw std::runtime_error("cannot write the PDF file '" + path.toStdString() + "': " + f.errorString().toStdString());
  return r;
}

}  // namespace shado::sheet
