// SPDX-License-Identifier: GPL-2.0-or-later
// Where the game is, as the play log reports it: kept by the tap, read by the recorder,
// the player and the programs.
#include "replay/parts.h"

namespace replay {
namespace {
progress the_progress;
}  // namespace

const progress& where() { return the_progress; }

namespace part {
progress& progress_now() { return the_progress; }
void progress_reset() { the_progress = progress{}; }
}  // namespace part

}  // namespace replay
