// The settings store: an ini file per user, section "Settings", text values.
#include "platform/settings_store.h"

#include <QSettings>
#include <QString>
#include <charconv>
#include <cmath>
#include <string>

namespace skyloom {
namespace {

// Every Store enters this group, so each key below is read and written under "Settings/".
constexpr const char* kSection = "Settings";
constexpr const char* kLeftKey = "MainLeft";
constexpr const char* kTopKey = "MainTop";
constexpr const char* kWidthKey = "MainWidth";
constexpr const char* kHeightKey = "MainHeight";
constexpr const char* kQualityKey = "Quality";
constexpr const char* kBestQuality = "Best";
// Only kBestQuality is checked on reading; this text is written for the other choice, and any
// other stored text also reads as standard.
constexpr const char* kStandardQuality = "Standard";
constexpr const char* kImageFolderKey = "ImageFolder";
constexpr const char* kBtgFolderKey = "BtgFolder";

// Any value other than kImage, kBtg included, maps to the BTG key.
const char* FolderKey(RememberedFolder which) {
  return which == RememberedFolder::kImage ? kImageFolderKey : kBtgFolderKey;
}
constexpr const char* kPrepareStepsKey = "PrepareSteps";

// The store of organisation and application "Skyloom", without the system-wide fallbacks, so a
// setting comes only from what this user's Skyloom wrote.
class Store {
 public:
  // Each read or write builds its own Store, so it sees what earlier calls have synced to the
  // file.
  Store() : settings_(QSettings::IniFormat, QSettings::UserScope, "Skyloom", "Skyloom") {
    settings_.setFallbacksEnabled(false);
    settings_.beginGroup(kSection);
  }
  QSettings& settings() { return settings_; }

 private:
  QSettings settings_;
};

// The value of `key` as a single-precision number, or `fallback` when it is absent or its text is
// not a finite number as a whole (blanks around it allowed).
float ReadNumber(QSettings& settings, const char* key, float fallback) {
  // isValid() is false only for an absent key, which takes the fallback; a present but empty value
  // goes on to parsing and fails there.
  const QVariant stored = settings.value(key);
  if (!stored.isValid()) return fallback;
  const std::string text = stored.toString().trimmed().toStdString();
  float number = 0;
  // from_chars takes no leading '+' or blanks, hence the trim: " 12.5 " gives 12.5, "12px" stops
  // at 'p' so `whole` is false, "inf" parses but fails isfinite, and a value beyond float range
  // sets ec; each of those three gives the fallback.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
  const bool whole = result.ec == std::errc() && result.ptr == text.data() + text.size();
  return whole && std::isfinite(number) ? number : fallback;
}

QString NumberText(float number) {
  // The shortest round-trip text of any float is under 16 characters, so to_chars fills this
  // buffer without failing: 1000 gives "1000", 0.1f gives "0.1".
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

}  // namespace

WindowPlacement ReadMainPlacement() {
  Store store;
  // The struct's own initialisers supply each missing key separately, so one bad key leaves the
  // other three as stored.
  const WindowPlacement defaults;
  WindowPlacement placement;
  placement.left = ReadNumber(store.settings(), kLeftKey, defaults.left);
  placement.top = ReadNumber(store.settings(), kTopKey, defaults.top);
  placement.width = ReadNumber(store.settings(), kWidthKey, defaults.width);
  placement.height = ReadNumber(store.settings(), kHeightKey, defaults.height);
  return placement;
}

void WriteMainPlacement(const WindowPlacement& placement) {
  Store store;
  store.settings().setValue(kLeftKey, NumberText(placement.left));
  store.settings().setValue(kTopKey, NumberText(placement.top));
  store.settings().setValue(kWidthKey, NumberText(placement.width));
  store.settings().setValue(kHeightKey, NumberText(placement.height));
  store.settings().sync();
}

bool ReadBestQuality() {
  Store store;
  // QString comparison is case-sensitive: " Best " counts, "best" does not.
  return store.settings().value(kQualityKey).toString().trimmed() == kBestQuality;
}

void WriteBestQuality(bool best) {
  Store store;
  store.settings().setValue(kQualityKey, best ? kBestQuality : kStandardQuality);
  store.settings().sync();
}

QString ReadRememberedFolder(RememberedFolder which) {
  Store store;
  return store.settings().value(FolderKey(which)).toString();
}

void WriteRememberedFolder(RememberedFolder which, const QString& folder) {
  Store store;
  store.settings().setValue(FolderKey(which), folder);
  store.settings().sync();
}

std::string ReadPrepareSteps(const std::string& fallback) {
  Store store;
  const QVariant stored = store.settings().value(kPrepareStepsKey);
  // An empty stored value returns "", not `fallback`.
  return stored.isValid() ? stored.toString().trimmed().toStdString() : fallback;
}

void WritePrepareSteps(const std::string& steps) {
  Store store;
  // With no sync here, the value is written when `store` is destroyed at return.
  store.settings().setValue(kPrepareStepsKey, QString::fromStdString(steps));
}

}  // namespace skyloom
