// SPDX-License-Identifier: GPL-2.0-or-later
// What changed on the graphics page since a backend last showed it, noted by the
// graphics and console services as they write: a few rectangles around the changes, so
// that showing a frame costs what changed, however far apart the changes lie.
// Pure code: no device, no clock.
#pragma once

#include <cstdint>

namespace pc::detail {

// Page pixels x0..x1, y0..y1, both corners included.
struct page_rect {
  int x0, y0, x1, y1;
};

// Changes closer than this many pixels of wasted area are kept as one rectangle: a
// rectangle more costs about as much to send as that many pixels to paint.
inline constexpr int merge_slack = 64;
inline constexpr int max_page_rects = 16;

struct page_changes {
  page_rect rects[max_page_rects];
  int count;
  std::uint32_t serial;  // grows at every change noted, shown or not
};

// The services: pixels in this rectangle (any order of corners, clipped to the page)
// may have changed.
void note_page_change(int x0, int y0, int x1, int y1);
void note_whole_page();

// The backends: what changed since the last call of page_changes_shown.
const page_changes& changes_to_show();
bool page_changed();
void page_changes_shown();

// The state hash (replay/state_hash.cpp): the first row from `from` on that was written
// since the hash last took it, its mark cleared; -1 when there is none. So a hash costs
// the rows that changed.
int take_row_written(int from);

// Adds `r` (already clipped) to `c`, merging it with rectangles it lies close to; when
// all slots are taken, with the one it grows least. The policy, for the tests.
void add_change(page_changes& c, page_rect r);

}  // namespace pc::detail
