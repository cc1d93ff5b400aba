// SPDX-License-Identifier: GPL-2.0-or-later
#include "options/requested_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace options {

// Success needs the full count, the flush and a clear error flag together, because a buffered
// write may fail only when it is flushed.
bool write_requested_output(std::string_view program, std::string_view text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  const bool flushed = std::fflush(stdout) == 0;
  if (written && flushed && !std::ferror(stdout)) return true;
  // An error flag set before this call leaves errno at 0.
  const int why = errno != 0 ? errno : EIO;
  std::fprintf(stderr, "%s: standard output: %s\n", std::string(program).c_str(), std::strerror(why));
  return false;
}

}  // namespace options
