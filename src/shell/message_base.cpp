#include "shell/message_base.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "files/dos_path.h"
#include "platform/pc.h"
#include "shell/config_record.h"
#include "shell/failure_report.h"
#include "shell/message_box.h"

namespace cvx {
namespace {

// Multiples of the records walked through: 256 index entries, 4 headers, 8 blocks.
constexpr std::size_t index_buffer_size = 768;
constexpr std::size_t header_buffer_size = 748;
constexpr std::size_t text_buffer_size = 2048;

// The single instance behind message_base(); load_configuration fills its slots and
// close_message_base empties them.
MessageBaseFiles files;

// A directory text ready to have a file name appended: empty stays empty (the current
// directory), anything else ends in a separator.
std::string prepared_directory(const char* text, std::size_t length) {
  // "C:\BBS" becomes "C:\BBS\", while "C:\BBS\" and "bbs/" stay as they are. Adding a separator to
  // an empty text would point at the root instead of the current directory.
  std::string directory(text, length);
  if (!directory.empty() && directory.back() != '\\' && directory.back() != '/') directory += '\\';
  return directory;
}

// Opens one file of the base; shows the file error box when it cannot.
bool open_into(InFile** slot, const std::string& directory, const char* name) {
  std::string path = directory + name;
  *slot = in_open(path.c_str());
  if (!*slot) {
    // last_open_failure is read straight after the failed in_open, before another open could
    // replace what it reports.
    show_file_error_box(path, file_failure_line("cannot open", last_open_failure()));
    return false;
  }
  return true;
}

// Reads "CONFIG.CV" into the two directories; false after its error box.
bool read_configuration(std::string* system_directory, std::string* message_base_directory) {
  auto* record = static_cast<unsigned char*>(pc_alloc(config_layout::bytes));
  if (!record) {
    show_error_box("Insufficient Memory Available", out_of_memory_error_line);
    return false;
  }
  std::string cv;
  bool have_cv = dos_directory_from_environment("CV", &cv);
  std::string path = (have_cv ? prepared_directory(cv.data(), cv.size()) : std::string()) + "CONFIG.CV";
  InFile* config = in_open(path.c_str());
  if (!config) {
    pc_free(record);
    std::string line = file_failure_line("cannot open", last_open_failure());
    // Looked for in the current directory only because nothing said where, and not
    // there; one that is there but cannot be opened is no matter of where to look.
    if (cv.empty() && last_open_failure().error == ENOENT) {
      line += have_cv ? " (CV is empty: set it to the directory that holds CONFIG.CV)"
                      : " (set CV to the directory that holds CONFIG.CV)";
    }
    show_file_error_box(path, line);
    return false;
  }
  std::size_t got = in_read(config, record, config_layout::bytes);
  FileFailure where = config->where;
  in_close(config);
  if (got < config_layout::bytes) {
    pc_free(record);
    std::string error_line = where.error != 0
                                 ? file_failure_line("cannot read", where)
                                 : failure_paths(where) + " holds " + std::to_string(got) +
                                       " bytes; a configuration has " + std::to_string(config_layout::bytes);
    show_error_box("Unable To Read Configuration", error_line);
    return false;
  }
  std::string message_base_path, system_path;
  decode_config_paths(record, &message_base_path, &system_path);
  *system_directory = prepared_directory(system_path.data(), system_path.size());
  *message_base_directory = prepared_directory(message_base_path.data(), message_base_path.size());
  pc_free(record);
  return true;
}

}  // namespace

// Returns a reference to the shared instance, so callers see slots change when files are opened or
// closed.
MessageBaseFiles& message_base() { return files; }

// The board file lies in the system directory, the other four in the message base directory. After
// a failure the files opened so far stay open in their slots, and close_message_base can then
// close them.
int load_configuration() {
  std::string system_directory, message_base_directory;
  if (!read_configuration(&system_directory, &message_base_directory)) return -1;
  if (!open_into(&files.board_file, system_directory, "MESSAGES.CV")) return -1;
  if (!open_into(&files.info_file, message_base_directory, "MSGINFO.BBS")) return -1;
  if (!open_into(&files.index_file, message_base_directory, "MSGIDX.BBS")) return -1;
  // The buffer is set as soon as the file is open, before any record is read through it.
  in_set_buffer(files.index_file, index_buffer_size);
  if (!open_into(&files.header_file, message_base_directory, "MSGHDR.BBS")) return -1;
  in_set_buffer(files.header_file, header_buffer_size);
  if (!open_into(&files.text_file, message_base_directory, "MSGTXT.BBS")) return -1;
  in_set_buffer(files.text_file, text_buffer_size);
  return 0;
}

void close_message_base() {
  InFile** order[] = {&files.info_file, &files.index_file, &files.header_file, &files.text_file, &files.board_file};
  for (InFile** file : order) {
    // Empty slots are skipped and closed ones are set to null, so this works after a partial load
    // and a second call does nothing.
    if (*file) in_close(*file);
    *file = nullptr;
  }
}

}  // namespace cvx
