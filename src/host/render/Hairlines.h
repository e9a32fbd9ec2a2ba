// Anti-aliased lines one device pixel wide plotted straight into the 32-bit picture a painter
// draws on. The painter's own stroker spends most of a frame on setting up each line, which
// for the hundreds of thousands of strokes of a pixel or two that a dense drawing shows at
// its extents is far more than the few pixels each covers. A line here is the painter's
// cosmetic hairline with its caps: each column (row, for a steep line) of pixels it passes
// gets one pixel's worth of ink split between the two pixels nearest to it, and the half pixel
// past each end is drawn too.
#pragma once

#include <QPointF>
#include <QRgb>
#include <QTransform>
#include <array>
#include <cstdint>
#include <cstddef>
#include <optional>

class QPainter;

namespace shado::host {

class HairlinePlotter {
 public:
  // A plotter for what the painter draws on, or none when it cannot plot there: the device is
  // not a 32-bit RGB image (premultiplied or opaque) of its own, the painter maps beyond a scale
  // and offset, clips, composes other than source over, draws translucent or aliased.
  static std::optional<HairlinePlotter> into(QPainter& painter);

  // The colour of the lines that follow (not premultiplied).
  void setColor(QRgb color);
  // A line between two points of the painter's coordinates; the pixels outside the picture are
  // left out.
  void line(QPointF a, QPointF b);

 private:
  HairlinePlotter() = default;
  void blend(int x, int y, unsigned coverage);
  // The columns c0..c1 of a line along u (x, or y when steep) from (x0, y0) to x1, v across;
  // unchecked: every pixel it touches is known to be inside the picture.
  template <bool kSteep, bool kChecked>
  void walk(double x0, double y0, double x1, double grad, double us, double ue, int c0, int c1, double across);

  unsigned char* bits_ = nullptr;
  std::ptrdiff_t stride_ = 0;
  int width_ = 0, height_ = 0;
  QTransform toDevice_;
  // The colour (premultiplied) at each coverage, and what it leaves of the pixel under it.
  std::array<QRgb, 256> tint_{};
  std::array<uint8_t, 256> keep_{};
  bool opaqueImage_ = false;
};

}  // namespace shado::host
