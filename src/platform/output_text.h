// How output files are written: the PC's text, code page 437 with CR LF line ends, or
// UTF-8 with LF line ends for the operator's Unix tools. One program-wide setting.
#pragma once

namespace cvx {

enum class OutputText { cp437, utf8 };
// The value of CVX_TEXT: unset, empty, "cp437", "utf8" or "utf-8", the names in any
// letter case; -1 for anything else.
int output_text_named(const char* value, OutputText* text);
// For the files created from now on.
void set_output_text(OutputText text);
OutputText output_text();

}  // namespace cvx
