// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/exit_sequence.h"

#include <array>
#include <cstddef>

#include "pc/console.h"
#include "pc/graphics.h"
#include "pc/timing.h"
#include "rules/discard_waiting_keys.h"
#include "shell/flow.h"
#include "sound/tones.h"
#include "rules/texts.h"

namespace sk {

namespace {

// Light, medium and dark shade, 320 times: exactly rows 1 to 12 of the 80-column screen.
constexpr std::size_t band_length = 960;
constexpr std::array<char, band_length + 1> make_band() {
  std::array<char, band_length + 1> band{};
  for (std::size_t i = 0; i < band_length; ++i) band[i] = static_cast<char>(0xb0 + i % 3);
  band[band_length] = '\0';
  return band;
}
constexpr std::array<char, band_length + 1> band = make_band();

// Each line (texts().farewell) is 55 characters, so it covers columns 13 to 67 and
// leaves the band around it.
constexpr int farewell_colours[6] = {9, 12, 14, 14, 14, 10};

}  // namespace

const char* farewell_line_text(int index) { return texts().farewell[index]; }

void run_exit_sequence(std::int16_t sound_on) {
  closing_sweep(sound_on);
  pc::closegraph();
  pc::textmode(3);
  pc::clrscr();

  pc::textcolor(11);
  pc::gotoxy(1, 1);
  pc::cprintf("%s", band.data());

  for (int i = 0; i < 6; ++i) {
    pc::textcolor(farewell_colours[i]);
    pc::gotoxy(13, 4 + i);
    pc::cprintf("%s", texts().farewell[i]);
  }

  pc::textcolor(7);
  pc::gotoxy(1, 15);
  pc::delay(999);
  // Keys typed on the way out must not fall through to whatever runs after us.
  discard_waiting_keys();
}

}  // namespace sk
