/*
 * Turns a preview picture's line list into a square image once per picture; the widget then only
 * copies that cached image on each repaint, and setPicture repaints the image before asking for an
 * update.
 */
#include "app/gui/PreviewImage.h"

#include <QPainter>

namespace shado::gui {

QImage PaintPreview(const preview::TPreviewPicture& picture) {
  QImage img(picture.size, picture.size, QImage::Format_RGB32);
  img.fill(Qt::black);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  for (const auto& l : picture.pixels) {
    QPen pen{QColor::fromRgb(preview::WireRgb(l.kind))};
    pen.setWidth(1);
    // A cosmetic pen stays one pixel wide whatever transform the painter has.
    pen.setCosmetic(true);
    p.setPen(pen);
    p.drawLine(l.x1, l.y1, l.x2, l.y2);
  }
  return img;
}

PreviewImage::PreviewImage(int size, QWidget* parent) : QWidget(parent) {
  setFixedSize(size, size);
  picture_.size = size;
  image_ = PaintPreview(picture_);
}

void PreviewImage::setPicture(const preview::TPreviewPicture& picture) {
  picture_ = picture;
  image_ = PaintPreview(picture_);
  update();
}

void PreviewImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, image_);
}

}  // namespace shado::gui
