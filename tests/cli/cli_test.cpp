// The real binary, end to end: no terminal, odd standard streams, breaks, closed pipes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/temp_tree.h"

namespace {

using namespace std::string_view_literals;
using testsupport::Message;
using testsupport::TempTree;
using testsupport::WriteStuck;

constexpr std::string_view kHeader =
    "MSGSWEEP 1.0 (c) the msgsweep authors\r\n\r\nProcessing  ...\r\n\r\n"sv;

enum class Stream { kPipe, kDevNull, kClosed };

struct Options {
  std::vector<std::string> args;
  Stream in = Stream::kDevNull;
  Stream out = Stream::kPipe;
  Stream err = Stream::kPipe;
  bool nonblocking_out = false;
  bool close_read_end = false;  // stdout: a pipe nobody reads
  int signal_after_ms = -1;     // SIGINT and SIGQUIT at this time, reading held back
};

struct Result {
  std::string out;
  std::string err;
  int status = -1;
};

// Runs the binary in the current directory.
Result RunBinary(const Options& options) {
  int out_pipe[2];
  int err_pipe[2];
  EXPECT_EQ(::pipe(out_pipe), 0);
  EXPECT_EQ(::pipe(err_pipe), 0);
  if (options.nonblocking_out) {
    ::fcntl(out_pipe[1], F_SETFL, ::fcntl(out_pipe[1], F_GETFL) | O_NONBLOCK);
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    auto place = [](Stream stream, int fd, int pipe_end) {
      if (stream == Stream::kPipe) {
        ::dup2(pipe_end, fd);
      } else if (stream == Stream::kDevNull) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, fd);
        ::close(null);
      } else {
        ::close(fd);
      }
    };
    place(options.out, 1, out_pipe[1]);
    place(options.err, 2, err_pipe[1]);
    place(options.in, 0, -1);
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      if (fd > 2) {
        ::close(fd);
      }
    }
    std::vector<char*> argv{const_cast<char*>(MSGSWEEP_BINARY)};
    for (const std::string& arg : options.args) {
      argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(MSGSWEEP_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (options.close_read_end) {
    ::close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  if (options.signal_after_ms >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(options.signal_after_ms));
    ::kill(pid, SIGINT);
    ::kill(pid, SIGQUIT);
  }
  Result result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::vector<pollfd> fds;
  if (out_pipe[0] >= 0) {
    fds.push_back({out_pipe[0], POLLIN, 0});
  }
  fds.push_back({err_pipe[0], POLLIN, 0});
  while (!fds.empty() && std::chrono::steady_clock::now() < deadline) {
    if (::poll(fds.data(), fds.size(), 1000) <= 0) {
      continue;
    }
    for (auto it = fds.begin(); it != fds.end();) {
      if (it->revents == 0) {
        ++it;
        continue;
      }
      char buffer[4096];
      const ssize_t n = ::read(it->fd, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(it->fd);
        it = fds.erase(it);
        continue;
      }
      (it->fd == out_pipe[0] ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      ++it;
    }
  }
  for (const pollfd& p : fds) {
    ::close(p.fd);
  }
  if (!fds.empty()) {
    ::kill(pid, SIGKILL);
    ADD_FAILURE() << "msgsweep did not end within 60 s";
  }
  ::waitpid(pid, &result.status, 0);
  return result;
}

void ExpectAllStripped(const TempTree& tree, int count) {
  EXPECT_EQ(testsupport::CountStripped(tree, count), count);
}

TEST(Cli, SweepsWithoutATerminal) {
  TempTree tree;
  WriteStuck(tree, 1);
  const Result r = RunBinary({});
  EXPECT_EQ(r.out, std::string(kHeader) + "Stripping #1\r\n\r\nEnd of Scan \r\n");
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(WIFEXITED(r.status));
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
}

TEST(Cli, ArgumentsAreIgnored) {
  TempTree tree;
  WriteStuck(tree, 1);
  Options options;
  options.args = {"--help", "-v", "C:\\OTHER"};
  const Result r = RunBinary(options);
  EXPECT_EQ(r.out, std::string(kHeader) + "Stripping #1\r\n\r\nEnd of Scan \r\n");
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
}

TEST(Cli, EmptyConfigurationGivesTheReportAndCodeZero) {
  TempTree tree;
  tree.Write("MSGSWEEP.CFG", "");
  const Result r = RunBinary({});
  EXPECT_EQ(r.out, "\r\n Unexpected Error  62 at  2\r\n\r\n"sv);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
}

// The longest string is 32767 bytes. A first field of 32,749 bytes makes the Processing
// line with its CR LF exactly that long: it is printed and the walk goes on (its search
// path is past the host's path limit, so it finds nothing). One byte more is error 14 at
// the Processing line, right after the banner.
TEST(Cli, ProcessingLineAtTheLongestString) {
  constexpr std::string_view kBanner = "MSGSWEEP 1.0 (c) the msgsweep authors\r\n\r\n"sv;
  const std::string longest = "Processing " + std::string(32749, 'd') + "\\ ...\r\n";
  ASSERT_EQ(longest.size(), 32767u);
  const struct {
    std::size_t field;
    std::string out;
  } cases[] = {
      {32749, std::string(kBanner) + longest + "\r\n\r\n\x07** No Files **\r\n\r\n"},
      {32750, std::string(kBanner) + "\r\n Unexpected Error  14 at  2\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    TempTree tree;
    tree.Write("MSGSWEEP.CFG", std::string(c.field, 'd') + "\r\n");
    const Result r = RunBinary({});
    EXPECT_TRUE(r.out == c.out) << "got " << r.out.size() << " bytes, starting "
                                << ::testing::PrintToString(r.out.substr(0, 60)) << ", ending "
                                << ::testing::PrintToString(
                                       r.out.substr(r.out.size() > 60 ? r.out.size() - 60 : 0));
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
  }
}

// Started with its standard streams closed, the program must not give a message file
// descriptor 1, or the report lines would land inside the message.
TEST(Cli, ClosedStandardStreamsNeverReachAMessage) {
  const struct {
    Stream in, out, err;
  } cases[] = {{Stream::kDevNull, Stream::kClosed, Stream::kPipe},
               {Stream::kClosed, Stream::kClosed, Stream::kClosed},
               {Stream::kClosed, Stream::kPipe, Stream::kClosed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.in) * 100 + static_cast<int>(c.out) * 10 +
                 static_cast<int>(c.err));
    TempTree tree;
    WriteStuck(tree, 3);
    Options options;
    options.in = c.in;
    options.out = c.out;
    options.err = c.err;
    const Result r = RunBinary(options);
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    ExpectAllStripped(tree, 3);
  }
}

TEST(Cli, ClosedPipeStillTreatsEveryMessage) {
  TempTree tree;
  WriteStuck(tree, 300);
  Options options;
  options.close_read_end = true;
  const Result r = RunBinary(options);
  ASSERT_TRUE(WIFEXITED(r.status)) << "killed by signal " << WTERMSIG(r.status);
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
  ExpectAllStripped(tree, 300);
}

// With its output blocked on a full pipe, the run takes SIGINT and SIGQUIT and goes on.
TEST(Cli, BreakDoesNotStopARun) {
  TempTree tree;
  const int count = 6000;  // far more report lines than a pipe holds
  WriteStuck(tree, count);
  Options options;
  options.signal_after_ms = 300;
  const Result r = RunBinary(options);
  ASSERT_TRUE(WIFEXITED(r.status)) << "killed by signal " << WTERMSIG(r.status);
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
  EXPECT_TRUE(r.out.ends_with("\r\nEnd of Scan \r\n"));
  ExpectAllStripped(tree, count);
}

TEST(Cli, NonBlockingOutputIsWaitedOnNotDropped) {
  TempTree tree;
  const int count = 6000;
  WriteStuck(tree, count);
  Options options;
  options.nonblocking_out = true;
  options.signal_after_ms = 300;  // hold reading back so that the pipe fills
  const Result r = RunBinary(options);
  std::size_t lines = 0;
  for (std::size_t at = r.out.find("Stripping #"); at != std::string::npos;
       at = r.out.find("Stripping #", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, static_cast<std::size_t>(count));
  EXPECT_TRUE(r.out.ends_with("\r\nEnd of Scan \r\n"));
}

}  // namespace
