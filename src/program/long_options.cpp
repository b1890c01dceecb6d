#include "program/long_options.h"

#include <cstdio>
#include <cstring>

#include "files/out_file.h"
#include "platform/ascii.h"
#include "platform/host_text.h"
#include "platform/operator_text.h"
#include "program/program.h"

namespace cvx {
namespace {

std::string take_format(const char* value, RunSettings* settings) {
  for (ExportFormat format : {ExportFormat::text, ExportFormat::mbox, ExportFormat::jsonl, ExportFormat::maildir}) {
    if (std::strcmp(value, export_format_name(format)) == 0) {
      settings->format = format;
      return "";
    }
  }
  return "--format must be text, mbox, jsonl or maildir";
}

// The names CVX_TEXT takes, one rule for both; only the empty value, which leaves
// CVX_TEXT at its default, names no charset here.
std::string take_charset(const char* value, RunSettings* settings) {
  OutputText charset;
  if (*value == '\0' || output_text_named(value, &charset) != 0) return "--charset must be cp437 or utf8";
  settings->charset = charset;
  return "";
}

// The longest domain name DNS allows.
constexpr std::size_t domain_name_most = 253;

// Labels of 1 to 63 letters, digits and inner hyphens, joined by single dots.
bool is_domain_name(const char* name) {
  if (*name == '\0') return false;
  const char* label = name;
  while (true) {
    const char* end = label;
    while (*end && *end != '.') {
      if (!is_ascii_letter_or_digit(*end) && *end != '-') return false;
      ++end;
    }
    std::size_t size = static_cast<std::size_t>(end - label);
    if (size == 0 || size > 63 || label[0] == '-' || end[-1] == '-') return false;
    if (*end == '\0') return true;
    label = end + 1;
  }
}

std::string take_domain(const char* value, RunSettings* settings) {
  std::size_t length = std::strlen(value);
  if (length > domain_name_most) {
    char text[80];
    std::snprintf(text, sizeof text, "--domain has %zu characters; a domain name has at most %zu", length,
                  domain_name_most);
    return text;
  }
  if (!is_domain_name(value)) {
    return "--domain must be labels of 1 to 63 letters, digits and inner hyphens, joined by single dots";
  }
  settings->domain = value;
  return "";
}

// An option without a value: the setting it turns on.
template <bool RunSettings::*setting>
std::string take_flag(const char*, RunSettings* settings) {
  // The member pointer is a template argument, so each flag gets a function of its own with the
  // plain signature that LongOption::take needs.
  settings->*setting = true;
  return "";
}

// "'--lsit'": an argument quoted as a line may show it, control bytes as \xNN.
std::string quoted(const std::string& argument) {
  // Appended rather than "'" + text, which GCC 12 at -O3 takes for an overlapping copy.
  return std::string("'").append(visible_host_text(argument)).append("'");
}

std::string refused_charset_for_format(const RunSettings& settings) {
  // Needs both settings in their final state, so it is called after the loop; --charset may then
  // come before or after --format.
  if (settings.format != ExportFormat::text && settings.charset == OutputText::cp437) {
    return std::string("--charset=cp437 cannot be used with --format=") + export_format_name(settings.format) +
           ", which is always UTF-8";
  }
  return "";
}

}  // namespace

const LongOption long_options[] = {
    {"list", nullptr, OptionPlace::anywhere, "list the base's boards, their messages, numbers and dates",
     take_flag<&RunSettings::list>},
    {"format", "FORMAT", OptionPlace::export_or_list,
     "text (the default: the DOS program's files), mbox,\n"
     "jsonl or maildir (-OUT names its directory); with\n"
     "--list, text or jsonl",
     take_format},
    {"charset", "CHARSET", OptionPlace::export_only, "cp437 or utf8: the text files' charset (over CVX_TEXT)",
     take_charset},
    {"domain", "NAME", OptionPlace::export_only, "the archives' domain of addresses and IDs (cvx.invalid)",
     take_domain},
    {"dry-run", nullptr, OptionPlace::export_only,
     "read and select as the export would and write nothing;\n"
     "list each file it would write, its messages and boards",
     take_flag<&RunSettings::dry_run>},
    {"update", nullptr, OptionPlace::export_only,
     "add to an existing mbox or jsonl archive only the\n"
     "messages it does not hold (a maildir always adds)",
     take_flag<&RunSettings::update>},
    {"verbose", nullptr, OptionPlace::export_only, "after the export, a line of what it wrote",
     take_flag<&RunSettings::verbose>},
    {"no-notices", nullptr, OptionPlace::anywhere, "skip the two start-up notices",
     take_flag<&RunSettings::no_notices>},
    {"quiet", nullptr, OptionPlace::anywhere, "no warnings, no line after a full-screen export",
     take_flag<&RunSettings::quiet>},
    {"help", nullptr, OptionPlace::information, "write this help and end", nullptr},
    {"version", nullptr, OptionPlace::information, "write the version and end (as the first argument)", nullptr},
};
// The header declares the array without its size, so code outside this file needs the count to
// walk it.
const int long_option_count = static_cast<int>(sizeof long_options / sizeof long_options[0]);

const LongOption* find_long_option(const std::string& name) {
  for (const LongOption& option : long_options) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

int take_long_options(int argc, const char* const* argv, RunSettings* settings, std::vector<const char*>* rest,
                      std::string* complaint) {
  rest->clear();
  // The last one given of those that need the command word EXPORT, or --list.
  const LongOption* export_option = nullptr;
  const LongOption* export_or_list_option = nullptr;
  for (int i = 0; i < argc; ++i) {
    const char* argument = argv[i];
    if (i == 0 || std::strncmp(argument, "--", 2) != 0) {
      rest->push_back(argument);
      continue;
    }
    const char* equals = std::strchr(argument, '=');
    std::string name = equals ? std::string(argument + 2, equals) : std::string(argument + 2);
    const LongOption* option = name.empty() ? nullptr : find_long_option(name);
    if (!option) {
      *complaint = "unrecognized option " + quoted(argument);
      return -1;
    }
    const char* value = nullptr;
    if (option->value_name) {
      if (equals) {
        value = equals + 1;
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        *complaint = "option " + quoted("--" + name) + " requires an argument";
        return -1;
      }
    } else if (equals) {
      *complaint = "option " + quoted("--" + name) + " doesn't allow an argument";
      return -1;
    }
    if (option->place == OptionPlace::information) {
      // Answered before this when it comes where it counts (information.h).
      *complaint = "--" + name + " is taken only as the first argument: cvx --" + name;
      return -1;
    }
    *complaint = option->take(value, settings);
    if (!complaint->empty()) return -1;
    settings->options_given = true;
    if (option->place == OptionPlace::export_only) export_option = option;
    if (option->place == OptionPlace::export_or_list) export_or_list_option = option;
  }
  if (!export_option && !settings->list) export_option = export_or_list_option;
  if (settings->list) {
    if (rest->size() > 1) {
      *complaint = "--list takes no command word and no option of EXPORT: " + quoted((*rest)[1]);
      return -1;
    }
    if (settings->format == ExportFormat::mbox || settings->format == ExportFormat::maildir) {
      *complaint = std::string("--list writes text or jsonl, not ") + export_format_name(settings->format);
      return -1;
    }
  }
  if (export_option && (rest->size() < 2 || !is_export_word((*rest)[1]))) {
    *complaint = std::string("--") + export_option->name + " is an option of EXPORT: cvx EXPORT ... --" +
                 export_option->name + (export_option->value_name ? std::string("=") + export_option->value_name : "");
    return -1;
  }
  if (settings->update && settings->format == ExportFormat::text) {
    *complaint = "--update adds to an archive: it needs --format=mbox, jsonl or maildir";
    return -1;
  }
  *complaint = refused_charset_for_format(*settings);
  return complaint->empty() ? 0 : -1;
}

std::vector<std::string> one_dash_warnings(int argc, const char* const* argv, std::vector<const char*>* named) {
  std::vector<std::string> warnings;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (argument[0] != '-' || argument[1] == '-') continue;
    const char* equals = std::strchr(argument, '=');
    std::string name = equals ? std::string(argument + 1, equals) : std::string(argument + 1);
    const LongOption* option = find_long_option(name);
    if (!option) continue;
    std::string shown = visible_dos_text(argument);
    warnings.push_back(shown + ": long options take two dashes: -" + shown);
    if (named) named->push_back(argument);
  }
  return warnings;
}

void tell_command_line_refused(const std::string& complaint) {
  std::string lines = operator_error_line(operator_usage_lines(complaint).c_str());
  std::fputs(in_operator_charset(lines).c_str(), stderr);
  std::fflush(stderr);
}

std::string long_options_help() {
  constexpr std::size_t help_column = 22;
  std::string text;
  for (const LongOption& option : long_options) {
    std::string left = std::string("  --") + option.name;
    if (option.value_name) left += std::string("=") + option.value_name;
    // Two spaces at least must part the option from its help, so 20 characters is the longest that
    // fits. "  --charset=CHARSET" has 19 and gets 3 spaces. The test also keeps help_column -
    // left.size(), an unsigned value, from wrapping round.
    bool fits = left.size() + 2 <= help_column;
    left += fits ? std::string(help_column - left.size(), ' ') : "\n" + std::string(help_column, ' ');
    std::string help = option.help;
    // Indents the further lines of a help text to the same column. The search goes on inside the
    // inserted spaces, so the same line end is not found twice.
    for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
      help.insert(at + 1, help_column, ' ');
    }
    text += left + help + "\n";
  }
  return text;
}

}  // namespace cvx
