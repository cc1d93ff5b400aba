// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/key_buffer.h"

namespace pc::detail {

// Holds typed keys in a ring, filled by key_push and emptied a byte at a time by key_pop_byte, and
// separately works out when a held key repeats. The typematic functions never touch the ring:
// typematic_due only returns a count, and putting t.keys in that often is left to its caller.
bool key_push(key_buffer& buffer, key_code key) {
  if (buffer.count >= key_buffer_size) return false;
  buffer.keys[(buffer.head + buffer.count) % key_buffer_size] = key;
  ++buffer.count;
  buffer.last_in = key;
  return true;
}

void key_push_all(key_buffer& buffer, const key_list& keys) {
  for (int i = 0; i < keys.count; ++i) key_push(buffer, keys.keys[i]);
}

bool key_waiting(const key_buffer& buffer) { return buffer.pending_scan >= 0 || buffer.count > 0; }

int key_pop_byte(key_buffer& buffer) {
  ++buffer.bytes_read;
  if (buffer.pending_scan >= 0) {
    const int scan = buffer.pending_scan;
    buffer.pending_scan = -1;
    return scan;
  }
  if (buffer.count == 0) return 0;
  const key_code key = buffer.keys[buffer.head];
  buffer.head = (buffer.head + 1) % key_buffer_size;
  --buffer.count;
  if (key.extended) {
    // The key has already left the ring; its second byte waits here, and key_waiting stays true
    // until it is read.
    buffer.pending_scan = key.value;
    return 0;
  }
  return key.value;
}

void key_clear(key_buffer& buffer) { buffer = key_buffer{}; }

void typematic_press(typematic& t, int key, const key_list& keys, std::uint64_t now_us) {
  // A key that types nothing also ends the repeat of the key held before it.
  t.held = keys.count > 0;
  t.key = key;
  t.keys = keys;
  t.next_us = now_us + typematic_delay_us;
}

void typematic_release(typematic& t, int key) {
  if (t.held && t.key == key) t.held = false;
}

int typematic_due(typematic& t, std::uint64_t now_us) {
  if (!t.held || now_us < t.next_us) return 0;
  // With next_us at 500000 and now_us at 600000, n is 100000 / 91743 + 1 = 2, and next_us moves on
  // to 683486.
  const std::uint64_t n = (now_us - t.next_us) / typematic_period_us + 1;
  t.next_us += n * typematic_period_us;
  // After a long stall the buffer is full long before this many; don't loop over them.
  return n > key_buffer_size ? key_buffer_size : static_cast<int>(n);
}

}  // namespace pc::detail
