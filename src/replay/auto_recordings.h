// SPDX-License-Identifier: GPL-2.0-or-later
// `record = auto` in sk.conf: every session is kept in the user's data folder, named by
// its date and time, and only the newest are kept. The policy, pure: the folder, the
// names, which files go. record_or_play.cpp does the filing.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

namespace replay {

constexpr std::size_t kept_recordings = 100;

// $XDG_DATA_HOME/stezkovka/recordings (an absolute XDG_DATA_HOME only), else
// $HOME/.local/share/stezkovka/recordings; empty when neither is set.
std::string recordings_dir(const char* xdg_data_home, const char* home);

// "2026-12-25_18-55-03.skr" for the local time `t`; the `n`-th try of one second
// (n from 2) is "2026-12-25_18-55-03-2.skr".
std::string recording_name(const std::tm& t, int n = 1);

// Of the names in the folder, those that are recordings named so (others are left
// alone) and fall outside the newest `keep`, oldest first.
std::vector<std::string> recordings_to_remove(std::vector<std::string> names, std::size_t keep = kept_recordings);

}  // namespace replay
