// Reads the vertex target from the text of the Vertex Target box (or a command-line option).
#pragma once

#include <string_view>

namespace skyloom {

// The number at the start of `text`, read the way a person types it into the Vertex Target box:
//   1. Blanks, tabs and line feeds anywhere in the text are ignored ("1 500" reads 1500).
//   2. "&H" or "&O" (either case) introduce hexadecimal or octal digits. A value that fits in
//      16 bits is taken as a signed 16-bit number (&HFFFF is -1), a longer one as a signed
//      32-bit number (&HFFFFFFFF is -1).
//   3. Otherwise: an optional sign, digits with at most one "." as the decimal point (whatever
//      the locale), then optionally "E" or "D" (either case), an optional sign and digits.
//   4. Reading stops at the first character that cannot continue the number, and the number
//      read so far is the value; with no digit read the value is 0.
// A digit that would carry the number beyond the range of its type (a double, or 32 bits after
// &H or &O) cannot continue it either, so the result is always finite: "1e400" reads 1e40.
// Never fails; negative zero reads as 0.
double ReadVertexTarget(std::string_view text);

}  // namespace skyloom
