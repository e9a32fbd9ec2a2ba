/*
 * Maps drawing coordinates, y up, to device pixels, y down, through a centre shown at the device's
 * middle and a scale in pixels per unit. Zooming and panning change only these two, and every
 * setter clamps the scale, so dividing by it stays finite.
 */
#include "host/render/ViewTransform.h"

#include <algorithm>
#include <cmath>

namespace shado::host {

namespace {
constexpr double kMinScale = 1e-12, kMaxScale = 1e12;
double clampScale(double s) {
  // A non-finite or non-positive scale becomes 1.
  if (!std::isfinite(s) || s <= 0) return 1;
  return std::clamp(s, kMinScale, kMaxScale);
}
}  // namespace

ViewTransform::ViewTransform(QSizeF deviceSize, QPointF center, double scale)
    : size_(deviceSize), center_(center), scale_(clampScale(scale)) {}

void ViewTransform::setScale(double s) { scale_ = clampScale(s); }

ViewTransform ViewTransform::fit(const QRectF& world, QSizeF deviceSize, double margin) {
  ViewTransform v;
  v.size_ = deviceSize;
  v.zoomExtents(world, margin);
  return v;
}

void ViewTransform::zoomExtents(const QRectF& world, double margin) {
  QRectF w = world.normalized();
  if (!std::isfinite(w.x()) || !std::isfinite(w.y()) || !std::isfinite(w.width()) ||
      !std::isfinite(w.height())) {
    w = QRectF(0, 0, 0, 0);
  }
  center_ = w.center();
  // Each axis keeps at least a tenth of the device. With an 800×600 device, margin 0.05 and a
  // 200×100 world, 720×540 is available, sx 3.6, sy 5.4, scale 3.6.
  margin = std::clamp(margin, 0.0, 0.45);
  double availW = size_.width() * (1 - 2 * margin), availH = size_.height() * (1 - 2 * margin);
  double ww = w.width(), wh = w.height();
  if (ww <= 0 && wh <= 0) {
    // A single point (or nothing): show ten units around it.
    ww = wh = 10;
  }
  // A zero extent on one axis leaves 1e300 there so the other decides; an empty device gives 0,
  // which clampScale turns into 1.
  double sx = ww > 0 ? availW / ww : 1e300;
  double sy = wh > 0 ? availH / wh : 1e300;
  scale_ = clampScale(std::min(sx, sy));
}

QPointF ViewTransform::toDevice(QPointF p) const {
  return {size_.width() / 2 + (p.x() - center_.x()) * scale_,
          size_.height() / 2 - (p.y() - center_.y()) * scale_};
}

QPointF ViewTransform::toWorld(QPointF d) const {
  return {center_.x() + (d.x() - size_.width() / 2) / scale_,
          center_.y() - (d.y() - size_.height() / 2) / scale_};
}

QTransform ViewTransform::worldToDevice() const {
  return QTransform(scale_, 0, 0, -scale_, size_.width() / 2 - center_.x() * scale_,
                    size_.height() / 2 + center_.y() * scale_);
}

QRectF ViewTransform::visibleWorld() const {
  QPointF a = toWorld({0, size_.height()}), b = toWorld({size_.width(), 0});
  return QRectF(a, b).normalized();
}

void ViewTransform::zoomAt(QPointF devicePoint, double factor) {
  // !(factor > 0) also rejects NaN.
  if (!(factor > 0) || !std::isfinite(factor)) return;
  QPointF anchor = toWorld(devicePoint);
  scale_ = clampScale(scale_ * factor);
  // Put the anchor back under the device point.
  QPointF now = toDevice(anchor);
  // Using the clamped scale keeps the anchor in place even when clamping changed the factor.
  center_ += QPointF((now.x() - devicePoint.x()) / scale_, -(now.y() - devicePoint.y()) / scale_);
}

void ViewTransform::panBy(QPointF d) {
  center_ -= QPointF(d.x() / scale_, -d.y() / scale_);
}

}  // namespace shado::host
