// SPDX-License-Identifier: GPL-2.0-or-later
// The recorder: every record goes to the file in one write(2) as soon as it is known,
// so a program that is ended without its exit handlers loses nothing but the run of
// empty keyboard polls since the last record. That run is only a counter (a tick costs
// no system call); the ways out write it with the end mark.
#include <fcntl.h>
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

namespace pc::replay {
namespace {

// Read by program_ends, which may run in a signal handler: lock-free and plain.
volatile int file = -1;
volatile std::sig_atomic_t writing = 0;
std::atomic<std::uint64_t> pending_polls{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

std::string file_name;
bool exit_handler_set = false;

bool write_all(int fd, const record_bytes& r) {
  std::size_t done = 0;
  while (done < r.size) {
    const ssize_t n = ::write(fd, r.bytes + done, r.size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void give_up(int err) {
  std::fprintf(stderr, "sk: %s: cannot write the recording (%s); the game goes on unrecorded\n",
               file_name.c_str(), std::strerror(err));
  const int fd = file;
  file = -1;
  ::close(fd);
}

// The run of polls before the record, then the record, in one write.
void emit(const record_bytes& rec) {
  const int fd = file;
  if (fd < 0) return;
  writing = 1;
  const std::uint64_t polls = pending_polls.load(std::memory_order_relaxed);
  record_bytes out;
  if (polls > 0) out = encode_polls(polls);
  append(out, rec);
  const bool ok = write_all(fd, out);
  pending_polls.store(0, std::memory_order_relaxed);
  writing = 0;
  if (!ok) give_up(errno);
}

void at_exit() { program_ends(end_reason::exit); }

}  // namespace

void program_ends(end_reason reason) {
  const int fd = file;
  if (fd < 0) return;
  file = -1;
  record_bytes out;
  // Interrupted in the middle of a write: that record holds the run already, or not at
  // all; either way the run is not to be written twice.
  const std::uint64_t polls = writing ? 0 : pending_polls.load(std::memory_order_relaxed);
  if (polls > 0) out = encode_polls(polls);
  append(out, encode_end(reason));
  write_all(fd, out);
  ::close(fd);
}

bool start_recording(const char* path, int rules_version, const char* game_version, std::string& error) {
  attach();
  part::recorder_reset();
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!write_all(fd, encode_header(rules_version, game_version))) {
    error = std::strerror(errno);
    ::close(fd);
    return false;
  }
  file_name = path;
  pending_polls.store(0);
  file = fd;
  if (!exit_handler_set) {
    exit_handler_set = true;
    std::atexit(at_exit);
  }
  return true;
}

void finish_recording(end_reason reason) { program_ends(reason); }

namespace part {

bool recording() { return file >= 0; }

void record_poll(int answer) {
  if (answer == 0)
    pending_polls.store(pending_polls.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  else
    emit(encode_poll_key());
}

void record_key(int byte, std::uint64_t waited_ms) {
  emit(encode_key(byte, waited_ms > max_wait_ms ? max_wait_ms : static_cast<std::uint32_t>(waited_ms)));
}

void record_clock(long seconds) { emit(encode_clock(seconds)); }
void record_display(const display_info& d) { emit(encode_display(d)); }
void record_match(const match_settings& s) { emit(encode_match(s)); }
void record_outcome(const outcome_info& o) { emit(encode_outcome(o)); }

void recorder_reset() {
  const int fd = file;
  file = -1;
  if (fd >= 0) ::close(fd);
  pending_polls.store(0);
  writing = 0;
}

}  // namespace part
}  // namespace pc::replay
