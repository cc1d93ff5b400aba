// SPDX-License-Identifier: GPL-2.0-or-later
#include "options/own_way.h"

#include "rules/texts.h"

namespace launch {
namespace {

bool set_language(std::string_view value, own_way& way, std::string& error) {
  if (!sk::texts_of_language(value)) {
    error = "language is one of " + std::string(sk::language_codes()) + ", not '" + std::string(value) + "'";
    return false;
  }
  way.language = std::string(value);
  return true;
}

}  // namespace

bool is_own_way_option(std::string_view arg) { return arg == "--language"; }

bool apply_own_way_option(std::string_view arg, std::string_view value, own_way& way, std::string& error) {
  if (arg == "--language") {
    if (set_language(value, way, error)) return true;
    error = "--" + error;
    return false;
  }
  error = "unknown option '" + std::string(arg) + "'";
  return false;
}

bool apply_own_way_setting(std::string_view name, std::string_view value, own_way& way, std::string& warning) {
  warning.clear();
  if (name == "language") {
    set_language(value, way, warning);
    return true;
  }
  return false;
}

}  // namespace launch
