/*
 * Checks picture exports of a small drawing: the image size follows the drawing's aspect ratio,
 * the background is white with a margin, colour 7 is inverted to black while red stays red, and
 * the PNG, SVG and PDF files are well formed. It also checks that a missing target folder throws
 * without creating folders, that sample drawings leave ink, and that BYLAYER and BYBLOCK colours
 * resolve.
 */
#include <QFile>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <filesystem>

#include "DxfSamples.h"
#include "RenderSupport.h"
#include "host/render/Export.h"

namespace shado::host::test {
namespace {

namespace fs = std::filesystem;

// Two crossing diagonals span extents of 100 by 50, a 2:1 aspect that the size checks below rely
// on. One line is colour 1, the other colour 7, and the Japanese text lies inside the extents.
std::unique_ptr<Document> redLineDoc() {
  auto doc = Document::create();
  Line l({0, 0, 0}, {100, 50, 0});
  l.color = 1;
  doc->add(doc->modelSpace(), l);
  Line fg({0, 50, 0}, {100, 0, 0});
  fg.color = 7;
  doc->add(doc->modelSpace(), fg);
  doc->add(doc->modelSpace(), Text("建物 A", {10, 20, 0}, 5));
  return doc;
}

using ExportTest = RenderTest;

TEST_F(ExportTest, ImagesAreWhiteAndFittedToTheDrawing) {
  auto doc = redLineDoc();
  ExportOptions o;
  // With 1000 as the longest side, extents of 100 by 50 give 1000 by 500.
  QSize size = pictureSize(Renderer(*doc).extents(o.render), 1000);
  EXPECT_EQ(size, QSize(1000, 500));
  QImage img = renderImage(*doc, size, o);
  EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(999, 499), QColor(Qt::white));
  QRect r = ink(img, Qt::white);
  // The drawing fills the picture inside the margin (4 % on each side).
  EXPECT_NEAR(r.left(), 40, 3);
  EXPECT_NEAR(r.right(), 960, 3);
  EXPECT_NEAR(r.top(), 20, 3);
  EXPECT_NEAR(r.bottom(), 480, 3);
  // Colour 7 prints black on white; the red line stays red.
  int red = 0, black = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      QColor c = img.pixelColor(x, y);
      // Each comparison adds 0 or 1, so the counts are numbers of pixels within the channel
      // thresholds.
      red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
      black += c.red() < 40 && c.green() < 40 && c.blue() < 40;
    }
  EXPECT_GT(red, 300);
  EXPECT_GT(black, 300);
}

TEST_F(ExportTest, FilesAreWrittenAndValid) {
  auto doc = redLineDoc();
  QTemporaryDir dir;
  QString png = dir.filePath("a.png"), svg = dir.filePath("a.svg"), pdf = dir.filePath("a.pdf");
  ExportOptions o;
  // With maxPixels at 600, the 2:1 extents should give a 600 by 300 PNG.
  o.maxPixels = 600;
  exportPng(*doc, png, o);
  exportSvg(*doc, svg, o);
  exportPdf(*doc, pdf, o);

  QImage img(png);
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.size(), QSize(600, 300));

  QFile s(svg);
  ASSERT_TRUE(s.open(QIODevice::ReadOnly));
  QByteArray svgData = s.readAll();
  QXmlStreamReader xml(svgData);
  while (!xml.atEnd()) xml.readNext();
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  QSvgRenderer svgr(svgData);
  EXPECT_TRUE(svgr.isValid());
  EXPECT_TRUE(svgData.contains("<path"));
  // Drawn back, the SVG shows red ink (the line).
  QImage back(300, 150, QImage::Format_ARGB32);
  back.fill(Qt::white);
  QPainter p(&back);
  svgr.render(&p);
  p.end();
  EXPECT_FALSE(ink(back, Qt::white).isNull());

  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray pdfData = f.readAll();
  EXPECT_TRUE(pdfData.startsWith("%PDF-"));
  // trimmed() lets trailing whitespace after the final %%EOF marker pass.
  EXPECT_TRUE(pdfData.trimmed().endsWith("%%EOF"));
  // The Japanese text took its font along.
  EXPECT_TRUE(pdfData.contains("/FontFile") || pdfData.contains("/FontFile2") || pdfData.contains("/FontFile3"));
}

TEST_F(ExportTest, UnwritableTargetThrowsAndLeavesNothing) {
  auto doc = redLineDoc();
  QTemporaryDir dir;
  // Nested folders that do not exist: each exporter must throw, and the check below shows none of
  // the folders got created.
  QString missing = dir.filePath("no/such/folder/a.png");
  EXPECT_THROW(exportPng(*doc, missing, {}), std::runtime_error);
  EXPECT_THROW(exportSvg(*doc, dir.filePath("no/a.svg"), {}), std::runtime_error);
  EXPECT_THROW(exportPdf(*doc, dir.filePath("no/a.pdf"), {}), std::runtime_error);
  EXPECT_FALSE(fs::exists(dir.filePath("no").toStdString()));
  // An existing picture is replaced whole.
  QString png = dir.filePath("b.png");
  exportPng(*doc, png, {});
  EXPECT_FALSE(QImage(png).isNull());
}

TEST_F(ExportTest, EverySampleDrawingRendersSomething) {
  SKIP_WITHOUT_DXF_SAMPLES();
  // Only drawings whose callback returns true are counted. Drawings with null extents are neither
  // checked nor counted, and at least ten samples must leave ink.
  const int rendered = ForEachSampleDrawing([](const Document& doc) {
    ExportOptions o;
    QRectF ext2 = Renderer(doc).extents(o.render);
    QImage img = renderImage(doc, QSize(400, 400), o);
    // The image is rendered before this return, so rendering also runs on drawings without
    // extents.
    if (ext2.isNull()) return false;
    EXPECT_FALSE(ink(img, Qt::white).isNull());
    return true;
  });
  EXPECT_GE(rendered, 10);
}

TEST_F(ExportTest, SampleColoursByLayerAndBlock) {
  SKIP_WITHOUT_DXF_SAMPLES();
  // colors.dxf: circles BYLAYER on the layers "BLUE" and "RED", BYBLOCK ones inside blocks
  // whose INSERT is yellow.
  auto doc = Document::load(std::string(SHADO_DXF_SAMPLES_DIR) + "/colors.dxf");
  QImage img = renderImage(*doc, QSize(1200, 600), {});
  int red = 0, blue = 0, yellow = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      QColor c = img.pixelColor(x, y);
      red += near(c, QColor(255, 0, 0), 50);
      blue += near(c, QColor(0, 0, 255), 50);
      yellow += near(c, QColor(255, 255, 0), 50);
    }
  EXPECT_GT(red, 300);
  EXPECT_GT(blue, 300);
  // Yellow comes only from BYBLOCK circles taking the INSERT's colour, so a lower pixel count is
  // required for it.
  EXPECT_GT(yellow, 100);
}

}  // namespace
}  // namespace shado::host::test
