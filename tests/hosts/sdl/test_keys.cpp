// SPDX-License-Identifier: GPL-2.0-or-later
// SDL's key events in the PC keyboard's terms: places and modifiers, terminal text.
#include "hosts/sdl/keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace pc::sdl;

// Runs the keys through a fresh buffer, so nothing carries over between calls. An extended key
// comes out as two entries, a 0 and then its code: Up gives {0, 72}.
std::vector<int> bytes_of(const key_list& keys) {
  key_buffer b;
  pc::detail::key_push_all(b, keys);
  std::vector<int> out;
  while (pc::detail::key_waiting(b)) out.push_back(pc::detail::key_pop_byte(b));
  return out;
}

TEST(SdlKeys, ModifiersOfEitherSideAndTheLocks) {
  using namespace pc::detail;
  EXPECT_EQ(pc_modifiers(KMOD_LSHIFT), mod_shift);
  EXPECT_EQ(pc_modifiers(KMOD_RSHIFT), mod_shift);
  EXPECT_EQ(pc_modifiers(KMOD_RCTRL), mod_ctrl);
  EXPECT_EQ(pc_modifiers(KMOD_LALT), mod_alt);
  EXPECT_EQ(pc_modifiers(KMOD_MODE), mod_alt);  // AltGr
  EXPECT_EQ(pc_modifiers(KMOD_CAPS | KMOD_NUM), mod_caps_lock | mod_num_lock);
  // The GUI key has no PC modifier bit, so it must add nothing to the mask.
  EXPECT_EQ(pc_modifiers(KMOD_GUI), 0u);
}

TEST(SdlKeys, ScancodesAreThePlacesOfTheTable) {
  // Only place and modifiers are passed here, with no layout key code, so the letter is the US
  // one.
  EXPECT_EQ(bytes_of(map_key_down(SDL_SCANCODE_Q, 0)), std::vector<int>{'q'});
  EXPECT_EQ(bytes_of(map_key_down(SDL_SCANCODE_Q, KMOD_LSHIFT)), std::vector<int>{'Q'});
  EXPECT_EQ(bytes_of(map_key_down(SDL_SCANCODE_UP, 0)), (std::vector<int>{0, 72}));
  // Ctrl gives the arrow a code of its own, 141 instead of 72.
  EXPECT_EQ(bytes_of(map_key_down(SDL_SCANCODE_UP, KMOD_LCTRL)), (std::vector<int>{0, 141}));
  EXPECT_EQ(bytes_of(map_key_down(SDL_SCANCODE_1, 0)), std::vector<int>{'1'});
  EXPECT_TRUE(is_break_chord(SDL_SCANCODE_C, KMOD_LCTRL));
  EXPECT_TRUE(is_break_chord(SDL_SCANCODE_PAUSE, KMOD_RCTRL));
  // Alt held as well makes it no break, even with Ctrl down.
  EXPECT_FALSE(is_break_chord(SDL_SCANCODE_C, KMOD_LCTRL | KMOD_RALT));
}

// Text is decoded as UTF-8 by character, not by byte: C3 A9 becomes the single byte 0x82.
TEST(SdlKeys, TerminalTextGivesCodePage437Bytes) {
  const struct {
    const char* text;
    std::vector<int> bytes;
  } cases[] = {
      {"q", {'q'}}, {"Q", {'Q'}}, {" ", {32}}, {"5", {'5'}}, {"ab", {'a', 'b'}},
      {"\xC3\xA9", {0x82}},       // e acute
      {"\xE2\x96\x91", {0xB0}},   // light shade
      {"\xE2\x82\xAC", {}},       // the euro sign has no code page 437 byte
  };
  for (const auto& c : cases) EXPECT_EQ(bytes_of(map_text(c.text)), c.bytes) << c.text;
}

}  // namespace
