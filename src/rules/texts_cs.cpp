// SPDX-License-Identifier: GPL-2.0-or-later
// The game's own texts, in Czech without diacritics, as it always showed them.
#include "rules/texts.h"

namespace sk {

// Fills the Czech table by position: the strings carry no field names, so their order must follow
// the members of game_texts, and one swapped with its neighbour would compile and show in the
// wrong place. Within a group the order counts too: the sound values are on first, then off, and
// the sizes and levels run from setting 1 upwards. The spaces before "- DOLU" and the two below it
// line them up under "SIPKY". The declaration in texts.h makes the table visible to other files,
// as a const object would otherwise be local to this one.
const game_texts czech_texts = {
    "cs",
    "STEZKOVKA+",
    {"1.Zvukove efekty:", "2.Velikost hraci plochy:", "3.Mnozstvi prekazek:", "4.Rychlost:",
     "5.Zpomalovaci body:"},
    {"ZAPNUTE", "VYPNUTE"},
    {"MALA", "STREDNI", "VELKA"},
    {"ZADNE", "STREDNI", "VELKE", "NEUNOSNE"},
    {"PLAZIVA", "POMALA", "STREDNI", "RYCHLA", "BLESKOVA"},
    {"ZAPNUTE", "VYPNUTE"},
    "OVLADANI",
    "ZELENY HRAC:",
    "MODRY HRAC:",
    {"Q - NAHORU", "A - DOLU", "X - DOLEVA", "C - DOPRAVA"},
    {"SIPKY - NAHORU", "      - DOLU", "      - DOLEVA", "      - DOPRAVA"},
    "POCITAC",
    "ESC - Opusteni hry    MEZERNIK - Start hry    ENTER - prepinani rezimu hry",
    "STEZKOVKA verze 2.0  (c) autori hry, 2026",
    "Navrat do OS ?",
    "(a/n)",
    "(POCITAC)",
    "D E M O",
    "ZELENY HRAC HAVAROVAL...",
    "MODRY HRAC HAVAROVAL...",
    "ZELENY HRAC VYHRAL!",
    "MODRY HRAC VYHRAL!",
    "\r\nLoading Stezkovka+....",
    "Graficka chyba: ",
    {"Bohuzel hra v teto verzi nepodporuje graficke adaptery s\n\r",
     "moznosti zobrazeni mene jak 16 barev (CGA, Hercules atd.).\n\r",
     "Hra potrebuje graficky adapter EGA nebo VGA a displej,\n\r",
     "ktery umi zobrazit alespon 16 barev najednou.\n\r"},
    "Stisknete nejakou klavesu...",
    "Control-Break stisknut.  Program je prerusen...\n",
    {"                   STEZKOVKA+ v. 2.0                   ",
     "       Dekujeme, ze jste si zahrali STEZKOVKU+.        ",
     "       Hru muzete volne sirit a davat kamaradum,       ",
     "        jen ji prosim nemente a sirte ji celou.        ",
     "   Napady a pripominky k dalsi verzi autori uvitaji.   ",
     "        Hru muzete znovu spustit napsanim 'sk'         "},
};

}  // namespace sk
