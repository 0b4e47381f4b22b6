// The picture loader: a file opened only when it is a regular file, read through a device that
// notices when a reader wants more than the file holds, decoded within a memory budget: whole, or
// reduced to the size it is used at when it is large.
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
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "platform/descriptor.h"
#include "platform/picture_reduced.h"
#include "platform/preview_raster.h"
#include "platform/safe_save.h"
#include "platform/tiff_directory.h"

namespace skyloom {
namespace {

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

// TiffPartBytes of the open TIFF file `fd`. libtiff allocates and fills a buffer of that size
// before a pixel is decoded, whatever Qt's allocation limit says: a header of a few bytes can ask
// for gigabytes.
std::optional<std::int64_t> TiffFilePartBytes(int fd) {
  return TiffPartBytes([fd](std::uint64_t at, std::size_t count) -> std::optional<std::string> {
    std::string bytes(count, '\0');
    if (::pread(fd, bytes.data(), count, static_cast<off_t>(at)) != static_cast<ssize_t>(count))
      return std::nullopt;
    return bytes;
  });
}

// Qt's readers refuse pictures above an allocation limit of their own (128 MB, about 5800 x 5800
// pixels). While LoadPicture reads, the limit is its own instead, so that a picture larger than
// its header said (a GIF's screen can be far wider than the size its reader reports) is refused
// rather than given any amount of memory.
class AllocationLimitAt {
 public:
  explicit AllocationLimitAt(qint64 bytes) : limit_(QImageReader::allocationLimit()) {
    constexpr qint64 kMiB = qint64(1) << 20;
    const qint64 megabytes = (bytes + kMiB - 1) / kMiB;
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

// The PNG or still WebP picture of `size` in `file`, decoded reduced; memory that runs out fails.
Result<QImage> DecodeReduced(const QByteArray& format, QIODevice& file, const QSize& size) {
  const int factor = ReductionFactor(size);
  try {
    if (format == "png") return ReadPngReduced(file, factor);
    return ReadWebpReduced(file, ReducedSize(size, factor));
  } catch (const std::bad_alloc&) {
    return Status::BadInput(TooLargeForMemory(size));
  }
}

// The file named for a message, with the picture's size when known.
std::string Described(const std::filesystem::path& file, const QSize& size) {
  if (!size.isValid()) return file.string();
  return file.string() + " (" + std::to_string(size.width()) + " x " +
         std::to_string(size.height()) + " pixels)";
}

}  // namespace

Status LoadPicture(const std::filesystem::path& file, QImage* picture, const DecodeLimits& limits,
                   const std::function<bool()>& stopRequested) {
  std::string what = file.string();
  auto failed = [&](const std::string& reason) { return Status::BadInput(what + ": " + reason); };

  // A regular file, opened without waiting for a writer should it turn out to be a pipe.
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return failed(Reason(errno));
  struct stat status;
  if (::fstat(fd.get(), &status) != 0) return failed(Reason(errno));
  if (!S_ISREG(status.st_mode)) {
    if (S_ISDIR(status.st_mode)) return failed(Reason(EISDIR));
    return failed("not a picture file but " + FileKindInWords(status.st_mode));
  }
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  QByteArray head(12, '\0');
  head.resize(std::max<ssize_t>(0, ::pread(fd.get(), head.data(), head.size(), 0)));
  PictureDevice device(status.st_size, stopRequested);
  if (!device.Take(fd.get())) return failed(device.errorString().toStdString());
  fd.Release();  // the device closes it now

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
  bool reduce = false;
  QSize reducedSize;
  if (size.isValid()) {
    what = Described(file, size);
    reduce = qint64(size.width()) * size.height() > limits.wholePixels;
    reducedSize = ReducedSize(size, ReductionFactor(size));
    if (reduce && kBytesPerPixel * reducedSize.width() * reducedSize.height() > limits.bytes) {
      return failed(TooLargeForMemory(size));
    }
  }
  if (reduce && (format == "png" || (format == "webp" && !reader.supportsAnimation()))) {
    // Decoded reduced as the file is read, from its first byte again.
    device.seek(0);
    Result<QImage> decoded = DecodeReduced(format, device, size);
    if (device.stopped()) return Status::Error(what + ": interrupted");
    if (!decoded.ok()) return failed(decoded.status().message());
    *picture = std::move(decoded.value());
    return Status::Ok();
  }
  if (reduce) {
    if (reader.supportsOption(QImageIOHandler::ScaledSize)) {
      reader.setScaledSize(reducedSize);
    } else if (kBytesPerPixel * size.width() * size.height() > limits.bytes) {
      return failed(TooLargeForMemory(size));
    }
  }
  if (format == "tiff") {
    if (const std::optional<std::int64_t> part = TiffFilePartBytes(device.handle());
        part && *part > limits.bytes) {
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
    const AllocationLimitAt limit(limits.bytes);
    read = reader.read(&loaded);
  }
  if (device.stopped()) return Status::Error(what + ": interrupted");
  const bool endsEarly =
      headerCut ||
      (device.askedPastEnd() && !format.isEmpty() &&
       (!read || ReadsOnlyWhatItNeeds(format) || (ReadsAhead(format) && device.readAtEnd())));
  if (endsEarly) return failed("the picture file ends early");
  if (!read) return failed(reader.errorString().toStdString());
  QImage opaque = loaded.isNull() ? loaded : OpaquePicture(std::move(loaded));
  // A reader that could only decode the whole picture: reduced now, before it is kept.
  if (reduce && !opaque.isNull() && opaque.size() != reducedSize) {
    opaque = opaque.scaled(reducedSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                 .convertToFormat(QImage::Format_RGB32);
  }
  if (opaque.isNull()) return failed(TooLargeForMemory(size.isValid() ? size : loaded.size()));
  *picture = opaque;
  return Status::Ok();
}

Status PictureTooLargeForMemory(const std::filesystem::path& file, const QSize& size) {
  return Status::BadInput(Described(file, size) + ": " + TooLargeForMemory(size));
}

}  // namespace skyloom
