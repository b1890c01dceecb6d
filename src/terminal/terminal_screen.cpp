#include "terminal/terminal_screen.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/deferred_drawing.h"
#include "platform/host_text.h"
#include "platform/out_of_memory.h"
#include "platform/pc.h"
#include "terminal/terminal_glyphs.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_look.h"
#include "terminal/terminal_signals.h"
#include "terminal/terminal_type.h"

namespace cvx {
namespace {

// The largest text mode the program knows.
constexpr int max_columns = 132, max_rows = 60;
// How long Esc waits for the rest of an escape sequence, unless ESCDELAY says.
constexpr int esc_delay_ms = 10;

struct ScreenState {
  SCREEN* screen = nullptr;
  TerminalGeometry geometry;
  bool colourless = false;
  int colours = 0;
  int pairs = 0;  // pairs 1 .. pairs - 1 may be given out
  int next_pair = 1;
  short pair_for[16][16] = {};  // 0: none given out yet
  std::vector<uint8_t> shown;   // the displayed page as last drawn
  bool all_dirty = true;
  int cursor_col = -1, cursor_row = -1, cursor_visible = -1;
};

ScreenState s;

bool locale_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// A locale that could not be loaded for lack of memory is no reason to run without
// the full screen: the run ends as any other that lacks memory it cannot do without.
bool set_locale_or_end_run(const char* name) {
  errno = 0;
  if (std::setlocale(LC_CTYPE, name) != nullptr) return true;
  if (errno == ENOMEM) out_of_memory();
  return false;
}

// Curses runs in the operator's locale, except that C or POSIX (where a terminal
// nearly always speaks UTF-8 today) becomes a UTF-8 locale. *utf8: the glyphs go out
// as UTF-8. False when C finds no UTF-8 locale to become.
bool choose_locale(bool* utf8) {
  set_locale_or_end_run("");
  *utf8 = true;
  if (locale_is_utf8()) return true;
  if (!operator_charset_is_utf8()) {
    *utf8 = false;
    return true;
  }
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    if (set_locale_or_end_run(name) && locale_is_utf8()) return true;
  }
  return false;
}

std::string capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  return value;
}

// The same without its padding ("$<2>"), which only curses knows how to send: for
// the bytes the signal handlers write themselves.
std::string raw_capability(const char* name) {
  std::string value = capability(name);
  for (std::size_t at = value.find("$<"); at != std::string::npos; at = value.find("$<", at)) {
    std::size_t end = value.find('>', at);
    if (end == std::string::npos) break;
    value.erase(at, end - at + 1);
  }
  return value;
}

// Pairs are given out as combinations first appear; once they run out, a bright
// combination borrows the pair of its dark one, and bold stands in for brightness.
short colour_pair(int fg, int bg, attr_t* extra) {
  short& pair = s.pair_for[fg][bg];
  if (pair != 0) return pair;
  if (s.next_pair < s.pairs) {
    pair = static_cast<short>(s.next_pair++);
    init_pair(pair, static_cast<short>(fg), static_cast<short>(bg));
    return pair;
  }
  if (fg >= 8) *extra |= A_BOLD;
  if (fg >= 8 || bg >= 8) return colour_pair(fg & 7, bg & 7, extra);
  return 0;
}

void draw_cell(int row, int col, uint8_t ch, uint8_t attribute) {
  CellLook look = s.colourless ? colourless_look(attribute) : colour_look(attribute, s.colours);
  const TerminalGlyph& glyph = terminal_glyph(look.invisible ? ' ' : ch);
  wchar_t text[2] = {glyph.ch, L'\0'};
  attr_t attrs = glyph.attributes;
  if (look.bold) attrs |= A_BOLD;
  if (look.reverse) attrs |= A_REVERSE;
  short pair = 0;
  if (!s.colourless) pair = colour_pair(look.foreground, look.background, &attrs);
  cchar_t cell;
  setcchar(&cell, text, attrs, pair, nullptr);
  // The bottom-right cell reports an error although it is drawn.
  mvwadd_wch(stdscr, row, col, &cell);
}

// When an allocation fails while the terminal library reads the terminal's
// description or sets up its colours, it writes a line of its own and ends the
// process (status 1), the only way it ends the process while the terminal is being
// taken. The run's own line follows it, and the run ends as any other that lacks
// memory.
volatile bool taking_the_terminal = false;

void after_exit_while_taking_the_terminal() {
  if (taking_the_terminal) out_of_memory();
}

// newterm, and whether it failed for lack of memory rather than for a terminal type
// it does not know. Its errno does not always tell: a failed allocation on the way
// to the description can end as "no such file"; a type found now is known.
SCREEN* start_library(const char* term, bool* lacked_memory) {
  errno = 0;
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  *lacked_memory = screen == nullptr && (errno == ENOMEM || terminal_type_found(term) != 0);
  return screen;
}

// The terminal's size, when the system says it.
bool terminal_size(int* columns, int* rows) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  *columns = size.ws_col;
  *rows = size.ws_row;
  return true;
}

bool too_small(int columns, int rows, std::string* reason) {
  if (columns >= full_screen_columns && rows >= full_screen_rows) return false;
  *reason = "the terminal is " + std::to_string(columns) + "x" + std::to_string(rows) + "; the full screen needs " +
            std::to_string(full_screen_columns) + "x" + std::to_string(full_screen_rows);
  return true;
}

void take_new_size() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != LINES || size.ws_col != COLS)) {
    resize_term(size.ws_row, size.ws_col);
  }
}

const char without[] = "; running without the full screen";

// The terminal library's start and the program's setup of the terminal.
int take_terminal(const char* term, bool utf8, const termios& shell_modes, TerminalGeometry* geometry,
                  std::string* reason) {
  install_terminal_signals(STDOUT_FILENO);
  // The terminal library changes the modes inside newterm already, before it has
  // sent anything: should the run end in there (a signal, or a fault of the library
  // when it finds no memory), the shell's modes come back.
  arm_terminal_signals(shell_modes, shell_modes, "", "");
  s = ScreenState{};
  // The size is the terminal's own, as the system says it: LINES and COLUMNS in the
  // environment would lay out a screen the terminal does not have. use_env alone
  // would take terminfo's size instead.
  use_env(FALSE);
  use_tioctl(TRUE);
  bool lacked_memory = false;
  s.screen = start_library(term, &lacked_memory);
  if (s.screen == nullptr) {
    remove_terminal_signals();
    if (lacked_memory) out_of_memory();
    *reason = "the terminal type \"" + visible_host_text(term) + "\" is not known here" + without;
    return -1;
  }
  set_term(s.screen);
  choose_terminal_glyphs(utf8);
  bool cannot_place_cursor = capability("cup").empty();
  if (cannot_place_cursor || too_small(COLS, LINES, reason)) {
    endwin();
    delscreen(s.screen);
    s.screen = nullptr;
    remove_terminal_signals();
    if (cannot_place_cursor) {
      *reason = "the terminal \"" + visible_host_text(term) + "\" cannot place the cursor" + without;
    }
    return -1;
  }
  // Esc ends a box within the 20 ms a key may take: a terminal sends the rest of an
  // escape sequence in the same write, long before this.
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(esc_delay_ms);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);

  const char* no_colour = std::getenv("NO_COLOR");
  bool colourless = (no_colour != nullptr && *no_colour != '\0') || !has_colors();
  if (!colourless && start_color() == OK && COLORS >= 8 && COLOR_PAIRS >= 2) {
    s.colours = COLORS;
    s.pairs = std::min(COLOR_PAIRS, 257);
  } else {
    colourless = true;
  }
  s.colourless = colourless;
  s.geometry.columns = std::min(COLS, max_columns);
  s.geometry.rows = std::min(LINES, max_rows);
  s.shown.assign(static_cast<std::size_t>(s.geometry.columns * s.geometry.rows * 2), 0);
  s.all_dirty = true;
  *geometry = s.geometry;

  termios program_modes{};
  tcgetattr(STDOUT_FILENO, &program_modes);
  std::string leave =
      raw_capability("sgr0") + raw_capability("cnorm") + raw_capability("rmkx") + raw_capability("rmcup");
  std::string enter = raw_capability("smcup") + raw_capability("smkx");
  arm_terminal_signals(shell_modes, program_modes, leave.c_str(), enter.c_str());
  erase();
  return 0;
}

}  // namespace

int terminal_screen_start(TerminalGeometry* geometry, std::string* reason) {
  // Known before curses starts, so that the shell's screen is not even switched.
  int columns = 0, rows = 0;
  if (terminal_size(&columns, &rows) && too_small(columns, rows, reason)) return -1;
  bool utf8 = true;
  if (!choose_locale(&utf8)) {
    *reason = std::string("no UTF-8 character set to show the PC's characters with") + without;
    return -1;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    *reason = std::string("TERM is not set") + without;
    return -1;
  }
  termios shell_modes{};
  if (tcgetattr(STDOUT_FILENO, &shell_modes) != 0) {
    *reason = std::string("the terminal's modes cannot be read") + without;
    return -1;
  }
  static bool exit_watched = false;
  if (!exit_watched) exit_watched = std::atexit(after_exit_while_taking_the_terminal) == 0;
  taking_the_terminal = true;
  int taken = take_terminal(term, utf8, shell_modes, geometry, reason);
  taking_the_terminal = false;
  return taken;
}

void terminal_screen_stop() {
  if (s.screen == nullptr) return;
  // Given back at a stop, or the run ending in the background: nothing is left to
  // give back, or nothing may be touched.
  if (terminal_holds_the_program()) {
    endwin();
    tcflush(STDIN_FILENO, TCIFLUSH);
  }
  remove_terminal_signals();
  delscreen(s.screen);
  s.screen = nullptr;
}

namespace {

// After a resize or a stop everything is drawn again.
void redraw_all() {
  take_new_size();
  werase(stdscr);
  clearok(curscr, TRUE);
  s.all_dirty = true;
  // Curses cannot know what a stop did to the cursor: ask for it afresh.
  curs_set(1);
  s.cursor_visible = -1;
}

bool flush_changes() {
  draw_deferred();
  if (terminal_redraw_requested()) redraw_all();
  const int columns = s.geometry.columns, rows = s.geometry.rows;
  const int visible_rows = std::min(rows, LINES), visible_columns = std::min(columns, COLS);
  const std::size_t row_bytes = static_cast<std::size_t>(columns) * 2;
  const uint8_t* memory = video_memory();
  const std::size_t page = bda_get16(bda::page_offset);
  std::vector<uint8_t> blank_row;
  bool changed = false;
  for (int r = 0; r < rows; ++r) {
    std::size_t at = page + static_cast<std::size_t>(r) * row_bytes;
    const uint8_t* cells = memory + at;
    if (at + row_bytes > video_memory_size) {
      // A page past the end of video memory shows blank cells there.
      blank_row.assign(row_bytes, 0);
      for (std::size_t i = 0; i < row_bytes; i += 2) {
        std::size_t from = at + i;
        blank_row[i] = from < video_memory_size ? memory[from] : ' ';
        blank_row[i + 1] = from + 1 < video_memory_size ? memory[from + 1] : 7;
      }
      cells = blank_row.data();
    }
    uint8_t* was = s.shown.data() + static_cast<std::size_t>(r) * row_bytes;
    if (!s.all_dirty && std::memcmp(cells, was, row_bytes) == 0) continue;
    for (int c = 0; c < columns; ++c) {
      std::size_t i = static_cast<std::size_t>(c) * 2;
      if (!s.all_dirty && cells[i] == was[i] && cells[i + 1] == was[i + 1]) continue;
      changed = true;
      if (r < visible_rows && c < visible_columns) draw_cell(r, c, cells[i], cells[i + 1]);
    }
    std::memcpy(was, cells, row_bytes);
  }
  bool redrawn = s.all_dirty;
  s.all_dirty = false;

  uint8_t page_number = bda_get8(bda::active_page) & 7;
  uint16_t at = static_cast<uint16_t>(bda::cursor_pos + 2 * page_number);
  int col = bda_get8(at), row = bda_get8(static_cast<uint16_t>(at + 1));
  bool hidden = (bda_get16(bda::cursor_shape) >> 8 & 0x20) != 0;
  int visible = !hidden && col < visible_columns && row < visible_rows;
  bool cursor_moved = visible && (col != s.cursor_col || row != s.cursor_row);
  if (!changed && !redrawn && !cursor_moved && visible == s.cursor_visible) return false;
  if (visible != s.cursor_visible) curs_set(visible ? 1 : 0);
  s.cursor_visible = visible;
  if (visible) {
    wmove(stdscr, row, col);
    s.cursor_col = col;
    s.cursor_row = row;
  }
  wnoutrefresh(stdscr);
  doupdate();
  return changed;
}

// Reading a key may write too: curses refreshes a window that a redraw touched.
bool read_key(uint16_t* entry) {
  for (;;) {
    wint_t key = 0;
    int got = wget_wch(stdscr, &key);
    if (got == ERR) return false;
    uint16_t e = 0;
    if (got == KEY_CODE_YES) {
      if (key == KEY_RESIZE) {
        redraw_all();
        continue;
      }
      e = bios_entry_for_terminal_key(static_cast<int>(key));
    } else {
      e = bios_entry_for_terminal_char(static_cast<char32_t>(key));
    }
    if (e != 0) {
      *entry = e;
      return true;
    }
  }
}

// Each look at the terminal holds the stops and ending signals from the check that
// it is ours to the end of what it sends. The look's result, or false when the
// terminal is not ours.
template <typename Look>
bool look_while_ours(Look look) {
  sigset_t unheld;
  hold_terminal_signals(&unheld);
  bool result = terminal_is_ours() && look();
  release_terminal_signals(unheld);
  return result;
}

}  // namespace

bool terminal_screen_flush() {
  if (s.screen == nullptr) return false;
  return look_while_ours(flush_changes);
}

bool terminal_screen_read_key(uint16_t* entry) {
  if (s.screen == nullptr) return false;
  // From the background a read would stop the process (SIGTTIN).
  return look_while_ours([entry] { return read_key(entry); });
}

void terminal_screen_bell() {
  if (s.screen == nullptr) return;
  look_while_ours([] {
    beep();
    return true;
  });
}

}  // namespace cvx
