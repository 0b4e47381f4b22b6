// The message box of every checked failure.
#include "app/message_box.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSpacerItem>

#include "platform/twips.h"

namespace skyloom {
namespace {

// The window manager draws the title in the caption bar beside its own icon and buttons, often in
// a bolder, larger face; a box narrower than that cuts the title ("Mesh Pr..."). Room for them:
// 1800 twips, and a quarter more than the title's width in the box's own font.
constexpr int kCaptionButtonsTwips = 1800;
constexpr double kCaptionFontGrowth = 1.25;

}  // namespace

void ShowMessage(QWidget* parent, const QString& text, const QString& title,
                 const QString& details) {
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
  // Plain text, so that nothing in a message is read as markup.
  box.setTextFormat(Qt::PlainText);
  if (!details.isEmpty()) {
    box.setInformativeText(details);
    // The box's own label for it, which would otherwise read text that looks like markup so.
    if (auto* label = box.findChild<QLabel*>("qt_msgbox_informativelabel")) {
      label->setTextFormat(Qt::PlainText);
    }
  }
  // Wide enough for the title: a spacer across the box's whole grid.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const int width =
        static_cast<int>(box.fontMetrics().horizontalAdvance(title) * kCaptionFontGrowth) +
        TwipsToPixels(kCaptionButtonsTwips);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  box.exec();
}

}  // namespace skyloom
