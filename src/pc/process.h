// SPDX-License-Identifier: GPL-2.0-or-later
// Program end.
#pragma once

namespace pc {

// Start-up failures: ends the program with `code`, restoring the terminal.
[[noreturn]] void exit(int code);

}  // namespace pc
