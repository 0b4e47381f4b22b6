// Designed fonts and the substitutes for the Windows faces that Linux does not have.
#include "platform/fonts.h"

#include <QFontInfo>
#include <QStringList>

namespace skyloom {
namespace {

// Percent of the normal width.
constexpr int kTrebuchetStretch = 93;

// Liberation Sans has the widths of Arial, close to the other two faces; DejaVu Sans is wider but
// always there.
void InstallSubstitutesOnce() {
  static const bool installed = [] {
    const QStringList substitutes = {"Liberation Sans", "DejaVu Sans"};
    for (const char* face : {"Trebuchet MS", "MS Sans Serif", "Arial"}) {
      QFont::insertSubstitutions(face, substitutes);
    }
    return true;
  }();
  (void)installed;
}

}  // namespace

QFont DesignedFont(const QString& face, double points, bool bold) {
  InstallSubstitutesOnce();
  QFont font(face);
  font.setPointSizeF(points);
  font.setBold(bold);
  // Trebuchet MS runs narrower than its substitutes; condensing them a little keeps the designed
  // captions inside their controls.
  if (face == "Trebuchet MS" && QFontInfo(font).family() != face)
    font.setStretch(kTrebuchetStretch);
  return font;
}

}  // namespace skyloom
