// The preparation's text form: what each key and value means, what is refused and how the
// message names it, and formatting that reads back.
#include "prepare/prepare_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace skyloom {
namespace {

// Parses the text and records a non-fatal failure naming both the text and the refusal message. On
// refusal it returns default PrepareSettings, so the caller's later checks still run and report
// against defaults.
PrepareSettings Parsed(const std::string& text) {
  const Result<PrepareSettings> settings = ParsePrepareSettings(text);
  EXPECT_TRUE(settings.ok()) << text << ": " << settings.status().message();
  return settings.ok() ? settings.value() : PrepareSettings();
}

// "auto" equals AutoPreparation(). JPEG and trails are on but their Always flags stay false, so
// those steps run only where they are found, unlike "soften" and "remove" below.
TEST(PrepareSettings, AutoRunsEveryStepWithEveryStrengthAuto) {
  const PrepareSettings settings = Parsed("auto");
  EXPECT_EQ(settings, AutoPreparation());
  EXPECT_TRUE(settings.blackPoint && settings.denoise && settings.stars && settings.edges &&
              settings.edgeLines);
  EXPECT_TRUE(settings.blackLevel.automatic && settings.denoiseStrength.automatic &&
              settings.smoothing.automatic && settings.starSize.automatic &&
              settings.sides.automatic && settings.poles.automatic);
  EXPECT_TRUE(settings.jpeg && settings.hotPixels && settings.vignetting && settings.trails);
  EXPECT_FALSE(settings.jpegAlways || settings.trailsAlways);
  EXPECT_TRUE(settings.hotLevel.automatic && settings.vignettingLoss.automatic);
}

TEST(PrepareSettings, AListRunsWhatItNamesAndNothingElse) {
  const PrepareSettings settings = Parsed("black=auto,denoise=auto,stars=remove,sides=5%,poles=8%");
  EXPECT_TRUE(settings.blackPoint);
  EXPECT_TRUE(settings.blackLevel.automatic);
  EXPECT_TRUE(settings.denoise);
  EXPECT_TRUE(settings.denoiseStrength.automatic);
  EXPECT_EQ(settings.smoothing, Strength::Of(0));  // not named: no smoothing
  EXPECT_TRUE(settings.stars);
  EXPECT_EQ(settings.starSize, Strength::Of(kDefaultStarSize));
  EXPECT_TRUE(settings.edges);
  EXPECT_EQ(settings.sides, Strength::Of(5));
  EXPECT_EQ(settings.poles, Strength::Of(8));
  EXPECT_FALSE(settings.edgeLines);

  const PrepareSettings some = Parsed("smooth=1.5,lines=remove,black=20");
  EXPECT_EQ(some.blackLevel, Strength::Of(20));
  EXPECT_TRUE(some.denoise);  // the smoothing belongs to the denoise step
  EXPECT_EQ(some.denoiseStrength, Strength::Of(0));
  EXPECT_EQ(some.smoothing, Strength::Of(1.5));
  EXPECT_FALSE(some.stars);
  EXPECT_TRUE(some.edges && some.edgeLines);
  EXPECT_EQ(some.sides, Strength::Of(0));

  // The steps a list written before JPEG, hot pixels, vignetting and trails existed does not name
  // stay off.
  EXPECT_FALSE(settings.jpeg || settings.hotPixels || settings.vignetting || settings.trails);

  // "soften" and "remove" set the Always flags. hot takes a plain number, while vignetting takes a
  // percent that may have a fraction.
  const PrepareSettings newer = Parsed("jpeg=soften,hot=40,vignetting=12.5%,trails=remove");
  EXPECT_TRUE(newer.jpeg && newer.jpegAlways);
  EXPECT_EQ(newer.hotLevel, Strength::Of(40));
  EXPECT_TRUE(newer.hotPixels && newer.vignetting);
  EXPECT_EQ(newer.vignettingLoss, Strength::Of(12.5));
  EXPECT_TRUE(newer.trails && newer.trailsAlways);
  EXPECT_FALSE(newer.blackPoint || newer.denoise || newer.stars || newer.edges);
  // "auto" for jpeg and trails turns the step on but leaves Always false.
  const PrepareSettings found = Parsed("jpeg=auto,trails=auto,hot=auto,vignetting=auto");
  EXPECT_TRUE(found.jpeg && found.trails && !found.jpegAlways && !found.trailsAlways);
  EXPECT_TRUE(found.hotLevel.automatic && found.vignettingLoss.automatic);

  const PrepareSettings none = Parsed("off");
  EXPECT_FALSE(none.blackPoint || none.denoise || none.stars || none.edges || none.jpeg ||
               none.hotPixels || none.vignetting || none.trails);
  // Spelling each key's own off word gives the same settings as "off", so "off" means every step
  // off and nothing more.
  EXPECT_EQ(Parsed("black=off,stars=keep,lines=keep,jpeg=keep,hot=off,vignetting=off,trails=keep"),
            none);
}

// Each refusal must be badInput and quote the offending item. For a bad value that is the whole
// "key=value". An unknown key is quoted alone. An empty text or doubled comma is quoted as "". A
// repeated key is quoted by its second item.
TEST(PrepareSettings, RefusesBadTextNamingIt) {
  struct Case {
    const char* text;
    const char* named;  // the message quotes this
  };
  const Case cases[] = {
      {"", "\"\""},
      {"automatic", "\"automatic\""},
      {"black=abc", "\"black=abc\""},
      {"black=255", "\"black=255\""},
      {"black=-1", "\"black=-1\""},
      {"denoise=41", "\"denoise=41\""},
      {"smooth=1e1", "\"smooth=1e1\""},
      {"stars=0", "\"stars=0\""},
      {"stars=many", "\"stars=many\""},
      {"sides=51%", "\"sides=51%\""},
      {"poles=8%%", "\"poles=8%%\""},
      {"black=5%", "\"black=5%\""},
      {"lines=5", "\"lines=5\""},
      {"colour=auto", "\"colour\""},
      {"black=auto,,stars=remove", "\"\""},
      {"black=auto,black=10", "\"black=10\""},
      {"black", "\"black\""},
      {"hot=0", "\"hot=0\""},
      {"hot=256", "\"hot=256\""},
      {"vignetting=51%", "\"vignetting=51%\""},
      {"jpeg=remove", "\"jpeg=remove\""},
      {"trails=soften", "\"trails=soften\""},
      {"trails=auto,trails=keep", "\"trails=keep\""},
  };
  for (const Case& c : cases) {
    const Result<PrepareSettings> settings = ParsePrepareSettings(c.text);
    // ASSERT stops at the first text that wrongly parses, since status and message would be
    // meaningless there.
    ASSERT_FALSE(settings.ok()) << c.text;
    EXPECT_TRUE(settings.status().badInput()) << c.text;
    EXPECT_NE(settings.status().message().find(c.named), std::string::npos)
        << c.text << " gave: " << settings.status().message();
  }
}

TEST(PrepareSettings, FormattedTextReadsBackTheSame) {
  const char* texts[] = {"auto",
                         "off",
                         "black=auto,denoise=auto,stars=remove,sides=5%,poles=8%",
                         "black=12.5,smooth=2,stars=auto,lines=remove",
                         "denoise=7,stars=30,poles=auto",
                         "sides=auto,poles=50%,lines=remove",
                         "jpeg=soften,hot=40,vignetting=12.5%,trails=remove",
                         "black=auto,jpeg=auto,hot=auto,vignetting=auto,trails=auto",
                         "vignetting=0%,hot=255"};
  for (const char* text : texts) {
    const PrepareSettings settings = Parsed(text);
    EXPECT_EQ(Parsed(FormatPrepareSettings(settings)), settings)
        << text << " formatted as " << FormatPrepareSettings(settings);
  }
  EXPECT_EQ(FormatPrepareSettings(AutoPreparation()), "auto");
  EXPECT_EQ(FormatPrepareSettings(Parsed("sides=5%,black=3")), "black=3,sides=5%");
}

// Every strength the text accepts comes back from its formatting as the same double, in plain
// digits: the smallest above 0 (326 characters), a tenth of a millionth, sums that print with 17
// digits, the largest, and a spread of random doubles across each range.
TEST(PrepareSettings, EveryAcceptedStrengthReadsBackExactly) {
  // name is the key as written, text turns on the step whose strength is tested, strength points
  // at the member to overwrite, and least..most is the accepted range.
  struct Key {
    const char* name;
    const char* text;  // the settings the strength is set in
    Strength PrepareSettings::*strength;
    double least, most;
  };
  const Key keys[] = {
      {"black", "black=auto", &PrepareSettings::blackLevel, 0, kMaxBlackLevel},
      {"denoise", "denoise=auto", &PrepareSettings::denoiseStrength, 0, kMaxDenoise},
      {"smooth", "smooth=auto", &PrepareSettings::smoothing, 0, kMaxSmoothing},
      {"stars", "stars=auto", &PrepareSettings::starSize, 1, kMaxStarSize},
      {"sides", "sides=auto,lines=remove", &PrepareSettings::sides, 0, kMaxFadePercent},
      {"poles", "poles=auto,lines=remove", &PrepareSettings::poles, 0, kMaxFadePercent},
  };
  // A fixed seed makes the random values the same on every run.
  std::mt19937_64 random(29);
  for (const Key& key : keys) {
    // Both ends, their nearest neighbours, a tiny offset, and sums such as 0.1 + 0.2 whose exact
    // double needs 17 significant digits.
    std::vector<double> values = {key.least,
                                  std::nextafter(key.least, key.most),
                                  key.least + 1e-7,
                                  key.least + 0.1 + 0.2,
                                  key.least + 1.0 / 3,
                                  std::nextafter(key.most, key.least),
                                  key.most};
    // Only ranges starting at 0 take the subnormal and smallest normal doubles; for stars, whose
    // least is 1, they would fall outside the range.
    if (key.least == 0) {
      values.push_back(std::numeric_limits<double>::denorm_min());
      values.push_back(std::numeric_limits<double>::min());
    }
    std::uniform_real_distribution<double> within(key.least, key.most);
    // Powers of ten from 1e-300 up to the range's top spread the values across every order of
    // magnitude, which the uniform draw alone would almost never reach.
    std::uniform_real_distribution<double> exponent(-300, std::log10(key.most));
    for (int i = 0; i < 200; ++i) {
      values.push_back(within(random));
      if (key.least == 0) values.push_back(std::pow(10.0, exponent(random)));
    }
    for (const double value : values) {
      PrepareSettings settings = Parsed(key.text);
      // The pointer to member changes only this key's strength, leaving everything else as parsed
      // from key.text.
      settings.*key.strength = Strength::Of(value);
      const std::string text = FormatPrepareSettings(settings);
      const std::string named = std::string(key.name) + "=";
      // The key may be absent from the text. If found, its number must use only digits, a dot and
      // a percent sign: no exponent, sign or letters.
      if (const std::size_t at = text.find(named); at != std::string::npos) {
        const std::size_t from = at + named.size();
        // When no comma follows, find returns npos and substr takes the rest of the text.
        const std::string number = text.substr(from, text.find(',', from) - from);
        EXPECT_EQ(number.find_first_not_of("0123456789.%"), std::string::npos) << text;
      }
      const Result<PrepareSettings> back = ParsePrepareSettings(text);
      ASSERT_TRUE(back.ok()) << text << ": " << back.status().message();
      EXPECT_EQ(back.value(), settings)
          << key.text << " with " << value << " formatted as " << text;
    }
  }
  PrepareSettings tiny = Parsed("black=auto");
  tiny.blackLevel = Strength::Of(1e-7);
  // 1e-7 prints in full decimal digits, not exponent form.
  EXPECT_EQ(FormatPrepareSettings(tiny), "black=0.0000001");
  tiny.blackLevel = Strength::Of(0.1 + 0.2);
  // 0.1 + 0.2 is not the double nearest 0.3, so it needs all 17 digits to read back unchanged.
  EXPECT_EQ(FormatPrepareSettings(tiny), "black=0.30000000000000004");
}

}  // namespace
}  // namespace skyloom
