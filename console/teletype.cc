#include "console/teletype.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "console/glyphs.h"
#include "console/signals.h"

namespace console {
namespace {

// Buffered output is written out once it grows past this, so a long run
// into a pipe does not hold its whole output.
constexpr size_t kFlushSize = 4096;
// Bytes read from the input at a time.
constexpr size_t kReadSize = 4096;
// How long a wait for input sleeps before it looks at the signal flags
// again: a signal that lands just before the wait starts is then seen
// within this time instead of at the next line.
constexpr int kSignalCheckMs = 50;

}  // namespace

StreamDisplay::StreamDisplay(int fd) : fd_(fd), terminal_(isatty(fd) == 1) {}

StreamDisplay::~StreamDisplay() { Flush(); }

void StreamDisplay::Present(const Screen& screen) {
  (void)screen;
  Flush();
}

void StreamDisplay::Pause(int milliseconds) {
  (void)milliseconds;
  Flush();
}

void StreamDisplay::OnWrite(std::string_view pc_text) {
  size_t i = 0;
  while (i < pc_text.size()) {
    // Plain ASCII, nearly all of what the programs write, goes out as it is.
    size_t run = i;
    while (run < pc_text.size() && pc_text[run] >= 32 && pc_text[run] < 127) ++run;
    if (run > i) {
      Put(pc_text.substr(i, run - i));
      i = run;
      continue;
    }
    const auto code = static_cast<uint8_t>(pc_text[i++]);
    // Both PC blanks, 0 and 255, are a plain blank in a text file.
    Put(code == 0 || code == 255 ? std::string_view(" ") : GlyphUtf8(code));
  }
}

void StreamDisplay::OnLineEnd() { Put("\n"); }

void StreamDisplay::OnWritePlain(std::string_view text) {
  for (char c : text) {
    const auto code = static_cast<uint8_t>(c);
    if (c == '\n') {
      Put("\n");
    } else if (c == '\r' || c == '\b') {
      // Cursor moves: a stream cannot go back, and the '\n' of a "\r\n"
      // pair already ends the line.
    } else {
      Put(code == 0 || code == 255 ? std::string_view(" ") : GlyphUtf8(code));
    }
  }
}

void StreamDisplay::Put(std::string_view bytes) {
  if (gone_) return;
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushSize) Flush();
}

void StreamDisplay::Flush() {
  size_t done = 0;
  while (!gone_ && done < buffer_.size()) {
    const ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking descriptor: wait until it takes more.
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) gone_ = true;
    } else {
      gone_ = true;  // EPIPE, EIO, ENOSPC...: the reader is gone
    }
  }
  buffer_.clear();
}

Key LineKeySource::Read() {
  while (true) {
    if (const int sig = PendingTermination(); sig != 0 && !ended_) {
      ended_ = true;
      end_key_ = Key::End(128 + sig);
    }
    if (ended_) return end_key_;
    if (TakeInterrupt()) return Key::Break();
    if (next_ < buffer_.size()) {
      const char c = buffer_[next_++];
      if (after_cr_ && c == '\n') {
        after_cr_ = false;  // the LF of a CR LF pair: one line end
        continue;
      }
      after_cr_ = c == '\r';
      if (c == '\r' || c == '\n') return Key::Char('\r');
      return Key::Char(static_cast<uint8_t>(c));
    }
    if (!Fill()) {
      // A signal noted during the wait still decides how the input ends.
      if (PendingTermination() == 0 && !ended_) {
        ended_ = true;
        end_key_ = Key::End(0);
      }
    }
  }
}

bool LineKeySource::Fill() {
  while (true) {
    if (PendingTermination() != 0) return false;
    // Leave the wait for a break; Read returns it, and the rest of the
    // input stays to be read.
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, kSignalCheckMs);
    if (ready < 0 && errno != EINTR) return false;
    if (InterruptPending()) return true;
    if (ready <= 0) continue;
    const int got = ReadBlock();
    if (got < 0) continue;  // nothing after all (EINTR, EAGAIN)
    return got > 0;
  }
}

int LineKeySource::ReadBlock() {
  char block[kReadSize];
  const ssize_t n = read(fd_, block, sizeof block);
  if (n > 0) {
    buffer_.assign(block, static_cast<size_t>(n));
    next_ = 0;
    return 1;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return -1;
  return 0;  // end of file or a read error
}

void LineKeySource::SkipPairedLf() {
  if (after_cr_ && next_ < buffer_.size() && buffer_[next_] == '\n') {
    after_cr_ = false;
    ++next_;
  }
}

bool LineKeySource::Waiting() {
  if (ended_ || PendingTermination() != 0 || InterruptPending()) return true;
  SkipPairedLf();
  // A readable descriptor may hold nothing but the LF of a CR LF pair, which
  // is no key: read it (the read cannot block) and look again.
  while (next_ >= buffer_.size()) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    const int got = ReadBlock();
    if (got < 0) return false;
    if (got == 0) {
      ended_ = true;
      end_key_ = Key::End(0);
      return true;
    }
    SkipPairedLf();
  }
  return true;
}

}  // namespace console
