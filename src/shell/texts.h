// The program's own texts: product line, maker's notice, the two start-up notices
// and the general help.
#pragma once

namespace cvx {

extern const char product_line[];
extern const char maker_notice[];

constexpr int notice1_count = 15;
constexpr int notice2_count = 15;
constexpr int general_help_count = 17;
extern const char* const notice1_lines[notice1_count];
extern const char* const notice2_lines[notice2_count];
extern const char* const general_help_lines[general_help_count];

}  // namespace cvx
