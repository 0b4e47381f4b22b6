// The program folder, as Qt knows it.
#include "platform/program_folder.h"

#include <QCoreApplication>

namespace skyloom {

std::filesystem::path ProgramFolder() {
  return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString());
}

}  // namespace skyloom
