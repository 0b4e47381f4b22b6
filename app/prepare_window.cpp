// The Prepare Picture window: controls, the preview of the preparation, Apply and Revert.
#include "app/prepare_window.h"

#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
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
  box->setRange(least - step, most);
  box->setSingleStep(step);
  box->setDecimals(step < 1 ? 1 : 0);
  box->setSpecialValueText("Auto");
  box->setSuffix(suffix);
  box->setKeyboardTracking(false);
  return box;
}

Strength StrengthOf(const QDoubleSpinBox* box) {
  return box->value() == box->minimum() ? Strength::Auto() : Strength::Of(box->value());
}

void Show(QDoubleSpinBox* box, const Strength& strength) {
  box->setValue(strength.automatic ? box->minimum() : strength.value);
}

QCheckBox* StepBox(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  return box;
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
  auto* steps = new QGridLayout;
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
  steps->addWidget(chkLines_, 4, 1, 1, 4);

  lblFound_ = new QLabel(this);
  lblFound_->setObjectName("lblFound");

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
  layout->addLayout(buttons);

  for (QCheckBox* box : {chkBlack_, chkDenoise_, chkStars_, chkEdges_, chkLines_})
    connect(box, &QCheckBox::toggled, this, &frmPrepare::SettingsChanged);
  for (QDoubleSpinBox* box : {spnBlack_, spnDenoise_, spnSmooth_, spnStars_, spnSides_, spnPoles_})
    connect(box, &QDoubleSpinBox::valueChanged, this, &frmPrepare::SettingsChanged);
  connect(&worker_, &PrepareWorker::Prepared, this, &frmPrepare::ShowPrepared);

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
  return settings;
}

void frmPrepare::ShowSettings(const PrepareSettings& settings) {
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
  showing_ = false;
  SettingsChanged();
}

void frmPrepare::Refresh() {
  picBefore_->SetPicture(owner_->loadedPicture());
  request_ = worker_.Request(PictureOf(owner_->loadedPicture()), Settings());
}

void frmPrepare::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Refresh();
}

void frmPrepare::SettingsChanged() {
  if (showing_) return;
  WritePrepareSteps(FormatPrepareSettings(Settings()));
  if (isVisible()) Refresh();
}

void frmPrepare::ShowPrepared(quint64 request, const Result<PreparedImage>& prepared) {
  if (request != request_) return;
  prepared_ = prepared;
  preparedRequest_ = request;
  if (!prepared.ok()) {
    picAfter_->SetPicture(QImage());
    lblFound_->setText(QString::fromStdString(prepared.status().message()));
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
  }
  CarryOutWaiting();
}

void frmPrepare::CarryOutWaiting() {
  if (preparedRequest_ != request_ || !prepared_) return;
  const Result<PreparedImage> answer = *prepared_;
  if (std::exchange(applyWaits_, false)) {
    if (const QImage picture = PictureOrSayWhy(answer); !picture.isNull())
      owner_->ShowPreparedPicture(picture);
  }
  if (std::exchange(saveWaits_, false)) {
    if (const QImage picture = PictureOrSayWhy(answer); !picture.isNull()) SaveAsPng(picture);
  }
}

QImage frmPrepare::PictureOrSayWhy(const Result<PreparedImage>& answer) {
  if (answer.ok()) return answer->picture;
  ShowMessage(this, " Could not prepare the picture ", "Prepare Error ",
              QString::fromStdString(answer.status().message()));
  return QImage();
}

void frmPrepare::cmdAuto_Click() { ShowSettings(AutoPreparation()); }

// A hidden window's preview follows no change: the settings shown are asked for first.
void frmPrepare::cmdApply_Click() {
  if (!isVisible()) Refresh();
  applyWaits_ = true;
  CarryOutWaiting();
}

void frmPrepare::cmdRevert_Click() { owner_->ShowLoadedPicture(); }

void frmPrepare::cmdSave_Click() {
  if (!isVisible()) Refresh();
  saveWaits_ = true;
  CarryOutWaiting();
}

void frmPrepare::SaveAsPng(const QImage& prepared) {
  const QString file =
      QFileDialog::getSaveFileName(this, "Save Prepared Picture", QString(), "PNG files (*.png)");
  if (file.isEmpty()) return;
  if (const Status saved = SaveImagePng(prepared, QFile::encodeName(file).toStdString());
      !saved.ok()) {
    ShowMessage(this, " Could not save the picture ", "Save Error ",
                QString::fromStdString(saved.message()));
  }
}

}  // namespace skyloom
