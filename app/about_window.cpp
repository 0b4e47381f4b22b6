// The About window: its text, controls and looks.
#include "app/about_window.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include "app/art.h"
#include "app/twips_layout.h"
#include "app/white_label.h"
#include "app/window_placement.h"
#include "platform/fonts.h"

namespace skyloom {
namespace {

// The About text, one list row per entry in this order; each empty string is a blank row that
// spaces the sections apart.
constexpr const char* kAboutLines[] = {
    "Skyloom v3",
    "",
    "",
    "",
    "Skyloom creates background meshes (BTG files) for the",
    "game from any picture file. It uses a progressive-mesh",
    "technique known as greedy insertion, which adds detail",
    "to the mesh where the picture is more complex. The",
    "result is of very high quality, and it takes one click.",
    "",
    "USE:",
    "",
    "Put a picture file into the folder that Skyloom runs",
    "from. Many picture formats are read; a plain JPEG",
    "picture will do.",
    "",
    "Choose how many vertices the finished BTG file will",
    "have. The default of 1000 gives about 1900 polygons.",
    "Fewer polygons make the game faster, at a cost in looks.",
    "",
    "Then choose File, Generate BTG. After a while the mesh",
    "is drawn over the picture; Redraw Mesh draws it again",
    "at any time.",
    "",
    "Then choose Save BTG As and a file name, which must end",
    "in the .BTG extension.",
    "",
    "Finally, run the file through the game's own background",
    "tool to add lights, stars and nebulae, and save it again",
    "there to obtain the game's lighting file.",
    "",
    "",
    "",
    "",
    "CREDITS:",
    "",
    "Thanks to the two researchers whose work on greedy",
    "insertion in the 1990s, and whose code, make the mesher",
    "fast, and to the programmer who ported that code from",
    "UNIX to Windows and DOS.",
    "",
    "Thank you for using Skyloom. May it prove useful!",
};

}  // namespace

// Decodes each entry of kAboutLines as UTF-8 in array order, so the list shows exactly as many
// rows as the array has entries.
QStringList frmAbout::AboutLines() {
  QStringList lines;
  for (const char* line : kAboutLines) lines << QString::fromUtf8(line);
  return lines;
}

// With CustomizeWindowHint only the listed hints apply, so the frame has a title and a close box
// but no minimise or maximise box. The background is loaded here, before any paintEvent can run.
frmAbout::frmAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      background_(AboutBackground()) {
  setObjectName("frmAbout");
  setWindowTitle("About Skyloom V3");
  setWindowIcon(WindowIcon());
  setModal(true);
  // Order matters: setFixedSize reads the pixel size that SizeInTwips has just set, so the dialog
  // can no longer be resized.
  SizeInTwips(this, 6255, 5820);
  setFixedSize(size());

  // The window icon in a small sunken box of light grey that fits itself to the picture.
  auto* icon = new QLabel(this);
  icon->setObjectName("picIcon");
  icon->setPixmap(IconPicture());
  icon->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  icon->setLineWidth(2);
  QPalette iconPalette = icon->palette();
  iconPalette.setColor(QPalette::Window, QColor(192, 192, 192));
  icon->setPalette(iconPalette);
  icon->setAutoFillBackground(true);
  // Only the position from PlaceInTwips counts; the next line replaces its 540 x 540 twip size
  // with the label's own size hint.
  PlaceInTwips(icon, 240, 240, 540, 540);
  icon->resize(icon->sizeHint());

  PlaceInTwips(MakeWhiteLabel(this, "Label1", "Skyloom", DesignedFont("Arial", 24, true)), 1320,
               120, 3615, 1695);
  QLabel* version =
      MakeWhiteLabel(this, "Label3", "Version 3", DesignedFont("MS Sans Serif", 13.5));
  // A dynamic Qt property, readable with property("index"); nothing in this file reads it.
  version->setProperty("index", 1);
  PlaceInTwips(version, 4080, 1560, 1575, 375);

  auto* list = new QListWidget(this);
  list->setObjectName("List1");
  list->setFont(DesignedFont("MS Sans Serif", 9.75));
  QPalette listPalette = list->palette();
  // Base is the list's background and Text its items' colour: white rows on black.
  listPalette.setColor(QPalette::Base, Qt::black);
  listPalette.setColor(QPalette::Text, Qt::white);
  list->setPalette(listPalette);
  list->addItems(AboutLines());
  PlaceInTwips(list, 240, 2040, 5775, 3180);

  auto* close = new QPushButton("Close", this);
  close->setObjectName("cmdOK");
  close->setFont(DesignedFont("Trebuchet MS", 12, true));
  // The default button is pressed by Enter. Its clicked signal goes to accept, which ends exec()
  // with QDialog::Accepted.
  close->setDefault(true);
  PlaceInTwips(close, 4320, 5280, 1695, 375);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // Keyboard focus starts on Close rather than on the list.
  close->setFocus();

  // Placed before it shows, so the dialog's own guess of the frame does not move it again.
  if (owner != nullptr) CentreOverOwner(this, owner);
}

// Draws the background unscaled from the top left corner; the child widgets paint over it
// afterwards.
void frmAbout::paintEvent(QPaintEvent*) { QPainter(this).drawPixmap(0, 0, background_); }

}  // namespace skyloom
