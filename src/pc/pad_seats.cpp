// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/pad_seats.h"

#include "pc/input_hint_state.h"
#include "pc/pc_keys.h"

namespace pc::detail {
namespace {

// Gives pad ids one of two seats or a place in a queue, and works out which keys a seated pad's
// button types. pad_arrived fills the lowest free seat, else appends to waiting; pad_left frees
// the seat and hands it to the head of that queue. pad_press_keys reads the current hint and the
// buffer at each press, and only returns the keys without pushing them.
constexpr std::uint8_t escape_byte = 27;

void take_seat(pad_seats& seats, int seat, int id) {
  seats.seated[seat] = id;
  // The last holder's stick may have been left pushed out, and its counted flag would block the
  // new pad's first direction.
  seats.sticks[seat] = stick_state{};
}

int waiting_index(const pad_seats& seats, int id) {
  for (int i = 0; i < seats.waiting_count; ++i)
    if (seats.waiting[i] == id) return i;
  return -1;
}

void stop_waiting(pad_seats& seats, int i) {
  // Closes the gap by shifting, which keeps the order of arrival.
  for (int j = i + 1; j < seats.waiting_count; ++j) seats.waiting[j - 1] = seats.waiting[j];
  --seats.waiting_count;
}

// The last key waiting in the buffer, not yet read, is an Escape.
bool escape_waiting(const key_buffer& keys) {
  if (keys.count == 0) return false;
  // The newest key's slot: head 13 and count 4 give 16 % 15 = 1. With count 0 and head 0 the index
  // would be -1, hence the check above.
  const key_code& last = keys.keys[(keys.head + keys.count - 1) % key_buffer_size];
  return !last.extended && last.value == escape_byte;
}

}  // namespace

int pad_seat_of(const pad_seats& seats, int id) {
  // Empty seats hold no_pad, so without this check the search would match a free seat.
  if (id == no_pad) return -1;
  for (int s = 0; s < pad_seat_count; ++s)
    if (seats.seated[s] == id) return s;
  return -1;
}

int pad_arrived(pad_seats& seats, int id) {
  if (id == no_pad) return -1;
  const int known = pad_seat_of(seats, id);
  // For a pad in the queue known is -1, which is the right answer for it as well.
  if (known >= 0 || waiting_index(seats, id) >= 0) return known;
  for (int s = 0; s < pad_seat_count; ++s) {
    if (seats.seated[s] != no_pad) continue;
    take_seat(seats, s, id);
    return s;
  }
  // More pads than this wait unknown; a host that sees them again offers them again.
  if (seats.waiting_count < pad_wait_count) seats.waiting[seats.waiting_count++] = id;
  return -1;
}

int pad_left(pad_seats& seats, int id) {
  const int w = waiting_index(seats, id);
  if (w >= 0) stop_waiting(seats, w);
  const int seat = pad_seat_of(seats, id);
  if (seat < 0) return no_pad;
  seats.seated[seat] = no_pad;
  seats.sticks[seat] = stick_state{};
  if (seats.waiting_count == 0) return no_pad;
  // Read before stop_waiting shifts the queue and overwrites the first entry.
  const int next = seats.waiting[0];
  stop_waiting(seats, 0);
  take_seat(seats, seat, next);
  return next;
}

pad_player seat_player(int seat) { return seat == 0 ? pad_player::green : pad_player::blue; }

key_list pad_press_keys(const key_buffer& keys, int seat, pad_button button) {
  if (button == pad_button::other) return {};
  const pad_context context = pad_context_of(input_hinted(), escape_waiting(keys));
  const int place = pad_key_place(seat_player(seat), button, context);
  return place != 0 ? pc_key(place, 0) : key_list{};
}

}  // namespace pc::detail
