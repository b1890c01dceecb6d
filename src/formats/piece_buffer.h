// The bytes of one message as an archive writer makes them, written to the file in
// one piece once the message is whole: made in its own memory, or straight in the
// room an output file's buffer lends it, where the whole message is then taken as it
// stands. Grows as a message needs, never shrinks, and hands out room to write into
// without clearing it first.
#pragma once
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "files/out_file.h"

namespace cvx {

// A copy of the few bytes a header's piece mostly is, without a call for each: two
// moves of a fixed size that overlap where n is not one.
inline void copy_short(char* to, const char* from, std::size_t n) {
  if (n >= 8 && n <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  } else {
    std::memcpy(to, from, n);
  }
}

struct PieceBuffer {
  std::size_t used = 0;
  std::size_t capacity = 0;

  explicit PieceBuffer(std::size_t initial) : own_(new char[initial]), own_capacity_(initial), bytes_(own_.get()) {
    capacity = initial;
  }
  char* data() { return bytes_; }
  const char* data() const { return bytes_; }
  // Empty, in the buffer's own memory.
  void clear() {
    used = 0;
    bytes_ = own_.get();
    capacity = own_capacity_;
  }
  // Empty, made in `room` (room_size bytes lent by its owner, the output file's buffer)
  // until it outgrows it and moves to the buffer's own memory.
  void borrow(char* room, std::size_t room_size) {
    used = 0;
    bytes_ = room;
    capacity = room_size;
  }
  // Whether it is still where it was lent room.
  bool made_in(const char* room) const { return bytes_ == room && bytes_ != own_.get(); }
  std::size_t size() const { return used; }
  // Room for n bytes after what is there; commit(end) takes those written up to end.
  char* room(std::size_t n) {
    if (capacity - used < n) grow(n);
    return bytes_ + used;
  }
  void commit(const char* end) { used = static_cast<std::size_t>(end - bytes_); }
  void append(const char* text, std::size_t n) {
    copy_short(room(n), text, n);
    used += n;
  }
  void append(const std::string& text) { append(text.data(), text.size()); }
  void append(const PieceBuffer& other) { append(other.data(), other.used); }
  void push(char c) {
    *room(1) = c;
    ++used;
  }
  PieceBuffer& operator+=(char c) {
    push(c);
    return *this;
  }
  PieceBuffer& operator+=(const char* text) {
    append(text, std::strlen(text));
    return *this;
  }
  PieceBuffer& operator+=(const std::string& text) {
    append(text);
    return *this;
  }

 private:
  void grow(std::size_t n) {
    if (bytes_ != own_.get() && used + n <= own_capacity_) {
      std::memcpy(own_.get(), bytes_, used);
    } else {
      std::size_t wanted = own_capacity_ * 2 > used + n ? own_capacity_ * 2 : used + n;
      std::unique_ptr<char[]> larger(new char[wanted]);
      std::memcpy(larger.get(), bytes_, used);
      own_ = std::move(larger);
      own_capacity_ = wanted;
    }
    bytes_ = own_.get();
    capacity = own_capacity_;
  }

  std::unique_ptr<char[]> own_;
  std::size_t own_capacity_;
  char* bytes_;
};

// A message's piece started straight in the output file's buffer where it lends room
// for at least `least` bytes (out_piece_room), else in the piece's own memory.
inline void start_piece(PieceBuffer* piece, OutFile* out, std::size_t least) {
  std::size_t room = 0;
  if (char* in_place = out_piece_room(out, least, &room)) piece->borrow(in_place, room);
  else piece->clear();
}

// The whole piece to the file: taken where it was made, or written as one piece.
inline void put_piece(PieceBuffer* piece, OutFile* out) {
  if (piece->made_in(out->buffer + out->used)) out_commit_piece(out, piece->used);
  else out_write_piece(out, piece->data(), piece->used);
}

}  // namespace cvx
