// The Debian package is built from the project as it stands: its changelog's newest
// entry names the version CMakeLists.txt gives the program, and what CI installs for
// the suite is among its build dependencies, since dh_auto_test runs the same suite.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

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

}  // namespace
}  // namespace cvx
