// SPDX-License-Identifier: GPL-2.0-or-later
// A recording read from its file and checked whole before anything is played.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "replay/format.h"

namespace replay {

// The game's version as the header keeps it.
const char* game_version();

// False and "FILE: what is wrong" (one line) when the file cannot be read, is no
// recording, or is one of other rules.
bool load_recording(const std::string& path, std::vector<std::uint8_t>& bytes, replay::summary& s,
                    std::string& error);

}  // namespace replay
