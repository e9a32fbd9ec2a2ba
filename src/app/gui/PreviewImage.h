// The 148 x 148 picture of the wire preview: black, with the wires in their colours, one pixel wide.
#pragma once

#include <QImage>
#include <QWidget>

#include "app/preview/WirePreview.h"

namespace shado::gui {

class PreviewImage : public QWidget {
  Q_OBJECT
 public:
  explicit PreviewImage(int size, QWidget* parent = nullptr);
  void setPicture(const preview::TPreviewPicture& picture);
  const preview::TPreviewPicture& picture() const { return picture_; }
  const QImage& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  preview::TPreviewPicture picture_;
  QImage image_;
};

// Paints a picture into an image of its size (black background, no antialiasing).
QImage PaintPreview(const preview::TPreviewPicture& picture);

}  // namespace shado::gui
