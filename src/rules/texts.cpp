// SPDX-License-Identifier: GPL-2.0-or-later
#include "rules/texts.h"

namespace sk {
namespace {

// Every language there is a table for.
const game_texts* const languages[] = {&czech_texts, &english_texts};

const game_texts* shown = &czech_texts;

}  // namespace

const game_texts& texts() { return *shown; }
void use_texts(const game_texts& table) { shown = &table; }

const game_texts* texts_of_language(std::string_view code) {
  for (const game_texts* t : languages)
    if (code == t->code) return t;
  return nullptr;
}

const char* language_codes() { return "cs, en"; }

}  // namespace sk
