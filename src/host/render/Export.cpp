/*
 * Writes PNG, SVG and PDF pictures of a document, and renders it into an image. Each export
 * measures the drawing's extents with a Renderer and fits a ViewTransform to them with the
 * options' margin. It then renders into an in-memory buffer and hands that buffer to
 * writeAtomically. As a result, a failed encode or write throws std::runtime_error, and the target
 * file keeps its old contents. pictureSize picks the pixel size of PNG and SVG pictures from the
 * extents.
 */
#include "host/render/Export.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace shado::host {

namespace {

QRectF drawingExtents(const Document& doc, const ExportOptions& o) {
  return Renderer(doc).extents(o.render);
}

// QSaveFile writes to a temporary file and replaces the target only on commit(). A short write or
// a failed commit throws with the device's error text.
void writeAtomically(const QString& path, const QByteArray& data, const char* what) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    throw std::runtime_error(std::string("cannot write ") + what + " file '" + path.toStdString() +
                             "': " + f.errorString().toStdString());
  if (f.write(data) != data.size() || !f.commit())
    throw std::runtime_error(std::string("cannot write ") + what + " file '" + path.toStdString() +
                             "': " + f.errorString().toStdString());
}

}  // namespace

// For example, extents of 300 x 100 with maxPixels 2000 give an aspect of 3 and a minimum side of
// 100, so the size is 2000 x 667. A 1000:1 drawing is clamped to an aspect of 20 and gives 2000 x
// 100.
QSize pictureSize(const QRectF& extents, int maxPixels) {
  maxPixels = std::clamp(maxPixels, 16, 30000);
  double w = std::fabs(extents.width()), h = std::fabs(extents.height());
  // The negated tests also treat NaN sides as empty, and fully empty extents give a square
  // picture.
  if (!(w > 0) && !(h > 0)) return {maxPixels, maxPixels};
  // A zero side becomes one hundredth of the other, so a flat line still gets a thin picture
  // rather than a division by zero.
  if (!(w > 0)) w = h / 100;
  if (!(h > 0)) h = w / 100;
  double aspect = std::clamp(w / h, 0.05, 20.0);
  int minSide = std::max(16, maxPixels / 20);
  if (aspect >= 1)
    return {maxPixels, std::max(minSide, static_cast<int>(std::lround(maxPixels / aspect)))};
  return {std::max(minSide, static_cast<int>(std::lround(maxPixels * aspect))), maxPixels};
}

QImage renderImage(const Document& doc, QSize size, const ExportOptions& o) {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Renderer::backgroundColor(o.render));
  QPainter p(&img);
  ViewTransform view = ViewTransform::fit(drawingExtents(doc, o), QSizeF(size), o.margin);
  Renderer(doc).render(p, view, o.render);
  p.end();
  return img;
}

void exportPng(const Document& doc, const QString& path, const ExportOptions& o) {
  QImage img = renderImage(doc, pictureSize(drawingExtents(doc, o), o.maxPixels), o);
  QByteArray data;
  QBuffer buf(&data);
  buf.open(QIODevice::WriteOnly);
  if (!img.save(&buf, "PNG")) throw std::runtime_error("cannot encode the PNG picture");
  writeAtomically(path, data, "PNG");
}

void exportSvg(const Document& doc, const QString& path, const ExportOptions& o) {
  QRectF ext = drawingExtents(doc, o);
  QSize size = pictureSize(ext, o.maxPixels);
  QByteArray data;
  QBuffer buf(&data);
  buf.open(QIODevice::WriteOnly);
  QSvgGenerator gen;
  gen.setOutputDevice(&buf);
  gen.setSize(size);
  gen.setViewBox(QRect(QPoint(0, 0), size));
  gen.setResolution(96);
  gen.setTitle(o.title);
  gen.setDescription(QStringLiteral("Drawing exported by Shado"));
  // The copy keeps the caller's options unchanged.
  ExportOptions so = o;
  so.render.textAsPaths = true;  // the picture must not depend on the viewer's fonts
  {
    QPainter p;
    if (!p.begin(&gen)) throw std::runtime_error("cannot start the SVG picture");
    Renderer(doc).render(p, ViewTransform::fit(ext, QSizeF(size), o.margin), so.render);
    p.end();
  }
  writeAtomically(path, data, "SVG");
}

void exportPdf(const Document& doc, const QString& path, const ExportOptions& o) {
  QRectF ext = drawingExtents(doc, o);
  QByteArray data;
  QBuffer buf(&data);
  buf.open(QIODevice::WriteOnly);
  {
    QPdfWriter pdf(&buf);
    QPageSize::PageSizeId id = QPageSize::A3;
    // A name outside A0 to A5 keeps A3, and names match regardless of case.
    for (auto [name, pid] : {std::pair{"A0", QPageSize::A0}, {"A1", QPageSize::A1}, {"A2", QPageSize::A2},
                             {"A3", QPageSize::A3}, {"A4", QPageSize::A4}, {"A5", QPageSize::A5}})
      if (o.pdfPage.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) id = pid;
    // Width equal to height, and NaN extents, count as landscape because the comparison is false.
    bool landscape = !(ext.height() > ext.width());
    pdf.setPageSize(QPageSize(id));
    pdf.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(std::clamp(o.pdfDpi, 72, 2400));
    pdf.setTitle(o.title);
    pdf.setCreator(QStringLiteral("Shado"));
    QPainter p;
    if (!p.begin(&pdf)) throw std::runtime_error("cannot start the PDF document");
    QSizeF page(pdf.width(), pdf.height());
    RenderOptions ro = o.render;
    // Lines of about 0.1 mm on paper.
    ro.lineWidth = o.render.lineWidth * std::max(1.0, pdf.resolution() / 254.0);
    Renderer(doc).render(p, ViewTransform::fit(ext, page, o.margin), ro);
    p.end();
  }
  writeAtomically(path, data, "PDF");
}

}  // namespace shado::host
