// SPDX-License-Identifier: GPL-2.0-or-later
// The game's texts in English. A new language is a table like this one: each text no
// longer than the Czech one beside it (texts_cs.cpp), the farewell lines 55 characters,
// the question's answer still "a"; then one line in `languages` (texts.cpp).
#include "rules/texts.h"

namespace sk {

const game_texts english_texts = {
    "en",
    "STEZKOVKA+",
    {"1.Sound effects:", "2.Size of the arena:", "3.Obstacles:", "4.Speed:", "5.Slowing points:"},
    {"ON", "OFF"},
    {"TINY", "MEDIUM", "LARGE"},
    {"NONE", "MEDIUM", "MANY", "EXTREME"},
    {"CRAWL", "SLOW", "MEDIUM", "FAST", "FLASH"},
    {"ON", "OFF"},
    "CONTROLS",
    "GREEN:",
    "BLUE:",
    {"Q - UP", "A - DOWN", "X - LEFT", "C - RIGHT"},
    {"ARROW - UP", "      - DOWN", "      - LEFT", "      - RIGHT"},
    "CPU",
    "ESC - Leave the game  SPACE - Start the game  ENTER - who plays whom",
    "STEZKOVKA version 2.0  (c) authors, 2026",
    "Quit ? a = yes",
    "(a/n)",
    "(CPU)",
    "D E M O",
    "GREEN PLAYER CRASHED...",
    "BLUE PLAYER CRASHED...",
    "GREEN PLAYER WON!",
    "BLUE PLAYER WON!",
    "\r\nLoading Stezkovka+....",
    "Graphics error: ",
    {"Sorry, this version of the game cannot use graphics\n\r",
     "adapters with fewer than 16 colours (CGA, Hercules etc.).\n\r",
     "The game needs an EGA or VGA graphics adapter and a\n\r",
     "display showing at least 16 colours at once.\n\r"},
    "Press any key...",
    "Control-Break pressed.  Program interrupted...\n",
    {"                   STEZKOVKA+ v. 2.0                   ",
     "           Thank you for playing STEZKOVKA+.           ",
     " You may share the game freely and give it to friends, ",
     "    but please do not change it and share it whole.    ",
     "    The authors welcome ideas for the next version.    ",
     "      You can start the game again by typing 'sk'      "},
};

}  // namespace sk
