// SPDX-License-Identifier: GPL-2.0-or-later
// Which pad plays which player, as pads come and go: the first pad plugged in steers
// green, the second blue; a third waits, and takes the first place that is freed. A pad
// pulled out leaves its player without a pad and nothing else. And what a press of a
// seated pad types now. The same rules for every host that reads pads; pads are named by
// the host's own ids (any number but -1). Pure code.
#pragma once

#include "pc/key_buffer.h"
#include "pc/pad_keys.h"

namespace pc::detail {

inline constexpr int pad_seat_count = 2;   // green's and blue's
inline constexpr int pad_wait_count = 8;   // pads beyond them, in the order they came
inline constexpr int no_pad = -1;

struct pad_seats {
  int seated[pad_seat_count] = {no_pad, no_pad};
  stick_state sticks[pad_seat_count];
  int waiting[pad_wait_count] = {};
  int waiting_count = 0;
};

// The seat (0 green, 1 blue) of pad `id`, or -1 when it has none (waiting or unknown).
int pad_seat_of(const pad_seats& seats, int id);
// Pad `id` came: its seat, or -1 when both are taken (it waits; a pad already known
// keeps what it had).
int pad_arrived(pad_seats& seats, int id);
// Pad `id` went. When it had a seat: the waiting pad that takes it now (its id), else
// no_pad.
int pad_left(pad_seats& seats, int id);

// The player a seat steers.
pad_player seat_player(int seat);

// The bytes a press of `button` on the pad in `seat` types now, to go into `keys`: the
// pad's key (pad_keys.h) for what the game hinted its keys are for, where an Escape
// still waiting in `keys` counts as the question already.
key_list pad_press_keys(const key_buffer& keys, int seat, pad_button button);

}  // namespace pc::detail
