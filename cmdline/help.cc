// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmdline/help.h"

#include "cmdline/losses.h"
#include "cmdline/options.h"
#include "cmdline/values.h"

namespace cmdline {
namespace {

constexpr std::size_t kTextColumn = 26;

// "  -f, --frequency VALUE" padded to the text's column, or on a line of its
// own when longer, then the help.
std::string HelpLine(const OptionEntry& e, std::string_view help) {
  std::string names = "  ";
  if (e.short_name) names += "-" + std::string(1, e.short_name) + ", ";
  names += LongName(e);
  if (!e.value_name.empty()) names += " " + std::string(e.value_name);
  if (names.size() < kTextColumn) names.resize(kTextColumn, ' ');
  else names += "\n" + std::string(kTextColumn, ' ');
  return names + std::string(help) + "\n";
}

std::string SharedLines(std::initializer_list<SharedOption> options) {
  std::string text;
  for (SharedOption o : options) text += HelpLine(SharedOptions()[o], SharedOptions()[o].help);
  return text;
}

std::string ResultKeys(const Program& program) {
  std::string text, line = "   ";
  for (const Column& column : program.Results()) {
    if (line.size() + 1 + column.key.size() > 78) {
      text += line + "\n";
      line = "   ";
    }
    line += " " + std::string(column.key);
  }
  return text + line + "\n";
}

}  // namespace

std::string HelpText(const Program& program) {
  std::string text = "Usage: " + std::string(program.Name()) + " [OPTION]...\n";
  text += program.Summary();
  text += program.Interactive() ? "\nWithout options the program runs interactively, as always.\n\nInputs:\n"
                                 : "\nWithout options it writes the short help (-h).\n\nInputs:\n";
  for (const InputOption& in : program.Inputs()) {
    std::string help(in.option.help);
    if (!in.default_text.empty() && in.default_text != kNotGiven) {
      help += " (default " + std::string(in.default_text) + ")";
    }
    text += HelpLine(in.option, help);
  }
  const bool losses = program.Takes(Feature::kLosses);
  if (losses) {
    text += "\nLosses and a measurement (one value each, no list or range):\n";
    for (const OptionEntry& setting : LossSettings()) text += HelpLine(setting, setting.help);
    text += LossSettingsNote();
  }
  text +=
      "\nA numeric input takes one value, a comma list (7.0,7.1,7.2) or an inclusive\n"
      "range START:STOP:STEP (3.5:4.0:0.1), formed in decimal; lists and ranges\n"
      "mix (1,2:4:1). The rows are every combination, the frequency varying\n"
      "fastest. A value may carry a unit, in any letter case: Hz kHz MHz,\n"
      "mm cm m in ft, W kW (and pF nF, V kV, A for the capacitor). A comma\n"
      "separates values: 1.5 kW is 1.5kW, not 1,5kW. Sizes, turns and the\n"
      "frequency must be above 0, the power not below 0.\n";
  text += program.Interactive() ? "Each value is read as the dialogue reads a typed entry; a value the\n"
                                  "dialogue refuses is an error here. A word input takes a comma list too.\n"
                                : "Every value is checked before any row; a value refused is an error.\n"
                                  "A word input takes a comma list too.\n";
  text += "\nBand plan:\n";
  text += SharedLines({kBandsOption, kRegionOption, kSummaryOption});
  text +=
      "A band plan is for one loop. The table ends with a line per band and the\n"
      "capacitor the loop needs over all of them: its capacitance range, the peak\n"
      "voltage across it and the RMS loop current, for a loop matched to its feed\n"
      "line at the given power taken as PEP, with no safety margin; JSON carries\n"
      "the same as band_summary and capacitor. bandwidth_swr2_khz is the matched\n"
      "loop's bandwidth between the frequencies where its SWR rises to 2.\n"
      "\nOutput:\n";
  text += SharedLines({kFormatOption, kColumnsOption});
  text += ResultKeys(program);
  text += SharedLines({kPlotOption, kSizeOption, kColorOption, kLogOption, kHelpOption, kVersionOption});
  text += "\nThe tuning capacitor's ratings (peak_voltage_v and rms_current_a on every row):\n";
  text += SharedLines({kCapacitorRatingOption, kMarginOption, kCapacitorCurrentOption, kSplitStatorOption});
  if (program.Takes(Feature::kTuning)) {
    text += "\nWhat a capacitor tunes (in place of --frequency; one value per input):\n";
    text += SharedLines({kCapacitorOption, kStrayOption});
    text +=
        "With --capacitor, --bands (default hf) and --region choose the bands whose\n"
        "coverage is reported (full, part or none); no rows are written.\n";
    if (losses) {
      text +=
          "The loss options are refused with --capacitor: no loss changes the tuning\n"
          "capacitance, so none would change the range or the bands.\n";
    }
  }
  text += "\nThreads:\n";
  text += SharedLines({kJobsOption});
  text +=
      "\nExit status: 0 every row evaluated, 1 a row met an arithmetic fault (or a\n"
      "fault at a frequency the tuning search reports) or the output could not be\n"
      "written, 2 a usage error (nothing is written then).\n\nExamples:\n";
  text += program.Examples();
  return text;
}

std::string ShortHelp(const Program& program) {
  const std::string name(program.Name());
  std::string text = "Usage: " + name + " [OPTION]...\n";
  text += program.Interactive() ? "Without options the program runs interactively.\n\nInputs:\n" : "\nInputs:\n";
  for (const InputOption& in : program.Inputs()) {
    const OptionEntry& e = in.option;
    std::string value = in.words ? "WORD" : std::string(UnitName(e.unit));
    if (value.empty()) value = "N";
    std::string line = "  ";
    if (e.short_name) line += "-" + std::string(1, e.short_name) + ", ";
    line += LongName(e) + " " + value;
    if (line.size() < kTextColumn) line.resize(kTextColumn, ' ');
    else line += ' ';
    // The first line of its help, without the unit it repeats.
    std::string help(e.help.substr(0, e.help.find('\n')));
    if (!in.default_text.empty() && in.default_text != kNotGiven) {
      help += " (default " + std::string(in.default_text) + ")";
    }
    text += line + help + "\n";
  }
  text += "\nModes and output:\n";
  for (const TableEntry& t : OptionTable(program)) {
    if (t.group == TableEntry::Group::kInput || t.entry->brief.empty()) continue;
    // One line each: a long name leaves one blank before its text where
    // the line still fits.
    std::string line = HelpLine(*t.entry, t.entry->brief);
    const std::size_t wrap = line.find("\n" + std::string(kTextColumn, ' '));
    if (wrap != std::string::npos && wrap + 1 + t.entry->brief.size() <= 80) {
      line = line.substr(0, wrap) + " " + std::string(t.entry->brief) + "\n";
    }
    text += line;
  }
  text += "\nValues: one, a list 7,7.1 or a range 7:7.3:0.1; units such as 22mm, 1.5kW.\n";
  text += "See " + name + " --help for every option and man " + name + " for the details.\n";
  return text;
}

}  // namespace cmdline
