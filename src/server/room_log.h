// SPDX-License-Identifier: GPL-2.0-or-later
// A room's log: every relayed message and the players' comings and goings from START
// on, in the order the server took them, for watchers (from the start) and for a
// player coming back (the other's messages it missed). Kept in chunks that never move,
// so that a message being written to a watcher stays where it is; bounded: past the
// cap the oldest chunk goes, and the log no longer holds the match from its start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

namespace server {

class room_log {
 public:
  // Chunks of this size: a short match takes one.
  static constexpr std::size_t chunk_bytes = 16 * 1024;

  explicit room_log(std::size_t cap_bytes) : cap_bytes_(cap_bytes) {}

  // Appends one message (at most chunk_bytes long).
  void append(std::span<const std::uint8_t> message);

  // Messages are numbered from 0 (START) on; first() is the oldest still kept.
  std::uint64_t first() const;
  std::uint64_t end() const { return end_; }
  bool from_start() const { return first() == 0; }

  // The message numbered `index`, first() <= index < end(), with the chunk that holds
  // it, which stays alive while `keep` is held.
  struct entry {
    std::span<const std::uint8_t> bytes;
    std::shared_ptr<const void> keep;
  };
  entry at(std::uint64_t index) const;

  // What the log takes of memory.
  std::size_t bytes() const;

  // Gives up the oldest chunk (the server's memory for all logs is full), but never the
  // one being written.
  void drop_oldest();

 private:
  struct chunk {
    std::uint64_t first_index = 0;
    std::vector<std::uint8_t> data;  // reserved whole at the start, never reallocated
    std::vector<std::uint16_t> starts;
  };
  std::size_t cap_bytes_;
  std::deque<std::shared_ptr<chunk>> chunks_;
  std::uint64_t end_ = 0;
};

}  // namespace server
