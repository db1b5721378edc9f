// The DOS file services: the common string and its string space, the console writer,
// the directory search and the file handle routines. Every argument is one of the
// caller's variables, passed by reference, inputs first and results last. The routines
// return nothing and raise nothing: a hard device failure is held for the caller's
// statement to take (TakeDeviceFailure).
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/dos.h"
#include "platform/dos_codes.h"

namespace dosfile {

/// A status word: 0 success, -1 a short transfer or an empty search path,
/// a positive value the DOS error code unchanged.
using Status = std::int16_t;
/// A file handle as the system hands it out; 0 after a failed open.
using Handle = std::int16_t;

/// A string's length is a 16-bit count.
inline constexpr std::size_t kStringLengthLimit = 0xFFFF;
/// The longest string the program builds; a longer one raises error 14.
inline constexpr std::size_t kMaxStringLength = 32767;

class StringSpace;

/// The common string: a 16-bit length and that many bytes, kept in a string space.
/// Routines that fill a string write into its existing bytes and never change its length;
/// only its space gives it new contents (StringSpace::Assign, Fill). A string is bound to
/// the place it was declared: it is neither copied nor moved, and it gives its bytes back
/// to the space when it goes.
class String {
 public:
  String() = default;
  ~String();
  String(const String&) = delete;
  String& operator=(const String&) = delete;

  std::uint16_t Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  /// The string's bytes. Valid until the next Assign, Fill or Scratch in its space, which
  /// may move every string of the space, or until this string is given new contents;
  /// never null, even for an empty string.
  std::uint8_t* Bytes() { return bytes_ != nullptr ? bytes_ : Nothing(); }
  const std::uint8_t* Bytes() const { return bytes_ != nullptr ? bytes_ : Nothing(); }
  std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
  std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }
  /// The bytes as a view; valid as long as Bytes() is.
  std::string_view View() const {
    return {reinterpret_cast<const char*>(Bytes()), static_cast<std::size_t>(length_)};
  }

 private:
  friend class StringSpace;
  static std::uint8_t* Nothing();

  StringSpace* space_ = nullptr;
  std::uint8_t* bytes_ = nullptr;  // in a block of space_, or null when empty
  std::uint16_t length_ = 0;
};

/// One piece of a string being built: bytes outside the string space (a literal, a
/// buffer), or the first `length` bytes of a string of the space, read only once the
/// space has made room.
class Piece {
 public:
  Piece(std::string_view text)  // NOLINT(google-explicit-constructor)
      : bytes_(reinterpret_cast<const std::uint8_t*>(text.data())), length_(text.size()) {}
  template <std::size_t N>
  Piece(const char (&text)[N])  // NOLINT(google-explicit-constructor)
      : bytes_(reinterpret_cast<const std::uint8_t*>(text)), length_(N - 1) {}
  Piece(const String& text)  // NOLINT(google-explicit-constructor)
      : string_(&text), length_(text.Length()) {}
  Piece(const String& text, std::size_t length) : string_(&text), length_(length) {}
  Piece(std::span<const std::uint8_t> bytes) : bytes_(bytes.data()), length_(bytes.size()) {}

  std::size_t Length() const { return length_; }
  const std::uint8_t* Bytes() const { return string_ != nullptr ? string_->Bytes() : bytes_; }

 private:
  const String* string_ = nullptr;
  const std::uint8_t* bytes_ = nullptr;
  std::size_t length_ = 0;
};

/// The strings of a run live in one fixed area of bytes given by its owner: each string a
/// block (its owner's address, its length, its bytes), packed from the area's start.
/// A string given new contents leaves its old block dead; when the area is full the live
/// blocks are moved down over the dead ones (compaction), which moves their bytes. Nothing
/// is ever taken from the heap. A string that does not fit even then, or that would be
/// longer than 65535 bytes, is not built: the caller raises "Out of string space".
class StringSpace {
 public:
  explicit StringSpace(std::span<std::uint8_t> area)
      : area_(area), window_(area.size() < kWindowBytes ? area.size() : kWindowBytes) {}
  StringSpace(const StringSpace&) = delete;
  StringSpace& operator=(const StringSpace&) = delete;

  /// Makes `target` the pieces joined; a piece may be `target` itself. False, with
  /// `target` as it was, when the result does not fit, or would be longer than `longest`.
  [[nodiscard]] bool Assign(String& target, std::initializer_list<Piece> pieces,
                            std::size_t longest = kStringLengthLimit);
  /// Makes `target` `length` bytes of `fill`. False, `target` unchanged, when they do not fit.
  [[nodiscard]] bool Fill(String& target, std::size_t length, std::uint8_t fill);
  /// Makes `target` empty and gives its block back.
  void Clear(String& target);

  /// The free area after a compaction, to collect bytes in before they become a string
  /// by Commit. Valid until the next Assign, Fill, Clear or Commit.
  std::span<std::uint8_t> Scratch();
  /// Makes bytes [first, first + length) of the last Scratch() area the contents of
  /// `target`, without copying them out of the space. False when they do not fit.
  [[nodiscard]] bool Commit(String& target, std::size_t first, std::size_t length);

  /// Bytes not taken by live or dead blocks.
  std::size_t Free() const { return area_.size() - used_; }
  /// Bytes that a compaction would make free.
  std::size_t FreeAfterCompaction() const;

 private:
  friend class String;
  void Release(String& target);
  void Compact();
  std::uint8_t* Place(std::size_t length);
  void Take(String& target, std::size_t length);

  static constexpr std::size_t kWindowBytes = 4 * 1024;  // one page, kept in the cache

  std::span<std::uint8_t> area_;
  std::size_t window_;  // the part of the area in use before the next compaction
  std::size_t used_ = 0;
};

/// Makes `dos` the platform that every routine below sends its requests to. Called once
/// at start, before any other routine.
void UsePlatform(platform::Dos& dos);

/// The hard device failure (its run-time error number) that a routine met since the last
/// call, or 0; taking it clears it. The routine that met it made no further request and
/// wrote none of its results.
std::uint8_t TakeDeviceFailure();

/// Holds the device failure of `reply`, if it is one, as a routine's own, for the
/// caller's statement to take; true when it is, and the routine must return at once.
[[nodiscard]] bool Held(const platform::Reply& reply);

// Console writer ---------------------------------------------------------------------

/// Writes the bytes of `text` to standard output, unbuffered and without adding a line
/// end; a byte 0xFF is written as a blank. Nothing is reported.
void ConWrite(const String& text);
/// The same for bytes that are not a string of the run (the fatal report's, written when
/// the string space may be what failed).
void ConWriteBytes(std::span<const std::uint8_t> bytes);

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
