// The program folder: the folder of the running executable, where every work file lives.
#pragma once

#include <filesystem>

namespace skyloom {

// Needs a QCoreApplication.
std::filesystem::path ProgramFolder();

}  // namespace skyloom
