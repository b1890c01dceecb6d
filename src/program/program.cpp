#include "program/program.h"

#include "export/export_command.h"
#include "screen/cells.h"
#include "screen/window.h"
#include "shell/message_base.h"
#include "shell/message_box.h"
#include "shell/texts.h"

namespace cvx {
namespace {

constexpr int notice1_wait = -5;
constexpr int notice2_wait = -10;
constexpr int help_wait = -60;

void show_general_help() {
  show_message_box(box_frame_attr, box_text_attr, general_help_count, general_help_lines, help_wait);
}

// The first two characters against "EX", ASCII letters folded; "E" alone does not match.
bool is_export_word(const char* word) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  return upper(word[0]) == 'E' && upper(word[1]) == 'X';
}

// Everything between opening and closing the full-screen window; the exit status.
int dispatch(int argc, const char* const* argv) {
  if (argc <= 1) {
    show_general_help();
    return exit_ok;
  }
  if (load_configuration() != 0) return exit_error_shown;
  if (is_export_word(argv[1])) return run_export_command(argc - 2, argv + 2);
  show_general_help();
  return exit_usage;
}

}  // namespace

int run_program(int argc, const char* const* argv) {
  Window* screen = nullptr;
  int opened = open_window(&screen, 1, 1, screen_columns(), screen_rows(), nullptr);
  if (opened != 0) return opened & 0xFF;

  draw_title_screen(7, 1, 15, product_line, maker_notice);
  show_message_box(box_frame_attr, box_text_attr, notice1_count, notice1_lines, notice1_wait);
  show_message_box(box_frame_attr, box_text_attr, notice2_count, notice2_lines, notice2_wait);
  int status = dispatch(argc, argv);

  close_message_base();
  close_window(&screen);
  return status;
}

}  // namespace cvx
