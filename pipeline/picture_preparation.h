// Prepare Picture's Apply for both programs: the preparation run in its module, which is opened
// on the first call, so that a program that prepares nothing never loads OpenCV.
#pragma once

#include "mesh/picture.h"
#include "mesh/status.h"
#include "prepare/prepare_picture.h"
#include "prepare/prepare_settings.h"

namespace skyloom {

// PreparePicture(picture, settings) run in the preparation module: the same result, or an error
// naming the module and why it could not be loaded. Safe to call from any thread.
Result<PreparedPicture> PreparePictureInModule(const Picture& picture,
                                               const PrepareSettings& settings);

}  // namespace skyloom
