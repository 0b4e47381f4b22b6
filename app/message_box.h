// Skyloom's message boxes: modal, an OK button only, no icon.
#pragma once

#include <QString>
#include <QWidget>

namespace skyloom {

// Shows `text` under the title `title`, both exactly as given (leading and trailing blanks
// included), with `details` below the text when not empty, and returns when the user has pressed
// OK or closed the box.
void ShowMessage(QWidget* parent, const QString& text, const QString& title,
                 const QString& details = QString());

}  // namespace skyloom
