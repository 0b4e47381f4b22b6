// Reading a child's pipe without blocking: what Drain reads, and how it tells a pipe with nothing
// more for now from one whose writers have all gone and from one that cannot be read.
#include "platform/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace skyloom {
namespace {

TEST(Drain, TellsNothingMoreNowFromTheEndAndFromAFailedRead) {
  const struct {
    const char* what;
    std::string written;
    bool writerCloses;
    bool readTheWriteEnd;  // a descriptor that cannot be read
    std::string read;
    DrainEnd end;
  } cases[] = {
      {"bytes, writer still there", "status 0\n", false, false, "status 0\n",
       DrainEnd::kNothingMore},
      {"nothing yet, writer still there", "", false, false, "", DrainEnd::kNothingMore},
      {"bytes, then the writer's end", "last words", true, false, "last words", DrainEnd::kEnded},
      {"nothing, then the writer's end", "", true, false, "", DrainEnd::kEnded},
      {"more than one read takes", std::string(60000, 'x'), true, false, std::string(60000, 'x'),
       DrainEnd::kEnded},
      {"a descriptor open only for writing", "", false, true, "", DrainEnd::kFailed},
  };
  for (const auto& pipe : cases) {
    SCOPED_TRACE(pipe.what);
    Pipe ends = MakePipe();
    ASSERT_TRUE(ends.read.valid() && ends.write.valid());
    ASSERT_EQ(::fcntl(ends.read.get(), F_SETFL, O_NONBLOCK), 0);
    ASSERT_EQ(::write(ends.write.get(), pipe.written.data(), pipe.written.size()),
              static_cast<ssize_t>(pipe.written.size()));
    if (pipe.writerCloses) ends.write.Reset();
    std::string read = "kept:";
    errno = 0;
    const DrainEnd end = Drain(pipe.readTheWriteEnd ? ends.write.get() : ends.read.get(), &read);
    const int error = errno;
    EXPECT_EQ(end, pipe.end);
    EXPECT_EQ(read, "kept:" + pipe.read);
    if (end == DrainEnd::kFailed) {
      EXPECT_EQ(error, EBADF);
    }
  }
}

}  // namespace
}  // namespace skyloom
