/*
 * Keeps the latest open failure in one shared record, which each note replaces whole and
 * last_open_failure hands out by reference, so a later failure changes what the caller sees.
 */
#include "files/file_failure.h"

#include "files/dos_path.h"

namespace cvx {
namespace {
FileFailure open_failure;
}  // namespace

void note_open_failure(const char* dos_path, const std::string& host_path, int error, const char* reason) {
  open_failure = FileFailure{dos_path ? dos_path : "", host_path, error, reason};
}

void note_open_failure_text(const char* dos_path, const std::string& host_path, int error, std::string reason) {
  note_open_failure(dos_path, host_path, error);
  // Set last, because the call above assigns a fresh record.
  open_failure.reason_text = std::move(reason);
}

void note_unresolved(const char* dos_path, int result) {
  note_open_failure(dos_path, "", 0, result == path_ambiguous ? "several names differ from it only in case" : nullptr);
}

const FileFailure& last_open_failure() { return open_failure; }

}  // namespace cvx
