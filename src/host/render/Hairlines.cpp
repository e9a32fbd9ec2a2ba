#include "host/render/Hairlines.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

namespace shado::host {

namespace {

// x * a / 255 for the four 8-bit channels of x at once (a in 0..255).
inline unsigned byteMul(unsigned x, unsigned a) {
  unsigned t = (x & 0xff00ffu) * a;
  t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
  t &= 0xff00ffu;
  x = ((x >> 8) & 0xff00ffu) * a;
  x = x + ((x >> 8) & 0xff00ffu) + 0x800080u;
  x &= 0xff00ff00u;
  return x | t;
}

// The largest integer not above v (v well within the range of int).
inline int floorInt(double v) {
  const int i = static_cast<int>(v);
  return i > v ? i - 1 : i;
}

}  // namespace

std::optional<HairlinePlotter> HairlinePlotter::into(QPainter& painter) {
  QPaintDevice* device = painter.device();
  if (!device || device->devType() != QInternal::Image) return std::nullopt;
  auto* image = static_cast<QImage*>(device);
  const QImage::Format format = image->format();
  if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32) return std::nullopt;
  // Writing into an image shared with another would write into both (the painter made its
  // image its own when it began).
  if (!image->isDetached()) return std::nullopt;
  if (!painter.testRenderHint(QPainter::Antialiasing) || painter.hasClipping() ||
      painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0)
    return std::nullopt;
  const QTransform t = painter.deviceTransform();
  if (t.type() > QTransform::TxScale) return std::nullopt;
  HairlinePlotter p;
  p.bits_ = image->bits();
  p.stride_ = image->bytesPerLine();
  p.width_ = image->width();
  p.height_ = image->height();
  p.toDevice_ = t;
  p.opaqueImage_ = format == QImage::Format_RGB32;
  return p;
}

void HairlinePlotter::setColor(QRgb color) {
  const QRgb premultiplied = qPremultiply(color);
  for (unsigned a = 0; a < 256; ++a) {
    tint_[a] = byteMul(premultiplied, a);
    keep_[a] = static_cast<uint8_t>(255 - qAlpha(tint_[a]));
  }
}

inline void HairlinePlotter::blend(int x, int y, unsigned coverage) {
  if (static_cast<unsigned>(x) >= static_cast<unsigned>(width_) ||
      static_cast<unsigned>(y) >= static_cast<unsigned>(height_) || coverage == 0)
    return;
  QRgb& d = reinterpret_cast<QRgb*>(bits_ + y * stride_)[x];
  d = tint_[coverage] + byteMul(d, keep_[coverage]);
  if (opaqueImage_) d |= 0xff000000u;
}

void HairlinePlotter::line(QPointF a, QPointF b) {
  const double sx = toDevice_.m11(), sy = toDevice_.m22(), tx = toDevice_.dx(), ty = toDevice_.dy();
  double x0 = sx * a.x() + tx, y0 = sy * a.y() + ty, x1 = sx * b.x() + tx, y1 = sy * b.y() + ty;
  if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return;
  // Lines far outside the picture are not walked pixel by pixel.
  const double margin = 2;
  if (std::max(x0, x1) < -margin || std::min(x0, x1) > width_ + margin || std::max(y0, y1) < -margin ||
      std::min(y0, y1) > height_ + margin)
    return;
  // Walked along its longer axis (u), one step a pixel; v across.
  const bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
  if (steep) {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  // Lines crossing the whole picture are clipped to it along u first.
  const double limit = (steep ? height_ : width_) + margin, across = (steep ? width_ : height_) + margin;
  const double grad = x1 > x0 ? (y1 - y0) / (x1 - x0) : 0;
  const double us = std::max(x0 - 0.5, -margin), ue = std::min(x1 + 0.5, limit);
  if (!(us < ue)) return;
  const int c0 = floorInt(us), c1 = floorInt(std::ceil(ue)) - 1;
  // Every pixel it touches inside the picture (the rows of v from the lower end's less half a
  // pixel to the upper end's, and the one after): no pixel is checked.
  const double vlo = std::min(y0, y1) - 0.5, vhi = std::max(y0, y1) - 0.5;
  const bool inside = c0 >= 0 && c1 < (steep ? height_ : width_) && vlo >= 0 && vhi + 1 < (steep ? width_ : height_) - 1;
  if (inside) {
    if (steep)
      walk<true, false>(x0, y0, x1, grad, us, ue, c0, c1, across);
    else
      walk<false, false>(x0, y0, x1, grad, us, ue, c0, c1, across);
  } else {
    if (steep)
      walk<true, true>(x0, y0, x1, grad, us, ue, c0, c1, across);
    else
      walk<false, true>(x0, y0, x1, grad, us, ue, c0, c1, across);
  }
}

template <bool kSteep, bool kChecked>
inline void HairlinePlotter::walk(double x0, double y0, double x1, double grad, double us, double ue, int c0,
                                  int c1, double across) {
  const double margin = 2;
  // One column: the ink of `cover` of a pixel's width split between the two pixels nearest to v.
  auto column = [&](int c, double cover, double v) {
    if (kChecked && !(v > -margin && v < across)) return;
    const int r = kChecked ? floorInt(v) : static_cast<int>(v);
    const double f = v - r;
    const unsigned lo = static_cast<unsigned>(cover * (1 - f) * 255 + 0.5);
    const unsigned hi = static_cast<unsigned>(cover * f * 255 + 0.5);
    if constexpr (kChecked) {
      if (kSteep) {
        blend(r, c, lo);
        blend(r + 1, c, hi);
      } else {
        blend(c, r, lo);
        blend(c, r + 1, hi);
      }
    } else {
      QRgb* p = kSteep ? reinterpret_cast<QRgb*>(bits_ + c * stride_) + r : reinterpret_cast<QRgb*>(bits_ + r * stride_) + c;
      QRgb* q = kSteep ? p + 1 : reinterpret_cast<QRgb*>(reinterpret_cast<unsigned char*>(p) + stride_);
      *p = tint_[lo] + byteMul(*p, keep_[lo]);
      *q = tint_[hi] + byteMul(*q, keep_[hi]);
      if (opaqueImage_) *p |= 0xff000000u, *q |= 0xff000000u;
    }
  };
  // The end columns, which the line (with its caps) may cover in part, at the point of the line
  // over their middle or its end.
  auto end = [&](int c) {
    const double cover = std::min(c + 1.0, ue) - std::max(static_cast<double>(c), us);
    const double uc = std::clamp(c + 0.5, x0, x1);
    column(c, cover, y0 + grad * (uc - x0) - 0.5);
  };
  end(c0);
  if (c1 == c0) return;
  // The columns between are covered whole, their middles on the line.
  double v = y0 + grad * (c0 + 1.5 - x0) - 0.5;
  for (int c = c0 + 1; c < c1; ++c, v += grad) column(c, 1, v);
  end(c1);
}

}  // namespace shado::host
