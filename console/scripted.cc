// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/scripted.h"

#include <map>
#include <stdexcept>

namespace console {
namespace {

const std::map<std::string, Key, std::less<>>& NamedKeys() {
  static const std::map<std::string, Key, std::less<>> keys = [] {
    std::map<std::string, Key, std::less<>> k{
        {"Enter", Key::Char(13)},           {"Tab", Key::Char(9)},
        {"BS", Key::Char(8)},               {"Esc", Key::Char(27)},
        {"lt", Key::Char('<')},             {"Up", Key::Scan(scan::kUp)},
        {"Down", Key::Scan(scan::kDown)},   {"Left", Key::Scan(scan::kLeft)},
        {"Right", Key::Scan(scan::kRight)}, {"Home", Key::Scan(scan::kHome)},
        {"End", Key::Scan(scan::kEnd)},     {"PgUp", Key::Scan(scan::kPgUp)},
        {"PgDn", Key::Scan(scan::kPgDn)},   {"Ins", Key::Scan(scan::kIns)},
        {"Del", Key::Scan(scan::kDel)},     {"ShiftTab", Key::Scan(scan::kShiftTab)},
        {"CtrlLeft", Key::Scan(scan::kCtrlLeft)},   {"CtrlRight", Key::Scan(scan::kCtrlRight)},
        {"CtrlHome", Key::Scan(scan::kCtrlHome)},   {"CtrlEnd", Key::Scan(scan::kCtrlEnd)},
        {"CtrlPgUp", Key::Scan(scan::kCtrlPgUp)},   {"CtrlPgDn", Key::Scan(scan::kCtrlPgDn)},
        {"CtrlPrtSc", Key::Scan(scan::kCtrlPrtSc)}, {"Break", Key::Break()},
        {"EndOfInput", Key::End(0)},        {"F11", Key::Scan(scan::kF11)},
        {"F12", Key::Scan(scan::kF12)},     {"ShiftF11", Key::Scan(scan::kShiftF11)},
        {"ShiftF12", Key::Scan(scan::kShiftF12)}, {"CtrlF11", Key::Scan(scan::kCtrlF11)},
        {"CtrlF12", Key::Scan(scan::kCtrlF12)},   {"AltF11", Key::Scan(scan::kAltF11)},
        {"AltF12", Key::Scan(scan::kAltF12)},
    };
    for (int i = 0; i < 10; ++i) {
      const std::string n = std::to_string(i + 1);
      k["F" + n] = Key::Scan(static_cast<uint8_t>(scan::kF1 + i));
      k["ShiftF" + n] = Key::Scan(static_cast<uint8_t>(scan::kShiftF1 + i));
      k["CtrlF" + n] = Key::Scan(static_cast<uint8_t>(scan::kCtrlF1 + i));
      k["AltF" + n] = Key::Scan(static_cast<uint8_t>(scan::kAltF1 + i));
    }
    // Alt with a letter: the scan code of the letter's key on the PC keyboard.
    static constexpr std::string_view kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static constexpr uint8_t kFirst[] = {scan::kAltQ, scan::kAltA, scan::kAltZ};
    for (int r = 0; r < 3; ++r)
      for (size_t i = 0; i < kRows[r].size(); ++i)
        k[std::string("Alt") + kRows[r][i]] = Key::Scan(static_cast<uint8_t>(kFirst[r] + i));
    for (int d = 1; d <= 9; ++d) k["Alt" + std::to_string(d)] = Key::Scan(static_cast<uint8_t>(scan::kAlt1 + d - 1));
    k["Alt0"] = Key::Scan(scan::kAlt1 + 9);
    for (char c = 'A'; c <= 'Z'; ++c) k[std::string("Ctrl-") + c] = Key::Char(static_cast<uint8_t>(c - 'A' + 1));
    k["Ctrl-\\"] = Key::Char(28);
    k["Ctrl-]"] = Key::Char(29);
    return k;
  }();
  return keys;
}

int ParseCode(std::string_view digits, std::string_view name) {
  int value = 0;
  if (digits.empty()) throw std::invalid_argument("bad key name <" + std::string(name) + ">");
  for (char c : digits) {
    if (c < '0' || c > '9') throw std::invalid_argument("bad key name <" + std::string(name) + ">");
    value = value * 10 + (c - '0');
  }
  if (value > 255) throw std::invalid_argument("key code above 255 in <" + std::string(name) + ">");
  return value;
}

}  // namespace

std::vector<ScriptItem> ParseScript(std::string_view script) {
  std::vector<ScriptItem> items;
  for (size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    if (c != '<') {
      items.push_back({false, Key::Char(static_cast<uint8_t>(c))});
      continue;
    }
    const size_t close = script.find('>', i + 1);
    if (close == std::string_view::npos) throw std::invalid_argument("unclosed '<' in key script");
    const std::string_view name = script.substr(i + 1, close - i - 1);
    i = close;
    if (name == "Wait") {
      items.push_back({true, {}});
    } else if (name.starts_with("Ch:")) {
      items.push_back({false, Key::Char(static_cast<uint8_t>(ParseCode(name.substr(3), name)))});
    } else if (name.starts_with("Scan:")) {
      items.push_back({false, Key::Scan(static_cast<uint8_t>(ParseCode(name.substr(5), name)))});
    } else {
      const auto& keys = NamedKeys();
      const auto it = keys.find(name);
      if (it == keys.end()) throw std::invalid_argument("unknown key name <" + std::string(name) + ">");
      items.push_back({false, it->second});
    }
  }
  return items;
}

ScriptedConsole::ScriptedConsole(std::string_view script) { Append(script); }

void ScriptedConsole::Append(std::string_view script) {
  for (const ScriptItem& item : ParseScript(script)) script_.push_back(item);
}

Key ScriptedConsole::Read() {
  events_.push_back("read");
  if (on_read_) on_read_(console_.screen());
  while (!ended_ && next_ < script_.size()) {
    const ScriptItem& item = script_[next_++];
    if (item.wait) continue;
    if (item.key.kind == Key::Kind::kEnd) ended_ = true;
    return item.key;
  }
  ended_ = true;
  return Key::End(0);
}

bool ScriptedConsole::Waiting() {
  return !ended_ && next_ < script_.size() && !script_[next_].wait;
}

void ScriptedConsole::Discard() {
  while (next_ < script_.size() && !script_[next_].wait) {
    if (script_[next_].key.kind == Key::Kind::kEnd) return;  // the end is not a key to drop
    ++next_;
  }
}

void ScriptedConsole::Present(const Screen&) {}

void ScriptedConsole::Tone(int hz, int ticks) {
  tones_.push_back({hz, ticks});
  events_.push_back("tone " + std::to_string(hz) + " " + std::to_string(ticks));
}

void ScriptedConsole::Pause(int milliseconds) { events_.push_back("pause " + std::to_string(milliseconds)); }

}  // namespace console
