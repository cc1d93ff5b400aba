// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/fatal_signals.h"

#include "pc/tap_point.h"
#include "hosts/sdl/terminal.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

#if defined(__SANITIZE_ADDRESS__)
#define SK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SK_SANITIZED 1
#endif
#endif
#ifdef SK_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace pc::sdl {
namespace {

// Faults of the running code: the kernel raises them at the faulting instruction.
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS};
// Whose default action ends the program too. SIGINT is the break, SIGPIPE a console that
// has gone, the job-control signals stop and continue; SIGKILL and SIGSTOP cannot be
// caught. The real-time signals come on top.
constexpr int ending_signals[] = {SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT,
                                  SIGXCPU, SIGXFSZ,   SIGVTALRM, SIGPROF, SIGIO, SIGPWR};

struct sigaction previous[NSIG];  // a handler that was there before ours (crash signals)

// A stack of its own, so that even a stack overflow is seen (unless one is set already,
// as the sanitizers do).
alignas(16) char alternate_stack[64 * 1024];

bool is_crash_signal(int sig) {
  for (int s : crash_signals)
    if (s == sig) return true;
  return false;
}

bool has_handler(const struct sigaction& sa) {
  return (sa.sa_flags & SA_SIGINFO) ? sa.sa_sigaction != nullptr
                                    : sa.sa_handler != SIG_DFL && sa.sa_handler != SIG_IGN;
}

void on_fatal_signal(int sig, siginfo_t* info, void* context) {
  pc::tap::program_ends(pc::tap::program_end::signal);  // a recording plays to here
  terminal_restore_in_signal();
  signal(sig, SIG_DFL);  // as SA_RESETHAND did, where it may not (SIGILL, SIGTRAP)
  if (sig > 0 && sig < NSIG && has_handler(previous[sig])) {
    // The handler that was there (a sanitizer's report) goes on from here.
    const struct sigaction before = previous[sig];
    sigaction(sig, &before, nullptr);
    if (before.sa_flags & SA_SIGINFO)
      before.sa_sigaction(sig, info, context);
    else
      before.sa_handler(sig);
    return;
  }
  // The action is the default again. A fault of the code comes back
  // at once when the handler returns, and the core shows where it happened.
  if (is_crash_signal(sig) && info != nullptr && info->si_code > 0 && sig != SIGABRT) return;
  raise(sig);  // delivered, and fatal, as the handler returns
}

void install(int sig, bool keep_previous_handler) {
  struct sigaction old{};
  if (sigaction(sig, nullptr, &old) != 0) return;
  if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) return;  // ignored on purpose
  if ((old.sa_flags & SA_SIGINFO) && old.sa_sigaction == on_fatal_signal) return;  // ours already
  if (has_handler(old)) {
    if (!keep_previous_handler) return;  // somebody else's business
    previous[sig] = old;
  }
  struct sigaction sa{};
  sa.sa_sigaction = on_fatal_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
  sigaction(sig, &sa, nullptr);
}

#ifdef SK_SANITIZED
// A sanitizer that ends the program after a report of its own (no signal) gives the
// terminal back too.
void on_sanitizer_death() { terminal_restore_in_signal(); }
#endif

}  // namespace

void install_fatal_signal_handlers() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t own{};
    own.ss_sp = alternate_stack;
    own.ss_size = sizeof alternate_stack;
    sigaltstack(&own, nullptr);
  }
  for (int sig : crash_signals) install(sig, true);
  for (int sig : ending_signals) install(sig, false);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig, false);
#ifdef SK_SANITIZED
  __sanitizer_set_death_callback(on_sanitizer_death);
#endif
}

}  // namespace pc::sdl
