// SPDX-License-Identifier: GPL-2.0-or-later
#include "server/room_log.h"

#include <algorithm>

namespace server {

// Stores messages back to back in fixed-size chunks and finds them by a running number. append
// opens a new chunk when the last lacks room, then drops old ones past the cap; at searches the
// chunks by first_index, then uses starts to cut out the message. An empty or oversized message is
// ignored and takes no number.
void room_log::append(std::span<const std::uint8_t> message) {
  if (message.empty() || message.size() > chunk_bytes) return;
  if (chunks_.empty() || chunks_.back()->data.size() + message.size() > chunk_bytes) {
    auto c = std::make_shared<chunk>();
    c->first_index = end_;
    c->data.reserve(chunk_bytes);
    chunks_.push_back(std::move(c));
    while (chunks_.size() > 1 && chunks_.size() * chunk_bytes > cap_bytes_) chunks_.pop_front();
  }
  chunk& c = *chunks_.back();
  c.starts.push_back(static_cast<std::uint16_t>(c.data.size()));
  c.data.insert(c.data.end(), message.begin(), message.end());
  ++end_;
}

std::uint64_t room_log::first() const { return chunks_.empty() ? end_ : chunks_.front()->first_index; }

room_log::entry room_log::at(std::uint64_t index) const {
  // The chunk whose first message is the last one at or before index.
  auto it = std::upper_bound(chunks_.begin(), chunks_.end(), index,
                             [](std::uint64_t i, const std::shared_ptr<chunk>& c) { return i < c->first_index; });
  const std::shared_ptr<chunk>& c = *(it - 1);
  const std::size_t k = static_cast<std::size_t>(index - c->first_index);
  const std::size_t from = c->starts[k];
  // The last message has no following start, so it ends where the data ends: starts {0, 5} with 12
  // bytes gives lengths 5 and 7.
  const std::size_t to = k + 1 < c->starts.size() ? c->starts[k + 1] : c->data.size();
  return {std::span<const std::uint8_t>(c->data.data() + from, to - from), c};
}

void room_log::drop_oldest() {
  if (chunks_.size() > 1) chunks_.pop_front();
}

std::size_t room_log::bytes() const {
  std::size_t n = 0;
  for (const auto& c : chunks_) n += c->data.capacity() + c->starts.capacity() * sizeof(std::uint16_t);
  return n;
}

}  // namespace server
