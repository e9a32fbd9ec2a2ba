// Helpers of the renderer tests: a Qt application for fonts, small documents, pixel probes.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "DxfSamples.h"
#include "host/core/Document.h"
#include "host/core/Dxf.h"
#include "host/render/Headless.h"
#include "host/render/Renderer.h"

namespace shado::host::test {

class RenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ensureGuiApplication(); }
};

// Hands every sample drawing the loader takes to `use` (refused ones are the loader's business),
// under a trace naming it; the count of those `use` says it drew.
inline int ForEachSampleDrawing(const std::function<bool(const Document&)>& use) {
  int drawn = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SHADO_DXF_SAMPLES_DIR)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".dxf" && ext != ".DXF") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::unique_ptr<Document> doc;
    try {
      doc = Document::load(entry.path().string());
    } catch (const DxfError&) {
      continue;
    }
    drawn += use(*doc);
  }
  return drawn;
}

// Renders `doc` into a size x size image with a fixed view (centre, pixels per unit).
inline QImage draw(const Document& doc, QPointF center, double scale, const RenderOptions& o = {},
                   int size = 200) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(Qt::magenta);  // render() must paint the background itself
  QPainter p(&img);
  Renderer(doc).render(p, ViewTransform(QSizeF(size, size), center, scale), o);
  p.end();
  return img;
}

// The pixel under a world point.
inline QColor at(const QImage& img, QPointF center, double scale, QPointF world) {
  QPointF d = ViewTransform(QSizeF(img.width(), img.height()), center, scale).toDevice(world);
  return img.pixelColor(static_cast<int>(d.x()), static_cast<int>(d.y()));
}

inline bool near(const QColor& a, const QColor& b, int tol = 40) {
  return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
         std::abs(a.blue() - b.blue()) <= tol;
}

// The rectangle of pixels that differ from the background (null when none).
inline QRect ink(const QImage& img, QColor background) {
  int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (!near(img.pixelColor(x, y), background, 60)) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

}  // namespace shado::host::test
