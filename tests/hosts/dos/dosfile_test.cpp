// The file services over the DOS host, through real INT 21h: the handle routines with
// positions from 1, the search and its accessors, the transfer area, the console writer
// and its pieces.
// Files live in the scratch directory HT of the current drive.
// SPDX-License-Identifier: MIT
#include "dosfile/dosfile.h"

#include <cstdint>
#include <span>
#include <string_view>

#include "cases.h"
#include "check.h"
#include "dos_calls.h"
#include "platform/limits.h"

namespace dostest {
namespace {

using dosfile::Handle;
using dosfile::Status;
using dosfile::String;

// Null until UseStringSpace sets it. Set and Fill go through it, so it must be set before a case
// runs.
dosfile::StringSpace* g_space = nullptr;

// `target` set to `text`, or the case failed.
void Set(Check& t, String& target, dosfile::Piece text) {
  t.That(g_space->Assign(target, {text}), "string space");
}

// Sets the length as well as the bytes. FRead asks for as many bytes as its string is long, so
// this is also how the cases choose the size of a read.
void Fill(Check& t, String& target, std::size_t length, std::uint8_t fill) {
  t.That(g_space->Fill(target, length, fill), "string space");
}

// The span borrows the string's bytes: use it before the string changes or goes out of scope.
std::span<const std::uint8_t> BytesOf(const String& s) { return {s.Bytes(), s.Length()}; }

// HT\<name> made with `size` bytes 0, 1, 2, ... by the file services themselves.
void MakeFile(Check& t, const char* name, std::uint16_t size) {
  String path;
  Set(t, path, std::string_view(name, Length(name)));
  String data;
  Fill(t, data, size, 0);
  for (std::uint16_t i = 0; i < size; ++i) {
    // The cast keeps the low byte: offset 190 holds 190, offset 256 holds 0 again. Cases can thus
    // tell from a byte's value where it was read.
    data[i] = static_cast<std::uint8_t>(i);
  }
  Handle handle = -1;
  // No check expects -2, so a call that leaves the status unset shows up as a failure.
  Status status = -2;
  dosfile::FCreate(path, 0, handle, status);
  t.Equal(status, 0, "FCreate");
  std::int16_t count = 0;
  dosfile::FWrite(handle, data, count, status);
  t.Equal(count, static_cast<std::int16_t>(size), "FWrite count");
  dosfile::FClose(handle);
}

// Opens HT\<name> with `access` and share 0.
Handle Open(Check& t, const char* name, std::int16_t access = 2) {
  String path;
  Set(t, path, std::string_view(name, Length(name)));
  Handle handle = -1;
  Status status = -2;
  dosfile::FOpen(path, access, 0, handle, status);
  t.Equal(status, 0, "FOpen");
  return handle;
}

std::int32_t Tell(Handle handle) {
  // Positions start at 1, so -1 can only mean that FTell set nothing.
  std::int32_t position = -1;
  dosfile::FTell(handle, position);
  return position;
}

void PositionsCountFromOne(Check& t) {
  MakeFile(t, "HT\\P.DAT", 1000);
  const Handle h = Open(t, "HT\\P.DAT");
  t.Equal(Tell(h), 1, "right after the open");
  String header;
  Fill(t, header, 190, ' ');
  std::int16_t count = 0;
  Status status = -2;
  dosfile::FRead(h, header, count, status);
  t.Equal(Tell(h), 191, "after 190 bytes");
  // The first read already ended here. Seeking to the same place and reading the byte value 190
  // shows that FSeek and FTell count alike.
  dosfile::FSeek(h, 191);
  dosfile::FRead(h, header, count, status);
  t.Equal(header[0], 190, "position 191 is offset 190");
  dosfile::FSeek(h, 1);
  t.Equal(Tell(h), 1, "FSeek 1");
  dosfile::FSeek(h, 101);
  // Position 101 is offset 100; ten back is offset 90, which is position 91.
  dosfile::FSeekRel(h, -10);
  t.Equal(Tell(h), 91, "FSeekRel -10 from offset 100");
  dosfile::FSeek(h, 101);
  dosfile::FSeekRel(h, 10);
  t.Equal(Tell(h), 111, "FSeekRel 10 from offset 100");
  // The end is the position after the last byte: 1000 + 1.
  dosfile::FSeekEnd(h);
  t.Equal(Tell(h), 1001, "FSeekEnd");
  // Records count from 1 too: two records of 190 bytes lie before record 3, so it starts at offset
  // 380, position 381.
  dosfile::FSeekRec(h, 190, 3);
  t.Equal(Tell(h), 381, "record 3 of 190 bytes");
  dosfile::FSeekRec(h, 190, 1);
  t.Equal(Tell(h), 1, "record 1");
  if (!g_options.fat) {  // DOSBox 0.74's FAT code stops a seek at the end of the file
    // The record number less one wraps in 16 bits: 0 becomes 65535, giving offset 65535 * 190 =
    // 12451650. That is far past the end of the file, where DOS itself allows a seek.
    dosfile::FSeekRec(h, 190, 0);
    t.Equal(Tell(h), 65535 * 190 + 1, "record 0 is record 65536");
  }
  // A position in the middle, so that an FSize which left the handle at the start or the end would
  // be noticed.
  dosfile::FSeek(h, 501);
  std::int32_t size = -1;
  dosfile::FSize(h, size);
  t.Equal(size, 1000, "FSize");
  t.Equal(Tell(h), 501, "FSize keeps the position");
  dosfile::FClose(h);
  Delete("HT\\P.DAT");
}

void ReadsAndWrites(Check& t) {
  MakeFile(t, "HT\\R.DAT", 100);
  const Handle h = Open(t, "HT\\R.DAT", 6);  // 6 AND 3: reading and writing
  String buffer;
  // The file holds 100 bytes and the read asks for 190. The fill marks the 90 bytes that the read
  // must leave as they were.
  Fill(t, buffer, 190, '*');
  std::int16_t count = -2;
  Status status = -2;
  dosfile::FRead(h, buffer, count, status);
  t.Equal(count, 100, "a short read's count");
  // DOS reports a short read as a success; the -1 comes from the file services, whenever fewer
  // bytes arrive than the string is long. The count tells a short read from one at the end.
  t.Equal(status, -1, "a short read's status");
  t.Equal(buffer[99], 99, "byte 100 read");
  t.Equal(buffer[100], '*', "byte 101 kept");
  t.Equal(buffer[189], '*', "byte 190 kept");
  dosfile::FRead(h, buffer, count, status);
  t.Equal(count, 0, "at the end: count");
  t.Equal(status, -1, "at the end: status");
  String empty;
  // Neither call would produce 7 here, so finding it in both variables afterwards shows that they
  // were not written.
  count = 7;
  status = 7;
  dosfile::FRead(h, empty, count, status);
  dosfile::FWrite(h, empty, count, status);
  t.That(count == 7 && status == 7, "an empty buffer leaves count and status");
  String more;
  Set(t, more, "MORE");
  // Position 101 is just after the 100 bytes, so the four bytes of MORE are appended and the size
  // becomes 104.
  dosfile::FSeek(h, 101);
  dosfile::FWrite(h, more, count, status);
  t.That(count == 4 && status == 0, "written through access 6");
  std::int32_t size = 0;
  dosfile::FSize(h, size);
  t.Equal(size, 104, "lengthened by the write");
  dosfile::FClose(h);
  // Nothing may be opened between the close and these calls: DOS hands out the lowest free handle,
  // so the number in h could become valid again.
  dosfile::FRead(h, buffer, count, status);
  t.That(count == 0 && status == 6, "read on a closed handle: count 0, status 6");
  dosfile::FWrite(h, more, count, status);
  t.Equal(status, 6, "write on a closed handle");
  dosfile::FClose(h);  // goes unnoticed
  Delete("HT\\R.DAT");
}

void Truncates(Check& t) {
  MakeFile(t, "HT\\T.DAT", 300);
  // Access 0 is reading only, so the cut is refused with DOS's 5, access denied.
  Handle h = Open(t, "HT\\T.DAT", 0);
  Status status = -2;
  dosfile::FTruncate(h, 10, status);
  t.Equal(status, 5, "on a handle open for reading");
  dosfile::FClose(h);
  // The refusal above is checked on both kinds of drive. The rest depends on the zero-byte write,
  // with which DOS sets the end of a file at the current position.
  if (g_options.fat) {
    t.Skip("DOSBox 0.74's FAT code ignores a zero-byte write");
    Delete("HT\\T.DAT");
    return;
  }
  h = Open(t, "HT\\T.DAT");
  std::int32_t size = -1;
  // The argument is a length, not a position: 120 bytes stay, and the handle is left at position
  // 121.
  dosfile::FTruncate(h, 120, status);
  dosfile::FSize(h, size);
  t.That(status == 0 && size == 120, "cut to 120");
  t.Equal(Tell(h), 121, "at the new end");
  dosfile::FTruncate(h, 5000, status);
  dosfile::FSize(h, size);
  t.That(status == 0 && size == 5000, "lengthened to 5000");
  // Only the first 120 bytes are compared, because DOS leaves the contents of a lengthened part
  // undefined. The buffer starts as zeros, so byte 119 is the one that proves the data was read.
  String kept;
  Fill(t, kept, 120, 0);
  dosfile::FSeek(h, 1);
  std::int16_t count = 0;
  dosfile::FRead(h, kept, count, status);
  t.That(kept[0] == 0 && kept[119] == 119, "the first 120 bytes kept");
  dosfile::FTruncate(h, 0, status);
  dosfile::FSize(h, size);
  t.That(status == 0 && size == 0, "emptied");
  dosfile::FClose(h);
  Delete("HT\\T.DAT");
}

void OpenRefusals(Check& t) {
  String name;
  // 77 is a marker. An empty name is refused without touching the handle, while a missing file or
  // an overlong name sets it to 0.
  Handle handle = 77;
  Status status = -2;
  dosfile::FOpen(name, 2, 0, handle, status);
  t.That(status == 2 && handle == 77, "empty name: status 2, handle left alone");
  dosfile::FCreate(name, 0, handle, status);
  t.Equal(status, 2, "FCreate with an empty name");
  Set(t, name, "HT\\NONE.DAT");
  dosfile::FOpen(name, 2, 0, handle, status);
  t.That(status == 2 && handle == 0, "missing file: handle 0, status 2");
  Set(t, name, "NOWHERE\\NONE.DAT");
  dosfile::FOpen(name, 2, 0, handle, status);
  t.Equal(status, 3, "missing directory");
  MakeFile(t, "HT\\O.DAT", 10);
  if (!g_options.fat) {  // DOS says 12, DOSBox's mounted folders 5; its FAT code opens it
    Set(t, name, "HT\\O.DAT");
    dosfile::FOpen(name, 3, 0, handle, status);
    t.That(status == 12 || status == 5, "access 3 refused");
  }
  // The length is given because a view made from the literal alone would stop at the NUL: 8 bytes
  // of name, the NUL and 4 more make 13.
  Set(t, name, std::string_view("HT\\O.DAT\0junk", 13));
  handle = -1;
  dosfile::FOpen(name, 0, 0, handle, status);
  t.Equal(status, 0, "a name ends at its first NUL");
  dosfile::FClose(handle);
  // A name past the path limit is refused, never cut to another name.
  Fill(t, name, platform::kPathLimit + 1, 'A');
  dosfile::FOpen(name, 0, 0, handle, status);
  t.That(status == 3 && handle == 0, "a name past the path limit: status 3");
  dosfile::FCreate(name, 0, handle, status);
  t.Equal(status, 3, "FCreate past the path limit");
  Delete("HT\\O.DAT");
}

// Searches HT\FS\*.MSG with 1.MSG, 22.MSG and 333.MSG in it.
void SearchAndAccessors(Check& t) {
  MakeDirectory("HT\\FS");
  // The sizes add up to 300, and the name lengths 5, 6 and 7 all differ, so the checks below need
  // not assume the order in which DOS returns the entries.
  MakeFile(t, "HT\\FS\\1.MSG", 190);
  MakeFile(t, "HT\\FS\\22.MSG", 100);
  MakeFile(t, "HT\\FS\\333.MSG", 10);
  platform::Dos& dos = t.dos();
  // Put back at the end of the case: `other` is on the stack, and DOS must not keep its address
  // after the return.
  std::uint8_t* const saved = dos.GetTransferArea();
  // All zeros, so that a search record written here instead of into the file services' own area is
  // noticed.
  std::uint8_t other[128] = {};
  dos.SetTransferArea(other);
  String search_path;
  Set(t, search_path, "HT\\FS\\*.MSG");
  Status status = -2;
  dosfile::FindFirst(search_path, 0, status);
  t.Equal(status, 0, "FindFirst");
  t.That(dos.GetTransferArea() == other, "transfer area given back");
  bool untouched = true;
  for (const std::uint8_t byte : other) {
    untouched = untouched && byte == 0;
  }
  t.That(untouched, "the caller's transfer area untouched");
  String name;
  // Twelve bytes hold the longest 8.3 name, and FoundName wants at least that many. It reports the
  // name's own length separately.
  Fill(t, name, 12, ' ');
  std::int16_t length = 0;
  std::int32_t total = 0;
  int found = 0;
  // The bound of 10 ends the loop even if the search never reports its end; with three files it
  // stops on status 18.
  for (; status == 0 && found < 10; ++found) {
    dosfile::FoundName(name, length);
    std::int32_t size = 0;
    dosfile::FoundSizeLong(size);
    total += size;
    if (length == 5) {
      t.Bytes(BytesOf(name), Text("1.MSG       "), "a 5-byte name into 12 blanks");
      t.Equal(size, 190, "size of 1.MSG");
    }
    dosfile::FindNext(status);
    t.That(dos.GetTransferArea() == other, "transfer area given back by FindNext");
  }
  t.Equal(found, 3, "entries");
  t.Equal(total, 300, "their sizes");
  t.Equal(status, 18, "no more files");
  // An empty search path keeps the search and the entry found last.
  dosfile::FindFirst(search_path, 0, status);
  dosfile::FoundName(name, length);
  String first;
  // A copy of the name's own bytes, since the next FoundName writes into `name` again.
  Set(t, first, {name, static_cast<std::size_t>(length)});
  String none;
  dosfile::FindFirst(none, 0, status);
  t.Equal(status, -1, "empty search path");
  std::int16_t again = 0;
  dosfile::FoundName(name, again);
  t.Bytes({name.Bytes(), static_cast<std::size_t>(again)}, BytesOf(first), "entry kept");
  // The search stands at the first of three entries, so another one must follow if the empty path
  // really left it alone.
  dosfile::FindNext(status);
  t.Equal(status, 0, "the search goes on");
  String short_name;
  Fill(t, short_name, 11, '-');
  dosfile::FoundName(short_name, length);
  t.That(length == -1 && short_name[0] == '-', "an 11-byte name string is left alone");
  dos.SetTransferArea(saved);
  // The files go first: DOS refuses to remove a directory that is not empty.
  for (const char* file : {"HT\\FS\\1.MSG", "HT\\FS\\22.MSG", "HT\\FS\\333.MSG"}) {
    Delete(file);
  }
  RemoveDirectory("HT\\FS");
}

void SearchFailures(Check& t) {
  String search_path;
  Status status = 0;
  Set(t, search_path, "NOWHERE\\*.MSG");
  dosfile::FindFirst(search_path, 0, status);
  t.Equal(status, 3, "missing directory");
  Set(t, search_path, "HT\\*.XYZ");
  dosfile::FindFirst(search_path, 0, status);
  t.That(status == 2 || status == 18, "nothing matches: 2 or 18");
  Fill(t, search_path, platform::kPathLimit + 1, '?');
  dosfile::FindFirst(search_path, 0, status);
  t.Equal(status, 3, "a search path past the limit");
}

void FoundFieldsOfALargeFile(Check& t) {
  // 70000 bytes: written in pieces, since a string holds at most 65535.
  String block;
  Fill(t, block, 10000, 'x');
  String path;
  Set(t, path, "HT\\L.DAT");
  Handle h = 0;
  Status status = 0;
  dosfile::FCreate(path, 0, h, status);
  std::int16_t count = 0;
  // 7 * 10000 = 70000, a size that needs more than 16 bits.
  for (int i = 0; i < 7; ++i) {
    dosfile::FWrite(h, block, count, status);
  }
  dosfile::FClose(h);
  dosfile::FindFirst(path, 0, status);
  t.Equal(status, 0, "found");
  std::int16_t low = 0;
  std::int16_t high = 0;
  // 70000 = 1 * 65536 + 4464. Both halves are signed 16-bit values, so a low half of 32768 or more
  // would come out negative.
  dosfile::FoundSize(low, high);
  t.That(low == 4464 && high == 1, "FoundSize: 4464 and 1");
  std::int16_t attribute = -1;
  dosfile::FoundAttr(attribute);
  // DOS sets the archive bit on a file that was written, so it is masked out.
  t.Equal(attribute & ~platform::kAttrArchive, 0, "an ordinary file");
  std::int16_t hour = -1;
  std::int16_t minute = -1;
  std::int16_t second = -1;
  dosfile::FoundTime(hour, minute, second);
  // The packed time counts seconds in steps of two, so they are always even.
  t.That(hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second % 2 == 0, "a time of day");
  std::int16_t month = -1;
  std::int16_t day = -1;
  std::int16_t year = -1;
  dosfile::FoundDate(month, day, year);
  if (!g_options.fat) {  // DOSBox 0.74's FAT code stamps no date
    const std::uint16_t today = PackedDate();
    // The top seven bits of a packed date are the years since 1980: 40 there means 2020.
    t.Equal(year, 1980 + (today >> 9), "year");
  }
  // These limits are the widths of the packed fields, 4 bits for the month and 5 for the day. A
  // date word of 0 gives 1980, 0, 0 and passes.
  t.That(year >= 1980 && month <= 15 && day <= 31, "a date");
  Delete("HT\\L.DAT");
}

// Runs `write` with standard output moved to a new file, then reads what reached it into
// `seen`, up to the length the caller gave it; the file is gone afterwards.
template <class Write>
std::span<const std::uint8_t> OnStandardOutput(Check& t, String& seen, Write write) {
  String file;
  Set(t, file, "HT\\SO.DAT");
  Handle h = 0;
  Status status = 0;
  dosfile::FCreate(file, 0, h, status);
  // Keeps the run's own output reachable while handle 1 is moved. `write` should make no checks,
  // since their messages would land in the file; it stores its results for later.
  const std::int32_t saved = Duplicate(1);
  ForceDuplicate(static_cast<std::uint16_t>(h), 1);
  write();
  ForceDuplicate(static_cast<std::uint16_t>(saved), 1);
  // Without this close, each call would use up one more handle of the process.
  dosfile::FClose(static_cast<Handle>(saved));
  // Handle 1 was a duplicate of h and shared its file position, so h now stands after the bytes
  // written.
  dosfile::FSeek(h, 1);
  std::int16_t count = 0;
  dosfile::FRead(h, seen, count, status);
  dosfile::FClose(h);
  Delete("HT\\SO.DAT");
  // A negative count cast to size_t would become a huge length. The span points into `seen`, which
  // the caller must keep.
  return {seen.Bytes(), count < 0 ? std::size_t{0} : static_cast<std::size_t>(count)};
}

void ConsoleWriter(Check& t) {
  String text;
  // The literal is split because a hex escape takes every hex digit after it, and B is one. The
  // length 7 keeps the final NUL.
  Set(t, text,
      std::string_view("A\xFF"
                       "B\a\r\n\0",
                       7));
  String empty;
  String cd;
  Set(t, cd, "cd");
  // Longer than the 9 bytes expected, so that surplus output would show in the count.
  String seen;
  Fill(t, seen, 20, 0);
  const std::span<const std::uint8_t> written = OnStandardOutput(t, seen, [&] {
    dosfile::ConWrite(text);
    dosfile::ConWrite(empty);
    dosfile::ConWrite(cd);
  });
  t.Bytes(BytesOf(text),
          Text("A\xFF"
               "B\a\r\n\0"),
          "the string keeps its 0xFF");
  // The 0xFF goes out as a blank, because DOS function 06h takes that value as a request for
  // input. The empty string adds nothing between the two texts.
  t.Bytes(written,
          Text("A B\a\r\n\0"
               "cd"),
          "bytes on standard output");
}

// A text holding 0xFF goes out through the writer's own buffer, 128 bytes at a time: each
// piece once, in order; after a hard error at the first piece, no further piece.
void ConsoleWriterPieces(Check& t) {
  // The numbers below rest on this size: the pieces are bytes 0-127, 128-255 and 256-299, and the
  // 0xFF is the last byte of the second.
  static_assert(platform::kConsolePieceBytes == 128);
  String text;
  Fill(t, text, 300, 0);
  String shown;  // the first text as written, then the first byte of the second
  // Byte 301 stays 0, which is also the first byte of `text`: the byte at which the hard error is
  // met still reaches the file.
  Fill(t, shown, 301, 0);
  for (std::uint16_t i = 0; i < 300; ++i) {
    text[i] = static_cast<std::uint8_t>(i);  // 0xFF at 255, in the second piece
    shown[i] = i == 255 ? std::uint8_t{' '} : text[i];
  }
  std::uint8_t whole = 0xEE;
  std::uint8_t failed = 0xEE;
  String seen;
  // Room for more than 301 bytes, so a piece sent after the error would be seen.
  Fill(t, seen, 400, 0);
  const std::span<const std::uint8_t> written = OnStandardOutput(t, seen, [&] {
    dosfile::ConWrite(text);
    whole = dosfile::TakeDeviceFailure();
    // 0x38 allows Fail, Retry and Ignore; code 0x0A is the write fault, which becomes 25.
    RaiseCriticalError(0x38, 0x0A);  // met at the next byte written
    dosfile::ConWrite(text);
    failed = dosfile::TakeDeviceFailure();
  });
  t.Equal(whole, 0, "no device failure");
  t.Equal(failed, 25, "the write fault, held");
  t.Bytes(written, BytesOf(shown), "bytes on standard output");
}

}  // namespace

// Only the address is kept, so the space must outlive the cases that use it.
void UseStringSpace(dosfile::StringSpace& space) { g_space = &space; }

const Case kDosfileCases[] = {
    {"PositionsCountFromOne", PositionsCountFromOne},
    {"ReadsAndWrites", ReadsAndWrites},
    {"Truncates", Truncates},
    {"OpenRefusals", OpenRefusals},
    {"SearchAndAccessors", SearchAndAccessors},
    {"SearchFailures", SearchFailures},
    {"FoundFieldsOfALargeFile", FoundFieldsOfALargeFile},
    {"ConsoleWriter", ConsoleWriter},
    {"ConsoleWriterPieces", ConsoleWriterPieces},
};
const std::size_t kDosfileCaseCount = sizeof kDosfileCases / sizeof kDosfileCases[0];

}  // namespace dostest
