#include "host/render/AciColors.h"

#include <array>
#include <cmath>

namespace shado::host {
namespace {

// r, g, b in 0..255 of a hue (degrees), saturation and value (0..1), truncated like the
// classic table does.
QRgb hsv(double hue, double sat, double val) {
  double c = val * sat;
  double h = std::fmod(hue, 360.0) / 60.0;
  double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0: r = c; g = x; break;
    case 1: r = x; g = c; break;
    case 2: g = c; b = x; break;
    case 3: g = x; b = c; break;
    case 4: r = x; b = c; break;
    default: r = c; b = x; break;
  }
  double m = val - c;
  auto byte = [](double v) { return static_cast<int>(std::floor(v * 255.0 + 1e-9)); };
  return qRgb(byte(r + m), byte(g + m), byte(b + m));
}

std::array<QRgb, 256> buildTable() {
  std::array<QRgb, 256> t{};
  t[0] = qRgb(0, 0, 0);
  // 1..9: the primary and special colours.
  t[1] = qRgb(255, 0, 0);
  t[2] = qRgb(255, 255, 0);
  t[3] = qRgb(0, 255, 0);
  t[4] = qRgb(0, 255, 255);
  t[5] = qRgb(0, 0, 255);
  t[6] = qRgb(255, 0, 255);
  t[7] = qRgb(255, 255, 255);
  t[8] = qRgb(65, 65, 65);
  t[9] = qRgb(128, 128, 128);
  // 10..249: 24 hues 15 degrees apart, each in five brightness steps, full and half saturation.
  static constexpr double kValue[5] = {1.0, 0.65, 0.5, 0.3, 0.15};
  for (int i = 10; i <= 249; ++i) {
    int hueStep = i / 10 - 1;
    int k = i % 10;
    t[i] = hsv(hueStep * 15.0, (k % 2) ? 0.5 : 1.0, kValue[k / 2]);
  }
  // 250..255: a grey ramp.
  static constexpr int kGrey[6] = {51, 80, 105, 130, 190, 255};
  for (int i = 0; i < 6; ++i) t[250 + i] = qRgb(kGrey[i], kGrey[i], kGrey[i]);
  return t;
}

const std::array<QRgb, 256>& table() {
  static const std::array<QRgb, 256> t = buildTable();
  return t;
}

}  // namespace

QRgb aciRgb(int index) {
  if (index < 1 || index > 255) return qRgb(255, 255, 255);
  return table()[index];
}

QColor aciColor(int index, bool darkBackground) {
  if (index < 1 || index > 255 || index == 7)
    return darkBackground ? QColor(255, 255, 255) : QColor(0, 0, 0);
  return QColor(aciRgb(index));
}

}  // namespace shado::host
