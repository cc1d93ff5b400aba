// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/flow.h"

// The command line is not looked at.
int main() { return sk::run_game(); }
