/*
 * Loads a configuration, opens the five message files it leads to, and checks which paths are
 * tried, what the operator is told and which files are left open. Tests build a small installation
 * in a scratch directory, point the CV variable at it or remove the variable, and call
 * load_configuration. They then read the transcript and count the open files through message_base.
 * A failed load can leave files open, so close_message_base belongs after failures as well as
 * successes.
 */
#include "shell/message_base.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/headless_host.h"
#include "platform/pc.h"
#include "support/fresh_pc.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::make_dir;
using test::ScopedEnv;
using test::TempDir;
using test::write_file;

// A configuration image: the message-base directory at 995, the system directory at 1056.
std::string config_image(const std::string& system_path, const std::string& base_path, int base_count = -1) {
  // Each directory is a count byte followed by its characters. The base directory's text begins at
  // 996 and the next count is at 1056, so it has room for 60 characters. A base_count of zero or
  // more replaces the true length, which lets a test claim more characters than it supplies.
  std::string image(3186, '\0');
  image[995] = static_cast<char>(base_count >= 0 ? base_count : static_cast<int>(base_path.size()));
  image.replace(996, base_path.size(), base_path);
  image[1056] = static_cast<char>(system_path.size());
  image.replace(1057, system_path.size(), system_path);
  return image;
}

// In the order they are opened, after the board file.
const char* const base_names[] = {"MSGINFO.BBS", "MSGIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"};

std::string file_error(const std::string& path) { return "FILE ERROR\n\nUnable To Open File\n\n" + path + "\n"; }

// Every pointer that is set adds one, so a partly completed load can be measured.
int open_count() {
  const MessageBaseFiles& f = message_base();
  return (f.board_file != nullptr) + (f.info_file != nullptr) + (f.index_file != nullptr) + (f.header_file != nullptr) +
         (f.text_file != nullptr);
}

// Each case runs in its own scratch directory, which is also the current directory.
class MessageBaseTest : public test::FreshPcTest {
 protected:
  TempDir dir;
  char old_cwd[PATH_MAX] = {};

  // Files are closed first in case an earlier test left some open. The old directory is noted
  // before the change, and the scratch directory becomes current because a load without CV looks
  // for CONFIG.CV there.
  void SetUp() override {
    FreshPcTest::SetUp();
    close_message_base();
    ASSERT_FALSE(dir.path.empty());
    ASSERT_NE(::getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(::chdir(dir.path.c_str()), 0);
  }
  // The process leaves the scratch directory here, before the dir member is destroyed along with
  // the fixture.
  void TearDown() override {
    close_message_base();
    ASSERT_EQ(::chdir(old_cwd), 0);
    FreshPcTest::TearDown();
  }

  // CONFIG.CV in `config_dir` naming SYS (no separator) and BASE/ below `root`, with the
  // board file and the four base files there, all but `missing`.
  static void install(const std::string& root, const std::string& config_dir = "", const std::string& missing = "") {
    if (!config_dir.empty()) make_dir(root + "/" + config_dir);
    make_dir(root + "/SYS");
    make_dir(root + "/BASE");
    // One path lacks a separator and the other has one, so a plain install covers both ways of
    // joining a file name.
    write_file(root + "/" + (config_dir.empty() ? "" : config_dir + "/") + "CONFIG.CV",
               config_image(root + "/SYS", root + "/BASE/"));
    if (missing != "MESSAGES.CV") write_file(root + "/SYS/MESSAGES.CV", std::string(128, '\0'));
    for (const char* name : base_names) {
      if (missing != name) write_file(root + "/BASE/" + name, "data");
    }
  }
};

TEST_F(MessageBaseTest, OpensAllFiveWithTheirBuffersAndClosesThem) {
  install(dir.path);
  ScopedEnv cv("CV", nullptr);  // CONFIG.CV in the current directory
  ASSERT_EQ(load_configuration(), 0);
  EXPECT_EQ(headless_transcript(), "");
  const MessageBaseFiles& f = message_base();
  EXPECT_EQ(open_count(), 5);
  EXPECT_EQ(f.index_file->buffer_size, 768u);
  EXPECT_EQ(f.header_file->buffer_size, 748u);
  EXPECT_EQ(f.text_file->buffer_size, 2048u);
  close_message_base();
  EXPECT_EQ(open_count(), 0);
  close_message_base();  // twice is harmless
  EXPECT_EQ(open_count(), 0);
}

// A separator is added when the value has none at its end, and either kind of slash counts as one.
TEST_F(MessageBaseTest, TheConfigurationDirectoryComesFromCv) {
  install(dir.path, "BBS");
  struct Case {
    const char* cv;  // nullptr: absent
    const char* tried;
  } missing[] = {
      {nullptr, "CONFIG.CV"},
      {"", "CONFIG.CV"},  // empty: the current directory, nothing appended
      {"NOWHERE", "NOWHERE\\CONFIG.CV"},
      {"NOWHERE\\", "NOWHERE\\CONFIG.CV"},
      {"NOWHERE/", "NOWHERE/CONFIG.CV"},
  };
  for (const Case& c : missing) {
    headless_reset();
    ScopedEnv cv("CV", c.cv);
    EXPECT_EQ(load_configuration(), -1);
    EXPECT_EQ(headless_transcript(), file_error(c.tried)) << (c.cv ? c.cv : "(absent)");
    EXPECT_EQ(open_count(), 0);
  }
  // The directory was made as BBS, so these also show that case is ignored and that both
  // separators work.
  for (const char* found : {"BBS", "BBS\\", "bbs/", ".\\Bbs"}) {
    headless_reset();
    ScopedEnv cv("CV", found);
    EXPECT_EQ(load_configuration(), 0) << found;
    EXPECT_EQ(headless_transcript(), "") << found;
    close_message_base();
  }
}

// The image is 3186 bytes long. One byte less is refused before any message file is opened; extra
// bytes are ignored.
TEST_F(MessageBaseTest, AConfigurationOneByteShortIsAReadErrorAndALongerOneIsFine) {
  install(dir.path);
  ScopedEnv cv("CV", dir.path.c_str());
  std::string image = config_image(dir.path + "/SYS", dir.path + "/BASE");
  write_file(dir / "CONFIG.CV", image.substr(0, 3185));
  EXPECT_EQ(load_configuration(), -1);
  EXPECT_EQ(headless_transcript(), "ERROR\n\nUnable To Read Configuration\n");
  EXPECT_EQ(open_count(), 0);

  headless_reset();
  write_file(dir / "CONFIG.CV", image + std::string(5000, 'x'));
  EXPECT_EQ(load_configuration(), 0);
  EXPECT_EQ(headless_transcript(), "");
  EXPECT_EQ(open_count(), 5);
}

// MESSAGES.CV is opened first, so its absence leaves nothing open. Without MSGHDR.BBS three files
// are open already: the board, information and index files.
TEST_F(MessageBaseTest, EachMissingFileIsNamedAndTheOnesBeforeItStayOpenUntilClosed) {
  struct Case {
    const char* missing;
    const char* path;  // below the installation
    int open_before;
  } cases[] = {
      {"MESSAGES.CV", "/SYS\\MESSAGES.CV", 0}, {"MSGINFO.BBS", "/BASE/MSGINFO.BBS", 1},
      {"MSGIDX.BBS", "/BASE/MSGIDX.BBS", 2},   {"MSGHDR.BBS", "/BASE/MSGHDR.BBS", 3},
      {"MSGTXT.BBS", "/BASE/MSGTXT.BBS", 4},
  };
  for (const Case& c : cases) {
    // A fresh directory per case keeps a file installed for one case from standing in for the one
    // missing in the next.
    TempDir root;
    install(root.path, "", c.missing);
    ScopedEnv cv("CV", root.path.c_str());
    headless_reset();
    EXPECT_EQ(load_configuration(), -1);
    EXPECT_EQ(headless_transcript(), file_error(root.path + c.path)) << c.missing;
    EXPECT_EQ(open_count(), c.open_before) << c.missing;
    close_message_base();
    EXPECT_EQ(open_count(), 0);
  }
}

TEST_F(MessageBaseTest, DirectoryFieldsAreCutAtNulAndAtTheirRoomAndEmptyMeansHere) {
  ScopedEnv cv("CV", nullptr);
  struct Case {
    std::string image;
    std::string tried;  // the path in the file error box
  } cases[] = {
      // A count of 0 is the current directory, with nothing appended.
      {config_image("", "BASE"), "MESSAGES.CV"},
      // A NUL among the counted characters ends the text.
      {config_image(std::string("SY\0XYZ", 6), "BASE"), "SY\\MESSAGES.CV"},
      // A trailing backslash gets no second one.
      {config_image("SY\\", "BASE"), "SY\\MESSAGES.CV"},
  };
  // None of these system directories holds a MESSAGES.CV, so every load fails there and the error
  // box reveals the path that was built.
  for (const Case& c : cases) {
    headless_reset();
    write_file(dir / "CONFIG.CV", c.image);
    EXPECT_EQ(load_configuration(), -1);
    EXPECT_EQ(headless_transcript(), file_error(c.tried));
    close_message_base();
  }

  // The message-base field has room for 60 characters: a larger count stops there.
  make_dir(dir / "SYS");
  // The board file has to exist, even empty, or the load would stop before using the message-base
  // path.
  write_file(dir / "SYS/MESSAGES.CV", "");
  std::string sixty(59, 'M');
  sixty += '/';
  headless_reset();
  // The count claims 200 characters. Reading past the sixtieth would take in the next field, its
  // count byte 3 and then "SYS", and the path in the box would show them.
  write_file(dir / "CONFIG.CV", config_image("SYS", sixty, 200));
  EXPECT_EQ(load_configuration(), -1);
  EXPECT_EQ(headless_transcript(), file_error(sixty + "MSGINFO.BBS"));
}

TEST_F(MessageBaseTest, NoMemoryForTheConfigurationIsShown) {
  install(dir.path);
  ScopedEnv cv("CV", nullptr);
  // The installation is complete, so the failed allocation is the one thing that can stop this
  // load.
  fail_allocation_number(1);
  EXPECT_EQ(load_configuration(), -1);
  EXPECT_EQ(headless_transcript(), "ERROR\n\nInsufficient Memory Available\n");
  EXPECT_EQ(open_count(), 0);
}

}  // namespace
}  // namespace cvx
