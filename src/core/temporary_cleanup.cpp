#include "core/temporary_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

namespace corvanta {
namespace {

// The faults: a handler that returned would only meet them again.
constexpr int FaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};

// Every signal whose default action ends the program.
const std::vector<int>& EndingSignals() {
  static const std::vector<int> signals = [] {
    std::vector<int> list = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE,
                             SIGALRM, SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,  SIGPWR};
#ifdef SIGSTKFLT
    list.push_back(SIGSTKFLT);
#endif
    list.insert(list.end(), std::begin(FaultSignals), std::end(FaultSignals));
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) list.push_back(sig);
    return list;
  }();
  return signals;
}

bool IsFault(int sig) {
  for (int fault : FaultSignals)
    if (sig == fault) return true;
  return false;
}

constexpr int TemporarySlots = 8;
std::atomic<const char*> temporaries[TemporarySlots];
// Holds now in force, and the signal held back until they are released.
std::atomic<int> signalHolds{0};
std::atomic<int> heldSignal{0};
static_assert(std::atomic<const char*>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler reads these");

void RemoveTemporaries() {
  for (auto& slot : temporaries)
    if (const char* name = slot.load()) ::unlink(name);
}

// Removes the temporaries, then ends the program as the signal would have:
// the one place they are removed on the way out. Inside the handler, the
// signal is delivered as soon as the handler returns.
void EndAsTheSignalAsks(int sig) {
  RemoveTemporaries();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(sig, &fallback, nullptr);
  ::raise(sig);
}

// Held: the program ends, and its temporaries go, when the hold is released.
extern "C" void OnEndingSignal(int sig) {
  const int savedErrno = errno;
  if (signalHolds.load() == 0 || IsFault(sig)) {
    EndAsTheSignalAsks(sig);
  } else {
    heldSignal.store(sig);
  }
  errno = savedErrno;
}

void InstallHandlers() {
  const std::vector<int>& ending = EndingSignals();
  struct sigaction act {};
  act.sa_handler = OnEndingSignal;
  sigemptyset(&act.sa_mask);
  for (int other : ending) sigaddset(&act.sa_mask, other);
  act.sa_flags = SA_RESTART;
  for (int sig : ending) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
    ::sigaction(sig, &act, nullptr);
  }
}

// Once in each process, at its first temporary or hold: a child made by
// fork installs them again for the signals it has set back to the default.
void InstallSignalCleanup() {
  static std::mutex installing;
  static pid_t installedIn = 0;
  const pid_t self = ::getpid();
  const std::lock_guard<std::mutex> lock(installing);
  if (installedIn == self) return;
  InstallHandlers();
  installedIn = self;
}

}  // namespace

int RegisterTemporary(const std::string& name) {
  InstallSignalCleanup();
  for (int i = 0; i < TemporarySlots; ++i) {
    const char* expected = nullptr;
    if (temporaries[i].compare_exchange_strong(expected, name.c_str())) return i;
  }
  return -1;
}

void UnregisterTemporary(int& slot) {
  if (slot >= 0) temporaries[slot].store(nullptr);
  slot = -1;
}

SignalHold::SignalHold() {
  InstallSignalCleanup();
  ++signalHolds;
}

void SignalHold::Release() {
  if (released_) return;
  released_ = true;
  if (--signalHolds == 0)
    if (const int sig = heldSignal.load()) EndAsTheSignalAsks(sig);
}

}  // namespace corvanta
