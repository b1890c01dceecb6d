// The record and default buffer of an input or output stream, taken and given back
// the same way for both.
#pragma once
#include <cstddef>

#include "platform/bulk_memory.h"
#include "platform/pc.h"

namespace cvx {

constexpr std::size_t default_buffer_size = 4096;

// A stream record with the default buffer, before anything is opened: the record is
// memory the run cannot do without (new ends the run without it), the buffer only
// saves system calls, so without it the file is read or written unbuffered.
template <typename File, typename Byte>
File* new_stream() {
  auto* f = new File;
  f->buffer = static_cast<Byte*>(pc_alloc(default_buffer_size));
  f->buffer_size = f->buffer ? default_buffer_size : 0;
  return f;
}

// An output file's buffer may lie beside the held copies (bulk_memory.h).
template <typename File>
void delete_stream(File* f) {
  give_back_room(f->buffer);
  delete f;
}

}  // namespace cvx
