// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/signals.h"

#include <csignal>

namespace console {
namespace {

// Written by signal handlers, read by the key sources: only sig_atomic_t
// stores and loads are safe on both sides.
volatile std::sig_atomic_t g_interrupt = 0;
volatile std::sig_atomic_t g_termination = 0;
volatile std::sig_atomic_t g_window_change = 0;

}  // namespace

void NoteInterrupt() { g_interrupt = 1; }

void NoteTermination(int signal_number) {
  if (g_termination == 0) g_termination = signal_number;
}

void NoteWindowChange() { g_window_change = 1; }

bool TakeInterrupt() {
  if (g_interrupt == 0) return false;
  // Two SIGINTs between reads are one break: the program ends at the first.
  g_interrupt = 0;
  return true;
}

bool InterruptPending() { return g_interrupt != 0; }

int PendingTermination() { return g_termination; }

bool TakeWindowChange() {
  if (g_window_change == 0) return false;
  g_window_change = 0;
  return true;
}

bool WindowChangePending() { return g_window_change != 0; }

void ResetSignalFlags() {
  g_interrupt = 0;
  g_termination = 0;
  g_window_change = 0;
}

}  // namespace console
