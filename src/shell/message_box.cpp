#include "shell/message_box.h"

#include "platform/keyboard.h"
#include "screen/cells.h"
#include "screen/window.h"
#include "timing/ticks.h"

namespace cvx {
namespace {

// The bottom bar's field holds at most this many characters (screens up to 137
// columns); wider screens get a field of this size, centred.
constexpr int title_field_max = 133;

// Length up to the first NUL or the first character of code 128 or above.
int plain_length(const char* text) {
  int n = 0;
  while (text && text[n] != '\0' && (static_cast<uint8_t>(text[n]) & 0x80) == 0) ++n;
  return n;
}

void wait_for_operator(int wait) {
  if (wait > 0) {
    delay_ticks(seconds_to_ticks(wait), 0);
    wait_key();
  } else {
    // Negated as ticks, not as seconds: truncation is the same either way, and no
    // int is negated that has no positive counterpart.
    delay_ticks(static_cast<int16_t>(-seconds_to_ticks(wait)), 1);
  }
}

}  // namespace

int align_field(char* field, int width, const char* text, int mode) {
  if (mode < 0 || mode > 3) return -1;
  int w = width > 0 ? width : 0;
  switch (mode) {
    case 0:
      for (int i = 0; i < w; ++i) field[i] = ' ';
      field[w] = '\0';
      break;
    case 1:
      for (int i = 0; i < w && text && text[i] != '\0'; ++i) field[i] = text[i];
      break;
    case 2: {
      int n = plain_length(text);
      int k = n < w ? n : w;
      for (int j = 0; j < k; ++j) field[w - k + j] = text[n - k + j];
      break;
    }
    case 3: {
      int n = plain_length(text);
      int end = w / 2 + n / 2;  // 1-based position of the last character
      int last = n - 1;         // index of the last character shown
      if (end > w) {
        last -= (end - w) / 2;
        end = w;
      }
      int k = n < w ? n : w;
      for (int j = 0; j < k && last - j >= 0; ++j) {
        int position = end - j;
        if (position < 1) break;
        field[position - 1] = text[last - j];
      }
      break;
    }
    default:
      break;
  }
  return 0;
}

void draw_title_screen(int backdrop_attr, int line_attr, int bar_attr, const char* left_text, const char* right_text) {
  int columns = screen_columns();
  int rows = screen_rows();
  auto backdrop = static_cast<Attribute>(backdrop_attr);
  auto line = static_cast<Attribute>(line_attr);
  auto bar = static_cast<Attribute>(bar_attr);
  fill_rect(1, 1, columns, rows, backdrop, 177);
  fill_run(1, 1, bar, columns, ' ');
  fill_run(1, 2, line, columns, 205);
  fill_run(1, rows - 1, line, columns, 205);
  fill_run(1, rows, bar, columns, ' ');

  char field[title_field_max + 1];
  int width = columns - 4;
  if (width > title_field_max) width = title_field_max;
  if (width < 0) width = 0;
  align_field(field, width, nullptr, 0);
  align_field(field, width, left_text, 1);
  align_field(field, width, right_text, 2);
  put_text_centred(1, columns, rows, bar, field);
}

namespace {

void show_box(int frame_attr, int text_attr, int count, const char* const* lines, int wait, OperatorTextKind kind,
              const char* error_line) {
  if (count < 0 || !lines) count = 0;
  int longest = 0;
  for (int i = 0; i < count; ++i) {
    int length = text_length(lines[i]);
    if (length > longest) longest = length;
  }
  int width = longest + 4;
  int height = count + 2;
  int columns = screen_columns();
  int rows = screen_rows();

  // A box too big for the screen is not drawn at all; the operator's text service
  // still gets its lines, and it still waits.
  WindowStyle* style = nullptr;
  Window* window = nullptr;
  // The title in the frame's colours, the inside in the text's.
  if (width <= columns && height <= rows &&
      // NOLINTNEXTLINE(readability-suspicious-call-argument)
      create_style(&style, single_frame_set, frame_attr, frame_attr, title_top_centre, text_attr, shadow_down_right) ==
          0) {
    int top = (rows - height) / 2 + 1;
    int left = (columns - width) / 2 + 1;
    if (open_window(&window, left, top, width, height, style) == 0) {
      for (int i = 0; i < count; ++i) {
        if (!lines[i]) continue;
        put_chars(left + 2 + (longest - text_length(lines[i])) / 2, top + 1 + i, lines[i]);
      }
    }
  }
  tell_operator({kind, count, lines, error_line});

  wait_for_operator(wait);
  while (peek_key() != 0) wait_key();

  close_window(&window);
  free_style(&style);
}

}  // namespace

void show_message_box(int frame_attr, int text_attr, int count, const char* const* lines, int wait,
                      OperatorTextKind kind) {
  show_box(frame_attr, text_attr, count, lines, wait, kind, nullptr);
}

void show_help_box(int count, const char* const* lines) {
  show_box(box_frame_attr, box_text_attr, count, lines, help_wait, OperatorTextKind::help, nullptr);
}

void show_help_box(int count, const char* const* lines, const std::string& usage_lines) {
  show_box(box_frame_attr, box_text_attr, count, lines, help_wait, OperatorTextKind::help, usage_lines.c_str());
}

void show_error_box(const char* text, const std::string& error_line) {
  const char* lines[] = {"ERROR", "", text};
  show_box(box_frame_attr, box_text_attr, 3, lines, error_wait, OperatorTextKind::error, error_line.c_str());
}

void show_file_error_box(const std::string& path, const std::string& error_line) {
  const char* lines[] = {"FILE ERROR", "", "Unable To Open File", "", path.c_str()};
  show_box(box_frame_attr, box_text_attr, 5, lines, error_wait, OperatorTextKind::error, error_line.c_str());
}

}  // namespace cvx
