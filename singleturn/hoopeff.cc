// SPDX-License-Identifier: GPL-3.0-or-later
#include "singleturn/hoopeff.h"

#include <string_view>

#include "console/colours.h"
#include "singleturn/fault_stop.h"
#include "singleturn/line_input.h"
#include "singleturn/loop_model.h"
#include "singleturn/real.h"
#include "singleturn/write_real.h"

namespace singleturn {
namespace {

using console::kBlack;
using console::kBlue;
using console::kGreen;
using console::kLightCyan;
using console::kLightGreen;
using console::kLightGrey;
using console::kLightMagenta;
using console::kRed;
using console::kWhite;
using console::kYellow;

// Screen regions as left, top, right, bottom.
struct Region {
  int left, top, right, bottom;
};
constexpr Region kTitleRow{1, 1, 80, 1};
constexpr Region kIntroArea{1, 2, 80, 23};
constexpr Region kUnitsRow{1, 24, 80, 24};
constexpr Region kPromptRow{1, 25, 80, 25};
constexpr Region kDataPanel{1, 1, 80, 7};
constexpr Region kResultsPanel{1, 8, 80, 24};
constexpr Region kWholeScreen{1, 1, 80, 25};

// The title row must stay within 79 columns: a character in column 80 would
// move the cursor on and scroll the one-row window blank.
constexpr std::string_view kTitle =
    " Program Name: HOOPEFF.EXE   written by the magloop project, December 2026";
static_assert(kTitle.size() <= 79);

constexpr std::string_view kIntroText[] = {
    " For given perimeter, conductor diameter and height above ground this program",
    " computes the radiating efficiency and other characteristics of single-turn,",
    " transmitting loop antennas of various regular shapes over a range of operating",
    " frequencies. The program applies to perimeters of half-wavelength or smaller.",
    "",
    " Assumptions:- main loop conductor is untarnished copper, operating frequency",
    " is at least 100 kHz, the loop is in a vertical plane spaced 1 diameter or more",
    " away from other conductors, with ordinary compacted garden soil beneath it.",
    "",
    " There are two methods of coupling the main loop to the feeder: either via",
    " a small internal inductively-coupled loop or via a ferrite-cored transformer",
    " of suitable grade such that the main loop needs only one turn and the feeder",
    " winding has a reactance 2 or 3 times the feedline impedance. Final adjustment",
    " of the coupling loop may be made by changing its diameter or by rotating with",
    " respect to the plane of the main loop. Coupling loop or transformer should be",
    " fitted approximately opposite the tuning capacitor. The diameter of wire used",
    " for the coupling loop need be no greater than needed to make self-supporting.",
    " It is adviseable to insulate the main loop from coaxial feedline.",
    "",
    " There is little to be gained in efficiency by increasing main loop conductor",
    " diameter when its resistance is already less than earth proximity resistance.",
    " The computed loss relative to ideal applies equally to transmit and receive.",
};
static_assert(std::size(kIntroText) == 22);

constexpr std::string_view kUnitsReminder =
    "        Take care with measurement units when entering and reading data.";
constexpr std::string_view kIntroPrompt = " C(ontinue) or Q(uit program) ....   ";

constexpr std::string_view kDataLabels[] = {
    " S.  Shape of loop ...................................",
    " P.  Perimeter or circumference of main loop, metres .",
    " D.  Diameter of loop conductor, mm ..................",
    " H.  Height of lowest part of loop above earth, metres",
    " F.  Frequency of operation, megahertz ...............",
    " T.  Transmitter output power, watts .................",
};

constexpr std::string_view kResultsLabels[] = {
    "",
    "    Electrical length of loop ...              wavelengths at operating freq.",
    "    Inductance of main loop .....              micro-henrys",
    "    Coupling loop diameter ......              metres to match to 50-ohm feeder",
    "    Turns ratio on coupling xfmr.              to 1   ..   ..  ..   ..     ..",
    "    Tuning capacitor setting ....              pico-farads at resonance",
    "    Current in main loop ........              amperes rms, opposite capacitor",
    "    Voltage across capacitor ....              peak volts",
    "",
    "    Q when transmitting .........               ",
    "    Transmitting bandwidth ......              kilo-hertz between 3dB points",
    "    Radiation resistance ........              ohms distributed around loop",
    "    Conductor RF loss resistance                ..       ..       ..    ..",
    "    Ground proximity losses .....               ..       ..       ..    ..",
    "    Transmission efficiency .....              percent of power input",
    "    Loss relative to ideal loop .              dB =      \"S\"-points",
};
static_assert(std::size(kResultsLabels) == 16);

constexpr std::string_view kShapePrompt =
    " Select shape: T(riangle), S(quare), H(exagon), O(ctagon), C(ircle) ..  ";
constexpr std::string_view kEditPrompt =
    " Select S,P,D,H,F,T to change input data,  R(e-start) or Q(uit program) ..  ";

// Every value in the data panel starts at this column of its row.
constexpr int kValueColumn = 55;

// One numeric entry: its prompt, where its echo goes and how it is written.
struct Entry {
  std::string_view prompt;
  int row;
  int16_t width;
  int16_t decimals;
  int site;
};
constexpr Entry kPerimeterEntry{" Enter perimeter of loop, metres ....   ", 2, 9, 2, site::kEnterPerimeter};
constexpr Entry kConductorDiameterEntry{
    " Enter external diameter of main loop conductor, millimetres ....  ", 3, 9, 1,
    site::kEnterConductorDiameter};
constexpr Entry kHeightEntry{" Enter height of low side of loop above ground surface, metres .... ", 4, 9, 1,
                             site::kEnterHeight};
constexpr Entry kFrequencyEntry{" Enter operating frequency, megahertz .....   ", 5, 9, 3, site::kEnterFrequency};
constexpr Entry kPowerEntry{" Enter transmitter output power, watts ....   ", 6, 9, 1, site::kEnterPower};

// The results panel: where each value goes and how it is written.
constexpr int kResultColumn = 34;
constexpr int16_t kResultWidth = 11;
constexpr int kSPointsColumn = 53;

// A value formed for the display, with the fault site of its place: the
// arithmetic itself does not know where it runs.
template <typename Formed>
Real Displayed(int fault_site, Formed formed) {
  try {
    return formed();
  } catch (RealFault& fault) {
    if (fault.site == 0) fault.site = fault_site;
    throw;
  }
}

char UpperCase(uint8_t code) {
  return static_cast<char>(code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code);
}

// The program-lifetime state and the procedures that share it.
class Hoopeff {
 public:
  explicit Hoopeff(console::Console& console) : console_(console), line_input_(console) {}

  // The main loop; it leaves only by a ProgramEnd.
  [[noreturn]] void Run();

 private:
  void Select(const Region& r) { console_.SetWindow(r.left, r.top, r.right, r.bottom); }
  void Colours(int fg, int bg) { console_.SetColours(fg, bg); }
  void Write(std::string_view text) { console_.Write(text); }
  void WriteLine(std::string_view text) {
    console_.Write(text);
    console_.LineEnd();
  }

  // Reads keys until one of `accepted` comes, taking a lower-case letter as
  // its upper-case one. Keys without a character of their own are dropped,
  // so that an arrow or function key never acts like a letter.
  char ReadAcceptedKey(std::string_view accepted);

  [[noreturn]] void QuitProgram();
  void ClearPromptRow();
  void ShowTitleRow();
  void ShowIntroPage();
  void DrawDataPanel();
  void DrawResultsPanel();
  void SelectShape();
  Real RunEntry(const Entry& entry, bool clamp_below_zero);
  void EnterPerimeter() { inputs_.P = RunEntry(kPerimeterEntry, false); }
  void EnterConductorDiameter() { inputs_.d = RunEntry(kConductorDiameterEntry, false); }
  void EnterHeight() { inputs_.H = RunEntry(kHeightEntry, true); }
  void EnterFrequency() { inputs_.F = RunEntry(kFrequencyEntry, false); }
  void EnterPower() { inputs_.W = RunEntry(kPowerEntry, false); }
  void EvaluateAndShow();
  void ShowResults();
  void ShowNotice();
  void WriteResult(int row, Real value, int16_t decimals);

  console::Console& console_;
  LineInput line_input_;
  char command_key_ = 0;
  char shape_key_ = 0;
  const Shape* shape_ = nullptr;
  LoopInputs inputs_{};
  LoopModel model_;
};

char Hoopeff::ReadAcceptedKey(std::string_view accepted) {
  for (;;) {
    const console::Key key = ReadKeyOrStop(console_);
    if (key.kind != console::Key::Kind::kChar) continue;
    const char ch = UpperCase(key.code);
    if (accepted.find(ch) != std::string_view::npos) return ch;
  }
}

void Hoopeff::QuitProgram() {
  Select(kWholeScreen);
  Colours(kLightGrey, kBlack);
  console_.Clear();
  throw ProgramEnd{0};
}

void Hoopeff::ClearPromptRow() {
  Select(kPromptRow);
  Colours(kYellow, kRed);
  console_.Clear();
}

void Hoopeff::ShowTitleRow() {
  Select(kTitleRow);
  Colours(kYellow, kRed);
  console_.Clear();
  Write(kTitle);
}

void Hoopeff::ShowIntroPage() {
  ShowTitleRow();
  Select(kIntroArea);
  Colours(kWhite, kBlue);
  console_.Clear();
  // No line end after the last row, or the window would scroll.
  for (size_t i = 0; i + 1 < std::size(kIntroText); ++i) WriteLine(kIntroText[i]);
  Write(kIntroText[std::size(kIntroText) - 1]);

  Colours(kBlack, kGreen);
  Select(kUnitsRow);
  console_.Clear();
  Write(kUnitsReminder);

  ClearPromptRow();
  Write(kIntroPrompt);
  command_key_ = ReadAcceptedKey("CQ");
  if (command_key_ == 'Q') QuitProgram();
}

void Hoopeff::DrawDataPanel() {
  Select(kDataPanel);
  Colours(kLightCyan, kGreen);
  console_.Clear();
  for (std::string_view label : kDataLabels) WriteLine(label);
}

void Hoopeff::DrawResultsPanel() {
  Select(kResultsPanel);
  Colours(kLightCyan, kBlack);
  console_.Clear();
  for (std::string_view label : kResultsLabels) WriteLine(label);
}

void Hoopeff::SelectShape() {
  ClearPromptRow();
  Write(kShapePrompt);
  shape_key_ = ReadAcceptedKey("TSHOC");
  Select(kDataPanel);
  Colours(kYellow, kBlack);
  console_.MoveCursor(kValueColumn, 1);
  shape_ = FindShape(shape_key_);
  Write(shape_->name);
}

Real Hoopeff::RunEntry(const Entry& entry, bool clamp_below_zero) {
  ClearPromptRow();
  Write(entry.prompt);
  Real value = line_input_.ReadReal(entry.site);
  Select(kDataPanel);
  Colours(kYellow, kBlack);
  if (clamp_below_zero && value < Real()) value = Real();
  console_.MoveCursor(kValueColumn, entry.row);
  WriteReal(console_, value, entry.width, entry.decimals);
  return value;
}

void Hoopeff::EvaluateAndShow() {
  // A fault anywhere, in the evaluation or in a value formed for the
  // display, stops the program where it is met; the evaluation runs in full
  // before anything of the panel is redrawn.
  try {
    model_.Evaluate(inputs_, *shape_);
    DrawResultsPanel();
    if (model_.PassesHalfWavelengthTest()) {
      ShowResults();
    } else {
      ShowNotice();
    }
  } catch (const RealFault& fault) {
    FaultStop(console_, fault.number, fault.site);
  }
}

void Hoopeff::WriteResult(int row, Real value, int16_t decimals) {
  console_.MoveCursor(kResultColumn, row);
  WriteReal(console_, value, kResultWidth, decimals);
}

void Hoopeff::ShowResults() {
  Colours(kYellow, kBlack);
  WriteResult(2, model_.E, 3);
  WriteResult(3, model_.L, 2);
  WriteResult(4, model_.Dc, 2);
  WriteResult(5, model_.n, 1);
  WriteResult(6, model_.Ct, 1);
  WriteResult(7, model_.I, 1);
  WriteResult(8, model_.V, 0);
  WriteResult(10, model_.Q, 0);
  WriteResult(11, model_.B, 1);
  WriteResult(12, model_.Rr, 4);
  WriteResult(13, model_.Rc, 4);
  WriteResult(14, model_.Rg, 4);
  WriteResult(15, Displayed(site::kEfficiencyPercent, [&] { return model_.EfficiencyPercent(); }), 2);
  WriteResult(16, model_.Ldb, 1);
  console_.MoveCursor(kSPointsColumn, 16);
  WriteReal(console_, Displayed(site::kSPoints, [&] { return model_.SPoints(); }), 4, 1);
}

void Hoopeff::ShowNotice() {
  console_.Clear();
  console_.MoveCursor(1, 5);
  Colours(kLightGreen, kBlack);
  WriteLine("     PERIMETER EXCEEDS HALF WAVELENGTH AT OPERATING FREQUENCY");
  console_.LineEnd();
  Colours(kLightCyan, kBlack);
  Write("          Perimeter of loop is");
  WriteReal(console_, model_.E, 6, 3);
  WriteLine(" wavelengths.");
  console_.LineEnd();
  Write("          Reduce frequency to");
  WriteReal(console_, Displayed(site::kLimitFrequency, [&] { return model_.LimitFrequency(); }), 7, 3);
  WriteLine(" MHz or less.");
  console_.LineEnd();
  Write("          Or reduce perimeter to");
  WriteReal(console_, Displayed(site::kLimitPerimeter, [&] { return model_.LimitPerimeter(); }), 7, 2);
  WriteLine(" metres or less.");
  console_.LineEnd();
  console_.LineEnd();
  Colours(kLightMagenta, kBlack);
  Write("       Enter F(requency) or P(erimeter) as required.");
}

void Hoopeff::Run() {
  for (;;) {
    ShowIntroPage();
    DrawDataPanel();
    DrawResultsPanel();
    SelectShape();
    EnterPerimeter();
    EnterConductorDiameter();
    EnterHeight();
    EnterFrequency();
    EnterPower();
    for (bool restart = false; !restart;) {
      EvaluateAndShow();
      ClearPromptRow();
      Write(kEditPrompt);
      command_key_ = ReadAcceptedKey("SPDHFTRQ");
      switch (command_key_) {
        case 'S': SelectShape(); break;
        case 'P': EnterPerimeter(); break;
        case 'D': EnterConductorDiameter(); break;
        case 'H': EnterHeight(); break;
        case 'F': EnterFrequency(); break;
        case 'T': EnterPower(); break;
        case 'R': restart = true; break;
        case 'Q': QuitProgram();
      }
    }
  }
}

}  // namespace

int RunHoopeff(console::Console& console) {
  try {
    Hoopeff(console).Run();
  } catch (const ProgramEnd& end) {
    return end.exit_code;
  }
}

}  // namespace singleturn
