// The real binary, end to end: no terminal, odd standard streams, breaks, closed pipes.
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/program.h"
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
  // Run in the child just before the program starts; the child exits 77 when it returns
  // false (the machine does not allow what the test needs).
  std::function<bool()> in_child;
  std::vector<std::string> env;  // added to the environment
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
    ::close_range(3, ~0U, 0);  // nothing of the test's own reaches the program
    if (options.in_child && !options.in_child()) {
      ::_exit(77);
    }
    testsupport::ExecProgram(MSGSWEEP_BINARY, options.args, options.env);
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

// Neither arguments nor the environment choose anything: MSGSWEEP.CFG alone does.
TEST(Cli, ArgumentsAndEnvironmentAreIgnored) {
  TempTree tree;
  WriteStuck(tree, 1);
  tree.Mkdir("other");
  tree.Write("other/2.MSG", Message(0x20));
  Options options;
  options.args = {"--help", "-v", "other", "C:\\OTHER"};
  options.env = {"MSGSWEEP=other", "MSGSWEEP_CFG=other", "MAILDIR=other", "NETMAIL=other"};
  const Result r = RunBinary(options);
  EXPECT_EQ(r.out, std::string(kHeader) + "Stripping #1\r\n\r\nEnd of Scan \r\n");
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
  EXPECT_EQ(tree.Read("other/2.MSG"), Message(0x20));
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

// A closed standard input that nothing can fill, in a system whose file table is full
// (every open refused): the run opens nothing and says why on standard output, with the
// report of no descriptor free (67 at 2) before the configuration, so without BEL or
// banner; exit status 0, and no message touched.
TEST(Cli, ClosedStandardInputWithoutStandInIsReported) {
#if defined(MSGSWEEP_PROGRAM_STATIC)
  GTEST_SKIP() << "a static program loads no library: its opens cannot be refused from outside";
#endif
  TempTree tree;
  WriteStuck(tree, 3);
  const auto before = tree.Snapshot();
  Options options;
  options.in = Stream::kClosed;
  options.env = {"LD_PRELOAD=" MSGSWEEP_NO_OPEN};
  const Result r = RunBinary(options);
  EXPECT_EQ(r.out, "\r\n Unexpected Error  67 at  2\r\n\r\n"sv);
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(WIFEXITED(r.status));
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
  EXPECT_EQ(tree.Snapshot(), before);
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

// Hostile environments ---------------------------------------------------------------

// Skips the test when the child said the machine does not allow its set-up.
#define SKIP_IF_NOT_ALLOWED(result)                                                \
  if (WIFEXITED((result).status) && WEXITSTATUS((result).status) == 77) {          \
    GTEST_SKIP() << "this machine does not allow the set-up (namespaces, limits)"; \
  }

// A bare chroot: no /dev/null to fill the closed standard streams with. The program
// must still keep every message away from descriptors 0 and 1.
TEST(Cli, WithoutDevNullNoConsoleLineReachesAMessage) {
  TempTree tree;
  WriteStuck(tree, 3);
  Options options;
  options.in = Stream::kClosed;
  options.out = Stream::kClosed;
  options.in_child = [] {
    // An empty /dev, seen by this process alone.
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("none", "/dev", "tmpfs", 0, nullptr) == 0 && ::access("/dev/null", F_OK) != 0;
  };
  const Result r = RunBinary(options);
  SKIP_IF_NOT_ALLOWED(r);
  ASSERT_TRUE(WIFEXITED(r.status)) << "killed by signal " << WTERMSIG(r.status);
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
  EXPECT_EQ(r.err, "");
  ExpectAllStripped(tree, 3);
}

// A /dev/null that is not the null device (a chroot's or container's /dev made by hand):
// a symbolic link to a message, or the message itself mounted over it. Descriptors 0 and
// 1 closed at the start must not be filled with it, or the banner and the lines after it
// would be written over the start of the message.
TEST(Cli, DevNullThatIsNoNullDeviceNeverFillsAStandardStream) {
  const struct {
    const char* name;
    bool link;  // else the message mounted over an empty file
  } cases[] = {{"a link to 1.MSG", true}, {"1.MSG mounted over it", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    tree.Write("1.MSG", Message(0x00));  // needs no change: no byte of it may change
    tree.Write("2.MSG", Message(0x20));
    const std::string message = tree.At("1.MSG");
    Options options;
    options.in = Stream::kClosed;
    options.out = Stream::kClosed;
    options.in_child = [&c, &message] {
      // A /dev of its own, seen by this process alone.
      if (::unshare(CLONE_NEWNS) != 0 ||
          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("none", "/dev", "tmpfs", 0, nullptr) != 0) {
        return false;
      }
      if (c.link) {
        return ::symlink(message.c_str(), "/dev/null") == 0;
      }
      const int fd = ::open("/dev/null", O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
      return fd >= 0 && ::close(fd) == 0 &&
             ::mount(message.c_str(), "/dev/null", nullptr, MS_BIND, nullptr) == 0;
    };
    const Result r = RunBinary(options);
    SKIP_IF_NOT_ALLOWED(r);
    ASSERT_TRUE(WIFEXITED(r.status)) << "killed by signal " << WTERMSIG(r.status);
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(tree.Read("1.MSG"), Message(0x00));
    EXPECT_EQ(tree.Read("2.MSG"), Message(0x00));  // the run was made: 2.MSG is freed
  }
}

// A file-size limit that the header write meets fails the write; it never kills the run.
TEST(Cli, FileSizeLimitGivesWriteFailedAndTheRunGoesOn) {
  TempTree tree;
  tree.Write("1.MSG", Message(0x20));
  Options options;
  options.in_child = [] {
    const rlimit none{0, 0};
    return ::setrlimit(RLIMIT_FSIZE, &none) == 0;
  };
  const Result r = RunBinary(options);
  SKIP_IF_NOT_ALLOWED(r);
  ASSERT_TRUE(WIFEXITED(r.status)) << "killed by signal " << WTERMSIG(r.status);
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
  EXPECT_EQ(r.out, std::string(kHeader) + "Write failed #1\r\n\r\nEnd of Scan \r\n");
  EXPECT_EQ(tree.Read("1.MSG"), Message(0x20));
}

// With the descriptor limit at 4, the program raises its own soft limit and treats
// every message, as with any other limit.
TEST(Cli, TooFewDescriptorsStillTreatEveryMessage) {
  TempTree tree;
  WriteStuck(tree, 3);
  Options options;
  options.in_child = [] {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max < 32) {
      return false;
    }
    limit.rlim_cur = 4;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
  };
  const Result r = RunBinary(options);
  SKIP_IF_NOT_ALLOWED(r);
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
  EXPECT_EQ(r.out.size(),
            kHeader.size() + 3 * "Stripping #1\r\n"sv.size() + "\r\nEnd of Scan \r\n"sv.size());
  ExpectAllStripped(tree, 3);
}

// No descriptor left for a message: a hard limit of 4 (the standard streams and the
// directory), or the starter's own descriptors 3-23 inherited under a limit of 25. The
// run ends with 67 ("Too many files") at the open's line and changes nothing: never the
// banner and End of Scan of a clean run that had nothing to do.
TEST(Cli, NoDescriptorForAMessageIsReported) {
  const struct {
    const char* name;
    rlim_t limit;
    int inherited_up_to;  // descriptors 3 to this one held open by the starter
  } cases[] = {{"hard limit 4", 4, 2}, {"3-23 inherited under 25", 25, 23}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    WriteStuck(tree, 3);
    const auto before = tree.Snapshot();
    Options options;
    options.in_child = [&c] {
      for (int fd = 3; fd <= c.inherited_up_to; ++fd) {
        if (::open("/dev/null", O_RDONLY) != fd) {
          return false;
        }
      }
      const rlimit limit{c.limit, c.limit};
      return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
    };
    // Under the sanitizers the leak check at the end would need a descriptor of its own.
    options.env = {"ASAN_OPTIONS=detect_leaks=0"};
    const Result r = RunBinary(options);
    SKIP_IF_NOT_ALLOWED(r);
    ASSERT_TRUE(WIFEXITED(r.status)) << "killed by signal " << WTERMSIG(r.status);
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    EXPECT_EQ(r.out, std::string(kHeader) + "\r\n\x07 Unexpected Error  67 at  2\r\n\r\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(tree.Snapshot(), before);
  }
}

// Every allocation refused from the start of the program's own code on: the same lines
// and the same files as a clean run, since nothing after start needs the heap.
TEST(Cli, EveryAllocationRefusedAfterStartChangesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator cannot be replaced";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer's allocator cannot be replaced";
#endif
#endif
#if defined(MSGSWEEP_PROGRAM_STATIC)
  GTEST_SKIP() << "a static program loads no library: its allocator cannot be replaced";
#endif
  const auto build = [](const TempTree& tree) {
    tree.Write("MSGSWEEP.CFG", "net\r\n");
    tree.Mkdir("net");
    tree.Write("net/1.MSG", Message(0x20));
    tree.Write("net/2.MSG", Message(0x28));
    tree.Write("net/3.MSG", Message(0x20).substr(0, 100));
    tree.Write("net/32768.MSG", Message(0x20));
  };
  TempTree clean_tree;
  build(clean_tree);
  const Result clean = RunBinary({});
  const auto clean_files = clean_tree.Snapshot();

  TempTree tree;
  build(tree);
  Options options;
  const std::string log = tree.At("alloc.log");
  options.env = {"LD_PRELOAD=" MSGSWEEP_NO_ALLOC, "MSGSWEEP_ALLOC_LOG=" + log};
  const Result refused = RunBinary(options);
  EXPECT_EQ(refused.out, clean.out);
  EXPECT_EQ(refused.err, "");
  EXPECT_EQ(refused.status, clean.status);
  auto files = tree.Snapshot();
  ASSERT_EQ(files.count("alloc.log"), 1U) << "the refusing allocator was not loaded";
  files.erase("alloc.log");
  EXPECT_EQ(files, clean_files);
}

}  // namespace
