// SPDX-License-Identifier: GPL-2.0-or-later
// The Pause key, as on a PC: what a key press means to a pause. The same rule for every
// backend with a keyboard; keys named by place (USB HID usage, as pc_keys.h). Pure code.
#pragma once

namespace pc::detail {

// Nothing; the start of a pause; swallowed while paused (Pause again); the end of the
// pause, swallowed; or the end of the pause that still goes on as a key (Ctrl-Break and
// Ctrl+C still break). Modifiers and locks alone, the picture keys (PrintScreen, F12)
// and Alt+Enter (full screen) leave a pause on. Ctrl+Pause is Ctrl-Break, never a pause.
enum class pause_key { none, start, swallow, end, end_and_pass };
pause_key pause_key_kind(int usage, unsigned mods, bool paused);

}  // namespace pc::detail
