// SPDX-License-Identifier: GPL-2.0-or-later
#include "replay/recording_file.h"

#include "replay/session.h"
#include "rules/rules_version.h"

namespace replay {

// Loads a recording in two steps, read then check, and reports the first failure with the path in
// front.
const char* game_version() { return SK_VERSION; }

bool load_recording(const std::string& path, std::vector<std::uint8_t>& bytes, replay::summary& s,
                    std::string& error) {
  std::string why;
  // When the read fails, || skips the check, so why keeps the read's reason.
  if (!replay::read_file(path.c_str(), bytes, why) ||
      !replay::check_recording(bytes, sk::rules_version, s, why)) {
    error = path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace replay
