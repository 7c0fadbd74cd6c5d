// SPDX-License-Identifier: GPL-3.0-or-later
// The scripted console backend for tests and benchmarks: keys from a script,
// every cell readable through the model, the stream of writes, bells, tones
// and pauses recorded.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace console {

// Parses a key script. Plain characters stand for themselves ("\r" is Enter,
// "\x1b" is Esc); names in angle brackets stand for the other keys:
//   <Enter> <Tab> <BS> <Esc> <lt> (a '<')
//   <Up> <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del>
//   <F1>..<F12> <ShiftTab> <CtrlLeft> <CtrlRight> <CtrlHome> <CtrlEnd>
//   <CtrlPgUp> <CtrlPgDn> <CtrlPrtSc> <AltA>..<AltZ> <Alt0>..<Alt9>
//   <ShiftF1> <CtrlF1> <AltF1> (and the other function keys likewise)
//   <Ctrl-A>..<Ctrl-Z> <Ctrl-]> <Ctrl-\> (the control characters)
//   <Ch:NNN> (character code NNN) <Scan:NNN> (scan code NNN)
//   <Break> (the break key) <EndOfInput> (the input ends here)
//   <Wait> (the keys after it are typed only once the program waits; a
//           discard of type-ahead stops there)
// Unknown names are a programming error in the test: they throw.
struct ScriptItem {
  bool wait = false;  // a <Wait> marker rather than a key
  Key key;
};
std::vector<ScriptItem> ParseScript(std::string_view script);

class ScriptedConsole : public KeySource, public Display {
 public:
  explicit ScriptedConsole(std::string_view script = {});

  void Append(std::string_view script);
  void SetInputRedirected(bool on) { input_redirected_ = on; }
  void SetOutputRedirected(bool on) { output_redirected_ = on; }

  // The console the program under test runs on.
  Console& console() { return console_; }
  const Screen& screen() const { return console_.screen(); }

  // KeySource. When the script runs out, Read returns Key::End(0).
  Key Read() override;
  bool Waiting() override;
  void Discard() override;
  bool InputRedirected() const override { return input_redirected_; }

  // Display.
  void Present(const Screen& screen) override;
  void Bell() override { ++bells_; events_.push_back("bell"); }
  void Tone(int hz, int ticks) override;
  void StopTone() override { events_.push_back("stop-tone"); }
  void Pause(int milliseconds) override;
  void OnClear() override { events_.push_back("clear"); }
  void OnWrite(std::string_view pc_text) override { stream_ += pc_text; }
  void OnLineEnd() override { stream_ += "<LE>"; }
  void OnWritePlain(std::string_view text) override {
    stream_ += "<P>";
    stream_ += text;
  }
  // The entry's line as a stream takes it: once, whole.
  void OnEntryTaken(std::string_view line) override { stream_ += line; }
  // A redirected scripted output stands for a file: plain lines too.
  bool OutputRedirected() const override { return output_redirected_; }
  bool PlainOutput() const override { return output_redirected_; }

  // What was recorded.
  int bells() const { return bells_; }
  struct ToneEvent { int hz, ticks; };
  const std::vector<ToneEvent>& tones() const { return tones_; }
  // Bells, tones, stops, pauses, clears, and "read" for every key read, in
  // order: "bell", "tone 400 15", "stop-tone", "pause 100", "clear", "read".
  const std::vector<std::string>& events() const { return events_; }
  size_t KeysLeft() const { return script_.size() - next_; }
  // Everything written, in order: the text of each write, "<LE>" for a line
  // end and "<P>" before the text of each plain write; of an entry's line
  // only the line as it was taken, as a stream gets it. It keeps what the
  // screen has scrolled away or a one-row window has blanked.
  const std::string& stream() const { return stream_; }
  void ClearStream() { stream_.clear(); }

  // Called with the screen each time the program waits for a key, before the
  // key is taken (for looking at intermediate screens).
  void OnRead(std::function<void(const Screen&)> hook) { on_read_ = std::move(hook); }

 private:
  Console console_{*this, *this};
  std::vector<ScriptItem> script_;
  size_t next_ = 0;
  bool ended_ = false;
  bool input_redirected_ = false;
  bool output_redirected_ = false;
  int bells_ = 0;
  std::vector<ToneEvent> tones_;
  std::vector<std::string> events_;
  std::string stream_;
  std::function<void(const Screen&)> on_read_;
};

}  // namespace console
