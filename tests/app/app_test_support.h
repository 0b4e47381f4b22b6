// Helpers for the window tests: answering modal boxes and dialogs, and a loaded main window.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/main_window.h"

namespace skyloom::testing {

// The parent of every armed watcher.
inline QObject& Watchers() {
  static QObject* home = new QObject(qApp);
  return *home;
}

// Disarms the watchers that did not fire, so that none of them answers the next test's boxes.
inline void StopWatchers() { qDeleteAll(Watchers().children()); }

// Arms a watcher that runs `action` once on the modal widget of type T as soon as it shows. Arm
// it before the call that blocks; the action closes the widget, the test asserts afterwards.
// The watcher gives up after `timeoutMs`; ModalTest disarms what is left at the end of a test.
template <typename T>
void WhenModal(std::function<void(T*)> action, int timeoutMs = 10000) {
  auto* timer = new QTimer(&Watchers());
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, action, timeoutMs] {
    T* modal = qobject_cast<T*>(QApplication::activeModalWidget());
    if (modal == nullptr && !clock->hasExpired(timeoutMs)) return;
    timer->stop();
    timer->deleteLater();
    if (modal != nullptr) action(modal);
  });
  timer->start(10);
}

// What a message box showed.
struct SeenMessage {
  bool seen = false;
  QString text;
  QString title;
  QString details;  // the informative text under the text
  bool detailsArePlain = true;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QList<QAbstractButton*>::size_type buttonCount = 0;
  bool hasOk = false;
  int width = 0;       // of the box, in pixels
  int titleWidth = 0;  // of the title in the box's font
};

// Reads the next message box and presses its OK button.
inline std::shared_ptr<SeenMessage> CloseNextMessageBox() {
  auto seen = std::make_shared<SeenMessage>();
  WhenModal<QMessageBox>([seen](QMessageBox* box) {
    seen->seen = true;
    seen->text = box->text();
    seen->title = box->windowTitle();
    seen->details = box->informativeText();
    if (auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel")) {
      seen->detailsArePlain = label->textFormat() == Qt::PlainText;
    }
    seen->icon = box->icon();
    seen->buttonCount = box->buttons().size();
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    seen->hasOk = ok != nullptr;
    seen->width = box->width();
    seen->titleWidth = box->fontMetrics().horizontalAdvance(box->windowTitle());
    if (ok != nullptr) {
      ok->click();
    } else {
      box->reject();
    }
  });
  return seen;
}

// What a file dialog showed.
struct SeenFileDialog {
  bool seen = false;
  QString title;
  QStringList nameFilters;
  QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
  QString folder;  // the folder it opened in
};

// Answers the next file dialog with `fileName` (typed as a user would), or cancels it when
// `fileName` is empty.
inline std::shared_ptr<SeenFileDialog> AnswerNextFileDialog(const QString& fileName) {
  auto seen = std::make_shared<SeenFileDialog>();
  WhenModal<QFileDialog>([seen, fileName](QFileDialog* dialog) {
    seen->seen = true;
    seen->title = dialog->windowTitle();
    seen->nameFilters = dialog->nameFilters();
    seen->mode = dialog->acceptMode();
    seen->folder = dialog->directory().absolutePath();
    if (fileName.isEmpty()) {
      dialog->reject();
    } else {
      // Typed into the name box: selectFile() would change folders first, and the folder's
      // loading may clear the box again before the dialog is accepted.
      auto* nameBox = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (nameBox != nullptr) {
        nameBox->setText(fileName);
      } else {
        dialog->selectFile(fileName);
      }
      QMetaObject::invokeMethod(dialog, "accept");  // as the Open or Save button does
    }
  });
  return seen;
}

// The settings store of the test process (the test main points it at a scratch folder).
inline QSettings& TestSettings() {
  static QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Skyloom", "Skyloom");
  settings.sync();
  return settings;
}

inline void ClearSettings() {
  TestSettings().clear();
  TestSettings().sync();
}

// A test that answers modal boxes: closing windows does not end the test program, and watchers
// that did not fire are disarmed at the end.
class ModalTest : public ::testing::Test {
 protected:
  void SetUp() override { QApplication::setQuitOnLastWindowClosed(false); }
  void TearDown() override { StopWatchers(); }
};

// A main window created and loaded as the splash's OK does it, from an empty settings store.
class MainWindowTest : public ModalTest {
 protected:
  void SetUp() override {
    ModalTest::SetUp();
    ClearSettings();
    window = std::make_unique<frmMain>();
    window->Load();
  }
  void TearDown() override {
    window.reset();
    ClearSettings();
    ModalTest::TearDown();
  }

  template <typename T>
  T* Find(const char* name) const {
    return window->findChild<T*>(name);
  }

  std::unique_ptr<frmMain> window;
};

}  // namespace skyloom::testing
