// The texts of the EXPORT command and of the export's boxes.
#pragma once

namespace cvx {

constexpr int export_help_count = 15;
extern const char* const export_help_lines[export_help_count];

constexpr int export_success_count = 3;
extern const char* const export_success_lines[export_success_count];

// The third lines of the export's own error boxes, after "ERROR" and an empty line;
// those of the records are in records/read_error_texts.h.
extern const char no_output_name_text[];
extern const char create_output_text[];
extern const char write_output_text[];

}  // namespace cvx
