// Reads PGM height maps and PPM colour maps: a header of magic, width, height and maximum (comments
// allowed), then the values as decimal text (P2, P3) or as 1- or 2-byte big-endian binary (P5, P6),
// three values a point in a colour map. Files are read through a
// small buffer that is refilled as the parse goes, so a large map costs no second copy in memory.
#include "terra/height_map.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

namespace skyloom {
namespace {

// Bytes read from the file at a time.
constexpr std::size_t kChunkBytes = 1 << 16;

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the value of 1 to 5 digits that starts the 8 bytes at p: eight bytes at once, without a
// branch per digit. Returns the number of digits, or 0 when p does not start with 1 to 5 digits
// followed by something else. Little-endian only.
int DigitsAt(const char* p, std::uint32_t* value) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  // A byte is a digit when its high half is 3 and its low half at most 9 (adding 6 carries
  // past 9). Only the bytes up to the first non-digit matter, so carries beyond it do no harm.
  constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0, kThrees = 0x3030303030303030;
  const std::uint64_t notDigit =
      ((word & kHigh) ^ kThrees) | (((word + 0x0606060606060606) & kHigh) ^ kThrees);
  const int digits = std::countr_zero(notDigit) / 8;
  if (digits == 0 || digits > 5) return 0;
  // The digits moved to the top bytes, then paired up: tens, hundreds, ten-thousands.
  std::uint64_t x = (word - kThrees) << (8 * (8 - digits));
  x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FF;
  x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFF;
  x = (x * 10000 + (x >> 32)) & 0x00000000FFFFFFFF;
  *value = static_cast<std::uint32_t>(x);
  return digits;
}

// The same for a value that must end in a blank or a comment; 0 when it does not, or on a
// big-endian machine (the caller then reads the bytes one by one).
int FastValue(const char* p, std::uint32_t* value) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  const int digits = DigitsAt(p, value);
  if (digits == 0 || (!IsBlank(p[digits]) && p[digits] != '#')) return 0;
  return digits;
}

// The bytes of a PGM file, front to back: all of a text given whole, or a file read in chunks.
class ByteSource {
 public:
  explicit ByteSource(std::string_view bytes)
      : next_(bytes.data()), end_(bytes.data() + bytes.size()) {}
  ByteSource(std::FILE* file, std::uint64_t size)
      : file_(file), buffer_(new char[kChunkBytes]), unread_(size) {
    next_ = end_ = buffer_.get();
  }

  // True when a byte is there to read at next(); refills the buffer when it is used up.
  bool More() { return next_ < end_ || Refill(); }
  const char*& next() { return next_; }
  const char* end() const { return end_; }
  // Bytes still to come, by the file's size when it was opened.
  std::uint64_t remaining() const { return static_cast<std::uint64_t>(end_ - next_) + unread_; }
  bool failed() const { return failed_; }

 private:
  bool Refill() {
    if (file_ == nullptr || unread_ == 0) return false;
    const std::size_t got =
        std::fread(buffer_.get(), 1,
                   static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, unread_)), file_);
    if (got == 0) {
      failed_ = std::ferror(file_) != 0;
      unread_ = 0;
      return false;
    }
    unread_ -= got;
    next_ = buffer_.get();
    end_ = next_ + got;
    return true;
  }

  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  std::uint64_t unread_ = 0;
  const char* next_;
  const char* end_;
  bool failed_ = false;
};

class Parser {
 public:
  Parser(ByteSource& source, const std::string& name) : source_(source), name_(name) {}

  Status Error(const std::string& what) const { return Status::Error(name_ + ": " + what); }

  // Skips blanks and comments (from "#" to the end of the line).
  void SkipBlanks() {
    bool inComment = false;
    while (source_.More()) {
      const char c = *source_.next();
      if (inComment) {
        inComment = c != '\n' && c != '\r';
      } else if (c == '#') {
        inComment = true;
      } else if (!IsBlank(c)) {
        return;
      }
      ++source_.next();
    }
  }

  // Reads the two bytes of the magic number.
  std::string Magic() {
    std::string magic;
    while (magic.size() < 2 && source_.More()) magic += *source_.next()++;
    return magic;
  }

  // Reads one header field: an unsigned decimal number ended by a blank or a comment.
  Status Field(const char* what, std::int64_t* value) {
    SkipBlanks();
    if (!source_.More()) return Error(std::string("the header ends before the ") + what);
    if (!IsDigit(*source_.next()))
      return Error(std::string("the ") + what + " is not a whole number");
    // No field of a map we take has more than 5 digits; 10 is plenty and cannot overflow.
    constexpr std::int64_t kLargestField = 9'999'999'999;
    std::int64_t number = 0;
    while (source_.More() && IsDigit(*source_.next())) {
      number = number * 10 + (*source_.next()++ - '0');
      if (number > kLargestField) return Error(std::string("the ") + what + " is too large");
    }
    if (!source_.More()) return Error(std::string("the header ends after the ") + what);
    if (!IsBlank(*source_.next()) && *source_.next() != '#')
      return Error(std::string("the ") + what + " is not a whole number");
    *value = number;
    return Status::Ok();
  }

  // Steps over the single blank that ends a binary image's header.
  Status SkipOneBlank() {
    if (!source_.More() || !IsBlank(*source_.next()))
      return Error("the maximum value must be followed by one blank");
    ++source_.next();
    return Status::Ok();
  }

  // Reads `count` plain decimal values separated by blanks (comments allowed between them). Runs
  // of plain values go through QuickValues; whatever it stops at is read here, one value at a time.
  Status PlainValues(std::int32_t width, std::uint32_t maxValue, std::uint16_t* out,
                     std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
      i = QuickValues(maxValue, out, i, count);
      if (i == count) break;
      SkipBlanksFast();
      if (!source_.More())
        return Error("the data is truncated: " + std::to_string(count) + " values expected, " +
                     std::to_string(i) + " found");
      std::uint32_t value = 0;
      if (source_.end() - source_.next() >= 8) {
        if (const int digits = FastValue(source_.next(), &value); digits > 0) {
          if (value > maxValue)
            return ValueError(i, width, "exceeds the maximum " + std::to_string(maxValue));
          out[i] = static_cast<std::uint16_t>(value);
          source_.next() += digits;
          continue;
        }
      }
      // Digits, which may run across the end of the buffer. Values beyond 65535 are refused
      // below, so the sum is capped before it can overflow.
      bool anyDigit = false;
      while (source_.More()) {
        const char* p = source_.next();
        const char* const end = source_.end();
        while (p < end && IsDigit(*p)) {
          value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(*p - '0'), 70000);
          ++p;
          anyDigit = true;
        }
        const bool ended = p < end;
        source_.next() = p;
        if (ended) break;
      }
      if (!anyDigit || (source_.More() && !IsBlank(*source_.next()) && *source_.next() != '#'))
        return ValueError(i, width, "is not a whole number");
      if (value > maxValue)
        return ValueError(i, width, "exceeds the maximum " + std::to_string(maxValue));
      out[i] = static_cast<std::uint16_t>(value);
    }
    return Status::Ok();
  }

  // Reads `count` binary values of one byte (maximum below 256) or two bytes, high byte first.
  Status BinaryValues(std::int32_t width, std::uint32_t maxValue, std::uint16_t* out,
                      std::int64_t count) {
    std::int64_t i = 0;
    Status read = maxValue > 255 ? WideValues(width, maxValue, out, count, &i)
                                 : ByteValues(width, maxValue, out, count, &i);
    if (!read.ok()) return read;
    if (i < count)
      return Error("the data is truncated: " + std::to_string(count) + " values expected, " +
                   std::to_string(i) + " found");
    return Status::Ok();
  }

 private:
  // Binary values of two bytes each, high byte first; *i counts the values read.
  Status WideValues(std::int32_t width, std::uint32_t maxValue, std::uint16_t* out,
                    std::int64_t count, std::int64_t* i) {
    std::uint32_t high = 0;
    bool haveHigh = false;
    while (*i < count && source_.More()) {
      const auto* p = reinterpret_cast<const unsigned char*>(source_.next());
      const auto* const end = reinterpret_cast<const unsigned char*>(source_.end());
      for (; p < end && *i < count; ++p) {
        if (!haveHigh) {
          high = *p;
          haveHigh = true;
          continue;
        }
        const std::uint32_t value = (high << 8) | *p;
        haveHigh = false;
        if (value > maxValue)
          return ValueError(*i, width, "exceeds the maximum " + std::to_string(maxValue));
        out[(*i)++] = static_cast<std::uint16_t>(value);
      }
      source_.next() = reinterpret_cast<const char*>(p);
    }
    return Status::Ok();
  }

  // Binary values of one byte each, a buffer at a time; *i counts the values read.
  Status ByteValues(std::int32_t width, std::uint32_t maxValue, std::uint16_t* out,
                    std::int64_t count, std::int64_t* i) {
    while (*i < count && source_.More()) {
      const auto* const p = reinterpret_cast<const unsigned char*>(source_.next());
      const std::int64_t n = std::min<std::int64_t>(source_.end() - source_.next(), count - *i);
      if (maxValue < 255) {
        const auto* const over =
            std::find_if(p, p + n, [&](unsigned char v) { return v > maxValue; });
        if (over != p + n)
          return ValueError(*i + (over - p), width,
                            "exceeds the maximum " + std::to_string(maxValue));
      }
      std::copy(p, p + n, out + *i);
      *i += n;
      source_.next() += n;
    }
    return Status::Ok();
  }

  // Values as Skyloom writes them, each of 1 to 5 digits after one blank and before another,
  // straight from the buffer while 9 bytes can be read at the place reached (the blank before the
  // next value). Stops before anything else (a second blank, a comment, a value above the
  // maximum, the buffer's last bytes) and returns the number of values read in all, i included.
  std::int64_t QuickValues(std::uint32_t maxValue, std::uint16_t* out, std::int64_t i,
                           std::int64_t count) {
    if constexpr (std::endian::native != std::endian::little) return i;
    const char* p = source_.next();
    const char* const last = source_.end() - 9;
    if (p > last || !IsBlank(*p)) return i;
    // Each value read ends at a blank, the one before the next value.
    while (i < count && p <= last) {
      std::uint32_t value = 0;
      const int digits = DigitsAt(p + 1, &value);
      if (digits == 0 || !IsBlank(p[1 + digits]) || value > maxValue) break;
      out[i++] = static_cast<std::uint16_t>(value);
      p += 1 + digits;
    }
    source_.next() = p;
    return i;
  }

  // Blanks between values; comments there are rare and left to SkipBlanks.
  void SkipBlanksFast() {
    while (source_.More()) {
      const char* p = source_.next();
      const char* const end = source_.end();
      while (p < end && IsBlank(*p)) ++p;
      source_.next() = p;
      if (p == end) continue;
      if (*p == '#') SkipBlanks();
      return;
    }
  }

  Status ValueError(std::int64_t i, std::int32_t width, const std::string& what) const {
    return Error("value " + std::to_string(i + 1) + " (row " + std::to_string(i / width) +
                 ", column " + std::to_string(i % width) + ") " + what);
  }

  ByteSource& source_;
  const std::string& name_;
};

Status Parse(ByteSource& source, const std::string& name, HeightMap* map) {
  Parser parser(source, name);

  // Magic number: P2 and P3 are plain text, P5 and P6 binary; P3 and P6 hold colours.
  const std::string magic = parser.Magic();
  if (magic != "P2" && magic != "P5" && magic != "P3" && magic != "P6")
    return parser.Error("not a PGM or PPM file (it must start with P2, P3, P5 or P6)");
  const bool plain = magic == "P2" || magic == "P3";
  const int channels = magic == "P3" || magic == "P6" ? 3 : 1;

  // Header fields.
  std::int64_t width = 0, height = 0, maxValue = 0;
  if (Status s = parser.Field("width", &width); !s.ok()) return s;
  if (Status s = parser.Field("height", &height); !s.ok()) return s;
  if (Status s = parser.Field("maximum value", &maxValue); !s.ok()) return s;
  if (width < kMinMapSide || height < kMinMapSide || width > kMaxMapSide || height > kMaxMapSide ||
      width * height > kMaxMapPoints)
    return parser.Error("the size " + std::to_string(width) + " x " + std::to_string(height) +
                        " is not supported (each side 2 to " + std::to_string(kMaxMapSide) +
                        ", at most " + std::to_string(kMaxMapPoints) + " points)");
  if (maxValue < 1 || maxValue > kMaxHeight)
    return parser.Error("the maximum value " + std::to_string(maxValue) + " is outside 1 to " +
                        std::to_string(kMaxHeight));
  if (!plain) {
    if (Status s = parser.SkipOneBlank(); !s.ok()) return s;
  }

  // Data: refuse a file too short to hold it before reserving room for it.
  const std::int64_t count = width * height * channels;
  const std::int64_t leastBytes = plain ? 2 * count - 1 : count * (maxValue < 256 ? 1 : 2);
  if (static_cast<std::int64_t>(source.remaining()) < leastBytes)
    return parser.Error("the data is truncated: the file is too short for " +
                        std::to_string(width) + " x " + std::to_string(height) + " values");
  std::vector<std::uint16_t> values(static_cast<std::size_t>(count));
  const auto columns = static_cast<std::int32_t>(width);
  const auto top = static_cast<std::uint32_t>(maxValue);
  // Values are counted in a colour map's rows by channel, so messages name the value's place.
  const std::int32_t rowValues = columns * channels;
  Status read = plain ? parser.PlainValues(rowValues, top, values.data(), count)
                      : parser.BinaryValues(rowValues, top, values.data(), count);
  if (source.failed()) return parser.Error(std::string("cannot read: ") + std::strerror(errno));
  if (!read.ok()) return read;

  map->width = columns;
  map->height = static_cast<std::int32_t>(height);
  map->maxValue = static_cast<std::int32_t>(maxValue);
  map->channels = channels;
  if (channels == 1) {
    map->values = std::move(values);
    map->colors.clear();
  } else {
    const auto points = static_cast<std::size_t>(width * height);
    map->values.clear();
    map->values.reserve(points);
    for (std::size_t i = 0; i < points; ++i)
      map->values.push_back(
          static_cast<std::uint16_t>((values[3 * i] + values[3 * i + 1] + values[3 * i + 2]) / 3));
    map->colors = std::move(values);
  }
  return Status::Ok();
}

}  // namespace

Status ParseHeightMap(std::string_view bytes, const std::string& name, HeightMap* map) {
  ByteSource source(bytes);
  return Parse(source, name, map);
}

Status ReadHeightMap(const std::filesystem::path& path, HeightMap* map) {
  const std::string name = path.string();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(name.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) return Status::Error(name + ": cannot open: " + std::strerror(errno));
  std::error_code sizeError;
  const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
  if (sizeError) return Status::Error(name + ": cannot read: " + sizeError.message());
  // The C library's own buffer would only add a copy; the source reads in large chunks.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  ByteSource source(file.get(), size);
  return Parse(source, name, map);
}

}  // namespace skyloom
