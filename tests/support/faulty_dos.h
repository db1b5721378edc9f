// A test double over any platform: logs every request, can capture the console, put
// another DOS version in place, start with break checking on or off (a break setting of
// its own), and make the k-th request (of all, or of one kind) fail with a status, a
// device failure or a short transfer. What is not faulted goes to the real platform, so
// the files on disk are real.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace testsupport {

enum class Kind : std::uint8_t {
  kConsoleOut,
  kFindFirst,
  kFindNext,
  kOpen,
  kCreate,
  kClose,
  kRead,
  kWrite,
  kSeek,
  kOther,  // transfer area, version, break, key wait, end of process: never faulted
};

const char* KindName(Kind kind);

struct Fault {
  // kMachinery: a failure that carries no error number, as a fault of the program's own
  // machinery would.
  enum class Type : std::uint8_t { kStatus, kDeviceFailure, kShort, kMachinery };
  Type type = Type::kStatus;
  std::uint16_t code = 0;  // the status, the device failure's number; kShort: bytes moved
};

struct Logged {
  Kind kind;
  std::string what;  // the request and its arguments, e.g. "Open 12.MSG mode 2"
  bool faulted = false;
};

class FaultyDos : public platform::Dos {
 public:
  explicit FaultyDos(platform::Dos& target) : target_(target) {}
  virtual ~FaultyDos() = default;

  /// The console's bytes are kept in console() instead of reaching standard output.
  void CaptureConsole() { capture_ = true; }
  const std::string& console() const { return console_; }
  void SetVersion(std::uint8_t major, std::uint8_t minor) {
    version_ = {major, minor};
    version_set_ = true;
  }
  void SetInteractive(bool interactive) { interactive_ = interactive; }
  /// The break setting the run finds when it starts (on unless set otherwise).
  void StartWithBreak(bool on) { break_on_ = on; }

  /// Makes the k-th faultable request (from 1) fail; with `persistent` every later
  /// one too.
  void FailRequest(int k, Fault fault, bool persistent = false);
  /// The same, counting only requests of `kind`.
  void FailRequestOf(Kind kind, int k, Fault fault, bool persistent = false);

  int requests() const { return requests_; }  // faultable requests so far
  int faults_injected() const { return faults_; }
  int open_handles() const { return static_cast<int>(open_.size()); }
  const std::vector<Logged>& log() const { return log_; }
  std::vector<std::string> LogOf(Kind kind) const;
  bool ended() const { return ended_; }
  int exit_code() const { return exit_code_; }
  bool break_on() const { return break_on_; }
  int key_waits() const { return key_waits_; }

  platform::Reply ConsoleOut(std::span<const std::uint8_t> bytes) override;
  std::uint8_t* GetTransferArea() override;
  void SetTransferArea(std::uint8_t* area) override;
  platform::Reply FindFirst(const std::uint8_t* spec, std::uint16_t attribute) override;
  platform::Reply FindNext() override;
  void CompleteEntry(std::uint8_t* record) override;
  platform::Version GetVersion() override;
  platform::Reply Open(const std::uint8_t* name, std::uint8_t mode) override;
  platform::Reply Create(const std::uint8_t* name, std::uint16_t attribute) override;
  platform::Reply Close(std::uint16_t handle) override;
  platform::Reply Read(std::uint16_t handle, std::span<std::uint8_t> into) override;
  platform::Reply Write(std::uint16_t handle, std::span<const std::uint8_t> from) override;
  platform::Reply Seek(std::uint16_t handle, platform::Origin origin, std::int32_t offset) override;
  std::size_t PathLimit() const override { return target_.PathLimit(); }
  bool GetBreak() override;
  void SetBreak(bool on) override;
  bool ConsoleIsInteractive() override;
  void WaitForKey() override;
  void EndProcess(std::uint8_t code) override;

 private:
  // Counts the request and returns the fault due for it, if any.
  const Fault* Due(Kind kind, std::string what);

  platform::Dos& target_;
  bool capture_ = false;
  std::string console_;
  platform::Version version_{};
  bool version_set_ = false;
  bool interactive_ = false;
  int requests_ = 0;
  int faults_ = 0;
  std::vector<int> per_kind_ = std::vector<int>(static_cast<int>(Kind::kOther) + 1, 0);
  struct Plan {
    Kind kind;
    bool any_kind;
    int k;
    Fault fault;
    bool persistent;
  };
  std::vector<Plan> plans_;
  std::vector<Logged> log_;
  std::vector<std::uint16_t> open_;
  bool ended_ = false;
  int exit_code_ = -1;
  bool break_on_ = true;
  int key_waits_ = 0;
};

}  // namespace testsupport
