#include "program/export_on_terminal.h"

#include "export/criteria.h"
#include "export/export_options.h"
#include "files/terminal_output.h"
#include "program/program.h"

namespace cvx {

bool export_writes_on_terminal(int argc, const char* const* argv, int terminal_fd) {
  if (argc < 3 || !is_export_word(argv[1])) return false;
  ExportCriteria criteria{};
  if (parse_export_arguments(argc - 2, argv + 2, &criteria) != 0) return false;
  // Board files are named after the output name, never the name itself.
  if (criteria.multiple_files || criteria.output_name.empty()) return false;
  return out_name_is_terminal(criteria.output_name.c_str(), terminal_fd);
}

}  // namespace cvx
