// What an install puts under its prefix: cvx, its manual page, and beside the README
// the pages of docs/ that an operator reads. docs/HACKING.md is for contributors and
// stays in the source tree it describes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_binary.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

TEST(Install, PutsTheOperatorsDocumentsAndNotTheContributorsPage) {
  test::TempDir stage;
  ASSERT_FALSE(stage.path.empty());
  test::RunResult run =
      test::run_binary(CVX_CMAKE, {"--install", CVX_BINARY_DIR, "--prefix", "/usr"}, {{"DESTDIR", stage.path.c_str()}});
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  for (const char* file : {"usr/bin/cvx", "usr/share/man/man1/cvx.1", "usr/share/doc/cvx/README.md",
                           "usr/share/doc/cvx/CHANGELOG.md", "usr/share/doc/cvx/LICENSE"}) {
    EXPECT_TRUE(test::file_exists(stage / file)) << file;
  }
  const std::string installed_docs = stage / "usr/share/doc/cvx/docs/";
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(CVX_SOURCE_DIR "/docs")) {
    if (entry.path().extension() != ".md") continue;
    ++pages;
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(test::file_exists(installed_docs + name), name != "HACKING.md") << "docs/" << name;
  }
  EXPECT_GE(pages, 2) << "no pages read from docs/";
}

}  // namespace
}  // namespace cvx
