// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/page_changes.h"

#include <utility>

#include "pc/screen_memory.h"

namespace pc::detail {

namespace {

page_changes the_changes{};

long area(const page_rect& r) {
  return static_cast<long>(r.x1 - r.x0 + 1) * static_cast<long>(r.y1 - r.y0 + 1);
}

page_rect joined(const page_rect& a, const page_rect& b) {
  return page_rect{a.x0 < b.x0 ? a.x0 : b.x0, a.y0 < b.y0 ? a.y0 : b.y0, a.x1 > b.x1 ? a.x1 : b.x1,
                   a.y1 > b.y1 ? a.y1 : b.y1};
}

// Pixels a joined rectangle paints that neither part needed (overlaps count twice, so
// overlapping parts always join).
long waste(const page_rect& a, const page_rect& b) { return area(joined(a, b)) - area(a) - area(b); }

void remove_at(page_changes& c, int i) {
  c.rects[i] = c.rects[c.count - 1];
  --c.count;
}

// Joins `r` with every rectangle that lies close; each join may bring others close.
// When all slots are taken, the one it grows least takes it in.
void insert(page_changes& c, page_rect r) {
  for (;;) {
    for (bool joined_one = true; joined_one;) {
      joined_one = false;
      for (int i = 0; i < c.count; ++i) {
        if (waste(c.rects[i], r) <= merge_slack) {
          r = joined(c.rects[i], r);
          remove_at(c, i);
          joined_one = true;
          break;
        }
      }
    }
    if (c.count < max_page_rects) {
      c.rects[c.count++] = r;
      return;
    }
    int best = 0;
    for (int i = 1; i < c.count; ++i)
      if (waste(c.rects[i], r) < waste(c.rects[best], r)) best = i;
    r = joined(c.rects[best], r);
    remove_at(c, best);  // and the bigger rectangle may now lie close to others
  }
}

}  // namespace

void add_change(page_changes& c, page_rect r) {
  ++c.serial;
  insert(c, r);
}

void note_page_change(int x0, int y0, int x1, int y1) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  if (x1 < 0 || y1 < 0 || x0 >= max_width || y0 >= max_height) return;
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 >= max_width) x1 = max_width - 1;
  if (y1 >= max_height) y1 = max_height - 1;
  add_change(the_changes, page_rect{x0, y0, x1, y1});
}

void note_whole_page() {
  the_changes.count = 1;
  the_changes.rects[0] = page_rect{0, 0, max_width - 1, max_height - 1};
  ++the_changes.serial;
}

const page_changes& changes_to_show() { return the_changes; }

bool page_changed() { return the_changes.count > 0; }

void page_changes_shown() { the_changes.count = 0; }

}  // namespace pc::detail
