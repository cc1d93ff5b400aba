// SPDX-License-Identifier: GPL-2.0-or-later
// Keys as labelled in the real window: on US, Czech QWERTZ and French AZERTY layouts a
// letter key gives the letter printed on it, the number row its digits, every other key
// what the key in the same place gives on a US keyboard, and the modifiers give the PC
// BIOS's codes. The events carry what SDL delivers for each layout: the place
// (scancode), the layout's key code and the text it would type; the text never counts.
#include "hosts/sdl/keys.h"

#include <vector>

#include "sdl_game_fixture.h"

namespace {

using sdl_test::SdlGame;
using sdl_test::drain;

struct layout_case {
  const char* what;
  SDL_Scancode place;
  SDL_Keycode sym;  // the layout's key code, as SDL gives it (Unicode for letters with marks)
  std::uint16_t mod;
  const char* text;  // what the layout would type; nullptr for none (a dead key)
  std::vector<int> bytes;
};

void expect_bytes(const char* layout, const layout_case* cases, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const layout_case& c = cases[i];
    sdl_test::key(c.place, c.sym, c.mod, c.text);
    EXPECT_EQ(sdl_test::drain(), c.bytes) << layout << ": " << c.what;
  }
}

constexpr std::uint16_t shift = KMOD_LSHIFT;
constexpr std::uint16_t altgr = KMOD_RALT;

using LayoutKeys = SdlGame;

TEST_F(LayoutKeys, UsKeyboard) {
  const layout_case cases[] = {
      {"q", SDL_SCANCODE_Q, 'q', 0, "q", {'q'}},
      {"Shift+Q", SDL_SCANCODE_Q, 'q', shift, "Q", {'Q'}},
      {"Caps Lock a", SDL_SCANCODE_A, 'a', KMOD_CAPS, "A", {'A'}},
      {"1", SDL_SCANCODE_1, '1', 0, "1", {'1'}},
      {"5", SDL_SCANCODE_5, '5', 0, "5", {'5'}},
      {"Shift+1", SDL_SCANCODE_1, '1', shift, "!", {'!'}},
      {";", SDL_SCANCODE_SEMICOLON, ';', 0, ";", {';'}},
      {"/", SDL_SCANCODE_SLASH, '/', 0, "/", {'/'}},
      {"space", SDL_SCANCODE_SPACE, ' ', 0, " ", {' '}},
      {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, nullptr, {13}},
      {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, nullptr, {27}},
      {"up", SDL_SCANCODE_UP, SDLK_UP, 0, nullptr, {0, 72}},
  };
  expect_bytes("US", cases, std::size(cases));
}

TEST_F(LayoutKeys, CzechQwertz) {
  const layout_case cases[] = {
      // The number row types + e-caron s-caron c-caron r-caron; the menu still gets 1 to 5.
      {"+ (place of 1)", SDL_SCANCODE_1, '+', 0, "+", {'1'}},
      {"e-caron (place of 2)", SDL_SCANCODE_2, 0x11B, 0, "\xC4\x9B", {'2'}},
      {"s-caron (place of 3)", SDL_SCANCODE_3, 0x161, 0, "\xC5\xA1", {'3'}},
      {"c-caron (place of 4)", SDL_SCANCODE_4, 0x10D, 0, "\xC4\x8D", {'4'}},
      {"r-caron (place of 5)", SDL_SCANCODE_5, 0x159, 0, "\xC5\x99", {'5'}},
      {"Ctrl+place of 2", SDL_SCANCODE_2, '2', KMOD_LCTRL, nullptr, {0, 3}},
      // Y and Z change places on QWERTZ: each gives its own letter.
      {"z (place of Y)", SDL_SCANCODE_Y, 'z', 0, "z", {'z'}},
      {"y (place of Z)", SDL_SCANCODE_Z, 'y', 0, "y", {'y'}},
      {"Shift+z (place of Y)", SDL_SCANCODE_Y, 'z', shift, "Z", {'Z'}},
      {"q", SDL_SCANCODE_Q, 'q', 0, "q", {'q'}},
      {"a", SDL_SCANCODE_A, 'a', 0, "a", {'a'}},
      {"x", SDL_SCANCODE_X, 'x', 0, "x", {'x'}},
      {"c", SDL_SCANCODE_C, 'c', 0, "c", {'c'}},
      {"u-ring (place of ;)", SDL_SCANCODE_SEMICOLON, 0x16F, 0, "\xC5\xAF", {';'}},
      {"= (place of -)", SDL_SCANCODE_MINUS, '=', 0, "=", {'-'}},
      {"- (place of /)", SDL_SCANCODE_SLASH, '-', 0, "-", {'/'}},
      {"backslash (the 102nd key)", SDL_SCANCODE_NONUSBACKSLASH, '\\', 0, "\\", {'\\'}},
      {"AltGr+V (types @)", SDL_SCANCODE_V, 'v', altgr, "@", {0, 47}},
  };
  expect_bytes("cz", cases, std::size(cases));
}

TEST_F(LayoutKeys, FrenchAzerty) {
  const layout_case cases[] = {
      {"& (place of 1)", SDL_SCANCODE_1, '&', 0, "&", {'1'}},
      {"e-acute (place of 2)", SDL_SCANCODE_2, 0xE9, 0, "\xC3\xA9", {'2'}},
      {"\" (place of 3)", SDL_SCANCODE_3, '"', 0, "\"", {'3'}},
      {"' (place of 4)", SDL_SCANCODE_4, '\'', 0, "'", {'4'}},
      {"( (place of 5)", SDL_SCANCODE_5, '(', 0, "(", {'5'}},
      // Green's keys as labelled: the key labelled A types a, the one labelled Q q.
      {"a (place of Q)", SDL_SCANCODE_Q, 'a', 0, "a", {'a'}},
      {"q (place of A)", SDL_SCANCODE_A, 'q', 0, "q", {'q'}},
      {"Shift+q (place of A)", SDL_SCANCODE_A, 'q', shift, "Q", {'Q'}},
      {"Caps Lock a (place of Q)", SDL_SCANCODE_Q, 'a', KMOD_CAPS, "A", {'A'}},
      {"Caps Lock Shift+a (place of Q)", SDL_SCANCODE_Q, 'a', KMOD_CAPS | shift, "a", {'a'}},
      {"x", SDL_SCANCODE_X, 'x', 0, "x", {'x'}},
      {"c", SDL_SCANCODE_C, 'c', 0, "c", {'c'}},
      {"z (place of W)", SDL_SCANCODE_W, 'z', 0, "z", {'z'}},
      {"w (place of Z)", SDL_SCANCODE_Z, 'w', 0, "w", {'w'}},
      {"m (place of ;)", SDL_SCANCODE_SEMICOLON, 'm', 0, "m", {'m'}},
      // A key that bears no letter keeps its place, even where a US keyboard has one.
      {", (place of M)", SDL_SCANCODE_M, ',', 0, ",", {'m'}},
      {"dead circumflex (place of [)", SDL_SCANCODE_LEFTBRACKET, SDLK_CARET, 0, nullptr, {'['}},
      {"AltGr+a-grave (types @)", SDL_SCANCODE_0, 0xE0, altgr, "@", {0, 129}},
      {"Ctrl+a (place of Q)", SDL_SCANCODE_Q, 'a', KMOD_LCTRL, nullptr, {1}},
      {"Alt+a (place of Q)", SDL_SCANCODE_Q, 'a', KMOD_LALT, nullptr, {0, 30}},
      {"Ctrl+c", SDL_SCANCODE_C, 'c', KMOD_LCTRL, nullptr, {3}},
  };
  expect_bytes("fr", cases, std::size(cases));
}

TEST_F(LayoutKeys, GermanQwertz) {
  const layout_case cases[] = {
      // The number row types its digits without Shift, and Shift gives what it gives on
      // a US keyboard.
      {"1", SDL_SCANCODE_1, '1', 0, "1", {'1'}},
      {"Shift+1 (types !)", SDL_SCANCODE_1, '1', shift, "!", {'!'}},
      {"z (place of Y)", SDL_SCANCODE_Y, 'z', 0, "z", {'z'}},
      {"y (place of Z)", SDL_SCANCODE_Z, 'y', 0, "y", {'y'}},
      {"o-umlaut (place of ;)", SDL_SCANCODE_SEMICOLON, 0xF6, 0, "\xC3\xB6", {';'}},
      {"a", SDL_SCANCODE_A, 'a', 0, "a", {'a'}},
  };
  expect_bytes("de", cases, std::size(cases));
}

TEST_F(LayoutKeys, ModifiersGiveThePcCodesSoNoneSteers) {
  const layout_case cases[] = {
      {"Ctrl+Q", SDL_SCANCODE_Q, 'q', KMOD_LCTRL, nullptr, {17}},
      {"Ctrl+A", SDL_SCANCODE_A, 'a', KMOD_RCTRL, nullptr, {1}},
      {"Alt+Q", SDL_SCANCODE_Q, 'q', KMOD_LALT, nullptr, {0, 16}},
      {"Alt+X", SDL_SCANCODE_X, 'x', KMOD_LALT, nullptr, {0, 45}},
      {"Ctrl+Alt+C", SDL_SCANCODE_C, 'c', KMOD_LCTRL | KMOD_LALT, nullptr, {0, 46}},
      {"Ctrl+Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_LCTRL, nullptr, {0, 141}},
      {"Ctrl+Down", SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_LCTRL, nullptr, {0, 145}},
      {"Ctrl+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, nullptr, {0, 115}},
      {"Ctrl+Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LCTRL, nullptr, {0, 116}},
      {"Alt+Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_LALT, nullptr, {0, 152}},
      {"Alt+Down", SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_RALT, nullptr, {0, 160}},
      {"Alt+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LALT, nullptr, {0, 155}},
      {"Alt+Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LALT, nullptr, {0, 157}},
      // Shift keeps the capital and the arrows: those steer as on a PC.
      {"Shift+Q", SDL_SCANCODE_Q, 'q', shift, "Q", {'Q'}},
      {"Shift+Up", SDL_SCANCODE_UP, SDLK_UP, shift, nullptr, {0, 72}},
      // A combination the BIOS has no code for types nothing, as on a PC.
      {"Ctrl+1", SDL_SCANCODE_1, '1', KMOD_LCTRL, nullptr, {}},
  };
  expect_bytes("modifiers", cases, std::size(cases));
}

// No letter, digit or punctuation place is silent, with or without Shift and Caps Lock:
// each gives a byte the menu at least beeps for.
TEST(LayoutPlaces, EveryTypingPlaceGivesABytePlainShiftedAndWithCapsLock) {
  std::vector<SDL_Scancode> places;
  for (int p = SDL_SCANCODE_A; p <= SDL_SCANCODE_0; ++p) places.push_back(static_cast<SDL_Scancode>(p));
  for (int p = SDL_SCANCODE_MINUS; p <= SDL_SCANCODE_SLASH; ++p) places.push_back(static_cast<SDL_Scancode>(p));
  places.push_back(SDL_SCANCODE_NONUSBACKSLASH);
  places.push_back(SDL_SCANCODE_SPACE);
  for (SDL_Scancode place : places)
    for (std::uint16_t mod : {std::uint16_t{0}, shift, std::uint16_t{KMOD_CAPS}, std::uint16_t{KMOD_CAPS | KMOD_RSHIFT}}) {
      const pc::sdl::key_list keys = pc::sdl::map_key_down(place, mod);
      ASSERT_EQ(keys.count, 1) << SDL_GetScancodeName(place) << " mod " << mod;
      EXPECT_FALSE(keys.keys[0].extended) << SDL_GetScancodeName(place);
      EXPECT_NE(keys.keys[0].value, 0) << SDL_GetScancodeName(place);
    }
}

// A layout that types its digits with Shift gives them with Shift too; one that types
// them plain gives Shift's US character. (Whether a layout does is asked of the X
// server: the end-to-end keyboard layout test.)
TEST(LayoutPlaces, TheNumberRowWithShiftByWhereTheLayoutHasItsDigits) {
  const auto bytes = [](SDL_Scancode place, std::uint16_t mod, bool digits_on_shift) {
    const pc::sdl::key_list k = pc::sdl::map_key_down(place, SDL_GetKeyFromScancode(place), mod, digits_on_shift);
    return k.count == 1 && !k.keys[0].extended ? int{k.keys[0].value} : -1;
  };
  EXPECT_EQ(bytes(SDL_SCANCODE_1, shift, true), '1');
  EXPECT_EQ(bytes(SDL_SCANCODE_0, shift, true), '0');
  EXPECT_EQ(bytes(SDL_SCANCODE_1, 0, true), '1');
  EXPECT_EQ(bytes(SDL_SCANCODE_1, shift, false), '!');
  EXPECT_EQ(bytes(SDL_SCANCODE_1, shift | KMOD_LCTRL, true), -1);  // Ctrl+1: nothing, as on a PC
}

TEST_F(LayoutKeys, TextEventsAloneTypeNothing) {
  // What an input method or a compose sequence sends without a key event of its own.
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  SDL_strlcpy(t.text.text, "a", sizeof t.text.text);
  SDL_PushEvent(&t);
  EXPECT_EQ(drain(), std::vector<int>{});
}

}  // namespace
