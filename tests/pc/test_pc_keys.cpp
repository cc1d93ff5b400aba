// SPDX-License-Identifier: GPL-2.0-or-later
// The PC keyboard: keys by their place (and as labelled) to getch bytes, the 15-key buffer, typematic repeat.
#include "pc/key_buffer.h"
#include "pc/pc_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace pc::detail;

// The bytes getch would give for a list of keys.
std::vector<int> bytes_of(const key_list& keys) {
  key_buffer b;
  key_push_all(b, keys);
  std::vector<int> out;
  while (key_waiting(b)) out.push_back(key_pop_byte(b));
  return out;
}

// Places on the keyboard (USB HID usages) the cases below name.
constexpr int q = 0x14, x = 0x1B, digit_2 = 0x1F, digit_6 = 0x23, minus = 0x2D,
              semicolon = 0x33, keypad_8 = 0x60, keypad_5 = 0x5D, keypad_plus = 0x57,
              f1 = 0x3A, f10 = 0x43, f11 = 0x44, f12 = 0x45;

struct key_case {
  int place;
  unsigned mods;
  std::vector<int> bytes;
};

TEST(PcKeys, EachPlaceAndModifierGivesTheBiosBytes) {
  const key_case cases[] = {
      // Letters, with Shift and Caps Lock as on a PC.
      {q, 0, {'q'}}, {q, mod_shift, {'Q'}}, {q, mod_caps_lock, {'Q'}},
      {q, mod_caps_lock | mod_shift, {'q'}}, {usage::a, 0, {'a'}}, {usage::z, 0, {'z'}},
      // Ctrl gives the control byte, Alt the 0 and the scan code; Alt wins over Ctrl.
      {q, mod_ctrl, {17}}, {usage::c, mod_ctrl, {3}}, {q, mod_alt, {0, 16}},
      {x, mod_alt, {0, 45}}, {q, mod_ctrl | mod_alt, {0, 16}}, {q, mod_alt | mod_shift, {0, 16}},
      // The number row: digits without Shift on every layout, Alt's own codes.
      {usage::digit_1, 0, {'1'}}, {usage::digit_1, mod_shift, {'!'}}, {usage::digit_0, 0, {'0'}},
      {usage::digit_1, mod_alt, {0, 120}}, {digit_2, mod_ctrl, {0, 3}}, {digit_6, mod_ctrl, {30}},
      {usage::digit_1, mod_ctrl, {}},
      {minus, 0, {'-'}}, {minus, mod_shift, {'_'}}, {semicolon, mod_shift, {':'}},
      // Keys of their own.
      {usage::escape, 0, {27}}, {usage::enter, 0, {13}}, {usage::enter, mod_ctrl, {10}},
      {usage::keypad_enter, 0, {13}}, {usage::backspace, 0, {8}}, {usage::backspace, mod_ctrl, {127}},
      {usage::tab, 0, {9}}, {usage::tab, mod_shift, {0, 15}}, {usage::space, 0, {32}},
      {usage::space, mod_alt, {32}},
      // Arrows and the grey block; Ctrl and Alt give their own codes, so nothing steers.
      {usage::up, 0, {0, 72}}, {usage::left, 0, {0, 75}}, {usage::right, 0, {0, 77}},
      {usage::down, 0, {0, 80}}, {usage::up, mod_shift, {0, 72}},
      {usage::up, mod_ctrl, {0, 141}}, {usage::down, mod_ctrl, {0, 145}},
      {usage::left, mod_ctrl, {0, 115}}, {usage::right, mod_alt, {0, 157}},
      {usage::up, mod_alt, {0, 152}}, {usage::home, 0, {0, 71}}, {usage::page_down, 0, {0, 81}},
      {usage::insert, 0, {0, 82}}, {usage::delete_key, 0, {0, 83}},
      // Function keys.
      {f1, 0, {0, 59}}, {f10, 0, {0, 68}}, {f11, 0, {0, 133}}, {f12, 0, {0, 134}},
      {f1, mod_shift, {0, 84}}, {f1, mod_ctrl, {0, 94}}, {f1, mod_alt, {0, 104}},
      // The keypad: digits with Num Lock (or Shift without it), else the grey codes.
      {keypad_8, 0, {0, 72}}, {keypad_8, mod_num_lock, {'8'}}, {keypad_8, mod_shift, {'8'}},
      {keypad_8, mod_num_lock | mod_shift, {0, 72}}, {keypad_8, mod_ctrl, {0, 141}},
      {keypad_5, mod_num_lock, {'5'}}, {keypad_plus, 0, {'+'}},
      // Ctrl-Break leaves the 0000h key; modifiers and keys a PC never had give nothing.
      {usage::pause, mod_ctrl, {0, 0}}, {usage::pause, 0, {}}, {usage::print_screen, 0, {}},
      {0xE1 /* left Shift */, mod_shift, {}}, {0x65 /* application */, 0, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bytes_of(pc_key(c.place, c.mods)), c.bytes) << "place " << c.place << " mods " << c.mods;
}

// Keys as labelled: the place whose code a key of the player's layout gives.
TEST(PcKeys, LetterKeysGiveTheirLabelTheRestTheirPlace) {
  struct labelled_case {
    const char* what;
    int place;
    char32_t label;
    int gives;
  };
  constexpr int w = 0x1A, y = 0x1C, m = 0x10, digit_1 = usage::digit_1, keypad_1 = usage::keypad_1;
  const labelled_case cases[] = {
      {"US q", q, U'q', q},
      {"AZERTY a in the place of Q", q, U'a', usage::a},
      {"AZERTY q in the place of A", usage::a, U'q', q},
      {"AZERTY z in the place of W", w, U'z', usage::z},
      {"AZERTY m in the place of ;", semicolon, U'm', m},
      {"capital label (the page's key with Shift)", q, U'A', usage::a},
      {"AZERTY , in the place of M keeps the place", m, U',', m},
      {"QWERTZ z in the place of Y", y, U'z', usage::z},
      {"QWERTZ u-ring in the place of ; keeps the place", semicolon, U'\u016F', semicolon},
      {"no label keeps the place", q, 0, q},
      {"AZERTY & on the number row: the digit's place", digit_1, U'&', digit_1},
      {"a letter on the number row still gives the digit", digit_1, U'a', digit_1},
      {"the keypad keeps its place", keypad_1, U'a', keypad_1},
      {"Escape keeps its place", usage::escape, U'a', usage::escape},
      {"Space keeps its place", usage::space, U' ', usage::space},
      {"an arrow keeps its place", usage::up, U'a', usage::up},
  };
  for (const auto& c : cases) EXPECT_EQ(labelled_place(c.place, c.label), c.gives) << c.what;
  // Shift, Caps Lock, Ctrl and Alt act on the labelled letter as on a PC.
  EXPECT_EQ(bytes_of(labelled_key(q, U'a', 0)), std::vector<int>{'a'});
  EXPECT_EQ(bytes_of(labelled_key(q, U'a', mod_shift)), std::vector<int>{'A'});
  EXPECT_EQ(bytes_of(labelled_key(q, U'a', mod_caps_lock)), std::vector<int>{'A'});
  EXPECT_EQ(bytes_of(labelled_key(q, U'a', mod_ctrl)), std::vector<int>{1});
  EXPECT_EQ(bytes_of(labelled_key(q, U'a', mod_alt)), (std::vector<int>{0, 30}));
  EXPECT_EQ(bytes_of(labelled_key(digit_1, U'&', 0)), std::vector<int>{'1'});
  // Where the layout types its digits with Shift, Shift gives the digit too; elsewhere
  // Shift gives what it gives on a PC.
  EXPECT_EQ(bytes_of(labelled_key(digit_1, U'&', mod_shift)), std::vector<int>{'1'});
  EXPECT_EQ(bytes_of(labelled_key(digit_1, label_not_a_digit, mod_shift)), std::vector<int>{'1'});
  EXPECT_EQ(bytes_of(labelled_key(digit_1, U'1', mod_shift)), std::vector<int>{'!'});
  EXPECT_EQ(bytes_of(labelled_key(digit_1, 0, mod_shift)), std::vector<int>{'!'});
  EXPECT_EQ(bytes_of(labelled_key(digit_2, U'\u011B', mod_shift | mod_ctrl)), (std::vector<int>{0, 3}));
  EXPECT_TRUE(is_labelled_break_chord(0x19 /* place of V */, U'c', mod_ctrl));
  EXPECT_FALSE(is_labelled_break_chord(usage::c, U'j', mod_ctrl));
}

TEST(PcKeys, PictureKeys) {
  EXPECT_TRUE(is_picture_key(usage::print_screen, 0));
  EXPECT_TRUE(is_picture_key(usage::f12, 0));
  EXPECT_TRUE(is_picture_key(usage::f12, mod_shift));
  EXPECT_FALSE(is_picture_key(usage::f12, mod_ctrl));
  EXPECT_FALSE(is_picture_key(usage::f12, mod_alt));
  EXPECT_FALSE(is_picture_key(0x44 /* F11 */, 0));
}

TEST(PcKeys, BreakChords) {
  EXPECT_TRUE(is_break_chord(usage::c, mod_ctrl));
  EXPECT_TRUE(is_break_chord(usage::pause, mod_ctrl));
  EXPECT_FALSE(is_break_chord(usage::c, 0));
  EXPECT_FALSE(is_break_chord(usage::pause, 0));
  EXPECT_FALSE(is_break_chord(usage::c, mod_ctrl | mod_alt));
}

TEST(PcKeys, BufferHoldsFifteenKeysAndDropsTheSixteenth) {
  key_buffer b;
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(key_push(b, key_code{false, static_cast<std::uint8_t>('a' + i)}));
  EXPECT_FALSE(key_push(b, key_code{false, 'z'}));
  for (int i = 0; i < 15; ++i) ASSERT_EQ(key_pop_byte(b), 'a' + i);
  EXPECT_FALSE(key_waiting(b));
}

TEST(PcKeys, ExtendedKeyIsOneSlotAndTwoBytes) {
  key_buffer b;
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(key_push(b, key_code{true, 72}));
  EXPECT_FALSE(key_push(b, key_code{false, 'x'}));
  EXPECT_EQ(key_pop_byte(b), 0);
  EXPECT_TRUE(key_waiting(b));  // the scan code is still to come
  EXPECT_EQ(key_pop_byte(b), 72);
  EXPECT_TRUE(key_push(b, key_code{false, 'x'}));  // its slot is free again
}

TEST(PcKeys, TypematicRepeatTimes) {
  typematic t;
  typematic_press(t, usage::up, pc_key(usage::up, 0), 1000);
  EXPECT_EQ(typematic_due(t, 1000 + 499999), 0);
  EXPECT_EQ(typematic_due(t, 1000 + 500000), 1);
  EXPECT_EQ(typematic_due(t, 1000 + 500000 + 91742), 0);
  EXPECT_EQ(typematic_due(t, 1000 + 500000 + 91743), 1);
  // One second held: the first repeat and then 10.9 a second.
  EXPECT_EQ(typematic_due(t, 1000 + 1000000), 4);
  typematic_release(t, usage::a);  // another key let go: this one goes on
  EXPECT_EQ(typematic_due(t, 1000 + 2000000), 11);
  typematic_release(t, usage::up);
  EXPECT_EQ(typematic_due(t, 1000 + 3000000), 0);
}

TEST(PcKeys, AKeyWithoutBytesStopsTheRepeat) {
  // As on a PC, the last key pressed is the one that repeats: a Shift pressed while a
  // letter is held ends the letter's repeat.
  typematic t;
  typematic_press(t, usage::a, pc_key(usage::a, 0), 0);
  typematic_press(t, 0xE1, pc_key(0xE1, mod_shift), 100);
  EXPECT_EQ(typematic_due(t, 2000000), 0);
}

TEST(PcKeys, TypematicAfterALongStallIsBounded) {
  typematic t;
  typematic_press(t, usage::a, pc_key(usage::a, 0), 0);
  EXPECT_EQ(typematic_due(t, 60000000), key_buffer_size);
}

}  // namespace
