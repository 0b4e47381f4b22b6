// Picture preparation as a module of its own, libskyloom-prepare.so, which the programs open at
// run time: OpenCV and the libraries under it (lapack, blas, tbb, gfortran) are loaded only when a
// picture is prepared, not at every start. The module holds the steps of this folder and exports
// one C name, found by the program that opens it.
#pragma once

#include <cstdint>

#include "mesh/picture.h"
#include "mesh/status.h"
#include "prepare/prepare_picture.h"
#include "prepare/prepare_settings.h"

namespace skyloom {

// The module's file, installed beside the programs.
inline constexpr char kPrepareModuleFile[] = "libskyloom-prepare.so";
// Its one exported name: PreparePicture(picture, settings, maxWorkingPixels) into `*prepared`.
// Built with the same compiler and standard library as the programs, so the C++ values cross as
// they are.
inline constexpr char kPrepareEntryName[] = "skyloom_prepare_picture";
using PrepareEntry = void (*)(const Picture& picture, const PrepareSettings& settings,
                              std::int64_t maxWorkingPixels, Result<PreparedPicture>* prepared);

}  // namespace skyloom
