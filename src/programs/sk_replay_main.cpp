// SPDX-License-Identifier: GPL-2.0-or-later
// sk-replay FILE: a recording played headless, as fast as it goes; what sk --replay FILE
// --fast runs. No window, no sound, no change to the terminal.
#include <cstdio>
#include <cstring>

#include "replay/fast_player.h"

int main(int argc, char** argv) {
  int first = 1;
  // The tests' reader compares its findings with these.
  if (argc >= 3 && std::strcmp(argv[1], "--summary") == 0) {
    int status = 0;
    for (int i = 2; i < argc; ++i)
      if (const int s = replay::print_summary(argv[i]); s > status) status = s;
    return status;
  }
  if (first < argc && std::strcmp(argv[first], "--") == 0) ++first;
  if (argc - first != 1 || argv[first][0] == '\0') {
    std::fprintf(stderr, "Usage: sk-replay [--] FILE\n"
                         "Plays a recording of sk without a window, as fast as it goes, and prints\n"
                         "every match's scores and ticks and a hash of the last screen.\n");
    return 2;
  }
  return replay::run_fast(argv[first]);
}
