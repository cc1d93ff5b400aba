// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/terminal.h"

#include "pc/font.h"
#include "hosts/sdl/foreground_watch.h"
#include "hosts/sdl/game_clock.h"
#include "hosts/sdl/host_setup_state.h"
#include "hosts/sdl/job_control.h"
#include "hosts/sdl/services.h"

#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pc::sdl {
namespace {

// Start-up text written while the terminal is not ours waits here for it.
constexpr std::size_t pending_room = 4096;
// While the terminal is not ours, the waits look whether it has become ours this often.
constexpr std::uint64_t foreground_check_ns = 100'000'000;

struct terminal_state {
  bool started = false;
  bool out_tty = false;
  bool in_tty = false;
  bool in_closed = false;
  bool ansi = false;  // stdout is a terminal that takes escape sequences
  bool out_gone = false;  // nobody reads stdout any more
  // Shared with the signal handlers (job control, fatal signals).
  volatile std::sig_atomic_t mode_held = 0;  // stdin's mode is ours, `saved` is what to give back
  volatile std::sig_atomic_t out_owned = 0;  // the text may go to the terminal now
  volatile std::sig_atomic_t colour_set = 0;  // an SGR colour may be in force
  volatile std::sig_atomic_t continued = 0;  // SIGCONT came: look at the terminal again
  volatile std::sig_atomic_t repaint = 0;  // the terminal's screen is not what the text screen holds
  std::uint64_t checked_ns = 0;
  termios saved{};
  int row = 0;     // where the terminal's cursor is, 0 when not known
  int col = 0;
  int colour = -1;  // the SGR colour in force, -1 when not known
  char last_raw = '\n';
  bool restored = false;
  char pending[pending_room];
  std::size_t pending_n = 0;
  bool console_elsewhere = false;  // console_moves_to_window was called for this spell
};
terminal_state term;

// A console whose reader has gone (a closed pipe) takes nothing more, and the program
// ends as if the console had been closed: as a break, like the closed window.
void output_gone() {
  if (term.out_gone) return;
  term.out_gone = true;
  request_break();
}

void write_all(const char* p, std::size_t n) {
  if (term.out_gone) return;
  while (n > 0) {
    const ssize_t w = ::write(STDOUT_FILENO, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) output_gone();
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}
void write_str(const char* s) { write_all(s, std::strlen(s)); }

// For the signal handlers: one write, no state.
void write_in_signal(const char* s) {
  std::size_t n = 0;
  while (s[n]) ++n;
  while (::write(STDOUT_FILENO, s, n) < 0 && errno == EINTR) {
  }
}

// tcgetpgrp fails on a terminal that is not our controlling one: no job control there.
bool in_foreground(int fd) {
  const pid_t group = ::tcgetpgrp(fd);
  return group < 0 || group == ::getpgrp();
}

std::size_t put_cursor(char* out, int row, int col) {
  return static_cast<std::size_t>(std::snprintf(out, 16, "\x1b[%d;%dH", row, col));
}
std::size_t put_colour(char* out, int colour) {
  // Black behind every character, as on the PC: a light terminal theme shows the DOS screen too.
  return static_cast<std::size_t>(std::snprintf(out, 20, "\x1b[0;%d;40m", ansi_foreground(colour)));
}

int last_non_blank(const pc::detail::text_cell (&cells)[80]) {
  int last = -1;
  for (int i = 0; i < 80; ++i)
    if (cells[i].ch != ' ' && cells[i].ch != 0) last = i;
  return last;
}

bool text_mode() { return pc::detail::text().mode == pc::detail::console_mode::text; }

// The text screen is painted on the terminal as it changes.
bool painting() { return term.ansi && term.out_owned && !term.out_gone && text_mode(); }

void show_cursor_at_text_cursor() {
  const auto& t = pc::detail::text();
  if (term.row == t.row && term.col == t.col) return;
  char buf[16];
  write_all(buf, put_cursor(buf, t.row, t.col));
  term.row = t.row;
  term.col = t.col;
}

// The whole text screen, as after textmode or clrscr.
void paint_text_screen() {
  // Cleared to black (the terminal fills erased cells with the background in force).
  write_str("\x1b[0;40m\x1b[H\x1b[2J");
  term.colour = -1;
  const auto& t = pc::detail::text();
  char buf[row_text_room];
  for (int r = 0; r < 25; ++r) {
    if (last_non_blank(t.cells[r]) < 0) continue;
    term.colour_set = 1;
    write_all(buf, render_row_ansi(t.cells[r], r + 1, buf));
    term.colour = -1;  // the row left its last colour; don't rely on it
  }
  term.row = 0;
  show_cursor_at_text_cursor();
}

// The text screen as plain lines, for a console that cannot be painted on.
void dump_text_screen() {
  const auto& t = pc::detail::text();
  int last = -1;
  for (int r = 0; r < 25; ++r)
    if (last_non_blank(t.cells[r]) >= 0) last = r;
  if (last >= 0 && term.last_raw != '\n') write_str("\n");
  char buf[row_text_room];
  for (int r = 0; r <= last; ++r) {
    std::size_t n = render_row_plain(t.cells[r], buf);
    buf[n++] = '\n';
    write_all(buf, n);
  }
}

void set_raw_mode() {
  if (!term.in_tty || term.mode_held) return;
  termios found{};
  if (::tcgetattr(STDIN_FILENO, &found) != 0) return;
  termios raw = found;
  // Keys one at a time and unechoed, as getch reads them; Ctrl+C stays a signal.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | IXON));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  term.saved = found;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) term.mode_held = 1;
}

// Whichever of stdin and stdout is a terminal is ours while we are in its foreground
// process group. Ours: the mode set, what waited written, the text screen shown again.
// Not ours (started in the background, or the terminal given away while we were
// stopped by a signal we cannot catch): its mode and its screen are another's, and we
// neither set nor write them.
void claim_terminal() {
  const job_signals_held quiet;
  const bool in_ours = !term.in_tty || in_foreground(STDIN_FILENO);
  const bool out_ours = !term.out_tty || in_foreground(STDOUT_FILENO);
  if (in_ours)
    set_raw_mode();
  else
    term.mode_held = 0;
  if (out_ours && !term.out_owned) {
    term.out_owned = 1;
    if (term.pending_n > 0) {
      write_all(term.pending, term.pending_n);
      term.pending_n = 0;
    }
    if (term.repaint && painting()) paint_text_screen();
    term.repaint = 0;
  } else if (!out_ours && term.out_owned) {
    term.out_owned = 0;
    term.repaint = 1;
  }
  const bool elsewhere = !in_ours || !out_ours;
  if (elsewhere) watch_for_foreground(term.in_tty ? STDIN_FILENO : STDOUT_FILENO);
  if (elsewhere && !term.console_elsewhere) console_moves_to_window();
  if (!elsewhere && term.console_elsewhere) console_back_to_terminal();
  term.console_elsewhere = elsewhere;
}

bool terminal_is_ours() { return term.out_owned && (term.mode_held || !term.in_tty); }

}  // namespace

int ansi_foreground(int colour) {
  // EGA numbers blue before red, ANSI red before blue.
  static constexpr int ansi_order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int c = colour & 15;
  return (c < 8 ? 30 : 90) + ansi_order[c & 7];
}

int glyph_utf8(std::uint8_t ch, char* out) { return pc::detail::cp437_utf8(ch, out); }

std::size_t render_row_ansi(const pc::detail::text_cell (&cells)[80], int row, char* out) {
  std::size_t n = put_cursor(out, row, 1);
  const int last = last_non_blank(cells);
  int colour = -1;
  for (int i = 0; i <= last; ++i) {
    const int c = cells[i].colour & 15;
    // A blank shows no colour, so it need not switch it.
    if (c != colour && cells[i].ch != ' ') {
      n += put_colour(out + n, c);
      colour = c;
    }
    n += static_cast<std::size_t>(glyph_utf8(cells[i].ch, out + n));
  }
  return n;
}

std::size_t render_row_plain(const pc::detail::text_cell (&cells)[80], char* out) {
  std::size_t n = 0;
  const int last = last_non_blank(cells);
  for (int i = 0; i <= last; ++i) n += static_cast<std::size_t>(glyph_utf8(cells[i].ch, out + n));
  return n;
}

key_list map_terminal_bytes(const unsigned char* b, std::size_t n, std::size_t& used) {
  key_list list;
  used = n > 0 ? 1 : 0;
  if (n == 0) return list;
  auto ext = [&](int scan, std::size_t len) {
    used = len;
    list.count = 1;
    list.keys[0] = key_code{true, static_cast<std::uint8_t>(scan)};
    return list;
  };
  auto plain = [&](int value, std::size_t len) {
    used = len;
    list.count = 1;
    list.keys[0] = key_code{false, static_cast<std::uint8_t>(value)};
    return list;
  };
  if (b[0] == 0x1B && n >= 3 && b[1] == 'O') {
    if (b[2] >= 'P' && b[2] <= 'S') return ext(59 + (b[2] - 'P'), 3);  // F1-F4
    if (b[2] == 'H') return ext(71, 3);
    if (b[2] == 'F') return ext(79, 3);
  }
  if (b[0] == 0x1B && n >= 3 && b[1] == '[') {
    switch (b[2]) {
      case 'A': return ext(72, 3);
      case 'B': return ext(80, 3);
      case 'C': return ext(77, 3);
      case 'D': return ext(75, 3);
      case 'H': return ext(71, 3);
      case 'F': return ext(79, 3);
      default: break;
    }
    // ESC [ number ~
    int num = 0;
    std::size_t i = 2;
    while (i < n && b[i] >= '0' && b[i] <= '9') num = num * 10 + (b[i++] - '0');
    if (i > 2 && i < n && b[i] == '~') {
      const std::size_t len = i + 1;
      switch (num) {
        case 1: case 7: return ext(71, len);
        case 2: return ext(82, len);
        case 3: return ext(83, len);
        case 4: case 8: return ext(79, len);
        case 5: return ext(73, len);
        case 6: return ext(81, len);
        case 15: return ext(63, len);
        case 17: return ext(64, len);
        case 18: return ext(65, len);
        case 19: return ext(66, len);
        case 20: return ext(67, len);
        case 21: return ext(68, len);
        case 23: return ext(133, len);
        case 24: return ext(134, len);
        default: used = len; return list;  // a key the PC never had
      }
    }
  }
  if (b[0] == 0x7F) return plain(8, 1);
  if (b[0] == '\n') return plain(13, 1);
  if (b[0] < 0x80) return plain(b[0], 1);
  // A UTF-8 character: as many bytes as its lead byte says.
  std::size_t len = (b[0] & 0xE0) == 0xC0 ? 2 : (b[0] & 0xF0) == 0xE0 ? 3 : (b[0] & 0xF8) == 0xF0 ? 4 : 1;
  if (len > n) len = n;
  char text[5] = {};
  std::memcpy(text, b, len);
  used = len;
  return map_text(text);
}

bool term_takes_escapes(const char* term_name) {
  return term_name != nullptr && *term_name != '\0' && std::strcmp(term_name, "dumb") != 0;
}

void terminal_start() {
  if (term.started) return;
  term.started = true;
  term.out_tty = ::isatty(STDOUT_FILENO) == 1;
  term.in_tty = ::isatty(STDIN_FILENO) == 1;
  term.ansi = term.out_tty && term_takes_escapes(std::getenv("TERM"));
  term.checked_ns = system_clock_ns();
  claim_terminal();
}

void terminal_attend() {
  if (!term.started || term.restored || (!term.in_tty && !term.out_tty)) return;
  const bool continued = term.continued != 0;
  if (!continued && terminal_is_ours()) return;
  const std::uint64_t now = system_clock_ns();
  if (!continued && now - term.checked_ns < foreground_check_ns) return;
  term.continued = 0;
  term.checked_ns = now;
  claim_terminal();
}

void terminal_note_continued() { term.continued = 1; }

void terminal_release_for_stop() {
  if (term.out_owned && term.ansi && term.colour_set) write_in_signal("\x1b[0m");
  if (term.mode_held) {
    // Keys typed to the game must not become the shell's commands.
    ::tcflush(STDIN_FILENO, TCIFLUSH);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &term.saved);
    term.mode_held = 0;
  }
  if (term.out_tty) term.out_owned = 0;
  term.colour_set = 0;
  term.repaint = 1;
}

void terminal_restore_in_signal() {
  if (term.out_owned && term.ansi && term.colour_set) write_in_signal("\x1b[0m");
  if (term.mode_held && in_foreground(STDIN_FILENO)) ::tcsetattr(STDIN_FILENO, TCSANOW, &term.saved);
  term.mode_held = 0;
}

void terminal_end_line() {
  if (!term.out_owned || term.out_gone) return;
  const bool mid_line = text_mode() ? pc::detail::text().col != 1 : term.last_raw != '\n';
  if (mid_line) write_str("\r\n");
  term.last_raw = '\n';
}

void console_moves_to_window() { terminal_away(true); }
void console_back_to_terminal() { terminal_away(false); }

void terminal_restore() {
  if (term.restored || !term.started) return;
  term.restored = true;
  const job_signals_held quiet;
  if (term.out_owned && !term.out_gone) {
    // With the window as the console, the text screen was shown there: nothing to leave here.
    if (text_mode() && !console_in_window()) {
      if (term.ansi) {
        write_str("\x1b[0m");
        term.row = 0;
        show_cursor_at_text_cursor();
      } else {
        // No terminal to have shown it on, or one that takes no escape sequences.
        dump_text_screen();
      }
    } else if (term.ansi && term.colour_set) {
      write_str("\x1b[0m");
    }
  }
  if (term.mode_held && in_foreground(STDIN_FILENO)) {
    // Keys typed during the game never reach whatever runs next.
    ::tcflush(STDIN_FILENO, TCIFLUSH);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &term.saved);
  }
  term.mode_held = 0;
}

bool stdin_is_terminal() { return term.in_tty && !term.in_closed; }

bool terminal_read_keys(key_buffer& buffer, int timeout_ms) {
  if (!stdin_is_terminal()) return false;
  if (!term.mode_held && !in_foreground(STDIN_FILENO)) {
    // Not ours (in the background): reading would stop the game. Keys come after fg.
    if (timeout_ms > 0) ::poll(nullptr, 0, timeout_ms);
    return true;
  }
  pollfd p{STDIN_FILENO, POLLIN, 0};
  const int r = ::poll(&p, 1, timeout_ms);
  if (r <= 0) return true;  // nothing yet, or a signal woke us
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL) && !(p.revents & POLLIN)) {
    term.in_closed = true;
    return false;
  }
  unsigned char bytes[64];
  const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
  if (n == 0) {
    term.in_closed = true;
    return false;
  }
  if (n < 0) return true;
  std::size_t at = 0;
  while (at < static_cast<std::size_t>(n)) {
    std::size_t used = 0;
    const key_list keys = map_terminal_bytes(bytes + at, static_cast<std::size_t>(n) - at, used);
    for (int i = 0; i < keys.count; ++i) key_push(buffer, keys.keys[i]);
    at += used;
  }
  return true;
}

void terminal_console_bytes(const char* bytes, std::size_t n) {
  using pc::sdl::term;
  pc::sdl::terminal_start();
  if (n == 0) return;
  if (term.out_tty && !term.out_owned) {
    const std::size_t room = pc::sdl::pending_room - term.pending_n;
    const std::size_t k = n < room ? n : room;
    std::memcpy(term.pending + term.pending_n, bytes, k);
    term.pending_n += k;
  } else {
    pc::sdl::write_all(bytes, n);
  }
  term.last_raw = bytes[n - 1];
  term.row = 0;  // the terminal moved its cursor itself
}

void terminal_text_cleared() {
  pc::sdl::terminal_start();
  if (!pc::sdl::painting()) return;
  pc::sdl::paint_text_screen();
}

void terminal_text_cell(int col, int row) {
  using pc::sdl::term;
  pc::sdl::terminal_start();
  if (!pc::sdl::painting()) return;
  if (col < 1 || col > 80 || row < 1 || row > 25) return;
  const pc::detail::text_cell& cell = pc::detail::text().cells[row - 1][col - 1];
  char buf[40];
  std::size_t n = 0;
  if (term.row != row || term.col != col) n += pc::sdl::put_cursor(buf + n, row, col);
  const int colour = cell.colour & 15;
  if (term.colour != colour) {
    n += pc::sdl::put_colour(buf + n, colour);
    term.colour = colour;
    term.colour_set = 1;
  }
  n += static_cast<std::size_t>(pc::sdl::glyph_utf8(cell.ch, buf + n));
  pc::sdl::write_all(buf, n);
  // At column 80 the terminal holds a pending wrap: place the next cell explicitly.
  if (col < 80) {
    term.row = row;
    term.col = col + 1;
  } else {
    term.row = 0;
  }
}

void terminal_text_cursor() {
  pc::sdl::terminal_start();
  if (!pc::sdl::painting()) return;
  pc::sdl::show_cursor_at_text_cursor();
}

}  // namespace pc::sdl
