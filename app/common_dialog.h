// The shared file dialog dlgCommonDialog: one object serves Load Image and Save BTG As.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace skyloom {

// Set a title and a filter, then show it for opening or saving; the chosen file name comes
// back, or an empty name when the user cancels. It is Qt's own (not the desktop's) file dialog,
// modal over its owner, so tests can drive it through QApplication::activeModalWidget(). It opens
// in the folder of its last use, with no file name filled in, so that a picture's name is never
// offered as the name to save a mesh under.
class CommonDialog {
 public:
  explicit CommonDialog(QWidget* owner) : owner_(owner) {}

  void SetTitle(const QString& title) { title_ = title; }
  // Description and pattern pairs joined by vertical bars: "Image Files (*.*)|*.*". Several
  // patterns in one entry are separated by ";". As on Windows, "*.*" matches every file, also
  // one without a dot.
  void SetFilter(const QString& filter) { filter_ = filter; }
  // The folder the next showing opens in, in place of the folder of its last use.
  void SetFolder(const QString& folder) { folder_ = folder; }

  // Shows the dialog to open a file; the name typed need not exist (the caller reports it).
  QString ShowOpen();
  // Shows the dialog to save a file; Qt asks before an existing file is replaced.
  QString ShowSave();

  // The file name of the last showing: empty after a cancel.
  const QString& fileName() const { return fileName_; }

 private:
  QString Show(bool forSaving);

  QWidget* owner_;
  QString title_;
  QString filter_;
  QString fileName_;
  QString folder_;
};

// The Qt name filters of a filter in description|pattern form.
QStringList QtNameFilters(const QString& filter);

}  // namespace skyloom
