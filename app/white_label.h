// The Help windows' labels: white text on a transparent background, over their pictures.
#pragma once

#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace skyloom {

// A label named `name` showing `text` in `font`, white, aligned to its top-left corner.
QLabel* MakeWhiteLabel(QWidget* parent, const char* name, const QString& text, const QFont& font);

}  // namespace skyloom
