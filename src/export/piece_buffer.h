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
  std::size_t size = 0;
  std::size_t capacity = 0;

  explicit PieceBuffer(std::size_t initial) : bytes(new char[initial]), capacity(initial) {}
  void clear() { size = 0; }
  // Room for n bytes after what is there; commit(end) takes those written up to end.
  char* room(std::size_t n) {
    if (capacity - size < n) grow(n);
    return bytes.get() + size;
  }
  void commit(const char* end) { size = static_cast<std::size_t>(end - bytes.get()); }
  void append(const char* text, std::size_t n) {
    std::memcpy(room(n), text, n);
    size += n;
  }
  void append(const std::string& text) { append(text.data(), text.size()); }
  void push(char c) {
    *room(1) = c;
    ++size;
  }

 private:
  void grow(std::size_t n) {
    std::size_t wanted = capacity * 2 > size + n ? capacity * 2 : size + n;
    std::unique_ptr<char[]> larger(new char[wanted]);
    std::memcpy(larger.get(), bytes.get(), size);
    bytes = std::move(larger);
    capacity = wanted;
  }
};

}  // namespace cvx
