// SPDX-License-Identifier: GPL-2.0-or-later
// PrintScreen and F12 (pc_keys.h's picture keys): the graphics page exactly as the game
// holds it (640 x 480 or 640 x 350, the 16 palette colours, unscaled), or the text screen
// as the window shows it (640 x 400), as an indexed PNG in the user's pictures folder,
// named with the date and time. A folder that cannot be written to loses the picture
// without a word: the game goes on.
#pragma once

#include <SDL2/SDL_events.h>

#include <ctime>
#include <string>
#include <string_view>

namespace pc::sdl {

// From the window's event handling: true when the event was PrintScreen (the picture is
// saved before this returns).
bool screenshot_takes(const SDL_Event& e);

// The pictures folder as XDG user-dirs names it: the XDG_PICTURES_DIR line of
// user-dirs.dirs (`text`), "$HOME/..." or an absolute path in double quotes; empty when
// the text has no usable line. `home` is $HOME, without a trailing slash.
std::string pictures_dir_from_user_dirs(std::string_view text, std::string_view home);

// Where pictures go: that folder from $XDG_CONFIG_HOME/user-dirs.dirs (~/.config when
// unset or relative), else ~/Pictures; empty when there is no home at all.
std::string pictures_folder();

// "stezkovka-2026-12-01-13-45-07.png" for that local time; with `attempt` > 1 a
// "-2", "-3" ... before ".png" for several pictures in one second.
std::string screenshot_name(const std::tm& local, int attempt);

// The page as an indexed PNG (16 colours, 4 bits a pixel) into a new file at `path`;
// never over an existing file or through a symbolic link. False, and no file left,
// when it could not be written.
bool save_page_png(const std::string& path);

// A picture of the page now into pictures_folder() (made when missing); false when lost.
bool save_screenshot();

}  // namespace pc::sdl
