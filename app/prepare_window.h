// The Prepare Picture window frmPrepare: the loaded picture before and after the preparation
// steps, each step with a check box and its strengths (each with an Auto setting), what Auto found
// (as figures, and on request the sky model and the trails over the loaded picture), and the
// commands that apply the prepared picture to the preview, bring the loaded one back, or save the
// prepared one as PNG.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "app/picture_view.h"
#include "app/prepare_worker.h"
#include "mesh/status.h"
#include "prepare/prepare_settings.h"

namespace skyloom {

class frmMain;

// A window owned by the main window (it closes with it), not modal. The preview on the right
// follows every change of a step or strength (worked out on a thread of its own, the newest
// change winning); nothing changes in the main window until Apply. Apply and Save as PNG take the
// preparation of the settings shown: pressed before it is ready, they are carried out when it
// arrives, and the window answers meanwhile. The steps and strengths are kept in the settings
// store as they change.
class frmPrepare : public QWidget {
  Q_OBJECT

 public:
  explicit frmPrepare(frmMain* owner);

  // The steps and strengths as the controls show them.
  PrepareSettings Settings() const;
  // Shows `settings` in the controls (and prepares the preview anew).
  void ShowSettings(const PrepareSettings& settings);
  // The main window's loaded picture changed: prepare the preview anew.
  void Refresh();

  void cmdAuto_Click();    // every step on, every strength Auto
  void cmdApply_Click();   // the prepared picture becomes the preview's picture
  void cmdRevert_Click();  // the loaded picture comes back
  void cmdSave_Click();    // the prepared picture as a PNG file

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SettingsChanged();
  void ShowPrepared(quint64 request, const Result<PreparedImage>& prepared);
  // The loaded picture in the before view; with "Show sky model and trails" and a preparation
  // shown, the sky model and the trails found drawn over it.
  void ShowBefore();
  // Carries out the Apply and the Save as PNG that wait, once the answer to the newest request
  // is there.
  void CarryOutWaiting();
  // The answer's picture, or null after a message box that says why there is none.
  QImage PictureOrSayWhy(const Result<PreparedImage>& answer);
  void SaveAsPng(const QImage& prepared);

  frmMain* owner_;
  PrepareWorker worker_;
  std::uint64_t request_ = 0;  // the newest request sent to the worker
  // The preview's preparation and the request it answers (0: none yet).
  std::optional<Result<PreparedImage>> prepared_;
  std::uint64_t preparedRequest_ = 0;
  // Apply and Save as PNG pressed before the answer to the newest request came.
  bool applyWaits_ = false;
  bool saveWaits_ = false;
  bool showing_ = false;  // controls are being set: their changes are not settings changes

  PictureView* picBefore_ = nullptr;
  PictureView* picAfter_ = nullptr;
  QCheckBox* chkBlack_ = nullptr;
  QDoubleSpinBox* spnBlack_ = nullptr;
  QCheckBox* chkDenoise_ = nullptr;
  QDoubleSpinBox* spnDenoise_ = nullptr;
  QDoubleSpinBox* spnSmooth_ = nullptr;
  QCheckBox* chkStars_ = nullptr;
  QDoubleSpinBox* spnStars_ = nullptr;
  QCheckBox* chkEdges_ = nullptr;
  QDoubleSpinBox* spnSides_ = nullptr;
  QDoubleSpinBox* spnPoles_ = nullptr;
  QCheckBox* chkLines_ = nullptr;
  QCheckBox* chkJpeg_ = nullptr;
  QComboBox* cboJpeg_ = nullptr;
  QCheckBox* chkHot_ = nullptr;
  QDoubleSpinBox* spnHot_ = nullptr;
  QCheckBox* chkVignetting_ = nullptr;
  QDoubleSpinBox* spnVignetting_ = nullptr;
  QCheckBox* chkTrails_ = nullptr;
  QComboBox* cboTrails_ = nullptr;
  QCheckBox* chkShowFound_ = nullptr;
  QLabel* lblFound_ = nullptr;
  QLabel* lblSkyModel_ = nullptr;
};

}  // namespace skyloom
