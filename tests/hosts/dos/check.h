// A table-driven test runner for programs that run inside DOS: one line per case on
// standard output ("ok NAME", "FAILED NAME: WHAT ..." or "skipped NAME"), then a last
// line "N passed, M failed". Only the host's console request writes.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "platform/dos.h"

namespace dostest {

/// The state of the case that runs.
class Check {
 public:
  explicit Check(platform::Dos& dos) : dos_(dos) {}

  platform::Dos& dos() { return dos_; }

  /// Fails the case unless `ok`; the first failure of a case is the one printed.
  bool That(bool ok, const char* what);
  /// Fails the case unless `actual` == `expected`, printing both.
  bool Equal(std::int32_t actual, std::int32_t expected, const char* what);
  /// Fails the case unless the `actual` bytes are `expected`, printing the first byte
  /// that differs.
  bool Bytes(std::span<const std::uint8_t> actual, std::span<const std::uint8_t> expected,
             const char* what);
  /// Marks the case as not run here, saying why.
  void Skip(const char* why);

  bool failed() const { return failed_; }
  bool skipped() const { return skip_ != nullptr; }
  const char* skip_reason() const { return skip_; }
  /// Starts the case `name`.
  void Begin(const char* name);

 private:
  void Fail(const char* what);

  platform::Dos& dos_;
  bool failed_ = false;
  const char* skip_ = nullptr;
  const char* case_name_ = nullptr;
};

struct Case {
  const char* name;
  void (*run)(Check& check);
};

/// Runs every case of every group in order and prints the lines.
void RunCases(platform::Dos& dos, std::initializer_list<std::span<const Case>> groups);

/// The length of a NUL-terminated text (there is no strlen here).
std::size_t Length(const char* text);

/// Writes a NUL-terminated text through the console request.
void Print(platform::Dos& dos, const char* text);
/// Writes `value` in decimal, with "-" when negative.
void PrintNumber(platform::Dos& dos, std::int32_t value);

/// The bytes of a string literal without its NUL.
template <std::size_t N>
constexpr std::span<const std::uint8_t> Text(const char (&text)[N]) {
  return {reinterpret_cast<const std::uint8_t*>(text), N - 1};
}

}  // namespace dostest
