// The Debian package is built with the project's version: its changelog's newest
// entry names the version that CMakeLists.txt gives the program.
#include <gtest/gtest.h>

#include <string>

#include "support/temp_files.h"

namespace cvx {
namespace {

TEST(DebianPackage, CarriesTheProjectsVersion) {
  const std::string changelog = test::read_file(CVX_SOURCE_DIR "/debian/changelog");
  EXPECT_EQ(changelog.rfind("cvx (" CVX_VERSION ") ", 0), 0u) << changelog.substr(0, changelog.find('\n'));
}

}  // namespace
}  // namespace cvx
