// Fuzz target: the Vertex Target reader never fails and always yields a finite number that the
// mesher's command line can carry.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/vertex_target.h"
#include "fuzz/fuzz_check.h"
#include "mesh/mesher_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const double target =
      skyloom::ReadVertexTarget(std::string_view(reinterpret_cast<const char*>(data), size));
  FUZZ_CHECK(std::isfinite(target));
  FUZZ_CHECK(!(target == 0 && std::signbit(target)));
  // The argument text is one word: no blank, no NUL, nothing the command file would split.
  const std::string text = skyloom::TargetText(target);
  FUZZ_CHECK(!text.empty());
  FUZZ_CHECK(text.find_first_of(std::string_view(" \t\r\n\0", 5)) == std::string::npos);
  return 0;
}
