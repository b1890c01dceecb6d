// The Debian package is built from the project as it stands: its changelog's newest
// entry names the version CMakeLists.txt gives the program, and what CI installs for
// the suite is among its build dependencies, since dh_auto_test runs the same suite.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/lines.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

TEST(DebianPackage, CarriesTheProjectsVersion) {
  const std::string changelog = test::read_file(CVX_SOURCE_DIR "/debian/changelog");
  EXPECT_EQ(changelog.rfind("cvx (" CVX_VERSION ") ", 0), 0u) << changelog.substr(0, changelog.find('\n'));
}

// The words of .ci/run's packages=( ... ), which ends at a line of its own, comments
// left out.
std::set<std::string> ci_packages() {
  const std::string script = test::read_file(CVX_SOURCE_DIR "/.ci/run");
  std::size_t start = script.find("packages=(");
  std::size_t end = script.find("\n)", start);
  std::set<std::string> names;
  if (start == std::string::npos || end == std::string::npos) return names;
  std::istringstream lines(script.substr(start + 10, end - start - 10));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string word;
    while (words >> word) names.insert(word);
  }
  return names;
}

// The package names of debian/control's Build-Depends, without versions and profiles.
std::set<std::string> build_dependencies() {
  const std::string control = test::read_file(CVX_SOURCE_DIR "/debian/control");
  std::size_t start = control.find("\nBuild-Depends:");
  std::set<std::string> names;
  if (start == std::string::npos) return names;
  std::size_t end = start + 1;
  // The field goes on over the lines that start with a blank.
  do {
    end = control.find('\n', end + 1);
  } while (end != std::string::npos && end + 1 < control.size() && control[end + 1] == ' ');
  std::string field = control.substr(start + 15, end - start - 15);
  std::istringstream items(field);
  std::string item;
  while (std::getline(items, item, ',')) {
    std::istringstream words(item);
    std::string name;
    if (words >> name) names.insert(name);
  }
  return names;
}

TEST(DebianPackage, BuildsWithWhatTheSuiteNeeds) {
  const std::set<std::string> ci = ci_packages();
  const std::set<std::string> depends = build_dependencies();
  ASSERT_FALSE(ci.empty());
  ASSERT_TRUE(depends.count("debhelper-compat")) << "no Build-Depends read";
  // What the package build has anyway (build-essential) or does not run: fuzzing with
  // clang, the format and lint checks, and the making and checking of the package itself.
  const std::set<std::string> not_for_the_suite = {
      "g++",          "make",       "build-essential", "clang-14",  "libclang-rt-14-dev",
      "clang-format", "clang-tidy", "dpkg-dev",        "debhelper", "lintian"};
  for (const std::string& package : ci) {
    if (!not_for_the_suite.count(package)) {
      EXPECT_TRUE(depends.count(package)) << package << ": installed by .ci/run, no Build-Depends of debian/control";
    }
  }
}

// The build directories the Makefile configures (cmake -B DIR, its variables put in).
std::set<std::string> makefile_build_directories() {
  const std::string makefile = test::read_file(CVX_SOURCE_DIR "/Makefile");
  std::map<std::string, std::string> variables;
  std::regex assignment(R"(^([A-Z_]+) \??= (\S+)$)");
  std::smatch match;
  for (const std::string& line : test::lines_of(makefile)) {
    if (std::regex_match(line, match, assignment)) variables[match[1]] = match[2];
  }
  std::set<std::string> directories;
  std::regex configured(R"(-B (\$\(([A-Z_]+)\)|[^\s$]+))");
  for (auto it = std::sregex_iterator(makefile.begin(), makefile.end(), configured); it != std::sregex_iterator();
       ++it) {
    directories.insert((*it)[2].matched ? variables[(*it)[2]] : (*it)[1].str());
  }
  return directories;
}

// Every build directory stays out of a source package, the one debhelper's CMake
// build makes too, and dpkg-source's own exclusions stay on: the bare tar-ignore
// comes before the patterns, which would otherwise replace them.
TEST(DebianPackage, TheSourcePackageLeavesEveryBuildDirectoryOut) {
  std::vector<std::string> lines;
  for (const std::string& line : test::lines_of(test::read_file(CVX_SOURCE_DIR "/debian/source/options"))) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "tar-ignore");
  std::vector<std::string> patterns;
  for (const std::string& line : lines) {
    if (line.rfind("tar-ignore = ", 0) == 0) patterns.push_back(line.substr(13));
  }
  std::set<std::string> directories = makefile_build_directories();
  EXPECT_TRUE(directories.count("build") && directories.count("build-asan")) << "no -B read from the Makefile";
  directories.insert("obj-x86_64-linux-gnu");
  for (const std::string& directory : directories) {
    bool ignored = false;
    for (const std::string& pattern : patterns) ignored |= fnmatch(pattern.c_str(), directory.c_str(), 0) == 0;
    EXPECT_TRUE(ignored) << directory << "/ would go into the source package";
  }
}

}  // namespace
}  // namespace cvx
