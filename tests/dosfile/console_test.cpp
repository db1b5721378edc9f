// ConWrite: the bytes that reach standard output, through the recording double and
// through the real console on a pipe.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "dosfile/dosfile.h"
#include "hosts/host.h"
#ifndef _WIN32
#include "hosts/posix/posix_dos.h"
#endif
#include "support/case_name.h"
#include "support/faulty_dos.h"
#include "support/strings.h"
#include "support/temp_tree.h"

namespace dosfile {
namespace {

using testsupport::Str;

using namespace std::string_view_literals;
using testsupport::FaultyDos;
using testsupport::Kind;
using testsupport::Repeat;

// The two strings differ where `text` holds 0xFF: that byte must come out as a blank, and each
// other byte unchanged.
struct ConWriteCase {
  const char* name;
  std::string text;
  std::string bytes;
};

// GoogleTest finds this by argument-dependent lookup, so a failure shows the case's name and not
// up to 65535 raw bytes.
void PrintTo(const ConWriteCase& c, std::ostream* os) { *os << c.name; }

// A hex escape takes every hex digit that follows, so "\xFF" and "B" are separate literals. The sv
// suffix keeps an embedded NUL, where a plain C string would end. LongestString is 2 * 0x7FFF + 1
// = 65535 bytes.
const ConWriteCase kCases[] = {
    {"Empty", "", ""},
    {"Plain", "Processing ", "Processing "},
    {"BlankFor0xFF",
     std::string("A\xFF"
                 "B"sv),
     "A B"},
    {"Only0xFF", std::string("\xFF\xFF\xFF"sv), "   "},
    {"ControlBytesAndNul", std::string("\x07\r\n\0"sv), std::string("\x07\r\n\0"sv)},
    {"BellFirst",
     std::string("\x07"
                 "B"sv),
     std::string("\x07"
                 "B"sv)},
    {"HighBytesBelow0xFF", std::string("\x80\xE5\xFE"sv), std::string("\x80\xE5\xFE"sv)},
    {"SeveralHundredBytes", Repeat("Stripping #12\xFF\r\n"sv, 50),
     Repeat("Stripping #12 \r\n"sv, 50)},
    {"LongestString", Repeat("x\xFF"sv, 0x7FFF) + "y", Repeat("x "sv, 0x7FFF) + "y"},
};

class ConWriteTest : public testing::TestWithParam<ConWriteCase> {};

TEST_P(ConWriteTest, WritesTheStringWholeInOneRequest) {
  const ConWriteCase& c = GetParam();
  platform::HostDos real;
  FaultyDos dos(real);
  dos.CaptureConsole();
  UsePlatform(dos);
  const dosfile::String& text = Str(c.text);
  // A copy of the bytes, since `text` is a reference: blanking 0xFF in place would change it, and
  // comparing it with itself would show nothing.
  const std::string before(text.View());

  ConWrite(text);

  EXPECT_EQ(dos.console(), c.bytes);
  EXPECT_EQ(text.View(), before) << "the string keeps its own bytes";
  // An empty string makes no request at all.
  EXPECT_EQ(dos.LogOf(Kind::kConsoleOut).size(), c.text.empty() ? 0U : 1U);
}

INSTANTIATE_TEST_SUITE_P(Bytes, ConWriteTest, testing::ValuesIn(kCases), testsupport::CaseName());

// Three calls make two requests, the empty string making none, and the pieces join with nothing
// between them.
TEST(ConWriteLineTest, AddsNoLineEnd) {
  platform::HostDos real;
  FaultyDos dos(real);
  dos.CaptureConsole();
  UsePlatform(dos);

  ConWrite(Str("ab"));
  ConWrite(Str(""));
  ConWrite(Str("cd"));

  EXPECT_EQ(dos.console(), "abcd"sv);
  EXPECT_EQ(dos.LogOf(Kind::kConsoleOut).size(), 2U);
}

#ifndef _WIN32  // the POSIX console on pipes; the Windows one has tests of its own

// Puts `fd` on standard output for the life of the object.
class StdoutOnto {
 public:
  // The duplicate keeps the real standard output reachable after dup2 has replaced descriptor 1.
  explicit StdoutOnto(int fd) : saved_(::dup(STDOUT_FILENO)) {
    // Text still in the stdio buffer belongs to the old output; flushed later, it would land in
    // the pipe among the expected bytes.
    std::fflush(stdout);
    ::dup2(fd, STDOUT_FILENO);
  }
  ~StdoutOnto() { Restore(); }
  // A copy would restore and close the same saved descriptor a second time.
  StdoutOnto(const StdoutOnto&) = delete;
  StdoutOnto& operator=(const StdoutOnto&) = delete;

  void Restore() {
    if (saved_ >= 0) {
      ::dup2(saved_, STDOUT_FILENO);
      ::close(saved_);
      // Marks the output as restored, so a second call, such as the destructor's, does nothing.
      saved_ = -1;
    }
  }

 private:
  int saved_;
};

// Reads until end of file or an error. A pipe reports its end once every write end is closed, so
// both fds[1] and the copy on standard output must go, or this waits forever.
std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      return bytes;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

TEST(PosixConsoleTest, WritesExactBytesToAPipe) {
  platform::PosixDos dos;
  UsePlatform(dos);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    StdoutOnto redirect(fds[1]);
    ConWrite(
        Str("\r\nA\xFF"
            "B\x07\0\xFE\r\n"sv));
    ConWrite(Str("cd"sv));
  }
  ::close(fds[1]);
  const std::string got = ReadAll(fds[0]);
  ::close(fds[0]);
  EXPECT_EQ(got, "\r\nA B\x07\0\xFE\r\ncd"sv);
}

TEST(PosixConsoleTest, SurvivesAClosedPipe) {
  platform::PosixDos dos;
  UsePlatform(dos);
  struct sigaction action {};
  // A null new action makes this a query. SIGPIPE's default action would end the process at the
  // first write below.
  ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &action), 0);
  EXPECT_EQ(action.sa_handler, SIG_IGN);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);  // nobody reads: every write meets EPIPE
  {
    StdoutOnto redirect(fds[1]);
    ConWrite(Str("Stripping #12\r\n"));
    ConWrite(Str("End of Scan \r\n"));
  }
  ::close(fds[1]);

  // Still alive, and the console works again once it has a reader.
  ASSERT_EQ(::pipe(fds), 0);
  {
    StdoutOnto redirect(fds[1]);
    ConWrite(Str("ok"));
  }
  ::close(fds[1]);
  EXPECT_EQ(ReadAll(fds[0]), "ok"sv);
  ::close(fds[0]);
}

// A standard output left non-blocking and smaller than the string: the writer waits for
// room and drops nothing.
TEST(PosixConsoleTest, WaitsOnAFullNonBlockingPipe) {
  platform::PosixDos dos;
  UsePlatform(dos);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_GE(::fcntl(fds[1], F_SETPIPE_SZ, 4096), 0);
  // The flag belongs to the open pipe end and not to the descriptor number, so standard output
  // shares it after dup2.
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
  std::string got;
  // The reader has to run during the write: 65535 bytes do not fit a pipe of about one page. `got`
  // is looked at again after join().
  std::thread reader([&] { got = ReadAll(fds[0]); });

  std::string text;
  // The values run 0 to 255 over and over, so a lost or repeated piece shifts the pattern. 0xFF
  // occurs 255 times, first at offset 255.
  for (std::size_t i = 0; i < 0xFFFF; ++i) {
    text.push_back(static_cast<char>(i & 0xFF));
  }
  {
    StdoutOnto redirect(fds[1]);
    ConWrite(Str(text));
  }
  ::close(fds[1]);
  // Joined after both write ends are gone, since the thread ends at the pipe's end of file.
  reader.join();
  ::close(fds[0]);

  std::string expected = text;
  for (char& ch : expected) {
    if (ch == '\xFF') {
      ch = ' ';
    }
  }
  // The sizes are compared first and the contents through a bool, so a failure does not print both
  // long strings.
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

#endif

}  // namespace
}  // namespace dosfile
