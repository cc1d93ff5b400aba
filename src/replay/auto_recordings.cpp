// SPDX-License-Identifier: GPL-2.0-or-later
#include "replay/auto_recordings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace replay {
namespace {

// Works out the folder for automatic recordings, their names and which of them are too old, from
// its arguments alone and without touching the disk. named_by_time accepts the shape that
// recording_name builds, so the two must change together, or new files would never be chosen for
// removal.
constexpr char suffix[] = ".skr";
constexpr std::size_t stamp_length = 19;  // YYYY-MM-DD_HH-MM-SS

bool digit(char c) { return c >= '0' && c <= '9'; }

// YYYY-MM-DD_HH-MM-SS, then "-N" or nothing, then .skr.
bool named_by_time(const std::string& n) {
  // A 'd' stands for any digit; the other characters must match as they are.
  static constexpr char pattern[] = "dddd-dd-dd_dd-dd-dd";
  const std::size_t s = sizeof suffix - 1;
  if (n.size() < stamp_length + s || n.compare(n.size() - s, s, suffix) != 0) return false;
  for (std::size_t i = 0; i < stamp_length; ++i)
    if (pattern[i] == 'd' ? !digit(n[i]) : n[i] != pattern[i]) return false;
  const std::string rest = n.substr(stamp_length, n.size() - s - stamp_length);
  if (rest.empty()) return true;
  if (rest.size() < 2 || rest[0] != '-') return false;
  return std::all_of(rest.begin() + 1, rest.end(), digit);
}

// The order of making: by the stamp, then by the try (none before -2 before -10).
int try_of(const std::string& n) {
  const std::size_t s = sizeof suffix - 1;
  const std::string rest = n.substr(stamp_length, n.size() - s - stamp_length);
  // The + 1 steps over the dash: "-10" gives 10, which sorts after 2 as a number but before it as
  // text.
  return rest.empty() ? 1 : std::atoi(rest.c_str() + 1);
}

}  // namespace

std::string recordings_dir(const char* xdg_data_home, const char* home) {
  const std::string tail = "/stezkovka/recordings";
  if (xdg_data_home && xdg_data_home[0] == '/') return std::string(xdg_data_home) + tail;
  if (home && home[0] != '\0') return std::string(home) + "/.local/share" + tail;
  return {};
}

std::string recording_name(const std::tm& t, int n) {
  char text[64];
  const int stamp = std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1,
                                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  // Written from the first print's closing zero on, so the try follows the stamp.
  if (n > 1 && stamp > 0) std::snprintf(text + stamp, sizeof text - static_cast<std::size_t>(stamp), "-%d", n);
  return std::string(text) + suffix;
}

std::vector<std::string> recordings_to_remove(std::vector<std::string> names, std::size_t keep) {
  std::erase_if(names, [](const std::string& n) { return !named_by_time(n); });
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    // The stamp has a fixed width with the year first, so the order of the text is the order of
    // time.
    const int c = a.compare(0, stamp_length, b, 0, stamp_length);
    return c != 0 ? c < 0 : try_of(a) < try_of(b);
  });
  if (names.size() <= keep) return {};
  // Cuts the newest off the end of the list: 103 names with `keep` 100 leave the 3 oldest.
  names.resize(names.size() - keep);
  return names;
}

}  // namespace replay
