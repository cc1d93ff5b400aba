// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard as a PC's: key events to getch bytes, the 15-key buffer, typematic repeat.
#include "platform/sdl/keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace pc::sdl;

// The bytes getch would give for a list of keys.
std::vector<int> bytes_of(const key_list& keys) {
  key_buffer b;
  for (int i = 0; i < keys.count; ++i) key_push(b, keys.keys[i]);
  std::vector<int> out;
  while (key_waiting(b)) out.push_back(key_pop_byte(b));
  return out;
}

struct key_case {
  SDL_Keycode sym;
  std::uint16_t mod;
  std::vector<int> bytes;
};

TEST(SdlKeys, KeyDownGivesPcBytes) {
  const key_case cases[] = {
      {SDLK_UP, 0, {0, 72}},         {SDLK_LEFT, 0, {0, 75}},      {SDLK_RIGHT, 0, {0, 77}},
      {SDLK_DOWN, 0, {0, 80}},       {SDLK_F1, 0, {0, 59}},        {SDLK_F10, 0, {0, 68}},
      {SDLK_F11, 0, {0, 133}},       {SDLK_F12, 0, {0, 134}},      {SDLK_HOME, 0, {0, 71}},
      {SDLK_PAGEUP, 0, {0, 73}},     {SDLK_END, 0, {0, 79}},       {SDLK_PAGEDOWN, 0, {0, 81}},
      {SDLK_INSERT, 0, {0, 82}},     {SDLK_DELETE, 0, {0, 83}},    {SDLK_ESCAPE, 0, {27}},
      {SDLK_RETURN, 0, {13}},        {SDLK_KP_ENTER, 0, {13}},     {SDLK_BACKSPACE, 0, {8}},
      {SDLK_TAB, 0, {9}},            {SDLK_TAB, KMOD_LSHIFT, {0, 15}},
      {SDLK_F1, KMOD_LSHIFT, {0, 84}}, {SDLK_a, KMOD_LCTRL, {1}}, {SDLK_c, KMOD_RCTRL, {3}},
      {SDLK_PAUSE, KMOD_LCTRL, {0, 0}},  // Ctrl-Break: the BIOS's 0000h key
      {SDLK_KP_8, 0, {0, 72}},       {SDLK_KP_3, 0, {0, 81}},      // keypad, Num Lock off
      {SDLK_KP_8, KMOD_NUM, {}},     // Num Lock on: the digit comes as text
      {SDLK_q, 0, {}},               {SDLK_SPACE, 0, {}},          {SDLK_q, KMOD_LSHIFT, {}},
      {SDLK_c, KMOD_LCTRL | KMOD_RALT, {}},  // AltGr types text instead
      {SDLK_LSHIFT, 0, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bytes_of(map_key_down(c.sym, c.mod)), c.bytes) << "key " << c.sym << " mod " << c.mod;
}

TEST(SdlKeys, TextGivesCodePage437Bytes) {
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

TEST(SdlKeys, BreakChords) {
  EXPECT_TRUE(is_break_chord(SDLK_c, KMOD_LCTRL));
  EXPECT_TRUE(is_break_chord(SDLK_PAUSE, KMOD_RCTRL));
  EXPECT_FALSE(is_break_chord(SDLK_c, 0));
  EXPECT_FALSE(is_break_chord(SDLK_PAUSE, 0));
  EXPECT_FALSE(is_break_chord(SDLK_c, KMOD_LCTRL | KMOD_RALT));
}

TEST(SdlKeys, BufferHoldsFifteenKeysAndDropsTheSixteenth) {
  key_buffer b;
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(key_push(b, key_code{false, static_cast<std::uint8_t>('a' + i)}));
  EXPECT_FALSE(key_push(b, key_code{false, 'z'}));
  for (int i = 0; i < 15; ++i) ASSERT_EQ(key_pop_byte(b), 'a' + i);
  EXPECT_FALSE(key_waiting(b));
}

TEST(SdlKeys, ExtendedKeyIsOneSlotAndTwoBytes) {
  key_buffer b;
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(key_push(b, key_code{true, 72}));
  EXPECT_FALSE(key_push(b, key_code{false, 'x'}));
  EXPECT_EQ(key_pop_byte(b), 0);
  EXPECT_TRUE(key_waiting(b));  // the scan code is still to come
  EXPECT_EQ(key_pop_byte(b), 72);
  EXPECT_TRUE(key_push(b, key_code{false, 'x'}));  // its slot is free again
}

TEST(SdlKeys, TypematicRepeatTimes) {
  typematic t;
  typematic_press(t, 20, map_key_down(SDLK_UP, 0), 1000);
  EXPECT_EQ(typematic_due(t, 1000 + 499999), 0);
  EXPECT_EQ(typematic_due(t, 1000 + 500000), 1);
  EXPECT_EQ(typematic_due(t, 1000 + 500000 + 91742), 0);
  EXPECT_EQ(typematic_due(t, 1000 + 500000 + 91743), 1);
  // One second held: the first repeat and then 10.9 a second.
  EXPECT_EQ(typematic_due(t, 1000 + 1000000), 4);
  typematic_release(t, 99);  // another key let go: this one goes on
  EXPECT_EQ(typematic_due(t, 1000 + 2000000), 11);
  typematic_release(t, 20);
  EXPECT_EQ(typematic_due(t, 1000 + 3000000), 0);
}

TEST(SdlKeys, TypematicRepeatsTheTextThatFollowedThePress) {
  typematic t;
  typematic_press(t, 4, map_key_down(SDLK_a, 0), 0);
  typematic_text(t, map_text("A"));
  ASSERT_EQ(typematic_due(t, 500000), 1);
  EXPECT_EQ(bytes_of(t.keys), std::vector<int>{'A'});
}

TEST(SdlKeys, TypematicAfterALongStallIsBounded) {
  typematic t;
  typematic_press(t, 4, map_text("a"), 0);
  EXPECT_EQ(typematic_due(t, 60000000), key_buffer_size);
}

}  // namespace
