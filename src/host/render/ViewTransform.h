// Maps drawing (world) coordinates to a device (pixels, page points) and back.
// World y points up, device y down. The scale is uniform (a CAD view never distorts).
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace shado::host {

class ViewTransform {
 public:
  ViewTransform() = default;
  // Device of the given size with the world point `center` in its middle at `scale`
  // device units per drawing unit.
  ViewTransform(QSizeF deviceSize, QPointF center, double scale);

  // The largest scale that shows the world rectangle (x/y ranges; see Renderer::extents)
  // inside the device, leaving `margin` (a fraction of the device size) on every side.
  // An empty or degenerate rectangle still gives a usable view.
  static ViewTransform fit(const QRectF& world, QSizeF deviceSize, double margin = 0.05);
  void zoomExtents(const QRectF& world, double margin = 0.05);

  QSizeF deviceSize() const { return size_; }
  void setDeviceSize(QSizeF size) { size_ = size; }
  QPointF center() const { return center_; }
  void setCenter(QPointF world) { center_ = world; }
  double scale() const { return scale_; }
  void setScale(double deviceUnitsPerDrawingUnit);

  QPointF toDevice(QPointF world) const;
  QPointF toWorld(QPointF device) const;
  QTransform worldToDevice() const;
  // The world rectangle that the device shows (x/y ranges).
  QRectF visibleWorld() const;

  // Zooms by `factor` (> 1 enlarges) keeping the world point under `devicePoint` in place.
  void zoomAt(QPointF devicePoint, double factor);
  // Moves the picture by a device offset (a drag of the mouse).
  void panBy(QPointF deviceDelta);

 private:
  QSizeF size_{1, 1};
  QPointF center_;
  double scale_ = 1;
};

}  // namespace shado::host
