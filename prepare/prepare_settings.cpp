// The preparation's text form: parsing and formatting key=value lists.
#include "prepare/prepare_settings.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace skyloom {
namespace {

// Splits at every separator and keeps empty parts, so "black=5,,stars=keep" gives three parts, the
// middle one empty, and an empty text gives one empty part; the caller then refuses the empty part
// because it has no '='.
std::vector<std::string_view> SplitOn(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    // Where no separator is left, npos as the count takes the rest of the text.
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// A plain decimal number ("5", "2.5"); no sign, no exponent, nothing after it.
bool ReadNumber(std::string_view text, double* number) {
  // Requiring a leading digit refuses ".5", "-1" and "+1"; the character test then refuses
  // exponents and spaces.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])))) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
  // from_chars must consume the whole text, so "1.2.3" is refused: the parse stops at the second
  // dot.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *number);
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(*number);
}

// "text" in double quotes, then `rest`: the message of a refused item.
Status Refused(std::string_view text, std::string_view rest) {
  // For example, item "sides=50" and rest "expected auto" give the message "sides=50": expected
  // auto, with the quotes around the item.
  std::string message;
  message.append("\"").append(text).append("\": ").append(rest);
  return Status::BadInput(std::move(message));
}

Status BadValue(std::string_view item, std::string_view expected) {
  return Refused(item, std::string("expected ").append(expected));
}

// A strength key's value: auto, off (sets *on false), or a number within [low, high], with an
// optional % sign where `percent`.
Status ReadStrength(std::string_view item, std::string_view value, double low, double high,
                    bool percent, bool* on, Strength* strength) {
  // %g prints the bounds briefly, e.g. "from 0 to 100 (a percentage)".
  char expected[96];
  std::snprintf(expected, sizeof expected, "auto, off or a number from %g to %g%s", low, high,
                percent ? " (a percentage)" : "");
  if (value == "auto") {
    *on = true;
    *strength = Strength::Auto();
    return Status::Ok();
  }
  // Off also resets the strength to Auto; ParsePrepareSettings later replaces it with 0 for
  // denoise, smooth, sides and poles.
  if (value == "off") {
    *on = false;
    *strength = Strength::Auto();
    return Status::Ok();
  }
  // Only percentage keys may end in %, so "50%" reads as 50; for other keys the % reaches
  // ReadNumber and is refused.
  if (percent && !value.empty() && value.back() == '%') value.remove_suffix(1);
  double number = 0;
  // Both bounds are inclusive: with low 1, "1" is accepted and "0.5" refused.
  if (!ReadNumber(value, &number) || number < low || number > high) return BadValue(item, expected);
  *on = true;
  *strength = Strength::Of(number);
  return Status::Ok();
}

std::string StrengthText(const Strength& strength, bool percent) {
  if (strength.automatic) return "auto";
  // The shortest plain decimal that reads back as the same double, never an exponent, which
  // ReadNumber refuses. Any double fits: the longest, the smallest above 0, takes 326 characters.
  char text[400];
  std::string number(
      text, std::to_chars(text, text + sizeof text, strength.value, std::chars_format::fixed).ptr);
  // The sign is written back only for keys whose ReadStrength accepts it.
  if (percent) number += '%';
  return number;
}

// A named value that says "nothing" (off, or 0): the key can be left out.
bool Acts(const Strength& strength) { return strength.automatic || strength.value > 0; }

}  // namespace

Result<PrepareSettings> ParsePrepareSettings(const std::string& text) {
  // "auto" and "off" count only as the whole text; "black=auto,off" fails because "off" has no
  // '='.
  if (text == "auto") return AutoPreparation();
  PrepareSettings parsed;
  // Every step starts off, so a step is on only where its key is named; strengths not reset here
  // keep their PrepareSettings defaults.
  parsed.blackPoint = parsed.denoise = parsed.stars = parsed.edges = parsed.edgeLines = false;
  parsed.jpeg = parsed.hotPixels = parsed.vignetting = parsed.trails = false;
  parsed.denoiseStrength = parsed.smoothing = parsed.sides = parsed.poles = Strength::Of(0);
  if (text == "off") return parsed;
  // These record whether a key was named with a value other than off; the denoise and edges flags
  // are derived from them after the loop.
  bool denoiseOn = false, smoothOn = false, sidesOn = false, polesOn = false;
  // The views point into `text`, which stays alive through the loop; a repeated key is refused
  // even when both values agree.
  std::set<std::string_view> seen;
  for (const std::string_view item : SplitOn(text, ',')) {
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos)
      return Refused(item,
                     "expected auto, off or key=value items (black, denoise, smooth, stars, "
                     "sides, poles, lines, jpeg, hot, vignetting, trails)");
    // Only the first '=' splits, so "black=1=2" gives the value "1=2", which ReadNumber refuses.
    const std::string_view key = item.substr(0, equals), value = item.substr(equals + 1);
    if (!seen.insert(key).second) return Refused(item, std::string(key).append(" is named twice"));
    Status status = Status::Ok();
    if (key == "black") {
      status = ReadStrength(item, value, 0, kMaxBlackLevel, false, &parsed.blackPoint,
                            &parsed.blackLevel);
    } else if (key == "denoise") {
      status =
          ReadStrength(item, value, 0, kMaxDenoise, false, &denoiseOn, &parsed.denoiseStrength);
    } else if (key == "smooth") {
      status = ReadStrength(item, value, 0, kMaxSmoothing, false, &smoothOn, &parsed.smoothing);
    } else if (key == "stars") {
      if (value == "remove") {
        parsed.stars = true;
        // "remove" gives a fixed size rather than Auto.
        parsed.starSize = Strength::Of(kDefaultStarSize);
      } else if (value == "keep") {
        parsed.stars = false;
      } else {
        status = ReadStrength(item, value, 1, kMaxStarSize, false, &parsed.stars, &parsed.starSize);
        // ReadStrength's own message would not list remove and keep, so it is replaced.
        if (!status.ok())
          status = BadValue(item, std::string("auto, remove, keep or a star size from 1 to ")
                                      .append(std::to_string(static_cast<int>(kMaxStarSize))));
      }
    } else if (key == "sides") {
      status = ReadStrength(item, value, 0, kMaxFadePercent, true, &sidesOn, &parsed.sides);
    } else if (key == "poles") {
      status = ReadStrength(item, value, 0, kMaxFadePercent, true, &polesOn, &parsed.poles);
    } else if (key == "lines") {
      if (value == "auto" || value == "remove")
        parsed.edgeLines = true;
      else if (value == "keep" || value == "off")
        parsed.edgeLines = false;
      else
        status = BadValue(item, "auto, remove or keep");
    } else if (key == "jpeg") {
      // Any value other than auto or soften turns JPEG softening off; only keep and off pass
      // without an error.
      parsed.jpeg = value == "auto" || value == "soften";
      parsed.jpegAlways = value == "soften";
      if (!parsed.jpeg && value != "keep" && value != "off")
        status = BadValue(item, "auto, soften or keep");
    } else if (key == "hot") {
      // The lowest threshold is 1, so "hot=0" is refused; "hot=off" turns the step off.
      status =
          ReadStrength(item, value, 1, kMaxHotLevel, false, &parsed.hotPixels, &parsed.hotLevel);
    } else if (key == "vignetting") {
      status = ReadStrength(item, value, 0, kMaxVignetting, true, &parsed.vignetting,
                            &parsed.vignettingLoss);
    } else if (key == "trails") {
      // "remove" sets trailsAlways, which lets Prepare look for trails on pictures not judged raw.
      parsed.trails = value == "auto" || value == "remove";
      parsed.trailsAlways = value == "remove";
      if (!parsed.trails && value != "keep" && value != "off")
        status = BadValue(item, "auto, remove or keep");
    } else {
      status = Refused(item, std::string("unknown step \"")
                                 .append(key)
                                 .append("\" (black, denoise, smooth, stars, sides, poles, lines, "
                                         "jpeg, hot, vignetting or trails)"));
    }
    if (!status.ok()) return status;
  }
  // A key named "off" leaves its strength as not named.
  if (!denoiseOn) parsed.denoiseStrength = Strength::Of(0);
  if (!smoothOn) parsed.smoothing = Strength::Of(0);
  if (!sidesOn) parsed.sides = Strength::Of(0);
  if (!polesOn) parsed.poles = Strength::Of(0);
  // Smoothing runs inside the denoise step, so "denoise=off,smooth=2" still turns denoise on, with
  // strength 0 and smoothing 2.
  parsed.denoise = denoiseOn || smoothOn;
  // Edge lines alone keep the edges step on, with both fades 0.
  parsed.edges = sidesOn || polesOn || parsed.edgeLines;
  return parsed;
}

std::string FormatPrepareSettings(const PrepareSettings& settings) {
  // Needs PrepareSettings equality; any difference from the Auto settings gives the item list
  // instead.
  if (settings == AutoPreparation()) return "auto";
  std::vector<std::string> items;
  if (settings.blackPoint) items.push_back("black=" + StrengthText(settings.blackLevel, false));
  // Smoothing is written only under denoise, and "denoise=0" appears when only smoothing acts,
  // which reads back as the same settings.
  if (settings.denoise) {
    items.push_back("denoise=" + StrengthText(settings.denoiseStrength, false));
    if (Acts(settings.smoothing))
      items.push_back("smooth=" + StrengthText(settings.smoothing, false));
  }
  if (settings.stars) items.push_back("stars=" + StrengthText(settings.starSize, false));
  if (settings.edges) {
    // A fade of 0 is left out, as an unnamed key parses to 0 anyway.
    if (Acts(settings.sides)) items.push_back("sides=" + StrengthText(settings.sides, true));
    if (Acts(settings.poles)) items.push_back("poles=" + StrengthText(settings.poles, true));
    // Written as remove; the parser treats auto and remove alike.
    if (settings.edgeLines) items.push_back("lines=remove");
  }
  if (settings.jpeg) items.push_back(settings.jpegAlways ? "jpeg=soften" : "jpeg=auto");
  if (settings.hotPixels) items.push_back("hot=" + StrengthText(settings.hotLevel, false));
  if (settings.vignetting)
    items.push_back("vignetting=" + StrengthText(settings.vignettingLoss, true));
  if (settings.trails) items.push_back(settings.trailsAlways ? "trails=remove" : "trails=auto");
  // No step on gives "off", which ParsePrepareSettings reads back as all steps off.
  if (items.empty()) return "off";
  std::string text;
  // Items are joined with commas, in a fixed order: black, denoise, smooth, stars, sides, poles,
  // lines, jpeg, hot, vignetting, trails.
  for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
  return text;
}

}  // namespace skyloom
