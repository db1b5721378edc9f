// The DOS file services: console writer, directory search and file handle routines.
// Every argument is one of the caller's variables, passed by reference, inputs first and
// results last. The routines return nothing and throw nothing of their own; a hard device
// failure (platform::DeviceFailure) passes through them to the caller's caller.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace dosfile {

/// A status word: 0 success, -1 a short transfer or an empty search path,
/// a positive value the DOS error code unchanged.
using Status = std::int16_t;
/// A file handle as the system hands it out; 0 after a failed open.
using Handle = std::int16_t;

/// The common string: a 16-bit length and that many bytes. Routines that fill a string
/// write into its existing bytes and never change its length.
class String {
 public:
  String() = default;
  String(std::string_view text) : bytes_(text) { assert(bytes_.size() <= 0xFFFF); }  // NOLINT
  String(std::size_t length, char fill) : bytes_(length, fill) { assert(length <= 0xFFFF); }

  std::uint16_t Length() const { return static_cast<std::uint16_t>(bytes_.size()); }
  bool Empty() const { return bytes_.empty(); }
  std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(bytes_.data()); }
  const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(bytes_.data()); }
  std::uint8_t& operator[](std::size_t i) { return Bytes()[i]; }
  std::uint8_t operator[](std::size_t i) const { return Bytes()[i]; }
  std::string_view View() const { return bytes_; }
  friend bool operator==(const String&, const String&) = default;

 private:
  std::string bytes_;
};

/// Makes `dos` the platform that every routine below sends its requests to. Called once
/// at start, before any other routine.
void UsePlatform(platform::Dos& dos);

// Console writer ---------------------------------------------------------------------

/// Writes the bytes of `text` to standard output, unbuffered and without adding a line
/// end; a byte 0xFF is written as a blank. Nothing is reported.
void ConWrite(const String& text);

// Directory search -------------------------------------------------------------------

/// Starts a search for `spec` (a path whose last part may hold `*` and `?`) with the
/// attribute mask `attribute`. `status` 0: an entry was found; -1: `spec` is empty and the
/// search in progress is kept; 2 or 18: nothing matches; 3: a directory of the path does
/// not exist, or the search path is longer than the host's path limit; 5: the directory
/// may not be read.
void FindFirst(const String& spec, const std::int16_t& attribute, Status& status);
/// Finds the next entry of the search in progress. `status` 0, or 18 when none is left.
void FindNext(Status& status);
/// Copies the found entry's name into the front of `name` and sets `length` to its length
/// (0 to 12); a `name` shorter than 12 bytes is left alone and `length` is -1.
void FoundName(String& name, std::int16_t& length);
/// The found entry's attribute byte, sign-extended.
void FoundAttr(std::int16_t& attribute);
/// The found entry's size as two raw 16-bit words.
void FoundSize(std::int16_t& low, std::int16_t& high);
void FoundSizeLong(std::int32_t& size);
/// The found entry's time of last write: hour 0-31, minute 0-63, second 0-62 (even).
void FoundTime(std::int16_t& hour, std::int16_t& minute, std::int16_t& second);
/// The found entry's date of last write: month 0-15, day 0-31, year 1980-2107.
void FoundDate(std::int16_t& month, std::int16_t& day, std::int16_t& year);

// File handle services ---------------------------------------------------------------
// Positions count from 1: position 1 is the first byte of the file.

/// Opens an existing file. `access` AND 3: 0 read, 1 write, 2 read and write (3 gives
/// status 12); `share` AND 7 is the sharing mode from DOS 3 on. `status` 0 with `handle`
/// set; otherwise `handle` 0 and the DOS code (2, 3, 4, 5, 12). An empty `name` gives 2
/// and leaves `handle` alone.
void FOpen(const String& name, const std::int16_t& access, const std::int16_t& share,
           Handle& handle, Status& status);
/// Creates a file, or cuts an existing one to length 0, open for reading and writing.
void FCreate(const String& name, const std::int16_t& attribute, Handle& handle, Status& status);
/// Closes `handle`; a handle that is not open goes unnoticed.
void FClose(const Handle& handle);
/// Reads `buffer`'s length in bytes into it. `count` the bytes read; `status` 0 when all
/// came, -1 when fewer did, else the DOS code with `count` 0. An empty `buffer` leaves
/// `count` and `status` alone.
void FRead(const Handle& handle, String& buffer, std::int16_t& count, Status& status);
/// Writes the bytes of `buffer`; as `FRead`, -1 when fewer were written (disk full).
void FWrite(const Handle& handle, const String& buffer, std::int16_t& count, Status& status);
void FSeek(const Handle& handle, const std::int32_t& position);
void FSeekRel(const Handle& handle, const std::int32_t& offset);
void FSeekEnd(const Handle& handle);
/// Moves to the start of record `record` (from 1) of `record_length` bytes.
void FSeekRec(const Handle& handle, const std::int16_t& record_length, const std::int16_t& record);
void FTell(const Handle& handle, std::int32_t& position);
void FSize(const Handle& handle, std::int32_t& size);
/// Sets the file's length to `length` bytes, cutting or lengthening it.
void FTruncate(const Handle& handle, const std::int32_t& length, Status& status);

}  // namespace dosfile
