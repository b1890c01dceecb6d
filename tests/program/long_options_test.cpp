#include "program/long_options.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/lines.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

struct Taken {
  int result;
  std::vector<std::string> rest;
  std::string complaint;
  RunSettings settings;
};

Taken take(std::vector<const char*> args) {
  // argv[0] goes in front and comes back as the first element of rest, so the expected lists start
  // with "cvx".
  args.insert(args.begin(), "cvx");
  Taken taken{};
  std::vector<const char*> rest;
  taken.result =
      take_long_options(static_cast<int>(args.size()), args.data(), &taken.settings, &rest, &taken.complaint);
  taken.rest.assign(rest.begin(), rest.end());
  return taken;
}

TEST(LongOptions, TheDosCommandLineIsWhatIsLeftInItsOrder) {
  Taken t = take({"--no-notices", "ex", "-B", "--charset", "utf8", "1", "--domain=a.example", "-OUT", "x",
                  "--charset=cp437", "--domain", "b.example"});
  ASSERT_EQ(t.result, 0) << t.complaint;
  EXPECT_EQ(t.rest, (std::vector<std::string>{"cvx", "ex", "-B", "1", "-OUT", "x"}));
  EXPECT_TRUE(t.settings.no_notices);
  EXPECT_EQ(t.settings.charset, OutputText::cp437);
  // Both valued options were given twice, once with = and once as two arguments; the later one
  // wins.
  EXPECT_EQ(t.settings.domain, "b.example");
  EXPECT_EQ(t.settings.format, ExportFormat::text);

  // The value in the next argument is taken whatever it looks like; one dash is DOS's.
  Taken next = take({"EXPORT", "--domain", "-B", "-format=mbox", "-dry-run"});
  EXPECT_EQ(next.result, -1);
  EXPECT_EQ(next.complaint.rfind("--domain must be", 0), 0u) << next.complaint;
  Taken dos = take({"EXPORT", "-format=mbox", "-dry-run", "-"});
  ASSERT_EQ(dos.result, 0);
  EXPECT_EQ(dos.rest, (std::vector<std::string>{"cvx", "EXPORT", "-format=mbox", "-dry-run", "-"}));
  EXPECT_FALSE(dos.settings.charset.has_value());
}

std::string man_page() { return test::read_file(CVX_SOURCE_DIR "/cvx.1"); }

// The page writes a hyphen as \-, so no-notices is looked up as no\-notices.
std::string man_name(const char* name) { return std::regex_replace(std::string(name), std::regex("-"), "\\-"); }

// Every entry has its own paragraph in cvx.1 and its line in --help, and cvx.1 names
// no long option that the table lacks.
TEST(LongOptions, TheManualAndTheHelpFollowTheTable) {
  const std::string page = man_page();
  const std::string help = long_options_help();
  std::set<std::string> names;
  for (int i = 0; i < long_option_count; ++i) {
    const LongOption& option = long_options[i];
    names.insert(option.name);
    std::string heading = option.value_name
                              ? ".TP\n.BI \\-\\-" + man_name(option.name) + "= " + option.value_name + "\n"
                              : ".TP\n.B \\-\\-" + man_name(option.name) + "\n";
    // An information option needs no such paragraph, but its help line is still required below.
    if (option.place != OptionPlace::information) {
      EXPECT_NE(page.find(heading), std::string::npos) << heading;
    }
    std::string line =
        std::string("  --") + option.name + (option.value_name ? std::string("=") + option.value_name : "");
    // The added space ends the match at the whole entry, so a longer name with the same beginning
    // cannot stand in for it.
    EXPECT_NE(help.find(line + " "), std::string::npos) << line;
  }
  // A quoted one is what a refusal line quotes (the unknown '--fromat').
  std::regex mentioned(R"((?:^|[^'])\\-\\-((?:[a-z]|\\-)+))");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), mentioned); it != std::sregex_iterator(); ++it) {
    // Undoes man_name, so that the name can be looked up as the table spells it.
    std::string name = std::regex_replace((*it)[1].str(), std::regex(R"(\\-)"), "-");
    EXPECT_TRUE(names.count(name)) << "cvx.1 names --" << name << ", which is no long option";
  }
  for (const std::string& line : test::lines_of(help)) EXPECT_LE(line.size(), 80u) << line;
}

// A regular expression that matches the text as it is.
std::string literally(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([\\^$.|?*+()\[\]{}])"), R"(\$&)");
}

// The part of a text from `start` up to `end` (not included), or "" without `start`.
std::string section(const std::string& text, const std::string& start, const std::string& end) {
  std::size_t from = text.find(start);
  if (from == std::string::npos) return "";
  from += start.size();
  return text.substr(from, text.find(end, from) - from);
}

// The table's every entry stands in cvx.1's SYNOPSIS (with its value's placeholder
// when it takes one) and in the README's paragraph of long options, and that
// paragraph names no other: a new option fails here until both have it.
TEST(LongOptions, TheSynopsisAndTheReadmeNameEveryOption) {
  const std::string synopsis = section(man_page(), ".SH SYNOPSIS\n", "\n.SH ");
  const std::string readme = section(test::read_file(CVX_SOURCE_DIR "/README.md"), "\nOptions with two dashes", "\n\n");
  ASSERT_FALSE(synopsis.empty()) << "cvx.1 has no SYNOPSIS";
  ASSERT_FALSE(readme.empty()) << "the README has no paragraph that begins \"Options with two dashes\"";

  std::set<std::string> in_readme;
  std::regex quoted(R"(`--([a-z][a-z-]*))");
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), quoted); it != std::sregex_iterator(); ++it) {
    in_readme.insert((*it)[1].str());
  }
  std::set<std::string> names;
  for (int i = 0; i < long_option_count; ++i) {
    const LongOption& option = long_options[i];
    names.insert(option.name);
    // \-\-name and then no more of a name, or its value as =\fIVALUE\fR.
    std::string in_synopsis = literally("\\-\\-" + man_name(option.name)) +
                              (option.value_name ? literally(std::string("=\\fI") + option.value_name + "\\fR")
                                                 : std::string(R"((?![a-z]|\\-))"));
    EXPECT_TRUE(std::regex_search(synopsis, std::regex(in_synopsis)))
        << "cvx.1's SYNOPSIS lacks --" << option.name
        << (option.value_name ? std::string("=") + option.value_name : std::string());
    EXPECT_TRUE(in_readme.count(option.name)) << "the README's long options lack --" << option.name;
  }
  for (const std::string& name : in_readme) {
    EXPECT_TRUE(names.count(name)) << "the README's long options name --" << name << ", which is no long option";
  }
}

}  // namespace
}  // namespace cvx
