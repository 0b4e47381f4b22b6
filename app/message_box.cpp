// The message box of every checked failure.
#include "app/message_box.h"

#include <QMessageBox>

namespace skyloom {

void ShowMessage(QWidget* parent, const QString& text, const QString& title) {
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
  // Plain text, so that nothing in a message is read as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace skyloom
