#include "console/curses_display.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>

#include "console/glyphs.h"
#include "console/signals.h"

// ncurses last: term.h defines macros named like capabilities (lines,
// columns, bell...), so nothing below may use those names.
#include <curses.h>
#include <term.h>

namespace console {

namespace {

// PC colour number -> ANSI colour number (the terminal's order: red is 1,
// blue 4). The bright half keeps its +8.
int AnsiColour(int pc) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc & 7] | (pc & 8);
}

// The pair for ANSI colours fg/bg. With 16 colours every combination has a
// pair of its own (1..128). An 8-colour terminal has 64 pairs, pair 0 being
// its default colours: light grey on black is given that pair, the usual
// default of a text terminal.
short PairIndex(int ansi_fg, int ansi_bg, int fg_count) {
  if (fg_count == 16) return static_cast<short>(1 + ansi_fg + 16 * ansi_bg);
  return static_cast<short>((ansi_fg ^ 7) + 8 * ansi_bg);
}

// The first code point of a UTF-8 glyph.
wchar_t DecodeGlyph(std::string_view utf8) {
  if (utf8.empty()) return L' ';
  auto b = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
  unsigned char c = b(0);
  if (c < 0x80) return c;
  if ((c & 0xE0) == 0xC0 && utf8.size() >= 2) return ((c & 0x1F) << 6) | (b(1) & 0x3F);
  if ((c & 0xF0) == 0xE0 && utf8.size() >= 3) return ((c & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  if ((c & 0xF8) == 0xF0 && utf8.size() >= 4)
    return ((c & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  return L'?';
}

// Without a UTF-8 locale: the terminal's line-drawing set where a PC glyph
// has a fitting one (double lines drawn single), ASCII as it is, '?' for the
// rest. Never a control byte.
chtype NarrowGlyph(uint8_t code) {
  if (code >= 32 && code <= 126) return code;
  switch (code) {
    case 0: case 255: return ' ';
    case 4: return ACS_DIAMOND;
    case 7: case 249: case 250: return ACS_BULLET;
    case 16: case 26: return ACS_RARROW;
    case 17: case 27: return ACS_LARROW;
    case 24: case 30: return ACS_UARROW;
    case 25: case 31: return ACS_DARROW;
    case 156: return ACS_STERLING;
    case 176: case 177: case 178: return ACS_CKBOARD;
    case 179: case 186: return ACS_VLINE;
    case 196: case 205: return ACS_HLINE;
    case 180: case 181: case 182: case 185: return ACS_RTEE;
    case 195: case 198: case 199: case 204: return ACS_LTEE;
    case 193: case 202: case 207: case 208: return ACS_BTEE;
    case 194: case 203: case 209: case 210: return ACS_TTEE;
    case 197: case 206: case 215: case 216: return ACS_PLUS;
    case 191: case 183: case 184: case 187: return ACS_URCORNER;
    case 192: case 200: case 211: case 212: return ACS_LLCORNER;
    case 217: case 188: case 189: case 190: return ACS_LRCORNER;
    case 218: case 201: case 213: case 214: return ACS_ULCORNER;
    case 219: return ACS_BLOCK;
    case 227: return ACS_PI;
    case 241: return ACS_PLMINUS;
    case 242: return ACS_GEQUAL;
    case 243: return ACS_LEQUAL;
    case 248: return ACS_DEGREE;
    case 254: return ACS_BULLET;
    default: return '?';
  }
}

// A cell that shows nothing: a blank on black.
bool IsBlank(const Cell& cell) {
  return (cell.ch == ' ' || cell.ch == 0 || cell.ch == 255) && cell.bg == 0;
}

std::string CapString(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string CursesDisplay::CannotDrive(std::string_view term) {
  return "cannot drive this terminal (TERM=" + std::string(term) + "): a terminal with cursor addressing is needed";
}

bool CursesDisplay::Usable(const char* term) {
  if (term == nullptr || *term == '\0') return false;
  int err = 0;
  TERMINAL* saved = cur_term;
  // A private TERMINAL for the question, so an ncurses screen in use is not
  // disturbed; -1: no size query on any descriptor.
  if (setupterm(const_cast<char*>(term), -1, &err) != OK) {
    cur_term = saved;
    return false;
  }
  bool usable = !CapString("cup").empty() && tigetflag(const_cast<char*>("hc")) <= 0 &&
                tigetflag(const_cast<char*>("gn")) <= 0;
  TERMINAL* probe = cur_term;
  set_curterm(saved);
  del_curterm(probe);
  return usable;
}

std::unique_ptr<CursesDisplay> CursesDisplay::Open(const char* term, FILE* out, FILE* in, std::string* error) {
  std::unique_ptr<CursesDisplay> display(new CursesDisplay());
  if (!display->Start(term, out, in, error)) return nullptr;
  return display;
}

bool CursesDisplay::Start(const char* term, FILE* out, FILE* in, std::string* error) {
  const char* name = term ? term : "";
  if (!Usable(name) || !OpenScreen(name, out, in)) {
    if (error) *error = CannotDrive(name);
    return false;
  }
  KeepNormalScreen();
  SetUpColourPairs();
  ReadCursorStyle();
  PrepareResetBytes();
  return true;
}

bool CursesDisplay::OpenScreen(const char* name, FILE* out, FILE* in) {
  out_fd_ = fileno(out);
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  linux_console_ = std::strcmp(name, "linux") == 0 || std::strncmp(name, "linux-", 6) == 0;
  for (int code = 0; code < 256; ++code) wide_glyphs_[code] = DecodeGlyph(GlyphUtf8(static_cast<uint8_t>(code)));

  // ncurses gets a descriptor of its own for the terminal: its first output
  // (the alternate-screen switch among it) is sent away by KeepNormalScreen.
  own_fd_ = dup(out_fd_);
  ncurses_out_ = own_fd_ >= 0 ? fdopen(own_fd_, "w") : nullptr;
  if (ncurses_out_ == nullptr) {
    if (own_fd_ >= 0) close(own_fd_);
    own_fd_ = -1;
    return false;
  }
  term_screen_ = newterm(name, ncurses_out_, in);
  if (term_screen_ == nullptr) return false;
  set_term(term_screen_);
  lines_ = LINES;
  cols_ = COLS;
  front_.assign(kColumns * kRows, Cell{});

  // Keys are decoded elsewhere; ncurses must not look at the input (no
  // typeahead check in doupdate, no escape delay).
  typeahead(-1);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  idlok(stdscr, FALSE);
  return true;
}

void CursesDisplay::KeepNormalScreen() {
  // No alternate screen: the last screen must stay on the normal one when
  // the program has ended. newterm has already queued smcup, to go out with
  // the first refresh, and endwin would send rmcup. Blank both strings (in
  // place: ncurses reads them through its own copy of the entry), and let
  // the first refresh, with the queued switch, go to /dev/null; the next
  // one then redraws the whole screen.
  for (const char* cap : {"smcup", "rmcup"}) {
    char* s = tigetstr(const_cast<char*>(cap));
    if (s != nullptr && s != reinterpret_cast<char*>(-1)) s[0] = '\0';
  }
  // In a UTF-8 locale every glyph goes out as a Unicode character and the
  // terminal's line-drawing set is never selected, so the character-set
  // reset that some entries put before their attribute reset (ESC ( B) has
  // nothing to undo; ncurses would send it after every update that set a
  // colour. It goes out once at the start instead (below), for a terminal
  // that an earlier program left in its line-drawing set.
  bool send_ascii_set = false;
  if (utf8_) {
    char* s = tigetstr(const_cast<char*>("sgr0"));
    if (s != nullptr && s != reinterpret_cast<char*>(-1) && std::strncmp(s, "\x1b(B", 3) == 0 && s[3] != '\0') {
      std::memmove(s, s + 3, std::strlen(s + 3) + 1);
      send_ascii_set = true;
    }
  }
  int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  int keep_fd = dup(own_fd_);
  if (null_fd >= 0 && keep_fd >= 0) {
    dup2(null_fd, own_fd_);
    refresh();
    dup2(keep_fd, own_fd_);
  }
  if (null_fd >= 0) close(null_fd);
  if (keep_fd >= 0) close(keep_fd);
  clearok(curscr, TRUE);

  // Application keypad: the terminfo key strings describe this mode.
  WriteRaw(CapString("smkx"));
  if (send_ascii_set) WriteRaw("\x1b(B");
}

void CursesDisplay::SetUpColourPairs() {
  if (!has_colors() || start_color() != OK) return;
  // Pair 0 stays the terminal's default colours. Otherwise endwin would
  // blank the bottom row in the default colours, erasing the last screen's
  // bottom line.
  use_default_colors();
  if (COLORS >= 16 && COLOR_PAIRS > 128) {
    colours_ = 16;
  } else if (COLOR_PAIRS >= 64) {
    colours_ = 8;
  }
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < colours_; ++fg) {
      short pair = PairIndex(fg, bg, colours_);
      if (pair != 0) init_pair(pair, static_cast<short>(fg), static_cast<short>(bg));
    }
}

void CursesDisplay::ReadCursorStyle() {
  // Terminals that describe a cursor style (xterm and its kin) show the two
  // shapes by it; elsewhere the normal and the very visible cursor stand in.
  cursor_style_ = CapString("Ss");
  cursor_style_reset_ = CapString("Se");
  if (cursor_style_reset_.empty()) cursor_style_.clear();
}

void CursesDisplay::PrepareResetBytes() {
  std::string sgr0 = CapString("sgr0");
  reset_bytes_ = sgr0.empty() ? std::string("\x1b[0m") : sgr0;
  reset_bytes_ += CapString("cnorm");
  reset_bytes_ += CapString("rmkx");
  reset_bytes_ += cursor_style_reset_;
}

int CursesDisplay::ShownRows() const {
  // A smaller terminal keeps its last row for the notice.
  return Fits() ? kRows : std::min(kRows, lines_ - 1);
}

CursesDisplay::~CursesDisplay() { Finish(); }

void CursesDisplay::SaveTerminalModes() {
  if (term_screen_ != nullptr && !finished_) def_prog_mode();
}

void CursesDisplay::PutCell(int col, int row, const Cell& cell) {
  attr_t attr = A_NORMAL;
  short pair = 0;
  if (colours_ == 16) {
    pair = PairIndex(AnsiColour(cell.fg), AnsiColour(cell.bg & 7), 16);
  } else if (colours_ == 8) {
    pair = PairIndex(AnsiColour(cell.fg & 7), AnsiColour(cell.bg & 7), 8);
    if (cell.fg & 8) attr |= A_BOLD;
  } else if (cell.bg != 0) {
    attr |= A_REVERSE;  // a monochrome terminal: mark what has a background
  }
  if (utf8_) {
    wchar_t wc[2] = {wide_glyphs_[cell.ch], L'\0'};
    cchar_t cc;
    setcchar(&cc, wc, attr, pair, nullptr);
    mvadd_wch(row - 1, col - 1, &cc);
  } else {
    mvaddch(row - 1, col - 1, NarrowGlyph(cell.ch) | attr | COLOR_PAIR(pair));
  }
}

void CursesDisplay::ShowSizeNotice() {
  std::string notice = "terminal is " + std::to_string(cols_) + "x" + std::to_string(lines_) +
                       "; this program needs " + std::to_string(kColumns) + "x" + std::to_string(kRows);
  if (static_cast<int>(notice.size()) > cols_) notice.resize(static_cast<size_t>(cols_));
  attr_t attr = A_REVERSE;
  move(lines_ - 1, 0);
  clrtoeol();
  mvaddnstr(lines_ - 1, 0, notice.c_str(), static_cast<int>(notice.size()));
  mvchgat(lines_ - 1, 0, static_cast<int>(notice.size()), attr, 0, nullptr);
}

void CursesDisplay::Redraw(const Screen& model, bool everything) {
  bool fits = Fits();
  int shown_rows = ShownRows();
  int shown_cols = std::min(kColumns, cols_);
  for (int row = 1; row <= shown_rows; ++row) {
    for (int col = 1; col <= shown_cols; ++col) {
      const Cell& cell = model.At(col, row);
      Cell& front = front_[(row - 1) * kColumns + (col - 1)];
      if (!everything && front == cell) continue;
      PutCell(col, row, cell);
      front = cell;
    }
  }
  if (!fits && lines_ >= 1 && everything) ShowSizeNotice();

  CursorShape shape = model.GetCursorShape();
  int crow = model.CursorScreenRow();
  int ccol = model.CursorScreenCol();
  bool cursor_shown = crow >= 1 && crow <= shown_rows && ccol >= 1 && ccol <= shown_cols;
  if (!cursor_shown) shape = CursorShape::kHidden;
  if (!shape_known_ || shape != shape_shown_) {
    if (!cursor_style_.empty() && shape != CursorShape::kHidden) {
      // 2 is a steady block, 4 a steady underline.
      curs_set(1);
      WriteRaw(tiparm(cursor_style_.c_str(), shape == CursorShape::kBlock ? 2 : 4));
      cursor_styled_ = true;
    } else {
      curs_set(shape == CursorShape::kHidden ? 0 : shape == CursorShape::kBlock ? 2 : 1);
    }
    shape_shown_ = shape;
    shape_known_ = true;
  }
  if (cursor_shown) move(crow - 1, ccol - 1);
}

void CursesDisplay::Present(const Screen& model) {
  last_screen_ = &model;
  if (finished_ || term_screen_ == nullptr) return;
  if (TakeWindowChange()) Resize();
  bool everything = full_redraw_ || !have_front_;
  Redraw(model, everything);
  full_redraw_ = false;
  have_front_ = true;
  refresh();
  NoteHangUp();
}

void CursesDisplay::NoteHangUp() {
  // ncurses drops a failed write without a word; a hung-up terminal reports
  // itself to poll, whatever events are asked for.
  struct pollfd p = {out_fd_, 0, 0};
  if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) gone_ = true;
}

void CursesDisplay::Resize() {
  if (finished_ || term_screen_ == nullptr) return;
  struct winsize ws {};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
  lines_ = LINES;
  cols_ = COLS;
  erase();
  clearok(curscr, TRUE);
  full_redraw_ = true;
}

void CursesDisplay::WriteRaw(const std::string& bytes) {
  if (gone_ || out_fd_ < 0) return;
  if (!WriteAll(out_fd_, bytes.data(), bytes.size())) gone_ = true;
}

void CursesDisplay::Bell() { WriteRaw("\a"); }

void CursesDisplay::Tone(int hz, int ticks) {
  if (!linux_console_) {
    WriteRaw("\a");
    return;
  }
  if (hz <= 0 || ticks <= 0) return;
  // The Linux console's bell takes a pitch and a length; set both for this
  // ring, then give the console its default bell back. The ring already
  // started keeps the pitch and length it was given.
  int ms = static_cast<int>((ticks * 1000.0) / 18.2 + 0.5);
  if (ms > 1999) ms = 1999;  // the console ignores longer ones
  WriteRaw("\x1b[10;" + std::to_string(hz) + "]\x1b[11;" + std::to_string(ms) + "]\a\x1b[10]\x1b[11]");
}

void CursesDisplay::StopTone() {
  if (!linux_console_) return;  // a terminal's bell cannot be cut off
  // A bell of pitch 0 turns the console's tone off at once.
  WriteRaw("\x1b[10;0]\x1b[11;0]\a\x1b[10]\x1b[11]");
}

void CursesDisplay::Pause(int milliseconds) {
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long elapsed = (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
    if (elapsed >= milliseconds || PendingTermination() != 0) return;
    int rc = poll(nullptr, 0, static_cast<int>(milliseconds - elapsed));
    if (rc < 0 && errno == EINTR && last_screen_ != nullptr && WindowChangePending()) Present(*last_screen_);
    if (rc == 0) return;
  }
}

void CursesDisplay::Finish(const Screen* last) {
  if (finished_ || term_screen_ == nullptr) return;
  if (last != nullptr) Present(*last);
  // The row after the last one in use; the last row when all are in use.
  int used = 0;
  if (have_front_) {
    for (int row = kRows; row >= 1 && used == 0; --row)
      for (int col = 1; col <= kColumns; ++col)
        if (!IsBlank(front_[(row - 1) * kColumns + (col - 1)])) {
          used = row;
          break;
        }
  }
  used = std::min(used, ShownRows());
  std::string cup = CapString("cup");
  std::string sgr0 = CapString("sgr0");
  std::string cnorm = CapString("cnorm");
  std::string rmkx = CapString("rmkx");
  endwin();
  finished_ = true;
  // endwin leaves the cursor at the bottom-left; put it under the screen's
  // last used row so the shell's prompt does not overwrite the screen.
  std::string tail;
  int target = std::min(used + 1, lines_);
  if (!cup.empty()) tail += tiparm(cup.c_str(), target - 1, 0);
  tail += sgr0.empty() ? std::string("\x1b[0m") : sgr0;
  tail += cnorm;
  tail += rmkx;
  if (cursor_styled_) tail += cursor_style_reset_;
  if (used >= lines_) tail += "\r\n";
  WriteRaw(tail);
  delscreen(term_screen_);
  term_screen_ = nullptr;
  std::fclose(ncurses_out_);
  ncurses_out_ = nullptr;
}

}  // namespace console
