// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/page_changes.h"

#include <bit>
#include <utility>

#include "pc/screen_memory.h"

namespace pc::detail {

namespace {

page_changes the_changes{};
// Rows written since the state hash last took them, a bit each.
constexpr int rows_per_word = 64;
constexpr int row_words = (max_height + rows_per_word - 1) / rows_per_word;
std::uint64_t rows_written[row_words];

void mark_rows(int y0, int y1) {
  for (int w = y0 / rows_per_word; w <= y1 / rows_per_word; ++w) {
    const int lo = w * rows_per_word;
    const int from = y0 > lo ? y0 - lo : 0;
    const int to = y1 < lo + rows_per_word - 1 ? y1 - lo : rows_per_word - 1;
    const std::uint64_t upto = to == rows_per_word - 1 ? ~0ull : (2ull << to) - 1;
    rows_written[w] |= upto & ~((1ull << from) - 1);
  }
}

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
  mark_rows(y0, y1);
  add_change(the_changes, page_rect{x0, y0, x1, y1});
}

void note_whole_page() {
  mark_rows(0, max_height - 1);
  the_changes.count = 1;
  the_changes.rects[0] = page_rect{0, 0, max_width - 1, max_height - 1};
  ++the_changes.serial;
}

int take_row_written(int from) {
  for (int w = from / rows_per_word; w < row_words; ++w) {
    std::uint64_t bits = rows_written[w];
    if (w == from / rows_per_word) bits &= ~((1ull << (from % rows_per_word)) - 1);
    if (bits == 0) continue;
    const int bit = std::countr_zero(bits);
    rows_written[w] &= ~(1ull << bit);
    return w * rows_per_word + bit;
  }
  return -1;
}

const page_changes& changes_to_show() { return the_changes; }

bool page_changed() { return the_changes.count > 0; }

void page_changes_shown() { the_changes.count = 0; }

}  // namespace pc::detail
