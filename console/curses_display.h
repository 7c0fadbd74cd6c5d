// The real-terminal display: renders the 80x25 screen model to a terminal
// through ncurses. Only cells that changed since the last Present are handed
// to ncurses, which then sends the least it can. The terminal's alternate
// screen is never used, so the program's last screen (a fault message, say)
// stays readable on the normal screen after the program ended.
//
// Keys are not read here: ncurses never reads the terminal (no getch), so
// its escape delay does not apply. The key source lives in tty_keys.h.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen.h"

struct screen;  // ncurses' SCREEN

namespace console {

// Async-signal-safe: notes a SIGWINCH. The display picks it up with
// TakeWindowChange (the key source calls back while it waits).
void NoteWindowChange();
bool TakeWindowChange();

class CursesDisplay : public Display {
 public:
  // Starts ncurses for terminal type `term` on the streams `out` and `in`
  // (newterm; `in` is never read). Fails with null and `error` set when the
  // type is unknown or cannot address the cursor. Call setlocale(LC_ALL, "")
  // before, so a UTF-8 locale shows glyphs as Unicode characters.
  static std::unique_ptr<CursesDisplay> Open(const char* term, FILE* out, FILE* in, std::string* error);
  // Whether terminfo knows `term` and it can address the cursor (no
  // output, no ncurses screen).
  static bool Usable(const char* term);

  ~CursesDisplay() override;  // Finish()
  CursesDisplay(const CursesDisplay&) = delete;
  CursesDisplay& operator=(const CursesDisplay&) = delete;

  void Present(const Screen& screen) override;
  void Bell() override;
  // The terminal bell; on the Linux console with the pitch and length set
  // for this ring and the console's own bell settings put back after it.
  void Tone(int hz, int ticks) override;
  // On the Linux console a silent bell stops a sounding tone; elsewhere a
  // bell cannot be cut off and this does nothing.
  void StopTone() override;
  // Waits, redrawing on a resize meanwhile.
  void Pause(int milliseconds) override;
  bool Gone() const override { return gone_; }

  // Re-reads the terminal's size (after SIGWINCH) and redraws everything at
  // the next Present. Present calls it itself when a change was noted.
  void Resize();
  // Presents `last` (when given), moves the cursor below the used rows,
  // resets the colours, shows the cursor and ends ncurses. Idempotent.
  void Finish(const Screen* last = nullptr);

  // ncurses puts its saved "program" modes back when it resumes; makes the
  // terminal's current modes (the key source's raw mode) those modes.
  void SaveTerminalModes();

  int Colours() const { return colours_; }
  bool Utf8() const { return utf8_; }
  // Bytes that put the terminal's pen, cursor and keypad back (SGR 0,
  // cursor visible, keypad off): what a crash handler writes.
  const std::string& ResetBytes() const { return reset_bytes_; }
  int OutputFd() const { return out_fd_; }

 private:
  CursesDisplay() = default;
  bool Start(const char* term, FILE* out, FILE* in, std::string* error);
  void Redraw(const Screen& screen, bool everything);
  void PutCell(int col, int row, const Cell& cell);
  void ShowSizeNotice();
  void WriteRaw(const std::string& bytes);

  ::screen* term_screen_ = nullptr;
  FILE* ncurses_out_ = nullptr;  // ncurses' own stream on the terminal
  int out_fd_ = -1;
  std::string cursor_style_;        // terminfo Ss: set the cursor's style
  std::string cursor_style_reset_;  // terminfo Se: the terminal's own style again
  bool cursor_styled_ = false;
  bool finished_ = false;
  bool gone_ = false;
  bool utf8_ = false;
  bool linux_console_ = false;
  int colours_ = 0;
  int lines_ = kRows;   // terminal size
  int cols_ = kColumns;
  bool full_redraw_ = true;
  bool have_front_ = false;
  std::vector<Cell> front_;  // what stdscr holds, cell by cell
  CursorShape shape_shown_ = CursorShape::kUnderline;
  bool shape_known_ = false;
  std::string reset_bytes_;
  const Screen* last_screen_ = nullptr;  // for redraws on a resize in Pause
};

}  // namespace console
