// White labels for the Help windows.
#include "app/white_label.h"

#include <QPalette>

namespace skyloom {

QLabel* MakeWhiteLabel(QWidget* parent, const char* name, const QString& text, const QFont& font) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setFont(font);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Only the palette's text colour changes; a QLabel paints no background by default, so whatever
  // its parent draws shows through.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(palette);
  return label;
}

}  // namespace skyloom
