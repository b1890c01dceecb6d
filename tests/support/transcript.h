// The headless transcript of the program's boxes, as a test expects to read it.
#pragma once
#include <string>

namespace cvx::test {

// A box's lines: UTF-8, one line each, trailing blanks trimmed.
std::string box_text(int count, const char* const* lines);
std::string notices();  // the two start-up notices
std::string general_help();
extern const std::string success_box;
std::string error_box(const std::string& message);
std::string file_error_box(const std::string& path);
// A report line for standard error: "cvx: ", the text, a line end.
std::string report(const std::string& text);
// The two lines that refuse a command line: its report, then where to read more.
std::string usage_report(const std::string& complaint);

}  // namespace cvx::test
