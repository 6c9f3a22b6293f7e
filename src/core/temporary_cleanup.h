#pragma once
// The safe write's temporary files and the signals that would end the
// program while one exists.
//
// Every signal whose default action ends the program (from SIGHUP to the
// real-time signals) removes the temporaries that exist, once, then ends the
// program by that same signal. The handlers are installed once in each
// process, at its first temporary or hold, for the signals whose action is
// the default then; one that is ignored or handled otherwise stays so, and a
// disposition the program sets after that is left to it. While a SignalHold
// lives (a write in place of a whole file), a signal from outside ends the
// program once the hold is released; the faults (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGTRAP, SIGSYS, SIGABRT) are never held.

#include <string>

namespace corvanta {

// Names a temporary file to the handlers (the string must live until it is
// unregistered); returns its slot, or -1 when every slot is taken (more
// writes at once than the programs make).
int RegisterTemporary(const std::string& name);
// Forgets the slot's temporary and sets slot to -1.
void UnregisterTemporary(int& slot);

class SignalHold {
 public:
  SignalHold();
  ~SignalHold() { Release(); }
  // The held signal, if one came, ends the program now.
  void Release();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  bool released_ = false;
};

}  // namespace corvanta
