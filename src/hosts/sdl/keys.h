// SPDX-License-Identifier: GPL-2.0-or-later
// SDL's key events in the PC keyboard's terms. The table itself is the shared one
// (common/pc_keys.h); SDL scancodes are the places on the keyboard it is keyed by.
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
// The bytes of a key press: the key's place (not the layout's letter) and the modifiers.
key_list map_key_down(SDL_Scancode place, std::uint16_t sdl_mod);
bool is_break_chord(SDL_Scancode place, std::uint16_t sdl_mod);

// Text as a terminal typed it (UTF-8): one key per character, code page 437 bytes;
// characters that code page lacks are dropped.
key_list map_text(const char* utf8);

}  // namespace pc::sdl
