// Lines plotted straight into a picture against the painter's own anti-aliased hairlines, and the
// painters a plotter declines.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include <optional>

#include "RenderSupport.h"
#include "host/render/Hairlines.h"

namespace shado::host::test {

namespace {

struct Ink {
  double amount = 0, x = 0, y = 0;  // summed coverage (pixels' worth) and its centre
};

// The ink on a black picture drawn white, by its red channel.
Ink InkOf(const QImage& img) {
  Ink ink;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const double c = qRed(img.pixel(x, y)) / 255.0;
      ink.amount += c;
      ink.x += c * (x + 0.5);
      ink.y += c * (y + 0.5);
    }
  if (ink.amount > 0) ink.x /= ink.amount, ink.y /= ink.amount;
  return ink;
}

QImage Black(QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
  QImage img(40, 40, format);
  img.fill(Qt::black);
  return img;
}

}  // namespace

// Short lines at many slopes and sub-pixel positions (one pixel, a few, steep, backwards) leave
// about the ink of the painter's hairline with its caps, centred within half a pixel of its ink
// (where the painter's hairline straddles two rows the plot may take either); a line of no length
// is a dot on the pixel holding it.
TEST_F(RenderTest, PlottedLinesInkLikeThePaintersHairlines) {
  const QLineF lines[] = {{10.2, 10.7, 11.3, 10.9}, {10, 10, 13, 11}, {10, 10, 12, 10},
                          {12.6, 9.1, 10.2, 13.8},  {10.3, 20.5, 22.8, 17.2}, {25.5, 30.25, 14.75, 8.5},
                          {7.1, 7.9, 7.3, 12.6},    {0.5, 3.5, 30.5, 33.5}};
  for (const QLineF& l : lines) {
    SCOPED_TRACE(QStringLiteral("%1,%2 %3,%4").arg(l.x1()).arg(l.y1()).arg(l.x2()).arg(l.y2()).toStdString());
    QImage stroked = Black(), plotted = Black();
    {
      QPainter p(&stroked);
      p.setRenderHint(QPainter::Antialiasing);
      QPen pen(Qt::white, 1);
      pen.setCosmetic(true);
      pen.setCapStyle(Qt::RoundCap);
      p.setPen(pen);
      p.drawLine(l);
    }
    {
      QPainter p(&plotted);
      p.setRenderHint(QPainter::Antialiasing);
      std::optional<HairlinePlotter> plot = HairlinePlotter::into(p);
      ASSERT_TRUE(plot);
      plot->setColor(qRgb(255, 255, 255));
      plot->line(l.p1(), l.p2());
    }
    const Ink want = InkOf(stroked), got = InkOf(plotted);
    const double length = std::max(std::fabs(l.dx()), std::fabs(l.dy())) + 1;
    EXPECT_NEAR(got.amount, want.amount, 0.2 * want.amount + 0.3);
    EXPECT_NEAR(got.amount, length, 0.05 * length);  // a pixel's worth a column, caps included
    EXPECT_NEAR(got.x, want.x, 0.55);
    EXPECT_NEAR(got.y, want.y, 0.55);
    // The picture stays opaque.
    for (int y = 0; y < plotted.height(); ++y)
      for (int x = 0; x < plotted.width(); ++x) ASSERT_EQ(qAlpha(plotted.pixel(x, y)), 255);
  }
  QImage dot = Black();
  {
    QPainter p(&dot);
    p.setRenderHint(QPainter::Antialiasing);
    std::optional<HairlinePlotter> plot = HairlinePlotter::into(p);
    ASSERT_TRUE(plot);
    plot->setColor(qRgb(255, 255, 255));
    plot->line({10.5, 10.5}, {10.5, 10.5});
  }
  EXPECT_EQ(dot.pixel(10, 10), qRgb(255, 255, 255));
  EXPECT_NEAR(InkOf(dot).amount, 1, 1e-9);
}

// A translucent colour over another, a painter's scale (a picture of twice the pixels), and lines
// that leave the picture: blended over what is there, mapped, cut at the edges.
TEST_F(RenderTest, PlottedLinesBlendScaleAndStopAtTheEdges) {
  QImage img = Black(QImage::Format_RGB32);
  img.setDevicePixelRatio(2);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    std::optional<HairlinePlotter> plot = HairlinePlotter::into(p);
    ASSERT_TRUE(plot);
    plot->setColor(qRgba(255, 0, 0, 128));
    plot->line({5.25, 5.25}, {8.25, 5.25});  // device row 10, columns 10 to 16
    plot->setColor(qRgb(0, 0, 255));
    plot->line({-30, 1.25}, {60, 1.25});       // across and beyond the picture, device row 2
    plot->line({-1e12, 1e12}, {1e12, -1e12});  // far away but through it
    plot->line({1e9, 5}, {1e9 + 3, 6});        // far outside
  }
  const QRgb red = img.pixel(13, 10);
  EXPECT_NEAR(qRed(red), 128, 2);
  EXPECT_EQ(qBlue(red), 0);
  EXPECT_EQ(qRed(img.pixel(13, 20)), 0);
  for (int x = 0; x < img.width(); ++x) EXPECT_EQ(qBlue(img.pixel(x, 2)), 255) << x;
  EXPECT_EQ(qAlpha(img.pixel(13, 10)), 255);
}

// Where the plot would not be what the painter draws, no plotter: a picture with a straight
// alpha channel, another device, a clip, a rotation, a composition other than source over,
// drawing without anti-aliasing.
TEST_F(RenderTest, PlottersAreOnlyMadeForPicturesThePainterDrawsPlainly) {
  struct Case {
    const char* what;
    QImage::Format format;
    std::function<void(QPainter&)> set;
  };
  const std::vector<Case> cases = {
      {"premultiplied", QImage::Format_ARGB32_Premultiplied, [](QPainter&) {}},
      {"straight alpha", QImage::Format_ARGB32, [](QPainter&) {}},
      {"8-bit", QImage::Format_Grayscale8, [](QPainter&) {}},
      {"clipped", QImage::Format_ARGB32_Premultiplied, [](QPainter& p) { p.setClipRect(0, 0, 5, 5); }},
      {"rotated", QImage::Format_ARGB32_Premultiplied, [](QPainter& p) { p.rotate(10); }},
      {"composed", QImage::Format_ARGB32_Premultiplied,
       [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Multiply); }},
      {"translucent", QImage::Format_ARGB32_Premultiplied, [](QPainter& p) { p.setOpacity(0.5); }},
      {"aliased", QImage::Format_ARGB32_Premultiplied,
       [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QImage img(10, 10, c.format);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    c.set(p);
    EXPECT_EQ(HairlinePlotter::into(p).has_value(), std::string(c.what) == "premultiplied");
  }
}

}  // namespace shado::host::test
