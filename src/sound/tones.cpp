// Placeholder until the real code lands.
#include "sound/tones.h"

namespace sk {
void menu_beep(std::int16_t) {}
void tick_click(std::int16_t, std::int16_t) {}
void zvuk() {}
void zvuk2() {}
void rising_sweep(std::int16_t) {}
void closing_sweep(std::int16_t) {}
}  // namespace sk
