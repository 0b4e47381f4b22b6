// The designed fonts, by face name and size in points, with Debian faces standing in for missing
// ones.
#pragma once

#include <QFont>
#include <QString>

namespace skyloom {

// The font of a designed control, e.g. DesignedFont("Trebuchet MS", 8.25, true). Faces that the
// system lacks (Trebuchet MS, MS Sans Serif, Arial) are drawn in Liberation Sans, or DejaVu Sans
// where that is missing too. Needs a QGuiApplication.
QFont DesignedFont(const QString& face, double points, bool bold = false);

}  // namespace skyloom
