// Reads the mesher's output, temp.obj, into the mesh tables.
//
// Two passes, as the file format defines them:
//  1. The tokeniser cuts the file into TokenList. A space ends a token and stays in it; a line feed
//     ends a token and is dropped; CR and every other byte are ordinary. The end of the file ends
//     the last token.
//  2. Every slot is tested against the markers "v " and "f ", wherever it stands. A vertex marker
//     takes x and y from the next two slots, a face marker three 1-based vertex numbers from the
//     next three. Numbers are trimmed of blanks and CR, rounded half to even, 16-bit signed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "mesh/status.h"

namespace skyloom {

// Room for every file whose records fit the tables: a record of four fields is four tokens, so
// 30000 vertex and 100000 face records take 520000; the rest is room for other lines.
inline constexpr int kTokenCapacity = 1 << 20;

struct TokenSpan {
  std::uint32_t start;   // offset of the token's first byte in the text read
  std::uint32_t length;  // bytes, a trailing space included
};

// The tokens of the latest read. Slot 0 is never filled; slots 1..tokenCount are views into the
// bytes of the file read, so a read allocates nothing per token.
struct TokenListTable {
  std::string text;
  TokenSpan spans[kTokenCapacity + 1];
  std::int32_t tokenCount;

  std::string_view Slot(int i) const {
    return std::string_view(text).substr(spans[i].start, spans[i].length);
  }
};

// Program-wide, like the mesh tables. The mesh commands set tokenCount to 0 as their first step.
extern TokenListTable TokenList;

// Reads programFolder/temp.obj into the mesh tables (Clear, then Add a vertex / Add a triangle per
// record). A missing file reads as empty and is left behind empty; an empty file gives no mesh.
// Malformed content (a field after a marker that is missing, empty, not a number or outside 16
// bits; more tokens than TokenList holds; more vertices or faces than the tables hold; a face
// corner outside 1..vertexCount) is refused whole: both counts become 0 and the status says which
// record was wrong and how. Tokenising always starts again at slot 1.
Status ReadMeshFile(const std::filesystem::path& programFolder);

}  // namespace skyloom
