// SPDX-License-Identifier: GPL-2.0-or-later
// The page's keys: DOM KeyboardEvent.code places give the same DOS bytes as the window's
// keys at the same places, and the game's keys are kept from the browser.
#include <gtest/gtest.h>

#include <string>

#include "pc/pc_keys.h"
#include "hosts/web/dom_keys.h"

namespace {

using pc::detail::mod_alt;
using pc::detail::mod_caps_lock;
using pc::detail::mod_ctrl;
using pc::detail::mod_num_lock;
using pc::detail::mod_shift;
using pc::web::dom_key_down;
using pc::web::mod_meta;
using pc::web::usage_of_dom_code;

// The bytes getch gives for a key list: "0,72" for an extended key.
std::string bytes(const pc::detail::key_list& keys) {
  std::string s;
  for (int i = 0; i < keys.count; ++i) {
    if (!s.empty()) s += ' ';
    if (keys.keys[i].extended) s += "0,";
    s += std::to_string(keys.keys[i].value);
  }
  return s;
}

struct key_case {
  const char* code;
  unsigned mods;
  const char* expected;  // bytes
  bool kept;             // the browser's default action is stopped
};

class dom_key_cases : public ::testing::TestWithParam<key_case> {};

TEST_P(dom_key_cases, give_the_pc_bytes) {
  const key_case& c = GetParam();
  const auto r = dom_key_down(c.code, c.mods);
  EXPECT_EQ(bytes(r.keys), c.expected) << c.code << " mods " << c.mods;
  EXPECT_EQ(r.keep_from_browser, c.kept) << c.code << " mods " << c.mods;
  EXPECT_FALSE(r.toggle_fullscreen);
}

INSTANTIATE_TEST_SUITE_P(
    game_keys, dom_key_cases,
    ::testing::Values(
        key_case{"ArrowUp", 0, "0,72", true}, key_case{"ArrowLeft", 0, "0,75", true},
        key_case{"ArrowRight", 0, "0,77", true}, key_case{"ArrowDown", 0, "0,80", true},
        key_case{"Escape", 0, "27", true}, key_case{"Enter", 0, "13", true},
        key_case{"NumpadEnter", 0, "13", true}, key_case{"Space", 0, "32", true},
        key_case{"KeyQ", 0, "113", true}, key_case{"KeyQ", mod_shift, "81", true},
        key_case{"KeyA", mod_caps_lock, "65", true}, key_case{"KeyX", 0, "120", true},
        key_case{"KeyC", 0, "99", true}, key_case{"Digit1", 0, "49", true},
        key_case{"Digit0", 0, "48", true}, key_case{"Digit5", 0, "53", true},
        key_case{"Tab", 0, "9", true}, key_case{"Backspace", 0, "8", true},
        key_case{"Numpad8", mod_num_lock, "56", true}, key_case{"Numpad8", 0, "0,72", true},
        key_case{"IntlBackslash", 0, "92", true}, key_case{"Backslash", 0, "92", true},
        key_case{"PageDown", 0, "0,81", true}));

INSTANTIATE_TEST_SUITE_P(
    browser_keys, dom_key_cases,
    ::testing::Values(
        // Ctrl and Meta chords are the browser's (reload, new tab); the bytes still go in.
        key_case{"KeyR", mod_ctrl, "18", false}, key_case{"KeyT", mod_meta, "116", false},
        // The function keys too (F5 reload, F11, F12), although a PC gives them bytes.
        key_case{"F5", 0, "0,63", false}, key_case{"F12", 0, "0,134", false},
        // Alt with an arrow would go back a page.
        key_case{"ArrowLeft", mod_alt, "0,155", true},
        // Modifiers alone and keys a PC never had give nothing and stay the browser's.
        key_case{"ShiftLeft", mod_shift, "", false}, key_case{"AudioVolumeUp", 0, "", false},
        key_case{"", 0, "", false}));

// The page's KeyboardEvent.key is the label of the shared rule of keys as labelled.
TEST(dom_keys, letter_keys_give_their_label_as_the_window_does) {
  struct labelled_case {
    const char* code;
    char32_t key;
    unsigned mods;
    const char* expected;
  };
  const labelled_case cases[] = {
      {"KeyQ", U'a', 0, "97"},                 // AZERTY: the key labelled A
      {"KeyQ", U'A', mod_shift, "65"},         // ... with Shift the page says "A"
      {"KeyQ", U'A', mod_caps_lock, "65"},
      {"KeyA", U'q', 0, "113"},                // AZERTY: the key labelled Q
      {"KeyY", U'z', 0, "122"},                // QWERTZ
      {"Semicolon", U'm', 0, "109"},           // AZERTY's M
      {"Digit1", U'&', 0, "49"},               // AZERTY's number row: digits
      {"Digit2", U'\u011B', 0, "50"},          // Czech e-caron: 2
      {"Digit1", U'1', mod_shift, "49"},       // Czech Shift+1: the page says "1"
      {"Digit1", U'!', mod_shift, "33"},       // US Shift+1: "!", as on a PC
      {"KeyQ", U'a', mod_ctrl, "1"},           // Ctrl as on a PC, by the label
      {"ArrowUp", 0, 0, "0,72"},
      {"KeyQ", 0, 0, "113"},                   // no label: by place
  };
  for (const auto& c : cases)
    EXPECT_EQ(bytes(dom_key_down(c.code, c.mods, c.key).keys), c.expected) << c.code << " " << int(c.key);
  EXPECT_TRUE(dom_key_down("KeyV", mod_ctrl, U'c').is_break);
}

TEST(dom_keys, ctrl_c_and_ctrl_pause_are_breaks_kept_from_the_browser) {
  for (const char* code : {"KeyC", "Pause"}) {
    const auto r = dom_key_down(code, mod_ctrl);
    EXPECT_TRUE(r.is_break) << code;
    EXPECT_TRUE(r.keep_from_browser) << code;
  }
  EXPECT_EQ(bytes(dom_key_down("KeyC", mod_ctrl).keys), "3");
  EXPECT_EQ(bytes(dom_key_down("Pause", mod_ctrl).keys), "0,0");
  EXPECT_FALSE(dom_key_down("KeyC", 0).is_break);
  EXPECT_FALSE(dom_key_down("Pause", 0).is_break);
}

TEST(dom_keys, alt_enter_switches_full_screen_and_types_nothing) {
  for (const char* code : {"Enter", "NumpadEnter"}) {
    const auto r = dom_key_down(code, mod_alt);
    EXPECT_TRUE(r.toggle_fullscreen) << code;
    EXPECT_TRUE(r.keep_from_browser) << code;
    EXPECT_EQ(r.keys.count, 0) << code;
  }
}

// Every code of a US keyboard's typing and editing keys names the same place as SDL's
// scancode for it, so both backends read one table.
TEST(dom_keys, codes_name_the_hid_places) {
  struct place {
    const char* code;
    int usage;
  };
  const place places[] = {{"KeyA", 0x04},        {"KeyZ", 0x1D},       {"Digit1", 0x1E},
                          {"Digit9", 0x26},      {"Digit0", 0x27},     {"Enter", 0x28},
                          {"Escape", 0x29},      {"Space", 0x2C},      {"Minus", 0x2D},
                          {"Slash", 0x38},       {"CapsLock", 0x39},   {"F1", 0x3A},
                          {"F12", 0x45},         {"Pause", 0x48},      {"Insert", 0x49},
                          {"ArrowRight", 0x4F},  {"ArrowUp", 0x52},    {"NumLock", 0x53},
                          {"NumpadDivide", 0x54}, {"NumpadEnter", 0x58}, {"Numpad1", 0x59},
                          {"Numpad9", 0x61},     {"Numpad0", 0x62},    {"NumpadDecimal", 0x63},
                          {"IntlBackslash", 0x64}};
  for (const place& p : places) EXPECT_EQ(usage_of_dom_code(p.code), p.usage) << p.code;
  for (const char* junk : {"Key", "KeyAA", "Keya", "Digit", "Digit10", "F0", "F13", "F1x",
                           "Numpad", "Numpad10", "arrowup", "Fn"})
    EXPECT_EQ(usage_of_dom_code(junk), 0) << junk;
  EXPECT_EQ(usage_of_dom_code(nullptr), 0);
}

}  // namespace
