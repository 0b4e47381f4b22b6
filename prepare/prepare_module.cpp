// The exported name of the preparation module (see prepare_module.h); everything else in the
// module stays hidden.
#include "prepare/prepare_module.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) void skyloom_prepare_picture(
    const skyloom::Picture& picture, const skyloom::PrepareSettings& settings,
    std::int64_t maxWorkingPixels, skyloom::Result<skyloom::PreparedPicture>* prepared) {
  *prepared = skyloom::PreparePicture(picture, settings, maxWorkingPixels);
}

// The exported name has the type the programs call it by.
static_assert(std::is_same_v<decltype(&skyloom_prepare_picture), skyloom::PrepareEntry>);
