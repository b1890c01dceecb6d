// `make uninstall` takes away what `make install` put under DESTDIR and PREFIX: the
// files its manifest lists and the directories of cvx's own that held them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

TEST(Uninstall, LeavesNoDirectoryOfCvxBehind) {
  test::TempDir install_build, stage;
  ASSERT_FALSE(install_build.path.empty());
  ASSERT_FALSE(stage.path.empty());
  // The manifest as `make install PREFIX=/usr` leaves it, and the files it names.
  const std::vector<std::string> files = {"/usr/bin/cvx", "/usr/share/man/man1/cvx.1", "/usr/share/doc/cvx/README.md",
                                          "/usr/share/doc/cvx/docs/terminal.md"};
  std::string manifest;
  for (const std::string& file : files) {
    manifest += file + "\n";
    for (std::size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
      test::make_dir(stage.path + file.substr(0, slash));
    }
    test::write_file(stage.path + file, "installed");
  }
  test::write_file(install_build / "install_manifest.txt", manifest);

  test::RunResult run = test::run_binary(
      "/bin/sh", {"-c", "exec make -C \"$0\" uninstall INSTALL_BUILD=\"$1\" PREFIX=/usr DESTDIR=\"$2\"", CVX_SOURCE_DIR,
                  install_build.path, stage.path});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  for (const std::string& file : files) EXPECT_FALSE(test::file_exists(stage.path + file)) << file;
  EXPECT_FALSE(test::file_exists(stage / "usr/share/doc/cvx")) << test::list_dir(stage / "usr/share/doc/cvx");
  EXPECT_TRUE(test::file_exists(stage / "usr/share/man/man1")) << "not cvx's own, so left as it is";
}

}  // namespace
}  // namespace cvx
