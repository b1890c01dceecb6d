// mkbase: writes a BBS message base (CONFIG.CV, MESSAGES.CV, MSGINFO.BBS, MSGIDX.BBS,
// MSGHDR.BBS, MSGTXT.BBS) from a small description file, or a large synthetic one.
//
//   mkbase [--dos-root TEXT] DESCRIPTION OUTDIR
//   mkbase --generate [--messages N] [--boards N] [--seed N] [--text-bytes N]
//          [--reach-last-block] [--dos-root TEXT] OUTDIR
//
// --generate (by default 32767 messages over 200 boards, about 16 MB of text) puts the
// messages on random boards in a shuffled index order, fills every header field, links
// some replies both ways, and writes bodies of lines of 20 to 79 characters with now
// and then a long paragraph that wraps, kludge lines, a coloured line (escape
// sequences), line feeds and soft returns. The same seed gives the same base.
// --reach-last-block makes a base at the format's limit instead of --text-bytes: the
// messages but the last share the 65,535 blocks a first block can name, and the last
// starts at block 65,535 with 65,535 blocks, so that its text ends at the last block
// any message can reach (MSGTXT.BBS of 33.5 MB).
//
// The description's language is in description.h.
//
// CONFIG.CV names the directories as OUTDIR's absolute path, or with --dos-root as
// that text (say "C:\" for a drive mapped to OUTDIR) followed by the subdirectory.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base_files.h"
#include "described_base.h"
#include "description.h"
#include "generated_base.h"

namespace {

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: mkbase [--dos-root TEXT] DESCRIPTION OUTDIR\n"
               "       mkbase --generate [--messages N] [--boards N] [--seed N] [--text-bytes N]\n"
               "              [--reach-last-block] [--dos-root TEXT] OUTDIR\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  bool generate = false;
  const char* dos_root = nullptr;
  mkbase::Generation asked;
  std::vector<const char*> rest;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    if (a == "--generate") generate = true;
    else if (a == "--dos-root") dos_root = value();
    else if (a == "--messages") asked.messages = std::strtol(value(), nullptr, 10);
    else if (a == "--boards") asked.boards = std::strtol(value(), nullptr, 10);
    else if (a == "--seed") asked.seed = std::strtoull(value(), nullptr, 10);
    else if (a == "--text-bytes") asked.text_bytes = std::strtol(value(), nullptr, 10);
    else if (a == "--reach-last-block") asked.reach_last_block = true;
    else if (a.size() > 1 && a[0] == '-') usage();
    else rest.push_back(argv[i]);
  }
  mkbase::Output out;
  if (generate) {
    if (rest.size() != 1) usage();
    out.dir = rest[0];
    mkbase::make_directories(out.dir);
    mkbase::write_generated(out, dos_root, asked);
    return 0;
  }
  if (rest.size() != 2) usage();
  mkbase::Description base;
  mkbase::read_description(rest[0], base);
  out.dir = rest[1];
  out.lower_case = base.lower_case;
  out.omitted = base.omitted;
  mkbase::make_directories(out.dir);
  mkbase::write_described(base, out, dos_root);
  return 0;
}
