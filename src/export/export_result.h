// What the last export did, for whatever reports on it after the run: the messages
// written, the boards they came from, and each output file with its name, boards,
// messages and bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace cvx {

struct ExportedFile {
  std::string name;         // as the operator spelled it (the board's name in per-board mode)
  std::string host_path;    // where it is on the host
  std::vector<int> boards;  // the boards it holds messages of, ascending
  unsigned long messages = 0;
  uint64_t bytes = 0;
  bool added_to = false;       // an archive that was there, added to
  unsigned long held = 0;      // messages of the selection it held already
  unsigned long archived = 0;  // messages it held before the run
};

struct ExportResult {
  unsigned long messages = 0;
  std::vector<int> boards;          // the boards messages were written from, ascending
  std::vector<ExportedFile> files;  // in the order they were created
  uint64_t bytes = 0;
  bool stopped_by_esc = false;
  bool failed = false;  // ended on an error, after its box
};

// The record export_messages() fills; empty before the first export.
ExportResult& export_result();
void reset_export_result();

}  // namespace cvx
