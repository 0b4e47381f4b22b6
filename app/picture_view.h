// A picture view: stretches its picture over its whole rectangle, optionally inside a single line.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace skyloom {

class PictureView : public QWidget {
  Q_OBJECT

 public:
  explicit PictureView(QWidget* parent = nullptr);

  // Shows `picture` stretched to the view, whatever its own size and proportions.
  void SetPicture(const QImage& picture);
  const QImage& picture() const { return picture_; }

  // A single black line around the picture, one pixel wide, inside the view's rectangle.
  void SetSingleLineBorder(bool border);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // What paintEvent draws, the picture and the border, into `painter`, which paints this view's
  // rectangle at its device pixel ratio.
  void PaintPicture(QPainter& painter);

 private:
  QImage picture_;
  // The picture already stretched to the view, kept until the picture or the size changes.
  QPixmap stretched_;
  bool border_ = false;
};

}  // namespace skyloom
