// The per-user settings store and what is kept in it: the main window's placement, the mesh
// quality chosen and the folders the file dialogs last opened files from.
#pragma once

#include <QString>
#include <string>

namespace skyloom {

// The main window's outer frame on the screen, in twips, as single-precision numbers.
struct WindowPlacement {
  float left = 1000;
  float top = 1000;
  float width = 6500;
  float height = 6500;

  bool operator==(const WindowPlacement&) const = default;
};

// Reads "MainLeft", "MainTop", "MainWidth" and "MainHeight" from section "Settings" of the store
// (an ini file of organisation and application "Skyloom" in the user's configuration folder,
// system fallbacks off). A key that is absent, or whose text does not read as a finite number,
// takes its default (1000, 1000, 6500, 6500). Needs a QCoreApplication.
WindowPlacement ReadMainPlacement();

// Writes the four values, in that order, as the shortest decimal text that reads back as the same
// single-precision number. A store that cannot be written keeps what it had.
void WriteMainPlacement(const WindowPlacement& placement);

// Reads "Quality" from section "Settings": true when its text is "Best"; absent or any other text
// means the standard pipeline. Needs a QCoreApplication.
bool ReadBestQuality();

// Writes "Quality" as "Best" or "Standard". A store that cannot be written keeps what it had.
void WriteBestQuality(bool best);

// The file dialogs that remember the folder they last opened a file from, each under its key in
// section "Settings": Load Image ("ImageFolder") and Open BTG ("BtgFolder").
enum class RememberedFolder { kImage, kBtg };

// The folder kept for `which`, as stored; empty when none was kept. Needs a QCoreApplication.
QString ReadRememberedFolder(RememberedFolder which);

// Keeps `folder` for `which`. A store that cannot be written keeps what it had.
void WriteRememberedFolder(RememberedFolder which, const QString& folder);

// Reads "PrepareSteps" from section "Settings": the Prepare Picture window's steps and strengths
// in the preparation's text form ("auto", "black=20,stars=remove" ...); `fallback` when absent.
// The caller reads the text (and falls back again when it does not read). Needs a
// QCoreApplication.
std::string ReadPrepareSteps(const std::string& fallback);

// Writes "PrepareSteps". A store that cannot be written keeps what it had.
void WritePrepareSteps(const std::string& steps);

}  // namespace skyloom
