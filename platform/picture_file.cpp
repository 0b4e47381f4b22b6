// The picture loader: a file opened only when it is a regular file, read through a device that
// notices when a reader wants more than the file holds, decoded within a memory budget.
#include "platform/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "mesh/grid.h"
#include "platform/preview_raster.h"
#include "platform/safe_save.h"

namespace skyloom {
namespace {

// A picture too large to decode whole is decoded scaled to at most this many times the grid each
// way. The smooth scale of that to the grid differs from the smooth scale of the whole picture by
// at most 2 (PNG) or 13 (JPEG) levels in a channel, measured on a detailed 6000 x 6000 picture;
// decoding straight to the grid would differ by up to 53 (JPEG).
constexpr int kScaledDecodeFactor = 4;
constexpr qint64 kBytesPerPixel = 4;

// Readers that ask for exactly the bytes they need: asking for more than is left means the file
// ends early, even when they go on with what they have (BMP and XBM fill the rest in).
bool ReadsOnlyWhatItNeeds(const QByteArray& format) {
  return format == "bmp" || format == "xbm" || format == "png" || format == "ppm" ||
         format == "pgm" || format == "pbm" || format == "tiff" || format == "ico" ||
         format == "icns" || format == "webp";
}

// Readers that read ahead in blocks, so a whole file ends in a short read too; only reading on at
// the end shows they wanted more (JPEG's reader then invents the end, GIF's keeps what it has).
bool ReadsAhead(const QByteArray& format) { return format == "jpeg" || format == "gif"; }

// The format that `head`, a file's first 12 bytes, names, for the formats pictures mostly come in:
// the very bytes by which that format's reader tells its files. Empty for any other. Naming the
// format spares loading every format's plugin to ask it.
QByteArray FormatOf(const QByteArray& head) {
  struct Signature {
    const char* format;
    int at;  // where the bytes stand
    QByteArray bytes;
  };
  const Signature signatures[] = {
      {"png", 0, QByteArray("\x89PNG\r\n\x1a\n", 8)},
      {"jpeg", 0, QByteArray("\xff\xd8\xff", 3)},
      {"gif", 0, "GIF87a"},
      {"gif", 0, "GIF89a"},
      {"tiff", 0, QByteArray("II*\0", 4)},
      {"tiff", 0, QByteArray("MM\0*", 4)},
      {"webp", 8, "WEBP"},
  };
  for (const Signature& signature : signatures) {
    if (head.mid(signature.at, signature.bytes.size()) == signature.bytes &&
        (signature.at == 0 || head.startsWith("RIFF")))
      return signature.format;
  }
  return {};
}

// The bytes that libtiff takes for one strip or tile of the first picture of the TIFF file `fd`,
// as its first directory describes it, or nothing when that cannot be read (the reader then says
// what is wrong). libtiff allocates and fills such a buffer before a pixel is decoded, whatever
// Qt's allocation limit says: a header of a few bytes can ask for gigabytes.
std::optional<qint64> TiffPartBytes(int fd) {
  const auto bytesAt = [fd](std::uint64_t at, std::size_t count) -> std::optional<QByteArray> {
    QByteArray bytes(static_cast<qsizetype>(count), '\0');
    if (::pread(fd, bytes.data(), count, static_cast<off_t>(at)) != static_cast<ssize_t>(count))
      return std::nullopt;
    return bytes;
  };
  const std::optional<QByteArray> header = bytesAt(0, 16);
  if (!header) return std::nullopt;
  const bool little = header->startsWith("II");
  const auto number = [little](const QByteArray& bytes, int at, int size) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
      const auto byte = static_cast<std::uint8_t>(bytes[at + (little ? size - 1 - i : i)]);
      value = value << 8 | byte;
    }
    return value;
  };
  const std::uint64_t version = number(*header, 2, 2);
  if (version != 42 && version != 43) return std::nullopt;
  const bool big = version == 43;  // BigTIFF: 8-byte offsets and counts
  const int offsetSize = big ? 8 : 4;
  const int countSize = big ? 8 : 2;
  const int entrySize = big ? 20 : 12;
  const std::uint64_t directory = number(*header, big ? 8 : 4, offsetSize);
  const std::optional<QByteArray> countBytes = bytesAt(directory, countSize);
  if (!countBytes) return std::nullopt;
  const std::uint64_t entries = std::min<std::uint64_t>(number(*countBytes, 0, countSize), 4096);
  const std::optional<QByteArray> table = bytesAt(directory + countSize, entries * entrySize);
  if (!table) return std::nullopt;

  // The first value of each tag that matters, SHORT, LONG or LONG8, inline or where it points.
  std::uint64_t width = 0, length = 0, bits = 1, samples = 1, rowsPerStrip = 0;
  std::uint64_t tileWidth = 0, tileLength = 0;
  for (std::uint64_t e = 0; e < entries; ++e) {
    const int at = static_cast<int>(e * entrySize);
    const std::uint64_t tag = number(*table, at, 2);
    const std::uint64_t type = number(*table, at + 2, 2);
    const std::uint64_t count = number(*table, at + 4, offsetSize);
    const int size = type == 3 ? 2 : type == 4 ? 4 : type == 16 ? 8 : 0;
    if (size == 0 || count == 0) continue;
    const int field = at + 4 + offsetSize;
    std::uint64_t value = 0;
    if (count * size <= static_cast<std::uint64_t>(offsetSize)) {
      value = number(*table, field, size);
    } else if (const std::optional<QByteArray> far =
                   bytesAt(number(*table, field, offsetSize), size)) {
      value = number(*far, 0, size);
    } else {
      continue;
    }
    switch (tag) {
      case 256:
        width = value;
        break;
      case 257:
        length = value;
        break;
      case 258:
        bits = value;
        break;
      case 277:
        samples = value;
        break;
      case 278:
        rowsPerStrip = value;
        break;
      case 322:
        tileWidth = value;
        break;
      case 323:
        tileLength = value;
        break;
      default:
        break;
    }
  }
  // Each factor below 2^32 at most, so no product of two overflows; the rest saturate.
  const auto times = [](std::uint64_t a, std::uint64_t b) {
    return a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a
               ? std::numeric_limits<std::uint64_t>::max()
               : a * b;
  };
  const std::uint64_t bitsPerPixel =
      times(std::min<std::uint64_t>(bits, 0xFFFF), std::min<std::uint64_t>(samples, 0xFFFF));
  std::uint64_t part = 0;
  if (tileWidth != 0 && tileLength != 0) {
    part = times(times(tileWidth, tileLength), bitsPerPixel) / 8;
  } else {
    const std::uint64_t rows = rowsPerStrip == 0 ? length : std::min(rowsPerStrip, length);
    part = times((times(width, bitsPerPixel) + 7) / 8, rows);
  }
  return static_cast<qint64>(std::min<std::uint64_t>(part, std::numeric_limits<qint64>::max()));
}

// Qt's readers refuse pictures above an allocation limit of their own (128 MB, about 5800 x 5800
// pixels). While LoadPicture reads, the limit is its own budget instead (and never below what a
// scaled decode takes), so that a picture larger than its header said (a GIF's screen can be far
// wider than the size its reader reports) is refused rather than given any amount of memory.
class AllocationLimitAt {
 public:
  explicit AllocationLimitAt(qint64 bytes) : limit_(QImageReader::allocationLimit()) {
    constexpr qint64 kMiB = qint64(1) << 20;
    constexpr qint64 kScaledDecodeBytes =
        kBytesPerPixel * kScaledDecodeFactor * kGridWidth * kScaledDecodeFactor * kGridHeight;
    const qint64 megabytes = (std::max(bytes, kScaledDecodeBytes) + kMiB - 1) / kMiB;
    QImageReader::setAllocationLimit(
        static_cast<int>(std::min<qint64>(megabytes, std::numeric_limits<int>::max())));
  }
  ~AllocationLimitAt() { QImageReader::setAllocationLimit(limit_); }
  AllocationLimitAt(const AllocationLimitAt&) = delete;
  AllocationLimitAt& operator=(const AllocationLimitAt&) = delete;

 private:
  int limit_;
};

// The picture file as the readers see it: unbuffered, so that every read asks for what the reader
// wants, and watched for a reader wanting more than the file holds.
class PictureDevice : public QFile {
 public:
  PictureDevice(qint64 fileSize, const std::function<bool()>& stopRequested)
      : fileSize_(fileSize), stopRequested_(stopRequested) {}

  // Takes the open file descriptor `fd`, closing it when the device goes.
  bool Take(int fd) {
    return open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, AutoCloseHandle);
  }

  // Forgets what the reader asked so far.
  void Watch() { askedPastEnd_ = readAtEnd_ = false; }
  // A reader asked for bytes beyond the end of the file.
  bool askedPastEnd() const { return askedPastEnd_; }
  // A reader read on with nothing left to read.
  bool readAtEnd() const { return readAtEnd_; }
  bool stopped() const { return stopped_; }

  bool seek(qint64 position) override {
    if (position > fileSize_) askedPastEnd_ = true;
    return QFile::seek(position);
  }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    if (stopRequested_ && stopRequested_()) {
      stopped_ = true;
      return -1;
    }
    if (pos() >= fileSize_) readAtEnd_ = true;
    if (maxSize > fileSize_ - pos()) askedPastEnd_ = true;
    return QFile::readData(data, maxSize);
  }

 private:
  qint64 fileSize_;
  const std::function<bool()>& stopRequested_;
  bool askedPastEnd_ = false;
  bool readAtEnd_ = false;
  bool stopped_ = false;
};

std::string TooLargeForMemory(const QSize& size) {
  return "the picture is too large for memory (" + std::to_string(size.width()) + " \u00d7 " +
         std::to_string(size.height()) + ")";
}

// The file named for a message, with the picture's size when known.
std::string Described(const std::filesystem::path& file, const QSize& size) {
  if (!size.isValid()) return file.string();
  return file.string() + " (" + std::to_string(size.width()) + " x " +
         std::to_string(size.height()) + " pixels)";
}

}  // namespace

Status LoadPicture(const std::filesystem::path& file, QImage* picture, qint64 wholeDecodeBytes,
                   const std::function<bool()>& stopRequested) {
  std::string what = file.string();
  auto failed = [&](const std::string& reason) { return Status::BadInput(what + ": " + reason); };

  // A regular file, opened without waiting for a writer should it turn out to be a pipe.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failed(std::strerror(errno));
  struct stat status;
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    return failed(std::strerror(error));
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    if (S_ISDIR(status.st_mode)) return failed(std::strerror(EISDIR));
    return failed("not a picture file but " + FileKindInWords(status.st_mode));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  QByteArray head(12, '\0');
  head.resize(std::max<ssize_t>(0, ::pread(fd, head.data(), head.size(), 0)));
  PictureDevice device(status.st_size, stopRequested);
  if (!device.Take(fd)) {
    ::close(fd);
    return failed(device.errorString().toStdString());
  }

  // The size from the header decides how the picture is decoded.
  QImageReader reader(&device);
  if (const QByteArray known = FormatOf(head); !known.isEmpty()) {
    reader.setFormat(known);
    reader.setAutoDetectImageFormat(false);
  } else {
    reader.setDecideFormatFromContent(true);
  }
  const QByteArray format = reader.format();
  const QSize size = reader.size();
  if (size.isValid()) {
    what = Described(file, size);
    if (kBytesPerPixel * size.width() * size.height() > wholeDecodeBytes) {
      if (!reader.supportsOption(QImageIOHandler::ScaledSize)) {
        return failed(TooLargeForMemory(size));
      }
      reader.setScaledSize(QSize(std::min(size.width(), kScaledDecodeFactor * kGridWidth),
                                 std::min(size.height(), kScaledDecodeFactor * kGridHeight)));
    }
  }
  if (format == "tiff") {
    if (const std::optional<qint64> part = TiffPartBytes(device.handle());
        part && *part > wholeDecodeBytes) {
      return failed("the picture file asks for " + std::to_string(*part / (qint64(1) << 20)) +
                    " MB of memory for one strip or tile of it, more than a picture may take");
    }
  }

  // Format detection peeks past the end of a tiny file; past the header, asking for more than there
  // is means that the file ends early.
  const bool headerCut = !format.isEmpty() && !size.isValid() && device.askedPastEnd();
  device.Watch();

  QImage loaded;
  bool read = false;
  {
    const AllocationLimitAt limit(wholeDecodeBytes);
    read = reader.read(&loaded);
  }
  if (device.stopped()) return Status::Error(what + ": interrupted");
  const bool endsEarly =
      headerCut ||
      (device.askedPastEnd() && !format.isEmpty() &&
       (!read || ReadsOnlyWhatItNeeds(format) || (ReadsAhead(format) && device.readAtEnd())));
  if (endsEarly) return failed("the picture file ends early");
  if (!read) return failed(reader.errorString().toStdString());
  const QImage opaque = loaded.isNull() ? loaded : OpaquePicture(std::move(loaded));
  if (opaque.isNull()) return failed(TooLargeForMemory(size.isValid() ? size : loaded.size()));
  *picture = opaque;
  return Status::Ok();
}

Status PictureTooLargeForMemory(const std::filesystem::path& file, const QSize& size) {
  return Status::BadInput(Described(file, size) + ": " + TooLargeForMemory(size));
}

}  // namespace skyloom
