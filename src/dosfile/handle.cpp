// The file handle services: open, create, close, read, write, seek, size, truncate.
// Positions count from 1 here and from 0 in the move-pointer request. A routine that meets
// a hard device failure makes no further request and writes none of its results.
// SPDX-License-Identifier: MIT
#include "dosfile/dosfile.h"
#include "dosfile/internal.h"

namespace dosfile {
namespace {

using platform::Origin;

NameBuffer g_name = {};

std::uint16_t Raw(Handle handle) { return static_cast<std::uint16_t>(handle); }

// The request's count and status into the caller's variables.
void Transferred(const platform::Reply& reply, std::size_t asked, std::int16_t& count,
                 Status& status) {
  if (reply.error != 0) {
    count = 0;
    status = static_cast<Status>(reply.error);
    return;
  }
  count = static_cast<std::int16_t>(reply.value);
  status = reply.value == asked ? 0 : -1;
}

// The name into the name buffer, or the status for a name that cannot be opened: 2 for an
// empty one (the handle is left alone), 3 for one longer than the host takes.
bool NameIntoBuffer(const String& name, Handle& handle, Status& status) {
  if (name.Empty()) {
    status = static_cast<Status>(platform::kNotFound);
    return false;
  }
  if (!CopyName(name, g_name)) {
    handle = 0;
    status = static_cast<Status>(platform::kPathNotFound);
    return false;
  }
  return true;
}

void Opened(const platform::Reply& reply, Handle& handle, Status& status) {
  handle = reply.error == 0 ? static_cast<Handle>(reply.value) : 0;
  status = static_cast<Status>(reply.error);
}

}  // namespace

void FOpen(const String& name, const std::int16_t& access, const std::int16_t& share,
           Handle& handle, Status& status) {
  if (!NameIntoBuffer(name, handle, status)) {
    return;
  }
  const platform::Version version = HostVersion();
  std::uint8_t mode = static_cast<std::uint8_t>(access & 3);
  if (version.major >= 3) {
    mode = static_cast<std::uint8_t>(mode | ((share & 7) << 4));
  }
  const platform::Reply reply = Host().Open(g_name.bytes, mode);
  if (!Held(reply)) {
    Opened(reply, handle, status);
  }
}

void FCreate(const String& name, const std::int16_t& attribute, Handle& handle, Status& status) {
  if (!NameIntoBuffer(name, handle, status)) {
    return;
  }
  const platform::Reply reply = Host().Create(g_name.bytes, static_cast<std::uint16_t>(attribute));
  if (!Held(reply)) {
    Opened(reply, handle, status);
  }
}

void FClose(const Handle& handle) { Hold(Host().Close(Raw(handle))); }

void FRead(const Handle& handle, String& buffer, std::int16_t& count, Status& status) {
  const std::size_t n = buffer.Length();
  if (n == 0) {
    return;
  }
  const platform::Reply reply = Host().Read(Raw(handle), {buffer.Bytes(), n});
  if (!Held(reply)) {
    Transferred(reply, n, count, status);
  }
}

void FWrite(const Handle& handle, const String& buffer, std::int16_t& count, Status& status) {
  const std::size_t n = buffer.Length();
  if (n == 0) {
    return;  // a zero-byte write would set the end of the file
  }
  const platform::Reply reply = Host().Write(Raw(handle), {buffer.Bytes(), n});
  if (!Held(reply)) {
    Transferred(reply, n, count, status);
  }
}

void FSeek(const Handle& handle, const std::int32_t& position) {
  Hold(Host().Seek(Raw(handle), Origin::kStart,
                   static_cast<std::int32_t>(static_cast<std::uint32_t>(position) - 1U)));
}

void FSeekRel(const Handle& handle, const std::int32_t& offset) {
  if (offset >= 0) {
    Hold(Host().Seek(Raw(handle), Origin::kCurrent, offset));
    return;
  }
  const platform::Reply here = Host().Seek(Raw(handle), Origin::kCurrent, 0);
  if (Held(here)) {
    return;
  }
  Hold(Host().Seek(Raw(handle), Origin::kStart,
                   static_cast<std::int32_t>(here.value + static_cast<std::uint32_t>(offset))));
}

void FSeekEnd(const Handle& handle) { Hold(Host().Seek(Raw(handle), Origin::kEnd, 0)); }

void FSeekRec(const Handle& handle, const std::int16_t& record_length, const std::int16_t& record) {
  const std::uint32_t index = static_cast<std::uint16_t>(record - 1);
  const std::uint32_t length = static_cast<std::uint16_t>(record_length);
  Hold(Host().Seek(Raw(handle), Origin::kStart, static_cast<std::int32_t>(index * length)));
}

void FTell(const Handle& handle, std::int32_t& position) {
  const platform::Reply here = Host().Seek(Raw(handle), Origin::kCurrent, 0);
  if (!Held(here)) {
    position = static_cast<std::int32_t>(here.value + 1U);
  }
}

void FSize(const Handle& handle, std::int32_t& size) {
  const platform::Reply here = Host().Seek(Raw(handle), Origin::kCurrent, 0);
  if (Held(here)) {
    return;
  }
  const platform::Reply end = Host().Seek(Raw(handle), Origin::kEnd, 0);
  if (Held(end)) {
    return;
  }
  size = static_cast<std::int32_t>(end.value);
  Hold(Host().Seek(Raw(handle), Origin::kStart, static_cast<std::int32_t>(here.value)));
}

void FTruncate(const Handle& handle, const std::int32_t& length, Status& status) {
  const platform::Reply moved = Host().Seek(Raw(handle), Origin::kStart, length);
  if (Held(moved)) {
    return;
  }
  if (moved.error != 0) {
    status = static_cast<Status>(moved.error);
    return;
  }
  const platform::Reply cut = Host().Write(Raw(handle), {});
  if (!Held(cut)) {
    status = static_cast<Status>(cut.error);
  }
}

}  // namespace dosfile
