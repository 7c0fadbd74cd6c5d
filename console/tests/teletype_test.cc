// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/teletype.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "console/colours.h"
#include "console/signals.h"
#include "console/tests/test_support.h"

namespace console {

namespace {

using Keys = std::vector<Key>;

constexpr Key C(uint8_t c) { return Key::Char(c); }
constexpr Key kEnter = Key::Char(13);

struct Pipe {
  int read_fd = -1, write_fd = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    read_fd = fds[0];
    write_fd = fds[1];
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void Write(std::string_view s) {
    EXPECT_EQ(write(write_fd, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  void CloseRead() {
    if (read_fd >= 0) close(read_fd);
    read_fd = -1;
  }
  void CloseWrite() {
    if (write_fd >= 0) close(write_fd);
    write_fd = -1;
  }
  // Everything written so far (the writer has flushed).
  std::string ReadAvailable() {
    std::string out;
    pollfd p{read_fd, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      char buf[4096];
      const ssize_t n = read(read_fd, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
};

// A temporary file holding `content`, opened for reading.
struct TempFile {
  int fd = -1;
  explicit TempFile(std::string_view content) {
    char name[] = "/tmp/teletype_test_XXXXXX";
    fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    unlink(name);
    EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    lseek(fd, 0, SEEK_SET);
  }
  ~TempFile() { close(fd); }
};

Keys ReadKeys(KeySource& source, size_t count) {
  Keys out;
  for (size_t i = 0; i < count; ++i) out.push_back(source.Read());
  return out;
}

class LineKeySourceTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSignalFlags(); }
  void TearDown() override { ResetSignalFlags(); }
};

TEST_F(LineKeySourceTest, LineEndsFromFiles) {
  struct Case { std::string_view content; Keys keys; const char* what; };
  const Case kCases[] = {
      {"ab\ncd\n", {C('a'), C('b'), kEnter, C('c'), C('d'), kEnter, Key::End()}, "LF"},
      {"ab\r\ncd\r\n", {C('a'), C('b'), kEnter, C('c'), C('d'), kEnter, Key::End()}, "CR LF is one line end"},
      {"ab\rcd\r", {C('a'), C('b'), kEnter, C('c'), C('d'), kEnter, Key::End()}, "lone CR"},
      {"a\r\r\n\n\rb", {C('a'), kEnter, kEnter, kEnter, kEnter, C('b'), Key::End()}, "CR, CR LF, LF, CR: four empty lines"},
      {"7.1\n14", {C('7'), C('.'), C('1'), kEnter, C('1'), C('4'), Key::End()}, "end of file mid-line"},
      {"", {Key::End()}, "empty file"},
      {"\t\x1b\xe9\n", {C(9), C(27), C(0xE9), kEnter, Key::End()}, "other bytes pass as they are"},
  };
  for (const Case& c : kCases) {
    TempFile file(c.content);
    LineKeySource source(file.fd);
    EXPECT_TRUE(source.InputRedirected());
    EXPECT_EQ(ReadKeys(source, c.keys.size()), c.keys) << c.what;
    // The end stays the end.
    EXPECT_EQ(source.Read(), Key::End()) << c.what;
    EXPECT_TRUE(source.Waiting()) << c.what;
  }
}

TEST_F(LineKeySourceTest, PipeDeliversLinesAsTheyComeAndPairsCrLfAcrossReads) {
  Pipe pipe;
  LineKeySource source(pipe.read_fd);
  EXPECT_FALSE(source.Waiting());
  pipe.Write("5\r");
  EXPECT_TRUE(source.Waiting());
  EXPECT_EQ(ReadKeys(source, 2), (Keys{C('5'), kEnter}));
  // Only the LF of the CR LF pair is left: no key waits.
  pipe.Write("\n");
  EXPECT_FALSE(source.Waiting());
  pipe.Write("6");
  // Discard keeps redirected input: every line is read in turn.
  source.Discard();
  pipe.CloseWrite();
  EXPECT_EQ(ReadKeys(source, 3), (Keys{C('6'), Key::End(), Key::End()}));
}

TEST_F(LineKeySourceTest, SignalsBecomeBreakAndEnd) {
  TempFile file("12\n");
  LineKeySource source(file.fd);
  EXPECT_EQ(source.Read(), C('1'));
  NoteInterrupt();
  EXPECT_TRUE(source.Waiting());
  EXPECT_EQ(source.Read(), Key::Break());
  // The break is taken once; the input goes on where it was.
  EXPECT_EQ(source.Read(), C('2'));
  NoteTermination(SIGTERM);
  NoteTermination(SIGHUP);  // the first one noted counts
  EXPECT_EQ(ReadKeys(source, 2), (Keys{Key::End(128 + SIGTERM), Key::End(128 + SIGTERM)}));
}

TEST_F(LineKeySourceTest, SignalEndsAWaitOnAnEmptyPipe) {
  Pipe pipe;
  LineKeySource source(pipe.read_fd);
  // The flag is set while (or before) Read waits; either way the wait ends
  // with the break, and with nothing written there is no other way out.
  std::thread interrupter([] { NoteInterrupt(); });
  EXPECT_EQ(source.Read(), Key::Break());
  interrupter.join();
  std::thread terminator([] { NoteTermination(SIGHUP); });
  EXPECT_EQ(source.Read(), Key::End(128 + SIGHUP));
  terminator.join();
}

TEST(StreamDisplayTest, WritesGlyphsAndLineEnds) {
  Pipe pipe;
  StreamDisplay display(pipe.write_fd);
  EXPECT_TRUE(display.OutputRedirected());
  display.OnWrite("Q = 1\x01\x0d\x1b\x7f\x80\xe3");
  display.OnLineEnd();
  display.OnWrite(std::string_view("\0\xff|", 3));
  display.OnClear();
  display.Bell();
  display.Tone(400, 15);
  display.OnLineEnd();
  // Nothing goes out before a flush.
  EXPECT_EQ(pipe.ReadAvailable(), "");
  display.Present(Screen());
  EXPECT_EQ(pipe.ReadAvailable(), "Q = 1\u263A\u266A\u2190\u2302\u00C7\u03C0\n  |\n");
}

// A pseudo-terminal of `cols` columns; the display writes to its slave
// side, the test reads the master.
struct Pty {
  int master = -1, slave = -1;
  explicit Pty(int cols) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave, 0);
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = static_cast<unsigned short>(cols);
    ioctl(master, TIOCSWINSZ, &size);
    struct termios modes;
    tcgetattr(slave, &modes);
    modes.c_oflag &= ~OPOST;  // the bytes as written
    tcsetattr(slave, TCSANOW, &modes);
  }
  ~Pty() {
    close(slave);
    close(master);
  }
  std::string ReadAvailable() {
    std::string out;
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      char buf[4096];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
};

// One entry after the text "P? ", edited step by step: what a 20-column
// terminal gets at each key wait, and what a file gets.
TEST(StreamDisplayTest, EntryRowRewrittenOnATerminalTakenWholeIntoAFile) {
  struct Step {
    std::string_view line;
    size_t cursor;
    bool taken;
    std::string_view terminal;  // bytes at the next key wait (or at the taking)
  };
  const Step kSteps[] = {
      {"1", 1, false, "1"},                          // typed at the end: just the character
      {"12", 2, false, "2"},
      {"12", 2, false, ""},                          // no change, nothing sent
      {"12", 1, false, "\rP? 12\rP? 1"},             // Left: again up to the cursor
      {"2", 0, false, "\rP? 2 \rP? "},               // a blank over the shorter line
      {"2\x01", 2, false, "\rP? 2\u263A"},          // a control character as its glyph
      // 19 columns, the cursor in the 20th: the most that fits.
      {"2\x01" "3456789abcdefg", 16, false, "3456789abcdefg"},
      {"2\x01" "3456789abcdefgh", 17, false, ""},  // text in the last column: left alone
      // Fits again: blanks over the rest of what the row shows, then back.
      {"2\x01" "3456789abcd", 13, false, "\rP? 2\u263A3456789abcd   \rP? 2\u263A3456789abcd"},
      {"2\x01" "3456789abcdefgh", 17, true, "\rP? 2\u263A3456789abcdefgh"},  // taken: whole, to wrap
  };
  Pty pty(20);
  Pipe pipe;
  StreamDisplay terminal(pty.slave);
  StreamDisplay file(pipe.write_fd);
  EXPECT_FALSE(terminal.OutputRedirected());
  EXPECT_TRUE(terminal.PlainOutput());
  for (StreamDisplay* d : {&terminal, &file}) {
    d->OnWrite("P? ");
    d->Present(Screen());
  }
  EXPECT_EQ(pty.ReadAvailable(), "P? ");
  EXPECT_EQ(pipe.ReadAvailable(), "P? ");
  for (const Step& step : kSteps) {
    for (StreamDisplay* d : {&terminal, &file}) {
      if (step.taken) d->OnEntryTaken(step.line);
      else d->OnEntryChanged(step.line, step.cursor);
      d->Present(Screen());
    }
    EXPECT_EQ(pty.ReadAvailable(), step.terminal) << step.line << " at " << step.cursor;
    if (!step.taken) {
      EXPECT_EQ(pipe.ReadAvailable(), "") << "a file gets no edits";
    }
  }
  EXPECT_EQ(pipe.ReadAvailable(), "2\u263A3456789abcdefgh");
  // The next entry starts from the row as the taken line left it.
  for (StreamDisplay* d : {&terminal, &file}) {
    d->OnLineEnd();
    d->OnWrite("Q? ");
    d->OnEntryChanged("7", 1);
    d->Present(Screen());
  }
  EXPECT_EQ(pty.ReadAvailable(), "\nQ? 7");
  EXPECT_EQ(pipe.ReadAvailable(), "\nQ? ");
}

TEST(StreamDisplayTest, BellOnlyOnATerminal) {
  Pty pty(80);
  StreamDisplay terminal(pty.slave);
  terminal.Bell();
  terminal.Tone(400, 15);
  terminal.StopTone();
  terminal.Flush();
  EXPECT_EQ(pty.ReadAvailable(), "\a\a");
  // Into a pipe: WritesGlyphsAndLineEnds above.
}

long long MonotonicMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The fault stop's pause before its key wait is a real one on a terminal,
// and a termination signal cuts it short.
TEST(StreamDisplayTest, PauseWaitsOnATerminal) {
  ResetSignalFlags();
  Pty pty(80);
  StreamDisplay terminal(pty.slave);
  terminal.OnWrite("x");
  long long start = MonotonicMs();
  terminal.Pause(150);
  EXPECT_GE(MonotonicMs() - start, 150);
  EXPECT_EQ(pty.ReadAvailable(), "x");  // flushed first
  NoteTermination(SIGTERM);
  start = MonotonicMs();
  terminal.Pause(60000);
  EXPECT_LT(MonotonicMs() - start, 30000);
  ResetSignalFlags();
}

TEST(StreamDisplayTest, NoControlByteForAnyCode) {
  Pipe pipe;
  StreamDisplay display(pipe.write_fd);
  std::string all;
  for (int code = 0; code < 256; ++code) all.push_back(static_cast<char>(code));
  display.OnWrite(all);
  display.OnWritePlain(all);
  display.Flush();
  const std::string out = pipe.ReadAvailable();
  // The plain output's "\n" is its only control byte.
  size_t newlines = 0;
  for (char c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '\n') {
      ++newlines;
    } else {
      EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "byte " << int(b);
    }
  }
  EXPECT_EQ(newlines, 1u);
}

TEST(StreamDisplayTest, PlainTextLineEnds) {
  struct Case { std::string_view text; std::string_view out; const char* what; };
  const Case kCases[] = {
      {"Runtime error 200\r\n", "Runtime error 200\n", "CR LF"},
      {"a\nb\n", "a\nb\n", "LF"},
      {"abc\rxy\b\bz", "abcxyz", "lone CR and backspace dropped"},
      {"\x07!", "\u2022!", "BEL is its glyph"},
  };
  for (const Case& c : kCases) {
    Pipe pipe;
    {
      StreamDisplay display(pipe.write_fd);
      display.OnWritePlain(c.text);
    }  // the destructor flushes
    EXPECT_EQ(pipe.ReadAvailable(), c.out) << c.what;
  }
}

TEST(StreamDisplayTest, ConsoleWritesThroughTheStream) {
  Pipe pipe;
  TempFile input("3\n");
  LineKeySource keys(input.fd);
  StreamDisplay display(pipe.write_fd);
  Console console(keys, display);
  console.SetColours(console::kYellow, console::kBlue);
  console.Clear();
  console.Write("Selection  = ? ");
  EXPECT_EQ(console.ReadKey(), C('3'));
  console.LineEnd();
  console.Pause(100);  // the view is up to date before a pause
  EXPECT_EQ(pipe.ReadAvailable(), "Selection  = ? \n");
}

TEST(StreamDisplayTest, ClosedPipeMakesTheDisplayGone) {
  std::signal(SIGPIPE, SIG_IGN);
  Pipe pipe;
  pipe.CloseRead();
  StreamDisplay display(pipe.write_fd);
  display.OnWrite("abc");
  EXPECT_FALSE(display.Gone());
  display.Flush();
  EXPECT_TRUE(display.Gone());
  // Later output is dropped, however much.
  display.OnWrite(std::string(100000, 'x'));
  display.OnLineEnd();
  display.Flush();
  EXPECT_TRUE(display.Gone());

  // A console on a gone display ends the input at the next key read.
  TempFile input("1\n");
  LineKeySource keys(input.fd);
  Console console(keys, display);
  EXPECT_EQ(console.ReadKey(), Key::End());
}

TEST(StreamDisplayTest, LargeOutputIsWrittenWithoutAnExplicitFlush) {
  std::signal(SIGPIPE, SIG_IGN);
  Pipe pipe;
  pipe.CloseRead();
  StreamDisplay display(pipe.write_fd);
  // Enough to pass the buffer limit: the write fails on its own.
  for (int i = 0; i < 200; ++i) display.OnWrite(" Inductivity of loop     (uH) =");
  EXPECT_TRUE(display.Gone());
}

}  // namespace
}  // namespace console
