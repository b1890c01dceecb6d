/*
 * Holds the fixed wording of the EXPORT command's help, success and error boxes as constant data;
 * the include must stay, because the header's extern declarations give these const objects
 * external linkage.
 */
#include "export/export_texts.h"

namespace cvx {

// The option lines are all 59 characters, so the box, which centres each line on
// its own, keeps them aligned on the left.
const char* const export_help_lines[export_help_count] = {
    "EXPORT Messages To Text File(s)",
    "",
    "-B #[;#[;#...]]    Boards To Export Messages From          ",
    "-FROM \"<name>\"     Message must have <name> in From Line   ",
    "-TO \"<name>\"       Message must have <name> in To Line     ",
    "-SUBJECT \"<text>\"  Message must have <text> in Subject Line",
    "-KLUDGE            Include kludge lines in exported message",
    "-MULTIPLE          Create a file for each board exported   ",
    "-THREADS           Group messages by subject for each board",
    "-OUT <filename>    Send output to filename                 ",
    "-FIRST #           The first message number to export      ",
    "-LAST #            The last message number to export       ",
    "-USER \"<name>\"     The username to export messages for     ",
    "",
    "",
};

// The header fixes the array's size: an extra line fails to compile until export_success_count is
// raised, while a missing one leaves a null pointer at the end.
const char* const export_success_lines[export_success_count] = {
    "",
    "Message Export Successful.  Exiting...",
    "",
};

const char no_output_name_text[] = "No Output Filename Specified";
// Also shown when the output name cannot take board files, before any file is created.
const char create_output_text[] = "Unable To Create Output File";
// Covers a failed close too, so it can appear after the last message was delivered.
const char write_output_text[] = "Unable To Write Output File";

}  // namespace cvx
