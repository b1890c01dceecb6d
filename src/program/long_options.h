// The long options: CVX's own GNU-style options (two dashes), in one table with their
// help lines and value checks. They are taken out of the command line before the
// dispatch and the EXPORT parser see it, so the DOS options keep every meaning.
#pragma once
#include <string>
#include <vector>

#include "export/run_settings.h"

namespace cvx {

// Where an option may be given.
enum class OptionPlace {
  anywhere,
  export_only,     // only with the command word EXPORT
  export_or_list,  // with EXPORT, or with --list
  information,     // --help, --version: answered before anything else (information.h)
};

struct LongOption {
  const char* name;        // after the two dashes; compared case-sensitively, whole
  const char* value_name;  // the value's placeholder in the help; nullptr: takes no value
  OptionPlace place;
  const char* help;  // what it does, for --help; '\n' between lines
  // Takes the value (nullptr for an option without one) into the settings. "" when
  // it is fine, otherwise what is wrong with it, for the line that refuses it.
  // nullptr for --help and --version, which are refused before anything is taken.
  std::string (*take)(const char* value, RunSettings* settings);
};

extern const LongOption long_options[];
extern const int long_option_count;

// The entry of that name, or nullptr.
const LongOption* find_long_option(const std::string& name);

// Takes every argument that begins with "--" (and the value of one that takes it in
// the next argument) out of the command line into the settings; *rest gets the other
// arguments in their order, argv[0] first. The last of a repeated option wins. 0, or
// -1 with *complaint saying what cannot be used, without the program's name.
int take_long_options(int argc, const char* const* argv, RunSettings* settings, std::vector<const char*>* rest,
                      std::string* complaint);

// The DOS arguments (argv[0] the program's name) that spell a long option with one
// dash, such as -dry-run or -format=mbox: a warning's text for each; *named, when
// given, gets each argument named.
std::vector<std::string> one_dash_warnings(int argc, const char* const* argv,
                                           std::vector<const char*>* named = nullptr);

// The two lines that refuse a command line, on standard error in the locale's
// charset: "cvx: " and the complaint, then where to read more.
void tell_command_line_refused(const std::string& complaint);

// The options' lines for --help, each "  --name=VALUE   what it does".
std::string long_options_help();

}  // namespace cvx
