#include "program/information.h"

#include <cstring>
#include <string>

#include "export/export_texts.h"
#include "program/long_options.h"
#include "program/program.h"
#include "program/standard_output.h"
#include "program/version.h"
#include "shell/texts.h"

namespace cvx {
namespace {

bool is_help_word(const char* word) { return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0; }

// Compares whole arguments without knowing which option they belong to, so a help word given as
// another option's value counts too: EXPORT -OUT -h writes the usage text. Case matters: -H is not
// a help word.
bool asks_for_help(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (is_help_word(argv[i])) return true;
  }
  return false;
}

// Leading spaces stay. A line of nothing but spaces comes back empty, which is how
// export_options_text recognises the lines to drop.
std::string trimmed(const char* line) {
  std::string text = line;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The options as the EXPORT help box lists them: its lines between the title and the
// empty lines at the end.
std::string export_options_text() {
  std::string text;
  // Index 2 passes over the box's first two lines. An empty line further on is dropped wherever it
  // stands, not just at the end.
  for (int i = 2; i < export_help_count; ++i) {
    std::string line = trimmed(export_help_lines[i]);
    if (!line.empty()) text += "  " + line + "\n";
  }
  return text;
}

std::string usage_text() {
  return "Usage: cvx EXPORT [OPTION]... -OUT FILE\n"
         "       cvx --list [--format=jsonl]\n"
         "       cvx             (the general help)\n"
         "       cvx --help | -h | --version\n"
         "\n"
         "Exports messages of a BBS message base: by default to text files in code page\n"
         "437 with CR LF line ends, as the DOS program wrote them; with --format to a\n"
         "mailbox, JSON Lines or a maildir. The BBS files are only read. Options may be\n"
         "shortened to the letters in capitals (-B, -FIrst, -FRom, -Kludge, -Last,\n"
         "-Multiple, -Out, -Subject, -THreads, -TO, -User), in either case; '*' for -B\n"
         "means all boards.\n"
         "\n"
         "EXPORT options:\n" +
         export_options_text() +
         "  (-THREADS and -USER are accepted and stored but change nothing, as in the DOS\n"
         "  program.)\n"
         "\n"
         "Long options (anywhere on the command line; --name=VALUE or --name VALUE):\n" +
         long_options_help() +
         "\n"
         "Environment:\n"
         "  CV               the directory of CONFIG.CV (default: the current directory)\n"
         "  CVX_DRIVE_X      the host directory that stands for DOS drive X:\n"
         "  CVX_TRANSCRIPT   all: without a terminal, write every box to standard error\n"
         "  CVX_TEXT         utf8: write the output files in UTF-8 with LF line ends\n"
         "  TERM, NO_COLOR, LANG, LC_ALL, ESCDELAY   the terminal and how it is drawn\n"
         "\n"
         "Exit status:\n"
         "  0      the export or the general help went through\n"
         "  1      an error was reported: a file, the message base, no memory\n"
         "  2      the command line or an environment setting could not be used\n"
         "  255    the screen could not be saved (no memory)\n"
         "  128+n  ended by signal n\n"
         "\n"
         "See cvx(1).\n";
}

// The first line names the program and its version, as tools that read --version
// expect, then the product it belongs to.
std::string version_text() {
  return std::string("cvx ") + project_version + " (" + product_line + ")\n" + maker_notice + "\n" +
         "Licensed under the MIT License: see the LICENSE file that comes with CVX (in a\n"
         "Debian package, /usr/share/doc/cvx/copyright).\n";
}

}  // namespace

int answer_information_request(int argc, const char* const* argv) {
  // Tested before the help words, so "--version --help" writes the version and "--help --version"
  // the usage text.
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) return write_standard_output(version_text());
  if (asks_for_help(argc, argv)) return write_standard_output(usage_text());
  return -1;
}

}  // namespace cvx
