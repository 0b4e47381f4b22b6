// The splash window.
#include "app/splash_window.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "app/art.h"
#include "app/main_window.h"
#include "app/picture_view.h"
#include "app/twips_layout.h"

namespace skyloom {

// WA_DeleteOnClose frees the splash once Command1_Click closes it.
frmSplash::frmSplash() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName("frmSplash");
  setAttribute(Qt::WA_DeleteOnClose);
  SizeInTwips(this, 4500, 3000);

  auto* title = new PictureView(this);
  title->setObjectName("Image1");
  title->SetPicture(TitlePicture());
  PlaceInTwips(title, 0, 0, 4500, 3000);

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("Command1");
  ok->setAutoDefault(true);
  PlaceInTwips(ok, 3600, 2520, 735, 375);
  connect(ok, &QPushButton::clicked, this, &frmSplash::Command1_Click);
  // Together with autoDefault, the focus lets Enter press OK at once.
  ok->setFocus();

  // The splash is centred only when a primary screen exists. Otherwise it stays where Qt puts it.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect centred = rect();
    centred.moveCenter(screen->availableGeometry().center());
    move(centred.topLeft());
  }
}

void frmSplash::Command1_Click() {
  frmMain* main = LoadMainWindow();
  // The splash is not the last window: the main window takes over.
  setAttribute(Qt::WA_QuitOnClose, false);
  close();
  main->show();
}

}  // namespace skyloom
