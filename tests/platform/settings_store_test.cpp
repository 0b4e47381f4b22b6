// The kept placement: defaults, round trips, the text written and values that do not read.
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace skyloom {
namespace {

// The test main points the user scope at a scratch folder; each test starts from an empty store.
class SettingsStoreTest : public ::testing::Test {
 protected:
  // Clearing on both sides keeps keys written by one test, including the unreadable texts, from
  // reaching the next.
  void SetUp() override { Raw().clear(); }
  void TearDown() override { Raw().clear(); }

  // One QSettings object shared by every test, opened on the user-scope INI file for the Skyloom
  // organization and application, which these tests treat as the file the store reads and writes;
  // syncing on each access picks up what other QSettings objects wrote.
  static QSettings& Raw() {
    static QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Skyloom", "Skyloom");
    settings.sync();
    return settings;
  }
  // Writes raw text under the Settings group and syncs at once, so a read by the code under test
  // sees exactly this text.
  static void Store(const QString& key, const QVariant& value) {
    Raw().setValue("Settings/" + key, value);
    Raw().sync();
  }
  // Syncs before reading, so values written by the store's own write functions are seen as the
  // text on disk.
  static QString Stored(const QString& key) {
    Raw().sync();
    return Raw().value("Settings/" + key).toString();
  }
};

TEST_F(SettingsStoreTest, QualityIsStandardUnlessBestWasKept) {
  EXPECT_FALSE(ReadBestQuality());
  WriteBestQuality(true);
  EXPECT_EQ(Stored("Quality"), "Best");
  EXPECT_TRUE(ReadBestQuality());
  WriteBestQuality(false);
  EXPECT_EQ(Stored("Quality"), "Standard");
  EXPECT_FALSE(ReadBestQuality());
  // Only the exact text Best counts: lowercase, a number, empty text and a longer word all read as
  // standard.
  for (const char* text : {"best", "1", "", "Bestest"}) {
    Store("Quality", QString::fromLatin1(text));
    EXPECT_FALSE(ReadBestQuality()) << text;
  }
  // The placement keys are not touched by the quality.
  WriteBestQuality(true);
  // Still the defaults 1000, 1000, 6500 and 6500, since writing the quality adds no placement key.
  EXPECT_EQ(ReadMainPlacement(), (WindowPlacement{1000, 1000, 6500, 6500}));
}

TEST_F(SettingsStoreTest, EmptyStoreGivesTheDefaults) {
  EXPECT_EQ(ReadMainPlacement(), (WindowPlacement{1000, 1000, 6500, 6500}));
}

TEST_F(SettingsStoreTest, WrittenPlacementReadsBackExactly) {
  const WindowPlacement placement{-300, 15.25f, 9000, 7213.5f};
  WriteMainPlacement(placement);
  EXPECT_EQ(ReadMainPlacement(), placement);
}

TEST_F(SettingsStoreTest, WritesShortestDecimalTextInSectionSettings) {
  // 0.1f is written as 0.1, the shortest text that reads back to the same float, and 1e7 is
  // written in exponent form.
  WriteMainPlacement({1000, 2400.5f, 0.1f, 1e7f});
  EXPECT_EQ(Stored("MainLeft"), "1000");
  EXPECT_EQ(Stored("MainTop"), "2400.5");
  EXPECT_EQ(Stored("MainWidth"), "0.1");
  EXPECT_EQ(Stored("MainHeight"), "1e+07");
}

TEST_F(SettingsStoreTest, TextThatIsNoFiniteNumberCountsAsAbsent) {
  const struct {
    const char* text;
    float expected;
  } cases[] = {
      {"abc", 1000}, {"", 1000},     {"12abc", 1000},  {"1,5", 1000},     {"inf", 1000},
      {"nan", 1000}, {"1e40", 1000}, {" 1200 ", 1200}, {"-75.5", -75.5f},
  };
  // Surrounding spaces are accepted, while a comma, trailing letters, inf, nan and 1e40, which
  // overflows a float, all leave the default 1000.
  for (const auto& c : cases) {
    Store("MainLeft", QString::fromLatin1(c.text));
    EXPECT_EQ(ReadMainPlacement().left, c.expected) << "stored text: \"" << c.text << "\"";
  }
}

TEST_F(SettingsStoreTest, OneUnreadableKeyLeavesTheOthersAlone) {
  Store("MainLeft", "10");
  Store("MainTop", "twenty");
  Store("MainWidth", "3000");
  EXPECT_EQ(ReadMainPlacement(), (WindowPlacement{10, 1000, 3000, 6500}));
}

TEST_F(SettingsStoreTest, FallbackStoresAreNotConsulted) {
  QTemporaryDir systemFolder;
  // Points the system scope at a temporary folder, so the fallback files written below land there.
  QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, systemFolder.path());
  const struct {
    QSettings::Scope scope;
    QString application;
  } fallbacks[] = {{QSettings::SystemScope, "Skyloom"},
                   {QSettings::SystemScope, QString()},
                   {QSettings::UserScope, QString()}};
  for (const auto& fallback : fallbacks) {
    QSettings other(QSettings::IniFormat, fallback.scope, "Skyloom", fallback.application);
    other.setValue("Settings/MainLeft", "4321");
    other.sync();
  }
  EXPECT_EQ(ReadMainPlacement().left, 1000);
  // Removes the organization-wide user file the loop wrote, which clearing the application's own
  // store leaves in place.
  QSettings(QSettings::IniFormat, QSettings::UserScope, "Skyloom").clear();
}

}  // namespace
}  // namespace skyloom
