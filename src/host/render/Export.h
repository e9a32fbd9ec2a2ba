// Pictures of a drawing: PNG, SVG and PDF, fitted to what the drawing shows, on white.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include "host/core/Document.h"
#include "host/render/Renderer.h"

namespace shado::host {

struct ExportOptions {
  ExportOptions() { render.background = RenderOptions::Background::White; }
  // Longer side of a PNG or SVG picture in pixels; the other side follows the drawing.
  int maxPixels = 2000;
  // Empty space around the drawing, a fraction of the picture size on every side.
  double margin = 0.04;
  // PDF: the page (ISO A sizes by name: "A4", "A3", ...) turned to suit the drawing, and
  // the resolution of its device units.
  QString pdfPage = QStringLiteral("A3");
  int pdfDpi = 600;
  RenderOptions render;  // white background unless changed
  QString title;         // SVG / PDF title
};

// The picture size (pixels) for a drawing of these world extents.
QSize pictureSize(const QRectF& extents, int maxPixels);

// Renders the drawing fitted into an image of the given size (ARGB32, background filled).
QImage renderImage(const Document& doc, QSize size, const ExportOptions& options = {});

// Each writes the file atomically (a temporary file renamed over the target) and throws
// std::runtime_error with the reason when the file cannot be written.
void exportPng(const Document& doc, const QString& path, const ExportOptions& options = {});
void exportSvg(const Document& doc, const QString& path, const ExportOptions& options = {});
void exportPdf(const Document& doc, const QString& path, const ExportOptions& options = {});

}  // namespace shado::host
