// SPDX-License-Identifier: GPL-3.0-or-later
#include "magloop/deck_output.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "cmdline/losses.h"
#include "cmdline/options.h"
#include "cmdline/run.h"
#include "cmdline/values.h"
#include "magloop/nec.h"
#include "magloop/over_ground.h"

namespace magloop {
namespace {

// NEC-2 takes a frequency list as FR cards; more than this is not a deck
// anyone runs by hand.
constexpr std::size_t kMostFrequencies = 1000;

std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted.append(text);
  quoted.push_back('\'');
  return quoted;
}

// The deck's refusal, or the deck's loop and frequencies.
struct DeckRequest {
  std::string error;
  Loop loop;
  std::vector<double> frequencies_hz;
  GroundSetting ground;
};

DeckRequest Read(const MagloopProgram& program, std::span<const char* const> args) {
  DeckRequest request;
  cmdline::ReadOptions read = cmdline::ParseArguments(program, args);
  if (!read.error.empty()) return {read.error, {}, {}, {}};
  const cmdline::GivenOptions& given = read.given;
  const cmdline::SharedOption others[] = {cmdline::kBandsOption,  cmdline::kSummaryOption, cmdline::kColumnsOption,
                                          cmdline::kPlotOption,   cmdline::kSizeOption,    cmdline::kColorOption,
                                          cmdline::kLogOption,    cmdline::kCapacitorOption, cmdline::kStrayOption,
                                          cmdline::kRegionOption};
  const auto shared = cmdline::SharedOptions();
  for (cmdline::SharedOption o : others) {
    if (given.Has(o)) return {"--format nec writes the loop's deck; " + cmdline::LongName(shared[o]) + " does not go with it", {}, {}, {}};
  }
  const auto losses = cmdline::LossSettings();
  for (std::size_t i = 0; i < given.losses.size(); ++i) {
    if (given.losses[i]) {
      return {"--format nec writes the loop's deck; " + cmdline::LongName(losses[i]) + " does not go with it", {}, {}, {}};
    }
  }
  const auto inputs = program.Inputs();
  std::vector<cmdline::ValueList> lists;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string name = cmdline::LongName(inputs[i].option);
    std::string argument;
    if (given.inputs[i]) {
      argument = *given.inputs[i];
    } else if (inputs[i].default_text.empty()) {
      return {name + " is missing", {}, {}, {}};
    } else {
      argument = std::string(inputs[i].default_text);
    }
    std::string reason;
    std::optional<cmdline::ValueList> list;
    if (inputs[i].words) {
      list.emplace();
      list->AddText(argument);
    } else {
      list = cmdline::ExpandValues(argument, inputs[i].option.unit, kMostFrequencies, &reason);
      if (!list) return {name + " " + Quoted(argument) + ": " + reason, {}, {}, {}};
    }
    if (i == kFrequencyInput) {
      if (list->size() > kMostFrequencies) {
        return {name + " " + Quoted(argument) + ": at most " + std::to_string(kMostFrequencies) + " frequencies", {}, {}, {}};
      }
    } else if (list->size() != 1 || argument.find(',') != std::string::npos) {
      return {name + " " + Quoted(argument) + ": --format nec writes one loop; give one value", {}, {}, {}};
    }
    cmdline::ValueList checked;
    for (std::size_t k = 0; k < list->size(); ++k) {
      std::string text = list->Text(k);
      const std::string typed = text;
      if (std::optional<std::string> why = program.Check(i, text)) {
        return {name + " " + Quoted(typed) + ": " + *why, {}, {}, {}};
      }
      checked.AddText(text);
    }
    lists.push_back(std::move(checked));
  }
  if (std::optional<std::string> why = program.CheckTogether(lists)) return {*why, {}, {}, {}};
  std::vector<std::string> texts;
  for (const cmdline::ValueList& l : lists) texts.push_back(l.Text(0));
  std::vector<const std::string*> pointers;
  for (const std::string& t : texts) pointers.push_back(&t);
  request.loop = LoopOfTexts(pointers);
  request.ground = GroundOfTexts(pointers);
  for (std::size_t k = 0; k < lists[kFrequencyInput].size(); ++k) {
    request.frequencies_hz.push_back(std::stod(lists[kFrequencyInput].Text(k)) * 1e6);
  }
  return request;
}

}  // namespace

bool AsksForDeck(std::span<const char* const> args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--format=nec") return true;
    if (a == "--format" && i + 1 < args.size() && std::string_view(args[i + 1]) == "nec") return true;
  }
  return false;
}

int WriteDeck(MagloopProgram& program, std::span<const char* const> args, std::FILE* out, std::FILE* err) {
  const std::string name(program.Name());
  DeckRequest request = Read(program, args);
  if (!request.error.empty()) {
    std::fprintf(err, "%s: %s (see %s --help)\n", name.c_str(), request.error.c_str(), name.c_str());
    return cmdline::kExitUsage;
  }
  NecDeck deck;
  if (request.ground.ground.kind == GroundKind::kFreeSpace) {
    deck = WriteNecDeck(request.loop, request.frequencies_hz);
  } else {
    // Over a ground: the perfectly conducting loop whose input resistance
    // and average gain over the sky split into sky and ground shares.
    deck.text = GroundNecDeck(request.loop, request.ground, request.frequencies_hz);
  }
  for (const std::string& w : deck.warnings) std::fprintf(err, "%s: warning: %s\n", name.c_str(), w.c_str());
  errno = 0;
  bool written = std::fputs(deck.text.c_str(), out) >= 0;
  if (std::fflush(out) == 0 && written && !std::ferror(out)) return cmdline::kExitOk;
  const int error = errno != 0 ? errno : EIO;
  if (error == EPIPE) return cmdline::kExitOk;
  std::fprintf(err, "%s: cannot write the output: %s\n", name.c_str(), std::strerror(error));
  return cmdline::kExitFault;
}

}  // namespace magloop
