// The fault-injecting, recording platform double.
// SPDX-License-Identifier: MIT
#include "support/faulty_dos.h"

#include <algorithm>

namespace testsupport {
namespace {

// Stands between a caller and a real platform::Dos and makes chosen requests fail. A faultable
// request first goes through Due, which counts it, logs it and looks for a matching plan; without
// one the request is passed on to target_. A due fault becomes a reply through Injected, or cuts a
// read or write down to part of its bytes. Version, break, key-wait and end-of-process calls are
// logged without Due, so they never shift the counts that plans rely on. Successful opens and
// creates put their handle in open_ and closes take it out, which lets a test look for leaked
// handles.
std::string Text(const std::uint8_t* asciiz) { return reinterpret_cast<const char*>(asciiz); }

// The reply of a device failure or a machinery fault; a plain status otherwise.
platform::Reply Injected(const Fault& fault) {
  if (fault.type == Fault::Type::kMachinery) {
    return platform::DeviceFailure(platform::kMachineryFault);
  }
  // The code is narrowed to eight bits for a device failure, so it must stay within 255.
  if (fault.type == Fault::Type::kDeviceFailure) {
    return platform::DeviceFailure(static_cast<std::uint8_t>(fault.code));
  }
  // A kShort fault on a request other than Read or Write also ends here, and its code is then
  // taken as a status.
  return platform::ErrorCode(fault.code);
}

}  // namespace

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kConsoleOut:
      return "ConsoleOut";
    case Kind::kFindFirst:
      return "FindFirst";
    case Kind::kFindNext:
      return "FindNext";
    case Kind::kOpen:
      return "Open";
    case Kind::kCreate:
      return "Create";
    case Kind::kClose:
      return "Close";
    case Kind::kRead:
      return "Read";
    case Kind::kWrite:
      return "Write";
    case Kind::kSeek:
      return "Seek";
    case Kind::kOther:
      return "Other";
  }
  // Reached only by a value outside the enumerators. With no default label, a compiler can warn
  // when a new Kind lacks its case.
  return "?";
}

// The count runs from construction, not from this call: after five requests, k = 6 hits the next
// one. The kOther passed here is a filler that Due ignores because any_kind is set.
void FaultyDos::FailRequest(int k, Fault fault, bool persistent) {
  plans_.push_back({Kind::kOther, true, k, fault, persistent});
}

// A plan for kOther never fires, since no request reaches Due with that kind.
void FaultyDos::FailRequestOf(Kind kind, int k, Fault fault, bool persistent) {
  plans_.push_back({kind, false, k, fault, persistent});
}

std::vector<std::string> FaultyDos::LogOf(Kind kind) const {
  std::vector<std::string> out;
  for (const Logged& entry : log_) {
    if (entry.kind == kind) {
      out.push_back(entry.what);
    }
  }
  return out;
}

// The returned pointer leads into plans_, so it must be used before another plan is added. When
// several plans match, the one added first wins. With FailRequestOf(kRead, 2) and the requests
// Open, Read, Read, the third is number 3 overall but 2 of its kind, and fails.
const Fault* FaultyDos::Due(Kind kind, std::string what) {
  // Both counters rise before the comparison, which makes k count from 1, and they rise for
  // faulted requests too.
  const int overall = ++requests_;
  const int of_kind = ++per_kind_[static_cast<int>(kind)];
  // Logged before the plans are searched, so that log_.back() below is this very request.
  log_.push_back({kind, std::move(what), false});
  for (const Plan& plan : plans_) {
    if (!plan.any_kind && plan.kind != kind) {
      continue;
    }
    const int n = plan.any_kind ? overall : of_kind;
    // A persistent plan with k = 3 hits requests 3, 4, 5 and so on; otherwise only the third.
    if (n == plan.k || (plan.persistent && n > plan.k)) {
      ++faults_;
      log_.back().faulted = true;
      return &plan.fault;
    }
  }
  return nullptr;
}

platform::Reply FaultyDos::ConsoleOut(std::span<const std::uint8_t> bytes) {
  // A kStatus fault does not stop console output: the bytes still go out, though Due has already
  // marked the request as faulted.
  if (const Fault* fault = Due(Kind::kConsoleOut, "ConsoleOut");
      fault != nullptr && fault->type != Fault::Type::kStatus) {
    return Injected(*fault);
  }
  if (capture_) {
    // The length is passed explicitly, so zero bytes in the output are kept.
    console_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return {};
  }
  return target_.ConsoleOut(bytes);
}

std::uint8_t* FaultyDos::GetTransferArea() { return target_.GetTransferArea(); }

void FaultyDos::SetTransferArea(std::uint8_t* area) { target_.SetTransferArea(area); }

platform::Reply FaultyDos::FindFirst(const std::uint8_t* spec, std::uint16_t attribute) {
  if (const Fault* fault =
          Due(Kind::kFindFirst, "FindFirst " + Text(spec) + " attr " + std::to_string(attribute))) {
    return Injected(*fault);
  }
  return target_.FindFirst(spec, attribute);
}

platform::Reply FaultyDos::FindNext() {
  if (const Fault* fault = Due(Kind::kFindNext, "FindNext")) {
    return Injected(*fault);
  }
  return target_.FindNext();
}

void FaultyDos::CompleteEntry(std::uint8_t* record) { target_.CompleteEntry(record); }

platform::Version FaultyDos::GetVersion() {
  log_.push_back({Kind::kOther, "GetVersion"});
  return version_set_ ? version_ : target_.GetVersion();
}

platform::Reply FaultyDos::Open(const std::uint8_t* name, std::uint8_t mode) {
  if (const Fault* fault =
          Due(Kind::kOpen, "Open " + Text(name) + " mode " + std::to_string(mode))) {
    // Returns before the target is asked, so no handle exists and open_ needs no entry.
    return Injected(*fault);
  }
  const platform::Reply reply = target_.Open(name, mode);
  if (reply.error == 0) {
    open_.push_back(static_cast<std::uint16_t>(reply.value));
  }
  return reply;
}

platform::Reply FaultyDos::Create(const std::uint8_t* name, std::uint16_t attribute) {
  if (const Fault* fault =
          Due(Kind::kCreate, "Create " + Text(name) + " attr " + std::to_string(attribute))) {
    // The target never sees a faulted create, so the disk is left as it was.
    return Injected(*fault);
  }
  const platform::Reply reply = target_.Create(name, attribute);
  if (reply.error == 0) {
    open_.push_back(static_cast<std::uint16_t>(reply.value));
  }
  return reply;
}

platform::Reply FaultyDos::Close(std::uint16_t handle) {
  const Fault* fault = Due(Kind::kClose, "Close " + std::to_string(handle));
  // Even a faulted close gives the real handle back.
  const platform::Reply result = target_.Close(handle);
  // Runs whatever the target answered. A handle that is not in the list changes nothing.
  open_.erase(std::remove(open_.begin(), open_.end(), handle), open_.end());
  if (fault != nullptr) {
    return Injected(*fault);
  }
  return result;
}

platform::Reply FaultyDos::Read(std::uint16_t handle, std::span<std::uint8_t> into) {
  if (const Fault* fault =
          Due(Kind::kRead, "Read " + std::to_string(handle) + " " + std::to_string(into.size()))) {
    switch (fault->type) {
      case Fault::Type::kDeviceFailure:
      case Fault::Type::kStatus:
      case Fault::Type::kMachinery:
        return Injected(*fault);
      case Fault::Type::kShort:
        // Code 0 means half: a 128-byte read moves 64. Code 10 moves 10, and code 200 is cut to
        // 128, because first() must not be asked for more than the span holds. The reply is the
        // target's own.
        return target_.Read(handle,
                            into.first(std::min<std::size_t>(
                                fault->code == 0 ? into.size() / 2 : fault->code, into.size())));
    }
  }
  return target_.Read(handle, into);
}

platform::Reply FaultyDos::Write(std::uint16_t handle, std::span<const std::uint8_t> from) {
  if (const Fault* fault = Due(
          Kind::kWrite, "Write " + std::to_string(handle) + " " + std::to_string(from.size()))) {
    switch (fault->type) {
      case Fault::Type::kDeviceFailure:
      case Fault::Type::kStatus:
      case Fault::Type::kMachinery:
        return Injected(*fault);
      case Fault::Type::kShort:
        // A torn write: a prefix really reaches the file.
        return target_.Write(handle,
                             from.first(std::min<std::size_t>(
                                 fault->code == 0 ? from.size() / 2 : fault->code, from.size())));
    }
  }
  return target_.Write(handle, from);
}

platform::Reply FaultyDos::Seek(std::uint16_t handle, platform::Origin origin,
                                std::int32_t offset) {
  if (const Fault* fault = Due(Kind::kSeek, "Seek " + std::to_string(handle) + " " +
                                                std::to_string(static_cast<int>(origin)) + " " +
                                                std::to_string(offset))) {
    return Injected(*fault);
  }
  return target_.Seek(handle, origin, offset);
}

bool FaultyDos::GetBreak() {
  log_.push_back({Kind::kOther, "GetBreak"});
  return break_on_;
}

// Changes only this object's own flag; the target's break setting is left alone.
void FaultyDos::SetBreak(bool on) {
  log_.push_back({Kind::kOther, on ? "SetBreak on" : "SetBreak off"});
  break_on_ = on;
}

bool FaultyDos::ConsoleIsInteractive() { return interactive_; }

// Returns at once and only counts the wait, so a test needs no key press.
void FaultyDos::WaitForKey() {
  log_.push_back({Kind::kOther, "WaitForKey"});
  ++key_waits_;
}

// Control returns to the caller here, so code after the call still runs. A second call overwrites
// the exit code; before the first it is -1, which no eight-bit code can equal.
void FaultyDos::EndProcess(std::uint8_t code) {
  log_.push_back({Kind::kOther, "EndProcess " + std::to_string(code)});
  ended_ = true;
  exit_code_ = code;
}

}  // namespace testsupport
