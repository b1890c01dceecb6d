// The bytes of one message as an archive writer makes them, written to the file in
// one piece once the message is whole. Grows as a message needs, never shrinks, and
// hands out room to write into without clearing it first.
#pragma once
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

namespace cvx {

struct PieceBuffer {
  std::unique_ptr<char[]> bytes;
  std::size_t used = 0;
  std::size_t capacity = 0;

  explicit PieceBuffer(std::size_t initial) : bytes(new char[initial]), capacity(initial) {}
  void clear() { used = 0; }
  std::size_t size() const { return used; }
  // Room for n bytes after what is there; commit(end) takes those written up to end.
  char* room(std::size_t n) {
    if (capacity - used < n) grow(n);
    return bytes.get() + used;
  }
  void commit(const char* end) { used = static_cast<std::size_t>(end - bytes.get()); }
  void append(const char* text, std::size_t n) {
    std::memcpy(room(n), text, n);
    used += n;
  }
  void append(const std::string& text) { append(text.data(), text.size()); }
  void append(const PieceBuffer& other) { append(other.bytes.get(), other.used); }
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
    std::size_t wanted = capacity * 2 > used + n ? capacity * 2 : used + n;
    std::unique_ptr<char[]> larger(new char[wanted]);
    std::memcpy(larger.get(), bytes.get(), used);
    bytes = std::move(larger);
    capacity = wanted;
  }
};

}  // namespace cvx
