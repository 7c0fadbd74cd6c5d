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
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/screen.h"

struct screen;  // ncurses' SCREEN

namespace console {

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
  // Set when a write failed or, after an update, the terminal hung up.
  bool Gone() const override { return gone_; }
  int GoneStatus() const override { return 129; }

  // The one-line message for a terminal type this display cannot drive.
  static std::string CannotDrive(std::string_view term);

  // Re-reads the terminal's size (after SIGWINCH) and redraws everything at
  // the next Present. Present calls it itself when a change was noted.
  void Resize();
  // Presents `last` (when given), moves the cursor below the used rows,
  // resets the colours, shows the cursor and ends ncurses. Idempotent.
  void Finish(const Screen* last = nullptr);

  // ncurses puts its saved "program" modes back when it resumes; makes the
  // terminal's current modes (the key source's raw mode) those modes.
  void SaveTerminalModes();

  // Bytes that put the terminal's pen, cursor and keypad back (SGR 0,
  // cursor visible, keypad off): what a crash handler writes.
  const std::string& ResetBytes() const { return reset_bytes_; }

 private:
  CursesDisplay() = default;
  // The start, step by step: ncurses on a descriptor of its own, the normal
  // screen kept (no alternate screen), the colour pairs, the terminal's
  // cursor style, and the bytes that put the terminal back.
  bool Start(const char* term, FILE* out, FILE* in, std::string* error);
  bool OpenScreen(const char* name, FILE* out, FILE* in);
  void KeepNormalScreen();
  void SetUpColourPairs();
  void ReadCursorStyle();
  void PrepareResetBytes();

  // Whether the whole 80x25 screen fits the terminal; the model rows shown.
  bool Fits() const { return lines_ >= kRows && cols_ >= kColumns; }
  int ShownRows() const;
  void Redraw(const Screen& screen, bool everything);
  void PutCell(int col, int row, const Cell& cell);
  void ShowSizeNotice();
  void WriteRaw(const std::string& bytes);
  void NoteHangUp();

  ::screen* term_screen_ = nullptr;
  FILE* ncurses_out_ = nullptr;  // ncurses' own stream on the terminal
  int out_fd_ = -1;
  int own_fd_ = -1;              // ncurses_out_'s descriptor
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
  wchar_t wide_glyphs_[256] = {};        // PC code -> the glyph's code point
};

}  // namespace console
