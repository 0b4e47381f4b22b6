// Decodes a BTG file into a plain mesh, checking every record, then hands it to the tables.
#include "btg/btg_reader.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "btg/btg_records.h"
#include "mesh/grid.h"
#include "mesh/mesh_tables.h"

namespace skyloom {
namespace {

constexpr std::size_t kVertexBlockStart = kBtgHeaderSize + kBtgHeaderGap;  // 88
// The longest file whose counts fit the tables; longer files are refused before they are read.
constexpr std::size_t kLargestFile = BtgFileSize(kMaxVertices, kMaxFaces);

// A mesh made from a picture tiles the grid once, so its triangles add up to at most the grid's
// area; drawing takes time in proportion to that sum. A file whose triangles cover the grid more
// than this many times over is refused: a hostile file of 100000 triangles over the whole grid
// would take minutes to draw, and no mesh of Skyloom's comes near it.
constexpr std::int64_t kMostCoverage = 4;

std::string Number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// What a file of `type` is when it is neither a regular file, a folder nor missing: "a named
// pipe", "a character device", "a block device", "a socket"; empty otherwise.
std::string SpecialFileKind(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::fifo:
      return "a named pipe";
    case std::filesystem::file_type::character:
      return "a character device";
    case std::filesystem::file_type::block:
      return "a block device";
    case std::filesystem::file_type::socket:
      return "a socket";
    default:
      return "";
  }
}

bool AllZero(const std::uint8_t* from, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (from[i] != 0) return false;
  }
  return true;
}

// Where the pieces of a file with V vertices and F polygons lie.
struct Layout {
  std::size_t vertexCount;
  std::size_t polygonCount;

  std::size_t PolygonBlockStart() const { return kVertexBlockStart + kBtgVertexSize * vertexCount; }
  std::size_t TrailerStart() const {
    return PolygonBlockStart() + kBtgPolygonSize * polygonCount - kBtgTrailerOverlap;
  }
  std::size_t Length() const { return BtgFileSize(vertexCount, polygonCount); }

  // The piece that a file ending at `end` (shorter than Length()) leaves incomplete or missing.
  std::string PieceAt(std::size_t end) const {
    if (end < kBtgHeaderSize) return "header";
    if (end < kVertexBlockStart) return "the gap after the header";
    if (end < PolygonBlockStart()) {
      return "vertex " + std::to_string((end - kVertexBlockStart) / kBtgVertexSize + 1) + " of " +
             std::to_string(vertexCount);
    }
    if (end < TrailerStart()) {
      return "polygon " + std::to_string((end - PolygonBlockStart()) / kBtgPolygonSize + 1) +
             " of " + std::to_string(polygonCount);
    }
    return "trailer";
  }

  std::string CountsMake() const {
    return "vertexCount " + std::to_string(vertexCount) + " and polygonCount " +
           std::to_string(polygonCount) + " make a file of " + std::to_string(Length()) + " bytes";
  }
};

// Notes on the header's fixed fields and the bytes after it.
void NoteHeader(const std::uint8_t* bytes, std::vector<std::string>* notes) {
  const BtgHeader read = BtgHeader::Decode(bytes);
  const BtgHeader written;
  const struct {
    int offset;
    double read, written;
  } fields[] = {
      {0, double(read.headerWord0), double(written.headerWord0)},
      {8, double(read.headerWord8), double(written.headerWord8)},
      {16, double(read.headerWord16), double(written.headerWord16)},
      {20, double(read.headerWord20), double(written.headerWord20)},
      {24, double(read.headerFloat24), double(written.headerFloat24)},
      {28, double(read.headerWord28), double(written.headerWord28)},
      {32, double(read.headerWord32), double(written.headerWord32)},
      {48, double(read.headerWord48), double(written.headerWord48)},
      {52, double(read.headerWord52), double(written.headerWord52)},
      {56, double(read.headerWord56), double(written.headerWord56)},
      {60, double(read.headerWord60), double(written.headerWord60)},
  };
  for (const auto& field : fields) {
    // Compared bit for bit through the doubles, which hold every int32 and float32 exactly; a NaN
    // differs from every value Skyloom writes.
    if (!(field.read == field.written)) {
      notes->push_back("header offset " + std::to_string(field.offset) + " holds " +
                       Number(field.read) + " where Skyloom writes " + Number(field.written));
    }
  }
  if (!AllZero(bytes + 36, 12)) notes->push_back("header bytes 36 to 47 are not all zero");
  if (!AllZero(bytes + kBtgHeaderSize, kBtgHeaderGap)) {
    notes->push_back("bytes 64 to 87 after the header are not all zero");
  }
}

void NoteTrailer(const std::uint8_t* trailerBytes, std::vector<std::string>* notes) {
  const BtgTrailer read = BtgTrailer::Decode(trailerBytes);
  const BtgTrailer written;
  if (!AllZero(trailerBytes, 8)) notes->push_back("trailer bytes 0 to 7 are not all zero");
  if (!(read.trailerDouble8 == written.trailerDouble8)) {
    notes->push_back("trailer offset 8 holds " + Number(read.trailerDouble8) +
                     " where Skyloom writes " + Number(written.trailerDouble8));
  }
  if (!(read.trailerDouble16 == written.trailerDouble16)) {
    notes->push_back("trailer offset 16 holds " + Number(read.trailerDouble16) +
                     " where Skyloom writes " + Number(written.trailerDouble16));
  }
  for (int i = 0; i < 8; ++i) {
    if (read.trailerWords[i] != written.trailerWords[i]) {
      notes->push_back("trailer offset " + std::to_string(24 + 4 * i) + " holds " +
                       std::to_string(read.trailerWords[i]) + " where Skyloom writes " +
                       std::to_string(written.trailerWords[i]));
    }
  }
}

// A grid coordinate: a whole number in 0..limit-1, or an error naming what is wrong.
Status CheckGridCoordinate(double value, const char* axis, int limit) {
  if (!(value == std::floor(value))) {  // also refuses NaN and the infinities
    return Status::Error(std::string(axis) + " " + Number(value) + " is not a whole grid point");
  }
  if (value < 0 || value >= limit) {
    return Status::Error(std::string(axis) + " " + Number(value) + " lies off the " +
                         std::to_string(kGridWidth) + " x " + std::to_string(kGridHeight) +
                         " grid (0.." + std::to_string(limit - 1) + ")");
  }
  return Status::Ok();
}

Status CheckColour(std::int32_t value, const char* channel) {
  if (value < 0 || value > 255) {
    return Status::Error(std::string(channel) + " " + std::to_string(value) + " is outside 0..255");
  }
  return Status::Ok();
}

Status DecodeVertex(const std::uint8_t* in, PlainVertex* vertex) {
  const BtgVertex record = BtgVertex::Decode(in);
  for (const Status& check :
       {CheckGridCoordinate(record.x, "x", kGridWidth),
        CheckGridCoordinate(record.y, "y", kGridHeight), CheckColour(record.red, "red"),
        CheckColour(record.green, "green"), CheckColour(record.blue, "blue")}) {
    if (!check.ok()) return check;
  }
  *vertex = {static_cast<std::int32_t>(record.x), static_cast<std::int32_t>(record.y), record.red,
             record.green, record.blue};
  return Status::Ok();
}

Status DecodePolygon(const std::uint8_t* in, std::size_t vertexCount, PlainFace* face) {
  const BtgPolygon record = BtgPolygon::Decode(in);
  const std::int32_t corners[3] = {record.corner0, record.corner1, record.corner2};
  for (int c = 0; c < 3; ++c) {
    if (corners[c] < 0 || static_cast<std::size_t>(corners[c]) >= vertexCount) {
      return Status::Error(
          "corner " + std::to_string(c) + " names vertex " + std::to_string(corners[c]) +
          ", but the file's vertices are numbered " +
          (vertexCount == 0 ? std::string("none") : "0.." + std::to_string(vertexCount - 1)));
    }
    face->corners[c] = corners[c];
  }
  return Status::Ok();
}

std::string CountNote(std::size_t count, std::size_t total, const char* records, const char* what) {
  return std::to_string(count) + " of " + std::to_string(total) + " " + records + " " + what;
}

}  // namespace

Status DecodeBtgFile(const std::vector<std::uint8_t>& bytes, const std::string& fileName,
                     BtgContents* contents) {
  const std::string file = fileName + ": ";
  const std::size_t length = bytes.size();
  if (length < kBtgHeaderSize) {
    return Status::Error(file + "header: the file is " + std::to_string(length) +
                         " bytes long, shorter than the 64-byte header");
  }

  // The counts, and the length they give.
  const BtgHeader header = BtgHeader::Decode(bytes.data());
  if (header.vertexCount < 0 || header.vertexCount > kMaxVertices) {
    return Status::Error(file + "header: vertexCount " + std::to_string(header.vertexCount) +
                         " is outside 0.." + std::to_string(kMaxVertices));
  }
  if (header.polygonCount < 1 || header.polygonCount > kMaxFaces) {
    return Status::Error(file + "header: polygonCount " + std::to_string(header.polygonCount) +
                         " is outside 1.." + std::to_string(kMaxFaces));
  }
  const Layout layout{static_cast<std::size_t>(header.vertexCount),
                      static_cast<std::size_t>(header.polygonCount)};
  if (length < layout.Length()) {
    return Status::Error(file + layout.PieceAt(length) + " is cut short: the file ends at byte " +
                         std::to_string(length) + ", but " + layout.CountsMake());
  }
  if (length > layout.Length()) {
    return Status::Error(file + "header: " + layout.CountsMake() + ", but the file is " +
                         std::to_string(length) + " bytes long");
  }

  // The records, into a mesh of their own.
  BtgContents read;
  read.fileSize = length;
  read.mesh.vertices.resize(layout.vertexCount);
  read.mesh.faces.resize(layout.polygonCount);
  std::size_t negativeZeros = 0, otherVertexWords = 0, vertexPadding = 0, polygonPadding = 0;
  const std::uint8_t* in = bytes.data() + kVertexBlockStart;
  for (std::size_t k = 0; k < layout.vertexCount; ++k, in += kBtgVertexSize) {
    const Status status = DecodeVertex(in, &read.mesh.vertices[k]);
    if (!status.ok()) {
      return Status::Error(file + "vertex " + std::to_string(k + 1) + " of " +
                           std::to_string(layout.vertexCount) + ": " + status.message());
    }
    const BtgVertex record = BtgVertex::Decode(in);
    if (std::signbit(record.x) || std::signbit(record.y)) ++negativeZeros;  // -0.0, read as 0
    if (record.vertexWord28 != 255 || record.vertexWord32 != 255) ++otherVertexWords;
    if (!AllZero(in + 36, 4)) ++vertexPadding;
  }
  for (std::size_t j = 0; j < layout.polygonCount; ++j, in += kBtgPolygonSize) {
    const Status status = DecodePolygon(in, layout.vertexCount, &read.mesh.faces[j]);
    if (!status.ok()) {
      return Status::Error(file + "polygon " + std::to_string(j + 1) + " of " +
                           std::to_string(layout.polygonCount) + ": " + status.message());
    }
    // The last polygon's bytes 12 to 15 are the trailer's first bytes, noted with the trailer.
    if (j + 1 < layout.polygonCount && !AllZero(in + 12, 4)) ++polygonPadding;
  }

  // The triangles together, against the grid they are drawn on.
  std::int64_t doubleArea = 0;
  for (const PlainFace& face : read.mesh.faces) {
    const PlainVertex& a = read.mesh.vertices[face.corners[0]];
    const PlainVertex& b = read.mesh.vertices[face.corners[1]];
    const PlainVertex& c = read.mesh.vertices[face.corners[2]];
    doubleArea +=
        std::abs(std::int64_t{b.x - a.x} * (c.y - a.y) - std::int64_t{b.y - a.y} * (c.x - a.x));
  }
  constexpr std::int64_t kGridArea = std::int64_t{kGridWidth} * kGridHeight;
  if (doubleArea > 2 * kMostCoverage * kGridArea) {
    char times[32];
    std::snprintf(times, sizeof times, "%.1f", double(doubleArea) / double(2 * kGridArea));
    return Status::Error(file + "the polygons cover the " + std::to_string(kGridWidth) + " x " +
                         std::to_string(kGridHeight) + " grid " + times +
                         " times over, where a mesh made from a picture covers it once");
  }

  // Notes on the fixed fields.
  NoteHeader(bytes.data(), &read.notes);
  if (negativeZeros > 0) {
    read.notes.push_back(CountNote(negativeZeros, layout.vertexCount, "vertex records",
                                   "store a coordinate as -0, which is saved as 0"));
  }
  if (otherVertexWords > 0) {
    read.notes.push_back(CountNote(otherVertexWords, layout.vertexCount, "vertex records",
                                   "hold other values than 255 at offsets 28 and 32"));
  }
  if (vertexPadding > 0) {
    read.notes.push_back(CountNote(vertexPadding, layout.vertexCount, "vertex records",
                                   "have bytes 36 to 39 not all zero"));
  }
  if (polygonPadding > 0) {
    read.notes.push_back(CountNote(polygonPadding, layout.polygonCount, "polygon records",
                                   "have bytes 12 to 15 not all zero"));
  }
  NoteTrailer(bytes.data() + layout.TrailerStart(), &read.notes);

  *contents = std::move(read);
  return Status::Ok();
}

Status ReadBtgFile(const std::filesystem::path& path, BtgContents* contents) {
  const std::string file = path.string();
  std::error_code error;
  // A pipe, device or socket is refused before it is opened: opening a named pipe would wait for
  // a writer, and its size means nothing.
  if (const std::string kind = SpecialFileKind(std::filesystem::status(path, error).type());
      !kind.empty()) {
    return Status::Error(file + ": cannot be read: " + kind + ", not a regular file");
  }
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return Status::Error(file + ": cannot be read: " + error.message());
  if (size > kLargestFile) {
    return Status::Error(file + ": header: the file is " + std::to_string(size) +
                         " bytes long, longer than a BTG file of " + std::to_string(kMaxVertices) +
                         " vertices and " + std::to_string(kMaxFaces) + " polygons (" +
                         std::to_string(kLargestFile) + " bytes)");
  }

  errno = 0;
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (in) in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  if (!in || in.gcount() != static_cast<std::streamsize>(size)) {
    return Status::Error(
        file + ": cannot be read: " + (errno != 0 ? std::strerror(errno) : "the read failed"));
  }
  return DecodeBtgFile(bytes, file, contents);
}

bool LooksLikeBtgFile(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".btg") return true;

  // Only a regular file's header is read: opening a named pipe would wait for a writer, and a
  // device need not be read at all.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::uint8_t bytes[kBtgHeaderSize];
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return false;
  const BtgHeader header = BtgHeader::Decode(bytes), written;
  return header.headerWord0 == written.headerWord0 && header.headerWord28 == written.headerWord28 &&
         header.headerWord32 == written.headerWord32;
}

}  // namespace skyloom
