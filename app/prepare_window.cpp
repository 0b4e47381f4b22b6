// The Prepare Picture window: controls, the preview of the preparation, Apply and Revert.
#include "app/prepare_window.h"

#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/art.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "app/window_placement.h"
#include "platform/picture_image.h"
#include "platform/settings_store.h"
#include "prepare/prepare_picture.h"

namespace skyloom {
namespace {

// The before and after views, each at half the grid's size.
constexpr int kViewWidth = 320;
constexpr int kViewHeight = 240;

// A strength box whose lowest value, one step under the strength's own range, reads "Auto".
QDoubleSpinBox* StrengthBox(QWidget* parent, const char* name, double least, double most,
                            double step, const char* suffix) {
  auto* box = new QDoubleSpinBox(parent);
  box->setObjectName(name);
  // The range starts one step under `least`, and that extra value is the one shown as "Auto": the
  // stars box, with least 1 and step 1, runs from 0 to kMaxStarSize, and 0 reads Auto.
  box->setRange(least - step, most);
  box->setSingleStep(step);
  // One decimal for a fractional step such as the smoothing's 0.1, none for whole steps.
  box->setDecimals(step < 1 ? 1 : 0);
  box->setSpecialValueText("Auto");
  box->setSuffix(suffix);
  // Without tracking, valueChanged comes only when typing ends, not at every keystroke, so a
  // half-typed number neither writes the settings nor asks for a preparation.
  box->setKeyboardTracking(false);
  return box;
}

Strength StrengthOf(const QDoubleSpinBox* box) {
  // Only the minimum means Auto: with smoothing's least 0 and step 0.1, -0.1 reads Auto while 0 is
  // an explicit zero.
  return box->value() == box->minimum() ? Strength::Auto() : Strength::Of(box->value());
}

void Show(QDoubleSpinBox* box, const Strength& strength) {
  // setValue clamps to the box's range, so a kept value below `least` comes back as the minimum,
  // which reads Auto.
  box->setValue(strength.automatic ? box->minimum() : strength.value);
}

QCheckBox* StepBox(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  return box;
}

// "Auto" (only where the picture shows the fault) or "Always".
QComboBox* WhenBox(QWidget* parent, const char* name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  // Index 0 is Auto and index 1 Always; Settings and ShowSettings rely on that order.
  box->addItems({"Auto", "Always"});
  return box;
}

// The sky model drawn over `picture` (its levels raised four times, so that a faint glow shows),
// half covering it, and each trail as a red line over it.
QImage WithSkyModelAndTrails(const QImage& picture, const PrepareReport& report) {
  // Scaled to the working size so that the trails' coordinates and the sky model line up with it,
  // and made RGB32 so that QPainter can paint on it whatever the loaded picture's format.
  QImage shown = picture
                     .scaled(report.workingWidth, report.workingHeight, Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_RGB32);
  QPainter painter(&shown);
  if (!report.skyModel.empty()) {
    QImage model = QImageOf(report.skyModel).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < model.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(model.scanLine(y));
      // Each channel times four, clipped at 255: a level of 40 shows as 160, and 70 or more as
      // 255.
      for (int x = 0; x < model.width(); ++x)
        line[x] = qRgb(std::min(255, 4 * qRed(line[x])), std::min(255, 4 * qGreen(line[x])),
                       std::min(255, 4 * qBlue(line[x])));
    }
    painter.setOpacity(0.5);
    painter.drawImage(0, 0, model);
    painter.setOpacity(1);
  }
  painter.setRenderHint(QPainter::Antialiasing);
  for (const TrailLine& trail : report.trails) {
    // Two pixels wider than the trail found, and never under 2: a trail 0.5 wide is drawn 2.5
    // wide.
    painter.setPen(QPen(Qt::red, std::max(2.0, trail.width + 2)));
    painter.drawLine(QPointF(trail.x0, trail.y0), QPointF(trail.x1, trail.y1));
  }
  return shown;
}

// What Auto found beyond the line of figures above it, in two lines: the sky model and
// vignetting; hot pixels, trails, JPEG blocking and the seam.
QString SkyModelFigures(const PrepareReport& report) {
  // Each arg fills the lowest-numbered marker still left, so the order of the arg calls must
  // follow the numbers in the text.
  return QString(
             "Sky model: rises %1 levels, cast red %2, green %3, blue %4; vignetting %5%\n%6 hot "
             "pixels, %7 trails removed; JPEG blocking %8 (%9); seam %10 levels, sides faded %11%")
      .arg(report.skyRise, 0, 'f', 1)
      .arg(report.skyCast[0], 0, 'f', 1)
      .arg(report.skyCast[1], 0, 'f', 1)
      .arg(report.skyCast[2], 0, 'f', 1)
      .arg(report.vignettingPercent, 0, 'f', 0)
      .arg(report.hotPixels)
      .arg(report.trails.size())
      .arg(report.jpegSoftened ? "softened" : "left")
      .arg(report.blockiness, 0, 'f', 2)
      .arg(report.seamDifference, 0, 'f', 1)
      .arg(report.sidesPercent, 0, 'f', 1);
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

frmPrepare::frmPrepare(frmMain* owner) : QWidget(owner, kOwnedWindowFlags), owner_(owner) {
  setObjectName("frmPrepare");
  setWindowTitle("Prepare Picture");
  setWindowIcon(WindowIcon());

  picBefore_ = new PictureView(this);
  picBefore_->setObjectName("picBefore");
  picBefore_->setFixedSize(kViewWidth, kViewHeight);
  picAfter_ = new PictureView(this);
  picAfter_->setObjectName("picAfter");
  picAfter_->setFixedSize(kViewWidth, kViewHeight);
  auto* views = new QGridLayout;
  views->addWidget(new QLabel("Loaded picture", this), 0, 0);
  views->addWidget(new QLabel("Prepared", this), 0, 1);
  views->addWidget(picBefore_, 1, 0);
  views->addWidget(picAfter_, 1, 1);

  // The steps in the order they run, each with its strengths.
  chkBlack_ = StepBox(this, "chkBlack", "1. Black point");
  // Each strength box starts one step under its range's least value, so the black level's Auto
  // sits at -1 and the stars' at 0.
  spnBlack_ = StrengthBox(this, "spnBlack", 0, kMaxBlackLevel, 1, "");
  chkDenoise_ = StepBox(this, "chkDenoise", "2. Denoise");
  spnDenoise_ = StrengthBox(this, "spnDenoise", 0, kMaxDenoise, 1, "");
  spnSmooth_ = StrengthBox(this, "spnSmooth", 0, kMaxSmoothing, 0.1, " px");
  chkStars_ = StepBox(this, "chkStars", "3. Remove stars");
  spnStars_ = StrengthBox(this, "spnStars", 1, kMaxStarSize, 1, " px");
  chkEdges_ = StepBox(this, "chkEdges", "4. Edges");
  spnSides_ = StrengthBox(this, "spnSides", 0, kMaxFadePercent, 1, "%");
  spnPoles_ = StrengthBox(this, "spnPoles", 0, kMaxFadePercent, 1, "%");
  chkLines_ = StepBox(this, "chkLines", "Remove lines along the edges");
  chkJpeg_ = StepBox(this, "chkJpeg", "Soften JPEG blocking");
  cboJpeg_ = WhenBox(this, "cboJpeg");
  chkHot_ = StepBox(this, "chkHot", "Hot pixels");
  spnHot_ = StrengthBox(this, "spnHot", 1, kMaxHotLevel, 1, "");
  chkVignetting_ = StepBox(this, "chkVignetting", "Vignetting");
  spnVignetting_ = StrengthBox(this, "spnVignetting", 0, kMaxVignetting, 1, "%");
  chkTrails_ = StepBox(this, "chkTrails", "Remove trails");
  cboTrails_ = WhenBox(this, "cboTrails");
  auto* steps = new QGridLayout;
  // Columns: the step's check box, a label and its strength, then, where the step has one, a
  // second label and strength.
  const auto row = [&](int at, QCheckBox* step, const char* first, QDoubleSpinBox* firstBox,
                       const char* second, QDoubleSpinBox* secondBox) {
    steps->addWidget(step, at, 0);
    steps->addWidget(new QLabel(first, this), at, 1);
    steps->addWidget(firstBox, at, 2);
    if (secondBox != nullptr) {
      steps->addWidget(new QLabel(second, this), at, 3);
      steps->addWidget(secondBox, at, 4);
    }
  };
  row(0, chkBlack_, "sky level", spnBlack_, nullptr, nullptr);
  row(1, chkDenoise_, "strength", spnDenoise_, "smoothing", spnSmooth_);
  row(2, chkStars_, "largest star", spnStars_, nullptr, nullptr);
  row(3, chkEdges_, "fade sides", spnSides_, "fade poles", spnPoles_);
  // Edge lines belong to the Edges step: indented one column and across the four strength columns.
  steps->addWidget(chkLines_, 4, 1, 1, 4);
  // The faults of amateur photographs, each in its place in the order the steps run (see
  // PrepareSettings).
  const auto faultRow = [&](int at, QCheckBox* step, const char* label, QWidget* box) {
    steps->addWidget(step, at, 0);
    steps->addWidget(new QLabel(label, this), at, 1);
    steps->addWidget(box, at, 2);
  };
  faultRow(5, chkJpeg_, "when", cboJpeg_);
  faultRow(6, chkHot_, "above neighbours", spnHot_);
  faultRow(7, chkVignetting_, "corners lose", spnVignetting_);
  faultRow(8, chkTrails_, "when", cboTrails_);

  lblFound_ = new QLabel(this);
  lblFound_->setObjectName("lblFound");
  lblSkyModel_ = new QLabel(this);
  lblSkyModel_->setObjectName("lblSkyModel");
  // Room for the figures before the first answer arrives, so that the window opens at the size
  // they need: one line of what was found, two of the sky model.
  lblFound_->setMinimumHeight(fontMetrics().lineSpacing());
  lblSkyModel_->setMinimumHeight(2 * fontMetrics().lineSpacing());
  chkShowFound_ = StepBox(this, "chkShowFound", "Show sky model and trails");
  // Only the before view is redrawn, from the answer already in; no new preparation is asked for.
  connect(chkShowFound_, &QCheckBox::toggled, this, &frmPrepare::ShowBefore);

  auto* buttons = new QHBoxLayout;
  QPushButton* cmdAuto = Button(this, "cmdAuto", "A&uto");
  QPushButton* cmdApply = Button(this, "cmdApply", "&Apply");
  QPushButton* cmdRevert = Button(this, "cmdRevert", "&Revert to Loaded Picture");
  QPushButton* cmdSave = Button(this, "cmdSave", "&Save as PNG\u2026");
  QPushButton* cmdClose = Button(this, "cmdClose", "&Close");
  for (QPushButton* button : {cmdAuto, cmdApply, cmdRevert, cmdSave, cmdClose})
    buttons->addWidget(button);
  connect(cmdAuto, &QPushButton::clicked, this, &frmPrepare::cmdAuto_Click);
  connect(cmdApply, &QPushButton::clicked, this, &frmPrepare::cmdApply_Click);
  connect(cmdRevert, &QPushButton::clicked, this, &frmPrepare::cmdRevert_Click);
  connect(cmdSave, &QPushButton::clicked, this, &frmPrepare::cmdSave_Click);
  connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);

  // The controls scroll where the screen is too small for them all.
  auto* content = new QWidget;
  content->setObjectName("content");
  auto* layout = new QVBoxLayout(content);
  layout->addLayout(views);
  layout->addLayout(steps);
  layout->addWidget(lblFound_);
  layout->addWidget(lblSkyModel_);
  layout->addWidget(chkShowFound_);
  layout->addLayout(buttons);

  // Every control goes to SettingsChanged, which writes the settings and, while the window shows,
  // asks for a new preparation.
  for (QCheckBox* box : {chkBlack_, chkDenoise_, chkStars_, chkEdges_, chkLines_, chkJpeg_, chkHot_,
                         chkVignetting_, chkTrails_})
    connect(box, &QCheckBox::toggled, this, &frmPrepare::SettingsChanged);
  for (QDoubleSpinBox* box : {spnBlack_, spnDenoise_, spnSmooth_, spnStars_, spnSides_, spnPoles_,
                              spnHot_, spnVignetting_})
    connect(box, &QDoubleSpinBox::valueChanged, this, &frmPrepare::SettingsChanged);
  for (QComboBox* box : {cboJpeg_, cboTrails_})
    connect(box, &QComboBox::currentIndexChanged, this, &frmPrepare::SettingsChanged);
  // Answers arrive here, each tagged with the number of the request it answers.
  connect(&worker_, &PrepareWorker::Prepared, this, &frmPrepare::ShowPrepared);

  // Settings kept under "auto"; when they cannot be read or parsed, Auto's own. ShowSettings ends
  // in SettingsChanged, which writes them back, but asks for nothing yet, as the window is still
  // hidden.
  const Result<PrepareSettings> kept = ParsePrepareSettings(ReadPrepareSteps("auto"));
  ShowSettings(kept.ok() ? kept.value() : AutoPreparation());

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  auto* window = new QVBoxLayout(this);
  window->setContentsMargins(0, 0, 0, 0);
  window->addWidget(scroll);

  // Opens over the main window at the size its controls ask for, within the work area.
  resize(content->sizeHint());
  CentreOverOwner(this, owner);
}

PrepareSettings frmPrepare::Settings() const {
  PrepareSettings settings;
  settings.blackPoint = chkBlack_->isChecked();
  settings.blackLevel = StrengthOf(spnBlack_);
  settings.denoise = chkDenoise_->isChecked();
  settings.denoiseStrength = StrengthOf(spnDenoise_);
  settings.smoothing = StrengthOf(spnSmooth_);
  settings.stars = chkStars_->isChecked();
  settings.starSize = StrengthOf(spnStars_);
  settings.edges = chkEdges_->isChecked();
  settings.sides = StrengthOf(spnSides_);
  settings.poles = StrengthOf(spnPoles_);
  settings.edgeLines = chkLines_->isChecked();
  settings.jpeg = chkJpeg_->isChecked();
  // Always only when the step is on and its box reads Always; a step left off is never always.
  settings.jpegAlways = settings.jpeg && cboJpeg_->currentIndex() == 1;
  settings.hotPixels = chkHot_->isChecked();
  settings.hotLevel = StrengthOf(spnHot_);
  settings.vignetting = chkVignetting_->isChecked();
  settings.vignettingLoss = StrengthOf(spnVignetting_);
  settings.trails = chkTrails_->isChecked();
  // As for JPEG: trailsAlways needs the trails step on and its box at Always.
  settings.trailsAlways = settings.trails && cboTrails_->currentIndex() == 1;
  return settings;
}

void frmPrepare::ShowSettings(const PrepareSettings& settings) {
  // Each setter below fires its control's change signal; while showing_ is set SettingsChanged
  // ignores them, so the store is written and a preparation asked for once, at the end, not for
  // every control.
  showing_ = true;
  chkBlack_->setChecked(settings.blackPoint);
  Show(spnBlack_, settings.blackLevel);
  chkDenoise_->setChecked(settings.denoise);
  Show(spnDenoise_, settings.denoiseStrength);
  Show(spnSmooth_, settings.smoothing);
  chkStars_->setChecked(settings.stars);
  Show(spnStars_, settings.starSize);
  chkEdges_->setChecked(settings.edges);
  Show(spnSides_, settings.sides);
  Show(spnPoles_, settings.poles);
  chkLines_->setChecked(settings.edgeLines);
  chkJpeg_->setChecked(settings.jpeg);
  cboJpeg_->setCurrentIndex(settings.jpegAlways ? 1 : 0);
  chkHot_->setChecked(settings.hotPixels);
  Show(spnHot_, settings.hotLevel);
  chkVignetting_->setChecked(settings.vignetting);
  Show(spnVignetting_, settings.vignettingLoss);
  chkTrails_->setChecked(settings.trails);
  cboTrails_->setCurrentIndex(settings.trailsAlways ? 1 : 0);
  showing_ = false;
  SettingsChanged();
}

void frmPrepare::Refresh() {
  // Each request gets a new number; answers to older ones are dropped in ShowPrepared. Until the
  // new answer arrives, preparedRequest_ differs from request_, so ShowBefore drops the overlay.
  request_ = worker_.Request(PictureOf(owner_->loadedPicture()), Settings());
  ShowBefore();
}

void frmPrepare::ShowBefore() {
  // The overlay only for a successful answer to the latest request, so the sky model and trails
  // never belong to other settings.
  const bool found =
      chkShowFound_->isChecked() && prepared_ && prepared_->ok() && preparedRequest_ == request_;
  picBefore_->SetPicture(found
                             ? WithSkyModelAndTrails(owner_->loadedPicture(), (*prepared_)->report)
                             : owner_->loadedPicture());
}

void frmPrepare::showEvent(QShowEvent* event) {
  // Changes made while hidden asked for nothing (see SettingsChanged), so showing asks for the
  // settings now shown.
  QWidget::showEvent(event);
  Refresh();
}

void frmPrepare::SettingsChanged() {
  if (showing_) return;
  // Written even while hidden, so the settings are kept whether or not a preview follows.
  WritePrepareSteps(FormatPrepareSettings(Settings()));
  if (isVisible()) Refresh();
}

void frmPrepare::ShowPrepared(quint64 request, const Result<PreparedImage>& prepared) {
  // An answer to an older request, overtaken by a later change, is thrown away.
  if (request != request_) return;
  prepared_ = prepared;
  preparedRequest_ = request;
  // On failure the after view is blank, which PictureView paints black, and the reason takes the
  // figures' place.
  if (!prepared.ok()) {
    picAfter_->SetPicture(QImage());
    lblFound_->setText(QString::fromStdString(prepared.status().message()));
    lblSkyModel_->clear();
  } else {
    const PrepareReport& report = prepared->report;
    picAfter_->SetPicture(prepared->picture);
    lblFound_->setText(
        QString("%1: sky %2, noise %3; black point %4, denoise %5, %6 stars, %7 edge lines removed")
            .arg(report.raw ? "A raw photograph" : "A clean picture, left alone by Auto")
            .arg(report.skyLevel, 0, 'f', 1)
            .arg(report.noise, 0, 'f', 1)
            .arg(report.blackLevel, 0, 'f', 1)
            .arg(report.denoiseStrength, 0, 'f', 1)
            .arg(report.starsRemoved)
            .arg(report.edgeLinesRemoved));
    lblSkyModel_->setText(SkyModelFigures(report));
  }
  ShowBefore();
  // This answer may be what a waiting Apply or Save needs.
  CarryOutWaiting();
}

void frmPrepare::CarryOutWaiting() {
  // Until the answer to the latest request is in, Apply and Save keep waiting; ShowPrepared calls
  // here again when it comes.
  if (preparedRequest_ != request_ || !prepared_) return;
  // A copy, as the modal boxes below run their own event loops, during which ShowPrepared may
  // replace prepared_.
  const Result<PreparedImage> answer = *prepared_;
  // The flag is cleared before acting, so each click applies or saves at most once.
  if (std::exchange(applyWaits_, false)) {
    if (const QImage picture = PictureOrSayWhy(answer); !picture.isNull())
      owner_->ShowPreparedPicture(picture);
  }
  if (std::exchange(saveWaits_, false)) {
    if (const QImage picture = PictureOrSayWhy(answer); !picture.isNull()) SaveAsPng(picture);
  }
}

QImage frmPrepare::PictureOrSayWhy(const Result<PreparedImage>& answer) {
  // A null image tells the caller the reason has already been shown.
  if (answer.ok()) return answer->picture;
  ShowMessage(this, " Could not prepare the picture ", "Prepare Error ",
              QString::fromStdString(answer.status().message()));
  return QImage();
}

// ShowSettings ends in SettingsChanged, which keeps Auto's settings and asks for their
// preparation.
void frmPrepare::cmdAuto_Click() { ShowSettings(AutoPreparation()); }

// A hidden window's preview follows no change: the settings shown are asked for first.
void frmPrepare::cmdApply_Click() {
  if (!isVisible()) Refresh();
  // With the latest answer already in, it is applied at once; otherwise the flag waits for
  // ShowPrepared.
  applyWaits_ = true;
  CarryOutWaiting();
}

void frmPrepare::cmdRevert_Click() { owner_->ShowLoadedPicture(); }

void frmPrepare::cmdSave_Click() {
  if (!isVisible()) Refresh();
  // As for Apply: saved at once when the latest answer is in, otherwise when it arrives.
  saveWaits_ = true;
  CarryOutWaiting();
}

void frmPrepare::SaveAsPng(const QImage& prepared) {
  const QString file =
      QFileDialog::getSaveFileName(this, "Save Prepared Picture", QString(), "PNG files (*.png)");
  // An empty name means the dialog was cancelled: nothing is saved or said.
  if (file.isEmpty()) return;
  // encodeName gives the file name in the platform's local 8-bit encoding for the std::string
  // call.
  if (const Status saved = SaveImagePng(prepared, QFile::encodeName(file).toStdString());
      !saved.ok()) {
    ShowMessage(this, " Could not save the picture ", "Save Error ",
                QString::fromStdString(saved.message()));
  }
}

}  // namespace skyloom
