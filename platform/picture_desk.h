// The picture of a conversion run without a window: the file as Load Image reads it, and the
// picture stretched into a preview raster, the only place its colours are read from. A header
// without Qt, so that the rooms that hold no Qt image can load and show pictures.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "mesh/color_source.h"
#include "mesh/picture.h"
#include "mesh/rgb_image.h"
#include "mesh/status.h"

namespace skyloom {

class PictureDesk {
 public:
  // No picture loaded; the raster is black.
  PictureDesk();
  ~PictureDesk();
  PictureDesk(const PictureDesk&) = delete;
  PictureDesk& operator=(const PictureDesk&) = delete;

  // Load Image's reading half: the picture file `file` (a name as the system's bytes), as
  // LoadPicture reads it; stops once `stopRequested` answers true. A picture that cannot be read
  // fails as bad input with " Not a valid image file ", then on a line of its own the file and
  // why; the desk keeps what it had.
  Status Load(const std::filesystem::path& file, const std::function<bool()>& stopRequested);

  // The loaded picture at its own size.
  Picture Loaded() const;

  // Load Image's showing half: the loaded picture, or `picture` in its place (a prepared one),
  // stretched into the raster. A picture too large to scale fails as Load fails, naming the
  // loaded file; the raster stays as it was.
  Status ShowLoaded();
  Status Show(const Picture& picture);

  // The raster: as a colour source, and its pixels.
  const ColorSource& Colors() const;
  RgbImage Shown() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace skyloom
