// A loaded picture and its preview raster, held for a conversion.
#include "platform/picture_desk.h"

#include <QImage>
#include <string>

#include "platform/picture_file.h"
#include "platform/picture_image.h"
#include "platform/preview_raster.h"
#include "platform/raster_image.h"

namespace skyloom {
namespace {

// A picture that cannot be read or held: the message, then on a line of its own the file and why.
Status NotAValidImage(const Status& failure) {
  if (!failure.badInput()) return failure;
  return Status::BadInput(" Not a valid image file \n" + failure.message());
}

}  // namespace

struct PictureDesk::State {
  std::filesystem::path file;
  QImage loaded;
  PreviewRaster raster;

  Status ShowInRaster(const QImage& picture) {
    return NotAValidImage(raster.SetPicture(picture, file));
  }
};

PictureDesk::PictureDesk() : state_(std::make_unique<State>()) {}

PictureDesk::~PictureDesk() = default;

Status PictureDesk::Load(const std::filesystem::path& file,
                         const std::function<bool()>& stopRequested) {
  QImage picture;
  const Status loaded = LoadPicture(file, &picture, {}, stopRequested);
  if (!loaded.ok()) return NotAValidImage(loaded);
  state_->file = file;
  state_->loaded = std::move(picture);
  return Status::Ok();
}

Picture PictureDesk::Loaded() const { return PictureOf(state_->loaded); }

Status PictureDesk::ShowLoaded() { return state_->ShowInRaster(state_->loaded); }

Status PictureDesk::Show(const Picture& picture) { return state_->ShowInRaster(QImageOf(picture)); }

const ColorSource& PictureDesk::Colors() const { return state_->raster; }

RgbImage PictureDesk::Shown() const { return RgbImageOf(state_->raster.raster()); }

}  // namespace skyloom
