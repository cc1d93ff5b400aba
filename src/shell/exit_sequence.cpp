// Placeholder until the real code lands.
#include "shell/exit_sequence.h"

namespace sk {
void run_exit_sequence(std::int16_t) {}
}  // namespace sk
