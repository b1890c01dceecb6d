// A packager builds cvx alone: with the tests switched off, the configuration must not
// look for GoogleTest at all.
#include <gtest/gtest.h>

#include <string>

#include "support/run_binary.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

TEST(BuildWithoutTests, ConfiguresWhereGoogleTestCannotBeFound) {
  test::TempDir build;
  ASSERT_FALSE(build.path.empty());
  // CMAKE_DISABLE_FIND_PACKAGE_GTest makes GoogleTest as good as absent: a
  // find_package(GTest REQUIRED) then stops the configuration.
  test::RunResult off = test::run_binary(CVX_CMAKE, {"-S", CVX_SOURCE_DIR, "-B", build.path, "-DBUILD_TESTING=OFF",
                                                     "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE"});
  EXPECT_EQ(off.status, 0) << off.out << off.err;
  const std::string cache = test::read_file(build / "CMakeCache.txt");
  EXPECT_NE(cache.find("BUILD_TESTING:BOOL=OFF"), std::string::npos);

  test::TempDir on;
  ASSERT_FALSE(on.path.empty());
  test::RunResult with_tests =
      test::run_binary(CVX_CMAKE, {"-S", CVX_SOURCE_DIR, "-B", on.path, "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE"});
  EXPECT_NE(with_tests.status, 0) << "the tests need GoogleTest, so the same absence stops them";
}

}  // namespace
}  // namespace cvx
