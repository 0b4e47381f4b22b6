// The message box of every checked failure.
#include "app/message_box.h"

#include <QLabel>
#include <QMessageBox>

namespace skyloom {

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
  box.exec();
}

}  // namespace skyloom
