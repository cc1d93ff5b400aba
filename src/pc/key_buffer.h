// SPDX-License-Identifier: GPL-2.0-or-later
// The PC's keyboard buffer and the typematic repeat of a held key, as every backend
// with a real keyboard keeps them. Pure code: no clock of its own, no device.
#pragma once

#include <cstdint>

#include "pc/pc_keys.h"

namespace pc::detail {

// The BIOS buffer: 15 keys; a key arriving when it is full is dropped.
constexpr int key_buffer_size = 15;
struct key_buffer {
  key_code keys[key_buffer_size];
  int head = 0;
  int count = 0;
  int pending_scan = -1;  // the second byte of an extended key read half
  std::uint32_t bytes_read = 0;  // by key_pop_byte: a backend sees the game take keys
  key_code last_in{};     // the last key put in, still known after it was read
};
// False when the key was dropped.
bool key_push(key_buffer& buffer, key_code key);
void key_push_all(key_buffer& buffer, const key_list& keys);
bool key_waiting(const key_buffer& buffer);
// The next byte as getch gives it; call only when key_waiting.
int key_pop_byte(key_buffer& buffer);
void key_clear(key_buffer& buffer);

// Typematic repeat of the last key held: first repeat 500 ms after the press, then
// about 10.9 a second (the PC's defaults). Times in microseconds.
constexpr std::uint64_t typematic_delay_us = 500000;
constexpr std::uint64_t typematic_period_us = 91743;  // 1 / 10.9 s
struct typematic {
  bool held = false;
  int key = 0;    // which key is held, in the backend's own numbering
  key_list keys;  // what one repeat puts in the buffer
  std::uint64_t next_us = 0;
};
void typematic_press(typematic& t, int key, const key_list& keys, std::uint64_t now_us);
void typematic_release(typematic& t, int key);
// How many repeats are due by `now_us`; advances past them.
int typematic_due(typematic& t, std::uint64_t now_us);

}  // namespace pc::detail
