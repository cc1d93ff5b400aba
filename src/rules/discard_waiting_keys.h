// SPDX-License-Identifier: GPL-2.0-or-later
// The menu's, the round's and the flow's "forget what was typed ahead".
#pragma once

namespace sk {

// While a key is waiting, reads and drops it. Never waits.
void discard_waiting_keys();

}  // namespace sk
