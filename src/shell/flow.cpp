// Placeholder until the real code lands.
#include "shell/flow.h"

namespace sk {
int run_game() { return 0; }
void show_title() {}
int c_break() { return 0; }
}  // namespace sk
