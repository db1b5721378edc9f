// The string space: the strings of a run as blocks in one fixed area, compacted when full.
// SPDX-License-Identifier: MIT
#include <cstring>

#include "dosfile/dosfile.h"

namespace dosfile {
namespace {

// A block: the owning string's address, the length, then the bytes. Headers are read and
// written with memcpy, since a block starts wherever the one before it ended.
constexpr std::size_t kOwnerBytes = sizeof(String*);
constexpr std::size_t kHeaderBytes = kOwnerBytes + sizeof(std::uint16_t);

String* OwnerAt(const std::uint8_t* block) {
  String* owner;
  std::memcpy(&owner, block, kOwnerBytes);
  return owner;
}

void SetOwner(std::uint8_t* block, String* owner) { std::memcpy(block, &owner, kOwnerBytes); }

std::uint16_t LengthAt(const std::uint8_t* block) {
  std::uint16_t length;
  std::memcpy(&length, block + kOwnerBytes, sizeof length);
  return length;
}

void SetLength(std::uint8_t* block, std::uint16_t length) {
  std::memcpy(block + kOwnerBytes, &length, sizeof length);
}

std::uint8_t g_nothing[1] = {0};

}  // namespace

std::uint8_t* String::Nothing() { return g_nothing; }

String::~String() {
  if (space_ != nullptr) {
    space_->Release(*this);
  }
}

void StringSpace::Release(String& target) {
  if (target.bytes_ != nullptr) {
    std::uint8_t* block = target.bytes_ - kHeaderBytes;
    SetOwner(block, nullptr);
    if (block + kHeaderBytes + target.length_ == area_.data() + used_) {
      used_ = static_cast<std::size_t>(block - area_.data());  // the last block: room at once
    }
  }
  target.bytes_ = nullptr;
  target.length_ = 0;
  target.space_ = nullptr;
}

void StringSpace::Compact() {
  std::size_t from = 0;
  std::size_t to = 0;
  while (from < used_) {
    std::uint8_t* block = area_.data() + from;
    String* owner = OwnerAt(block);
    const std::size_t size = kHeaderBytes + LengthAt(block);
    if (owner != nullptr) {
      if (to != from) {
        std::memmove(area_.data() + to, block, size);
      }
      owner->bytes_ = area_.data() + to + kHeaderBytes;
      to += size;
    }
    from += size;
  }
  used_ = to;
}

std::size_t StringSpace::FreeAfterCompaction() const {
  std::size_t live = 0;
  for (std::size_t at = 0; at < used_;) {
    const std::uint8_t* block = area_.data() + at;
    const std::size_t size = kHeaderBytes + LengthAt(block);
    if (OwnerAt(block) != nullptr) {
      live += size;
    }
    at += size;
  }
  return area_.size() - live;
}

// Room for a block of `length` bytes at the end of the used area; null when there is
// none. The space is used a window at a time: past the window the live blocks are moved
// down first, and the window grows when they fill more than half of it. So a run that
// keeps few strings alive touches only the first pages of the area, however many strings
// it builds. The block is not yet taken.
std::uint8_t* StringSpace::Place(std::size_t length) {
  if (length > kStringLengthLimit) {
    return nullptr;
  }
  const std::size_t size = kHeaderBytes + length;
  if (used_ + size > window_) {
    Compact();
    while (window_ < area_.size() && used_ + size > window_ / 2) {
      window_ = area_.size() / 2 < window_ ? area_.size() : window_ * 2;
    }
    if (area_.size() - used_ < size) {
      return nullptr;
    }
  }
  return area_.data() + used_;
}

// Takes the block at the end of the used area, its bytes already in place, for `target`,
// and gives back `target`'s old block, which may stand just before it.
void StringSpace::Take(String& target, std::size_t length) {
  std::uint8_t* block = area_.data() + used_;
  used_ += kHeaderBytes + length;
  Release(target);
  SetOwner(block, &target);
  SetLength(block, static_cast<std::uint16_t>(length));
  target.space_ = this;
  target.bytes_ = block + kHeaderBytes;
  target.length_ = static_cast<std::uint16_t>(length);
}

bool StringSpace::Assign(String& target, std::initializer_list<Piece> pieces, std::size_t longest) {
  std::size_t length = 0;
  for (const Piece& piece : pieces) {
    length += piece.Length();
  }
  if (length > longest) {
    return false;
  }
  if (length == 0) {
    Clear(target);
    return true;
  }
  std::uint8_t* block = Place(length);
  if (block == nullptr) {
    return false;
  }
  // The pieces are read only now: the compaction may have moved the strings among them.
  std::uint8_t* at = block + kHeaderBytes;
  for (const Piece& piece : pieces) {
    if (piece.Length() != 0) {
      std::memcpy(at, piece.Bytes(), piece.Length());
      at += piece.Length();
    }
  }
  Take(target, length);
  return true;
}

bool StringSpace::Fill(String& target, std::size_t length, std::uint8_t fill) {
  if (length == 0) {
    Clear(target);
    return true;
  }
  std::uint8_t* block = Place(length);
  if (block == nullptr) {
    return false;
  }
  std::memset(block + kHeaderBytes, fill, length);
  Take(target, length);
  return true;
}

void StringSpace::Clear(String& target) {
  if (target.space_ != nullptr) {
    Release(target);
  }
}

std::span<std::uint8_t> StringSpace::Scratch() {
  Compact();
  const std::size_t first = used_ + kHeaderBytes;
  if (first >= area_.size()) {
    return {};
  }
  return area_.subspan(first);
}

bool StringSpace::Commit(String& target, std::size_t first, std::size_t length) {
  // The bytes stand in the scratch area, which begins where the next block's bytes go.
  const std::uint8_t* from = area_.data() + used_ + kHeaderBytes + first;
  if (length > kStringLengthLimit || used_ + kHeaderBytes + first + length > area_.size()) {
    return false;
  }
  Release(target);  // may lower used_: the block then starts lower, and memmove copes
  if (length == 0) {
    return true;
  }
  std::memmove(area_.data() + used_ + kHeaderBytes, from, length);
  Take(target, length);
  return true;
}

}  // namespace dosfile
