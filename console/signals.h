// SPDX-License-Identifier: GPL-3.0-or-later
// Signals that reach the programs as keys. The terminal helper installs the
// handlers; the handlers only set these flags, and every key source reads
// them before it waits and while it waits, so a Ctrl+C arrives as the break
// key and a SIGTERM, SIGHUP or SIGQUIT as the end of input with status
// 128 + signal number.
#pragma once

namespace console {

// Async-signal-safe: notes a SIGINT (the break). May be called from a
// signal handler.
void NoteInterrupt();
// Async-signal-safe: notes a signal that ends the program (SIGTERM, SIGHUP,
// SIGQUIT). The first one noted is kept.
void NoteTermination(int signal_number);

// Async-signal-safe: notes a SIGWINCH (the terminal changed its size).
void NoteWindowChange();

// Whether a SIGINT came since the last call; clears the flag.
bool TakeInterrupt();
// Whether a SIGINT is noted, without taking it (for Waiting).
bool InterruptPending();
// The signal number of a noted termination, 0 when none. Not cleared: once
// the program is told to end, every later read is told the same.
int PendingTermination();
// Whether a SIGWINCH came since the last call; clears the flag. The key
// source takes it while it waits and has the display redrawn.
bool TakeWindowChange();
// Whether a SIGWINCH is noted, without taking it.
bool WindowChangePending();

// Clears every flag (for tests, and for a console opened again in the same
// process).
void ResetSignalFlags();

}  // namespace console
