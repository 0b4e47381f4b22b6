// The shared file dialog on top of Qt's own QFileDialog.
#include "app/common_dialog.h"

#include <QFileDialog>

namespace skyloom {

// Pairs the parts split at '|': even parts are descriptions and odd parts are patterns. A
// description left without a pattern is dropped by the loop test. For example, "Image Files
// (*.*)|*.*" gives parts {"Image Files (*.*)", "*.*"}, which become "Image Files (*.*) (*)". An
// empty filter splits into one part and yields no filters.
QStringList QtNameFilters(const QString& filter) {
  QStringList nameFilters;
  const QStringList parts = filter.split('|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      pattern = pattern.trimmed();
      // Qt's "*.*" needs a dot in the name; "*" also matches names without one.
      if (pattern == "*.*") pattern = "*";
    }
    // Qt takes the patterns from the last parentheses; the dialog shows only the description.
    nameFilters << parts[i] + " (" + patterns.join(' ') + ")";
  }
  return nameFilters;
}

QString CommonDialog::ShowOpen() { return Show(false); }
QString CommonDialog::ShowSave() { return Show(true); }

QString CommonDialog::Show(bool forSaving) {
  QFileDialog dialog(owner_, title_, folder_);
  dialog.setObjectName("dlgCommonDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // AnyFile lets a name that does not exist come back, even when opening.
  dialog.setFileMode(QFileDialog::AnyFile);
  const QStringList nameFilters = QtNameFilters(filter_);
  // With no filters the dialog keeps Qt's default of showing every file.
  if (!nameFilters.isEmpty()) dialog.setNameFilters(nameFilters);

  // Cleared first, so a cancel or an empty selection returns an empty name.
  fileName_.clear();
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    fileName_ = dialog.selectedFiles().constFirst();
    // The folder is remembered only after an accepted choice; a cancel keeps the previous one.
    folder_ = dialog.directory().absolutePath();
  }
  return fileName_;
}

}  // namespace skyloom
