/*
 * Turns a FileFailure into one line of text, without a line end: the action, the paths, then the
 * most specific reason the record holds. The other two functions both take their paths from
 * failure_paths.
 */
#include "shell/failure_report.h"

#include <cstring>

#include "platform/ascii.h"
#include "platform/dos_names.h"
#include "platform/host_text.h"

namespace cvx {

const char out_of_memory_error_line[] = "out of memory";

// The raw UTF-8 forms are compared, before either is made visible, so an identical host path is
// not repeated in brackets.
std::string failure_paths(const FileFailure& failure) {
  std::string dos_path = dos_path_in_utf8(failure.dos_path);
  std::string text = visible_dos_path(dos_path);
  if (!failure.host_path.empty() && failure.host_path != dos_path) {
    text += " (" + visible_host_text(failure.host_path) + ")";
  }
  return text;
}

// The first reason found wins: reason_text, reason, the unmapped drive, then errno's text. With no
// host path, "c:\X" yields "drive C:" and CVX_DRIVE_C.
std::string file_failure_line(const std::string& action, const FileFailure& failure) {
  std::string text = (failure.action ? std::string(failure.action) : action) + " " + failure_paths(failure) + ": ";
  if (!failure.reason_text.empty()) return text + failure.reason_text;
  if (failure.reason) return text + failure.reason;
  const std::string& dos = failure.dos_path;
  if (failure.host_path.empty() && dos.size() >= 2 && dos[1] == ':') {
    char drive = ascii_upper(dos[0]);
    return text + "drive " + drive + ": is not mapped (set CVX_DRIVE_" + drive + " to its directory)";
  }
  return text + std::strerror(failure.error);
}

// Error 0 means the read itself succeeded but came up short.
std::string short_file_line(const FileFailure& failure) {
  if (failure.error != 0) return file_failure_line("cannot read", failure);
  return failure_paths(failure) + " ends before the records it should hold: the message base is damaged";
}

}  // namespace cvx
