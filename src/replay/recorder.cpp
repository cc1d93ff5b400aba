// SPDX-License-Identifier: GPL-2.0-or-later
// The recorder: every record goes to the file in one write(2) as soon as it is known,
// whole or not at all (a write that fails part way is cut back to the record before),
// so a program ended without its exit handlers loses nothing but the run of empty
// keyboard polls since the last record, and that run is written at least every
// flush_polls_ms. The ways out write it with the state hash and the end mark, which says
// in which wait the program was and how far into it.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "replay/parts.h"
#include "replay/tap.h"
#include "replay/session.h"
#include "rules/texts.h"

namespace replay {
namespace {

// A power cut or SIGKILL loses at most this much of the empty polls' run.
constexpr std::uint64_t flush_polls_ms = 100;

// Where the records go: a file, or (the page, which has no files) the sink.
constexpr int no_file = -1;
constexpr int to_sink = -2;
record_sink sink = nullptr;

// Read by program_ends, which may run in a signal handler: lock-free and plain.
volatile int file = no_file;
volatile std::sig_atomic_t writing = 0;
std::atomic<std::uint64_t> pending_polls{0};
std::atomic<std::uint64_t> file_bytes{0};  // the header and the whole records written
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

// The waits since the game's last question: how many delays began, and the one in
// progress (its start on the backend's clock).
std::atomic<std::uint32_t> waits{0};
std::atomic<int> in_wait{0};
std::atomic<std::uint64_t> wait_start_ms{0};
std::uint64_t (*volatile wait_clock)() = nullptr;

// The program ended from another thread than the game's (the display lost under the
// thread that presents the frames): the game may be in the middle of a tick there. The
// end then waits for the game to stand in a wait, and the game, leaving a wait, stands
// still for good once an end has begun; so the state hashed is one the playback reaches.
pthread_t game_thread;
std::atomic<int> ending{0};         // an end from another thread has begun
std::atomic<int> end_state{0};      // 0: none yet, 1: an end is being written, 2: written
std::atomic<int> game_stands{0};    // the game's thread, ending too, waits for that end
std::atomic<int> game_held{0};      // the game's thread left a wait and stands still after it
constexpr int longest_wait_for_the_game_ms = 250;
constexpr int longest_hold_ms = 5000;  // a bound only: an end is written in microseconds

void sleep_a_little() {
  const timespec step{0, 100'000};  // 0.1 ms; nanosleep is safe in a signal handler
  ::nanosleep(&step, nullptr);
}

// Ctrl-Break: where the game was as the break began (its handler may draw and wait).
bool break_held = false;
state_info break_state;
std::uint32_t break_waits = 0;

std::uint64_t last_flush_ms = 0;
std::string file_name;
bool exit_handler_set = false;

// Whole or not at all: a write that fails part way is cut back to where it began.
bool write_whole(int fd, const record_bytes& r) {
  if (fd == to_sink) {
    sink(r.bytes, r.size);  // whole, as a record never fails to go there
    file_bytes.store(file_bytes.load() + r.size);
    return true;
  }
  std::size_t done = 0;
  while (done < r.size) {
    const ssize_t n = ::write(fd, r.bytes + done, r.size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      if (done > 0 && ::ftruncate(fd, static_cast<off_t>(file_bytes.load())) == 0)
        ::lseek(fd, static_cast<off_t>(file_bytes.load()), SEEK_SET);
      errno = err;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  file_bytes.store(file_bytes.load() + r.size);
  return true;
}

void give_up(int err) {
  std::fprintf(stderr, "sk: %s: cannot write the recording (%s); it ends at its last whole record and the game goes on unrecorded\n",
               file_name.c_str(), std::strerror(err));
  const int fd = file;
  file = no_file;
  if (fd >= 0) ::close(fd);
}

// The run of polls before the record, then the record, in one write.
void emit(const record_bytes& rec) {
  const int fd = file;
  if (fd == no_file) return;
  writing = 1;
  const std::uint64_t polls = pending_polls.load(std::memory_order_relaxed);
  record_bytes out;
  if (polls > 0) out = encode_polls(polls);
  append(out, rec);
  const bool ok = write_whole(fd, out);
  pending_polls.store(0, std::memory_order_relaxed);
  writing = 0;
  if (!ok) give_up(errno);
}

// The tap's: the state where the game is now (set as the tap starts; none in a program
// that has no tap, where nothing is recorded either).
state_info (*state_source)(state_point) = nullptr;
state_info state_now(state_point point) { return state_source ? state_source(point) : state_info{point}; }

void at_exit() { part::record_program_ends(end_reason::exit); }

// What the game will recall at its start (remember = yes), so that a playback does too.
bool write_recalled_choices(int fd) {
  pc::kept_choices c;
  return !pc::recall_choices(c) || write_whole(fd, encode_choices(c));
}

}  // namespace

void part::record_program_ends(end_reason reason) {
  if (file == no_file) return;
  const bool on_game_thread = pthread_equal(pthread_self(), game_thread) != 0;
  int none = 0;
  if (!end_state.compare_exchange_strong(none, 1)) {
    // Another thread writes the end: this one holds still until it is written, so that
    // the program does not exit in the middle of it. The game's thread stands where it
    // ended itself, as it would have written it.
    if (on_game_thread && reason != end_reason::signal) game_stands.store(1);
    for (int i = 0; i < longest_hold_ms * 10 && end_state.load() != 2; ++i) sleep_a_little();
    return;
  }
  bool waiting = in_wait.load() != 0;
  if (!on_game_thread && reason != end_reason::signal) {
    ending.store(1);
    waiting = false;
    for (int i = 0; i < longest_wait_for_the_game_ms * 10 && game_stands.load() == 0; ++i) {
      if (in_wait.load() != 0 || game_held.load() != 0) {
        waiting = true;
        break;
      }
      sleep_a_little();
    }
  }
  const int fd = file;
  if (fd == no_file) {
    end_state.store(2);
    return;
  }
  file = no_file;
  record_bytes out;
  // Interrupted in the middle of a write: that record holds the run already, or not at
  // all; either way the run is not to be written twice.
  const std::uint64_t polls = writing ? 0 : pending_polls.load(std::memory_order_relaxed);
  if (polls > 0) out = encode_polls(polls);
  end_info e{reason, waiting ? end_place::in_wait : end_place::question, waits.load(), 0};
  if (waiting && wait_clock) {
    const std::uint64_t now = wait_clock();
    const std::uint64_t start = wait_start_ms.load();
    const std::uint64_t into = now > start ? now - start : 0;
    e.into_ms = static_cast<std::uint32_t>(into > max_wait_length_ms ? max_wait_length_ms : into);
  }
  // The state is hashed where the game is not drawing: in a wait, or where the program
  // itself ends (not a signal in the middle of the game's work, nor a write cut short).
  if (reason == end_reason::ctrl_break && break_held) {
    e = end_info{reason, end_place::question, break_waits, 0};
    append(out, encode_state(break_state));
  } else if (!writing && (waiting || game_stands || (reason != end_reason::signal && on_game_thread))) {
    append(out, encode_state(state_now(state_point::end)));
  }
  append(out, encode_end(e));
  write_whole(fd, out);
  if (fd >= 0) ::close(fd);
  end_state.store(2);
}

bool start_recording(const char* path, int rules_version, const char* game_version, std::string& error) {
  attach();
  part::recorder_reset();
  // A new file only: an existing one (another recording, a FIFO, a device) is never
  // written over, and two programs cannot share one.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    error = errno == EEXIST ? "the file exists already; a recording never writes over a file, give a new name"
                            : std::strerror(errno);
    return false;
  }
  file_bytes.store(0);
  if (!write_whole(fd, encode_header(rules_version, game_version)) ||
      (std::strcmp(sk::texts().code, "cs") != 0 && !write_whole(fd, encode_language(sk::texts().code))) ||
      !write_recalled_choices(fd)) {
    error = std::strerror(errno);
    ::close(fd);
    return false;
  }
  file_name = path;
  pending_polls.store(0);
  game_thread = pthread_self();
  file = fd;
  if (!exit_handler_set) {
    exit_handler_set = true;
    std::atexit(at_exit);
  }
  return true;
}

bool start_recording_into(record_sink into, int rules_version, const char* game_version, std::string& error) {
  attach();
  part::recorder_reset();
  sink = into;
  file_bytes.store(0);
  write_whole(to_sink, encode_header(rules_version, game_version));
  if (std::strcmp(sk::texts().code, "cs") != 0) write_whole(to_sink, encode_language(sk::texts().code));
  write_recalled_choices(to_sink);
  file_name = "the page's recording";
  pending_polls.store(0);
  game_thread = pthread_self();
  file = to_sink;
  error.clear();
  return true;
}

void finish_recording(end_reason reason) { part::record_program_ends(reason); }

namespace part {

bool recording() { return file != no_file; }

void record_poll(int answer, std::uint64_t now_ms) {
  waits.store(0);
  if (answer != 0) {
    emit(encode_poll_key());
    last_flush_ms = now_ms;
    return;
  }
  pending_polls.store(pending_polls.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  if (now_ms - last_flush_ms >= flush_polls_ms) {
    const int fd = file;
    writing = 1;
    const bool ok = write_whole(fd, encode_polls(pending_polls.load(std::memory_order_relaxed)));
    pending_polls.store(0, std::memory_order_relaxed);
    writing = 0;
    last_flush_ms = now_ms;
    if (!ok) give_up(errno);
  }
}

void record_key(int byte, std::uint64_t waited_ms) {
  waits.store(0);
  emit(encode_key(byte, waited_ms > max_wait_ms ? max_wait_ms : static_cast<std::uint32_t>(waited_ms)));
}

void record_clock(long seconds) {
  waits.store(0);
  emit(encode_clock(seconds));
}
void record_display(const display_info& d) {
  waits.store(0);
  emit(encode_display(d));
}
void record_match(const match_settings& s) { emit(encode_match(s)); }
void record_outcome(const outcome_info& o) { emit(encode_outcome(o)); }
void record_state(state_point point) { emit(encode_state(state_now(point))); }

void record_wait_begins(std::uint64_t (*now_ms)()) {
  wait_clock = now_ms;
  wait_start_ms.store(now_ms ? now_ms() : 0);
  waits.store(waits.load() + 1);
  in_wait.store(1);
}
void record_wait_ends() {
  in_wait.store(0);
  // Looked at only after leaving the wait: an end that found the game in the wait still
  // finds it standing there.
  if (ending.load() == 0) return;
  game_held.store(1);
  // Until the end is written; then the program exits (and if it did not, the game goes
  // on, unrecorded).
  for (int i = 0; i < longest_hold_ms * 10 && end_state.load() != 2; ++i) sleep_a_little();
}

void record_break_begins() {
  if (file == no_file) return;
  break_state = state_now(state_point::end);
  break_waits = waits.load();
  break_held = true;
}

void set_state_source(state_info (*source)(state_point)) { state_source = source; }

void recorder_reset() {
  const int fd = file;
  file = no_file;
  if (fd >= 0) ::close(fd);
  pending_polls.store(0);
  writing = 0;
  waits.store(0);
  in_wait.store(0);
  ending.store(0);
  end_state.store(0);
  game_stands.store(0);
  game_held.store(0);
  last_flush_ms = 0;
  break_held = false;
}

}  // namespace part
}  // namespace replay
