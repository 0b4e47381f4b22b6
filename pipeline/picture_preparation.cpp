// The preparation module's entry, found and called for every preparation.
#include "pipeline/picture_preparation.h"

#include "platform/run_time_module.h"
#include "prepare/prepare_module.h"

namespace skyloom {

Result<PreparedPicture> PreparePictureInModule(const Picture& picture,
                                               const PrepareSettings& settings) {
  // The loader opens the module once; later calls find it open, at no cost beside a preparation.
  const Result<void*> entry = FindInModule(kPrepareModuleFile, kPrepareEntryName);
  if (!entry.ok()) return entry.status();
  Result<PreparedPicture> prepared = Status::Error("The preparation module gave no result.");
  reinterpret_cast<PrepareEntry>(entry.value())(picture, settings, kMaxWorkingPixels, &prepared);
  return prepared;
}

}  // namespace skyloom
