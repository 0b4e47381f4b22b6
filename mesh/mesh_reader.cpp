// The temp.obj tokeniser and record extraction.
#include "mesh/mesh_reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>

#include "mesh/mesh_tables.h"

namespace skyloom {

TokenListTable TokenList;

namespace {

constexpr std::string_view kVertexMarker = "v ";
constexpr std::string_view kFaceMarker = "f ";
static_assert(kVertexMarker.size() == kFaceMarker.size());

enum class NumberFault { kNone, kEmpty, kNotANumber, kOutOf16Bits };

struct ParsedNumber {
  std::int32_t value = 0;
  NumberFault fault = NumberFault::kNone;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number with or without a fraction, rounded half to even, as a 16-bit signed value.
// Works on the digits themselves, so no value is ever off by a binary fraction.
ParsedNumber ParseNumber(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return {0, NumberFault::kEmpty};

  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return {0, NumberFault::kNotANumber};
  for (char c : whole)
    if (!IsDigit(c)) return {0, NumberFault::kNotANumber};
  for (char c : fraction)
    if (!IsDigit(c)) return {0, NumberFault::kNotANumber};

  // Magnitude of the whole part, saturated well above the 16-bit range.
  std::int64_t magnitude = 0;
  for (char c : whole) magnitude = std::min<std::int64_t>(magnitude * 10 + (c - '0'), 1 << 20);

  // Round half to even on the fraction's digits.
  if (!fraction.empty()) {
    bool aboveHalf = fraction[0] > '5';
    bool exactlyHalf = fraction[0] == '5';
    for (char c : fraction.substr(1)) {
      if (c != '0') {
        aboveHalf = aboveHalf || exactlyHalf;
        exactlyHalf = false;
      }
    }
    if (aboveHalf || (exactlyHalf && magnitude % 2 == 1)) ++magnitude;
  }

  std::int64_t value = negative ? -magnitude : magnitude;
  if (value < -32768 || value > 32767) return {0, NumberFault::kOutOf16Bits};
  return {static_cast<std::int32_t>(value), NumberFault::kNone};
}

// The token as it may be shown in a message: control bytes escaped, long ones cut.
std::string Quoted(std::string_view token) {
  std::string shown = "\"";
  for (char c : token.substr(0, 24)) {
    if (c == '\r')
      shown += "\\r";
    else if (c == '\t')
      shown += "\\t";
    else if (static_cast<unsigned char>(c) < 32)
      shown += '?';
    else
      shown += c;
  }
  if (token.size() > 24) shown += "...";
  return shown + "\"";
}

// Reads the whole file into TokenList.text. A missing file is created empty and reads as empty.
Status LoadFile(const std::filesystem::path& file) {
  TokenList.text.clear();
  std::error_code error;
  if (!std::filesystem::exists(file, error) && !error) {
    std::ofstream create(file, std::ios::binary);
    return Status::Ok();
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return Status::Error(file.string() + ": cannot be read: " + std::strerror(errno));
  in.seekg(0, std::ios::end);
  std::streamoff length = in.tellg();
  in.seekg(0, std::ios::beg);
  if (length < 0 || length > static_cast<std::streamoff>(UINT32_MAX)) {
    return Status::Error(file.string() + ": cannot be read: not a regular file of a usable size");
  }
  TokenList.text.resize(static_cast<std::size_t>(length));
  if (!in.read(TokenList.text.data(), length)) {
    return Status::Error(file.string() + ": cannot be read: " + std::strerror(errno));
  }
  return Status::Ok();
}

Status TooManyVertices(const std::filesystem::path& file) {
  return Status::Error(file.string() + ": more than " + std::to_string(kMaxVertices) +
                       " vertices, the most Skyloom holds; ask for fewer vertices");
}

// Lines of `text` that begin with a vertex marker.
int VertexLines(const std::string& text) {
  int count = text.starts_with(kVertexMarker) ? 1 : 0;
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    count += text.compare(at + 1, kVertexMarker.size(), kVertexMarker) == 0;
  }
  return count;
}

// Marks the bytes of `word` that equal `byte`: the high bit of each such byte is set, every other
// bit is clear. Exact for every byte (no carry crosses from one byte into the next).
std::uint64_t BytesEqual(std::uint64_t word, unsigned char byte) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  const std::uint64_t x = word ^ (0x0101010101010101 * byte);
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// Cuts TokenList.text into slots 1..tokenCount. The separators (space and LF) are found eight
// bytes at a time; each one ends a token, a space inside it and an LF outside.
Status Tokenise(const std::filesystem::path& file) {
  const char* const text = TokenList.text.data();
  const auto length = static_cast<std::uint32_t>(TokenList.text.size());
  std::int32_t count = 0;
  std::uint32_t start = 0;  // of the token being read
  const auto tooMany = [&] {
    TokenList.tokenCount = 0;
    // A mesh of more vertices than the tables hold fills the token list first: the limit to name
    // is the one the vertex target can keep to.
    if (VertexLines(TokenList.text) > kMaxVertices) return TooManyVertices(file);
    return Status::Error(file.string() + ": more than " + std::to_string(kTokenCapacity) +
                         " tokens; the file is too large to be a mesh");
  };
  // The token that separator byte `at` ends.
  const auto end = [&](std::uint32_t at, bool space) {
    const std::uint32_t stop = at + (space ? 1 : 0);
    TokenList.spans[++count] = TokenSpan{start, stop - start};
    start = at + 1;
  };
  std::uint32_t at = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // A word ends at most 8 tokens; near the capacity the bytes are taken one by one below.
    for (; at + 8 <= length && count <= kTokenCapacity - 8; at += 8) {
      std::uint64_t word;
      std::memcpy(&word, text + at, sizeof word);
      const std::uint64_t spaces = BytesEqual(word, ' ');
      std::uint64_t separators = spaces | BytesEqual(word, '\n');
      for (; separators != 0; separators &= separators - 1) {
        const int bit = std::countr_zero(separators);
        end(at + static_cast<std::uint32_t>(bit / 8), ((spaces >> bit) & 1) != 0);
      }
    }
  }
  for (; at < length; ++at) {
    if (text[at] != ' ' && text[at] != '\n') continue;
    if (count == kTokenCapacity) return tooMany();
    end(at, text[at] == ' ');
  }
  // The end of the file ends the last token.
  if (start < length) {
    if (count == kTokenCapacity) return tooMany();
    TokenList.spans[++count] = TokenSpan{start, length - start};
  }
  TokenList.tokenCount = count;
  return Status::Ok();
}

// The number of the commonest field, 1 to 5 digits and the token's space (or not), as ParseNumber
// would read it; false for anything else, which ParseNumber then reads.
bool QuickNumber(std::string_view token, std::int32_t* value) {
  std::size_t digits = token.size();
  if (digits != 0 && token[digits - 1] == ' ') --digits;
  if (digits == 0 || digits > 5) return false;
  std::int32_t number = 0;
  for (std::size_t k = 0; k < digits; ++k) {
    const auto digit = static_cast<std::uint32_t>(static_cast<unsigned char>(token[k]) - '0');
    if (digit > 9) return false;
    number = number * 10 + static_cast<std::int32_t>(digit);
  }
  if (number > 32767) return false;
  *value = number;
  return true;
}

// Reads `count` numbers from the slots after the marker in slot i when they all have the common
// form; false when one has not (ReadFields then reads them, or names the fault).
bool QuickFields(int i, int count, std::int32_t* values) {
  if (i + count > TokenList.tokenCount) return false;
  for (int k = 0; k < count; ++k)
    if (!QuickNumber(TokenList.Slot(i + 1 + k), &values[k])) return false;
  return true;
}

// Reads `count` numbers from the slots after the marker in slot i; names the field that is wrong.
Status ReadFields(const std::filesystem::path& file, const char* record, int recordNumber, int i,
                  const char* const* fieldNames, int count, std::int32_t* values) {
  for (int k = 0; k < count; ++k) {
    auto where = [&] {
      return file.string() + ": " + record + " " + std::to_string(recordNumber) + " (token " +
             std::to_string(i) + "): " + fieldNames[k] + " ";
    };
    int slot = i + 1 + k;
    if (slot > TokenList.tokenCount)
      return Status::Error(where() + "is missing at the end of the file");
    std::string_view token = TokenList.Slot(slot);
    ParsedNumber number = ParseNumber(token);
    switch (number.fault) {
      case NumberFault::kNone:
        values[k] = number.value;
        break;
      case NumberFault::kEmpty:
        return Status::Error(where() + "is empty");
      case NumberFault::kNotANumber:
        return Status::Error(where() + Quoted(token) + " is not a number");
      case NumberFault::kOutOf16Bits:
        return Status::Error(where() + Quoted(token) + " does not fit in 16 bits");
    }
  }
  return Status::Ok();
}

Status ExtractRecords(const std::filesystem::path& file) {
  static const char* const kVertexFields[] = {"x", "y"};
  static const char* const kFaceFields[] = {"corner 0", "corner 1", "corner 2"};
  for (int i = 1; i <= TokenList.tokenCount; ++i) {
    // Most tokens are no marker, and most of them are not two bytes long.
    if (TokenList.spans[i].length != kVertexMarker.size()) continue;
    std::string_view token = TokenList.Slot(i);
    std::int32_t values[3];
    if (token == kVertexMarker) {
      int number = Mesh().vertexCount + 1;
      if (number > kMaxVertices) return TooManyVertices(file);
      if (!QuickFields(i, 2, values)) {
        Status read = ReadFields(file, "vertex", number, i, kVertexFields, 2, values);
        if (!read.ok()) return read;
      }
      AddVertex(values[0], values[1]);
    } else if (token == kFaceMarker) {
      int number = Mesh().faceCount + 1;
      if (number > kMaxFaces) {
        return Status::Error(file.string() + ": more than " + std::to_string(kMaxFaces) + " faces");
      }
      if (!QuickFields(i, 3, values)) {
        Status read = ReadFields(file, "face", number, i, kFaceFields, 3, values);
        if (!read.ok()) return read;
      }
      AddTriangle(values[0], values[1], values[2]);
    }
  }
  return Status::Ok();
}

// Faces may name vertices listed after them, so the corners are checked once all are read.
Status CheckCorners(const std::filesystem::path& file) {
  const MeshTables& mesh = Mesh();
  for (int f = 1; f <= mesh.faceCount; ++f) {
    for (int corner = 0; corner < 3; ++corner) {
      std::int32_t vertex = mesh.FaceTable[f][corner];
      if (vertex < 1 || vertex > mesh.vertexCount) {
        return Status::Error(file.string() + ": face " + std::to_string(f) + ": corner " +
                             std::to_string(corner) + " names vertex " + std::to_string(vertex) +
                             ", but the file has " + std::to_string(mesh.vertexCount) +
                             " vertices");
      }
    }
  }
  return Status::Ok();
}

}  // namespace

Status ReadMeshFile(const std::filesystem::path& programFolder) {
  const std::filesystem::path file = programFolder / "temp.obj";
  ClearMesh();
  Status status = LoadFile(file);
  if (status.ok()) status = Tokenise(file);
  if (status.ok()) status = ExtractRecords(file);
  if (status.ok()) status = CheckCorners(file);
  if (!status.ok()) ClearMesh();
  return status;
}

}  // namespace skyloom
