// SPDX-License-Identifier: GPL-2.0-or-later
// SDL's key events in the PC keyboard's terms. The table and the rule of keys as
// labelled are the shared ones (common/pc_keys.h): SDL scancodes are the places, SDL
// key codes of the current layout the labels.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include <cstdint>

#include "pc/key_buffer.h"

namespace pc::sdl {

using pc::detail::key_buffer;
using pc::detail::key_code;
using pc::detail::key_list;
using pc::detail::typematic;

// SDL's modifier state as the table's modifier bits.
unsigned pc_modifiers(std::uint16_t sdl_mod);
// The bytes of a key press: the key's place, its label (the layout's key code, as the
// event carries it) and the modifiers. SDL gives the number row the digits' key codes on
// every layout, so `digits_on_shift` says whether the layout types them with Shift
// (layout_digits.h).
key_list map_key_down(SDL_Scancode place, SDL_Keycode label, std::uint16_t sdl_mod,
                      bool digits_on_shift = false);
bool is_break_chord(SDL_Scancode place, SDL_Keycode label, std::uint16_t sdl_mod);
// The same with the label the current layout gives the place.
key_list map_key_down(SDL_Scancode place, std::uint16_t sdl_mod);
bool is_break_chord(SDL_Scancode place, std::uint16_t sdl_mod);

// Text as a terminal typed it (UTF-8): one key per character, code page 437 bytes;
// characters that code page lacks are dropped.
key_list map_text(const char* utf8);

}  // namespace pc::sdl
