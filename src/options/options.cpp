// SPDX-License-Identifier: GPL-2.0-or-later
#include "options/options.h"

#include "options/network_options.h"

#include <charconv>

#include "pc/host_setup.h"

namespace options {
namespace {

// Fills one program_options from the settings file's text and from the command line, sharing the
// parsers of scale and console. Both write straight over what the record holds, so the file has to
// be read first for the command line to win. parse_command_line stops at the first bad option,
// while read_settings_file collects a warning and goes on with the next line. Rules between
// options wait until the whole command line is read.
bool parse_scale(std::string_view text, int& scale) {
  if (text == "fit") {
    scale = pc::scale_fit;
    return true;
  }
  int n = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, n);
  // The text must be used up: "2x", an empty text and a number too large for int are all refused.
  // scale is written after these tests, so a refusal keeps the old value.
  if (r.ec != std::errc{} || r.ptr != end || n < 1 || n > max_scale) return false;
  scale = n;
  return true;
}

// automatic has no word here: it stays when neither the file nor the command line names a place.
bool parse_console(std::string_view text, console_place& place) {
  if (text == "terminal") place = console_place::terminal;
  else if (text == "window") place = console_place::window;
  else return false;
  return true;
}

// The words are matched exactly, so "Yes" is refused; value is then left as it was.
bool parse_yes_no(std::string_view text, bool& value) {
  if (text == "yes" || text == "true" || text == "on" || text == "1") value = true;
  else if (text == "no" || text == "false" || text == "off" || text == "0") value = false;
  else return false;
  return true;
}

// Moves the ends of the view and copies nothing, so the result lives no longer than the text
// behind it. Dropping '\r' lets a file with CRLF line ends read the same.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

// o is filled as the arguments are read, so after false it still holds those that came before the
// bad one.
bool parse_command_line(int argc, const char* const* argv, program_options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view value;
    bool has_value = false;
    // --name=value, or --name value for the options that take one.
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      // The value is cut out before arg is shortened, which would lose it. The first '=' divides:
      // --record=a=b gives the file name a=b.
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      has_value = true;
    }
    // An option with a value has to be named here as well as in the chain below. Left out,
    // --name=value would be refused, and --name value would reach its branch with an empty value.
    const bool takes_value = arg == "--scale" || arg == "--console" || arg == "--record" || arg == "--replay" ||
                             arg == "--match" || arg == "--host" || arg == "--join" || arg == "--room" || is_own_way_option(arg);
    if (!takes_value && has_value) {
      error = "option '" + std::string(arg) + "' takes no value";
      return false;
    }
    // "--record=" passes here with an empty value, which its branch has to catch.
    if (takes_value && !has_value) {
      if (i + 1 >= argc) {
        error = "option '" + std::string(arg) + "' needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like: "--record --fast" names a file --fast.
      // Moving i keeps it from being read again as an option.
      value = argv[++i];
    }
    if (arg == "--help" || arg == "-h") {
      o.show_help = true;
    } else if (arg == "--version") {
      o.show_version = true;
    } else if (arg == "--fullscreen") {
      // --fullscreen and --window write the same field, so the later one wins.
      o.fullscreen = 1;
    } else if (arg == "--window") {
      o.fullscreen = 0;
    } else if (arg == "--nosound") {
      o.no_sound = true;
    } else if (arg == "--fast") {
      o.fast = true;
    } else if (arg == "--scale") {
      if (!parse_scale(value, o.scale)) {
        error = "--scale needs a whole number from 1 to " + std::to_string(max_scale) + " or fit, not '" +
                std::string(value) + "'";
        return false;
      }
    } else if (arg == "--console") {
      if (!parse_console(value, o.console)) {
        error = "--console is 'terminal' or 'window', not '" + std::string(value) + "'";
        return false;
      }
    } else if (arg == "--match") {
      std::uint32_t n = 0;
      const char* end = value.data() + value.size();
      const auto r = std::from_chars(value.data(), end, n);
      // 0 is refused because first_match uses it for "not given". n is unsigned, so from_chars
      // takes no minus sign.
      if (r.ec != std::errc{} || r.ptr != end || n < 1 || n > max_match_number) {
        error = "--match needs a match's number from 1 to " + std::to_string(max_match_number) + ", not '" +
                std::string(value) + "'";
        return false;
      }
      o.first_match = n;
    } else if (arg == "--record" || arg == "--replay") {
      // The tests after the loop read an empty path as an option not given, so an empty name would
      // pass unnoticed.
      if (value.empty()) {
        error = "option '" + std::string(arg) + "' needs a file name";
        return false;
      }
      (arg == "--record" ? o.record_path : o.replay_path) = std::string(value);
    } else if (arg == "--host" || arg == "--join" || arg == "--room") {
      if (!parse_network_option(arg, value, o, error)) return false;
    } else if (is_own_way_option(arg)) {
      if (!apply_own_way_option(arg, value, o.way, error)) return false;
    } else {
      error = "unknown option '" + std::string(arg) + "'";
      return false;
    }
  }
  // Tested after the loop because either option may come first: --fast before its --replay is as
  // good as after it.
  if (!o.record_path.empty() && !o.replay_path.empty()) {
    error = "--record and --replay cannot be used together";
    return false;
  }
  if (o.first_match > 0 && (o.replay_path.empty() || o.fast)) {
    error = "--match N starts watching a recording in the window at match N: it needs --replay FILE, without --fast";
    return false;
  }
  if (o.fast && o.replay_path.empty()) {
    error = "--fast plays a recording back: it needs --replay FILE";
    return false;
  }
  // Comes last, so a clash among the options above is the one reported when there are several.
  return check_network_options(o, error);
}

// Warnings come back in the order of the lines, and a setting given twice ends with its later good
// value.
std::vector<std::string> read_settings_file(std::string_view text, std::string_view file_name,
                                            program_options& o) {
  std::vector<std::string> warnings;
  int line_number = 0;
  while (!text.empty()) {
    // Counted before any line is skipped, so blank and comment lines keep the numbers in the
    // warnings true to the file.
    ++line_number;
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a further newline the text becomes empty and the loop ends after this line, so a
    // last line with no newline is still read.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Cut before the name and value are divided: "scale = 2 # big" reads as 2, and no value can
    // hold a '#'.
    if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = trim(line);
    if (line.empty()) continue;
    auto warn = [&](const std::string& what) {
      warnings.push_back(std::string(file_name) + ":" + std::to_string(line_number) + ": " + what);
    };
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) {
      warn("expected 'name = value', found '" + std::string(line) + "'");
      continue;
    }
    const std::string_view name = trim(line.substr(0, eq));
    const std::string_view value = trim(line.substr(eq + 1));
    // fullscreen is an int with -1 for "not set", so yes or no is read into a bool first and
    // turned into 1 or 0.
    bool flag = false;
    if (name == "fullscreen") {
      if (parse_yes_no(value, flag)) o.fullscreen = flag ? 1 : 0;
      else warn("fullscreen is yes or no, not '" + std::string(value) + "'");
    } else if (name == "nosound") {
      if (parse_yes_no(value, flag)) o.no_sound = flag;
      else warn("nosound is yes or no, not '" + std::string(value) + "'");
    } else if (name == "scale") {
      // "scale = 99" gives the warning and keeps the scale o already had, since parse_scale writes
      // only on success.
      if (!parse_scale(value, o.scale))
        warn("scale is a whole number from 1 to " + std::to_string(max_scale) + " or fit, not '" + std::string(value) + "'");
    } else if (name == "console") {
      if (!parse_console(value, o.console)) warn("console is terminal or window, not '" + std::string(value) + "'");
    } else if (name == "record") {
      // Sets a flag of its own: record_path, a file named by --record, is not touched here.
      if (value == "auto") o.record_auto = true;
      else if (value == "off") o.record_auto = false;
      else warn("record is auto or off, not '" + std::string(value) + "'");
    } else if (std::string what; apply_own_way_setting(name, value, o.way, what)) {
      // true from apply_own_way_setting means the name was one of its own, with a text in what if
      // there is something to warn of; false leads on to the unknown setting.
      if (!what.empty()) warn(what);
    } else {
      warn("unknown setting '" + std::string(name) + "'");
    }
  }
  return warnings;
}

std::string settings_file_path(const char* xdg_config_home, const char* home) {
  // The XDG rule: a relative XDG_CONFIG_HOME is to be ignored.
  if (xdg_config_home && xdg_config_home[0] == '/') return std::string(xdg_config_home) + "/stezkovka/sk.conf";
  // An empty HOME counts as unset; otherwise the path would start at the root, as
  // /.config/stezkovka/sk.conf.
  if (home && home[0] != '\0') return std::string(home) + "/.config/stezkovka/sk.conf";
  return {};
}

// The limits are typed into the text by hand: 1 to 16 repeats max_scale, and 6 to 16 the room
// name's lengths in network_options.cpp. A change to either has to be made here too, as does a new
// option or setting.
std::string usage_text() {
  return "Usage: sk [OPTION]...\n"
         "STEZKOVKA+, the two-player trail game. With no option it plays as it always did.\n"
         "\n"
         "  --fullscreen      start in full screen\n"
         "  --window          start in a window (the default)\n"
         "  --scale N         open the window at N whole multiples of the page (1 to 16),\n"
         "                    or 'fit': the screen's largest 4:3 size, sharp between multiples\n"
         "                    (full screen is fit unless N is given)\n"
         "  --nosound         open no audio device; every tone keeps its time in silence\n"
         "  --console=WHERE   where the DOS text console shows: terminal or window\n"
         "                    (the default: the terminal, or the window when there is none)\n"
         "  --language CODE   the game's texts in this language: cs (the default) or en\n"
         "  --record FILE     keep every match played in FILE\n"
         "  --replay FILE     play FILE back in the window; + and - change the speed,\n"
         "                    Right and Left jump 10 s, PageDown and PageUp a round,\n"
         "                    Home goes to the start, N to the next match\n"
         "  --match N         with --replay: start at match N\n"
         "  --fast            with --replay: play it back without a window, as fast as\n"
         "                    it goes, and print the outcome of every match\n"
         "  --host ADDR       play over the network: open a room on the server at ADDR\n"
         "                    (HOST:PORT); its code shows in the terminal and the title\n"
         "  --join ADDR       play over the network: join a room on the server at ADDR\n"
         "  --room NAME       the room's name (6 to 16 of A-Z a-z 0-9 -); --join needs it\n"
         "  --help            show this help and exit\n"
         "  --version         show the version and exit\n"
         "\n"
         "Settings file: $XDG_CONFIG_HOME/stezkovka/sk.conf (or ~/.config/stezkovka/sk.conf),\n"
         "one 'name = value' a line: fullscreen = yes|no, scale = N|fit, nosound = yes|no,\n"
         "console = terminal|window, language = cs|en, remember = no|yes (keep the menu's\n"
         "choices and the window for the next start, in $XDG_STATE_HOME/stezkovka/).\n"
         "Options given on the command line win.\n"
         "Keys of one's own (the file only): green_up, green_down, green_left, green_right,\n"
         "blue_up, blue_down, blue_left, blue_right, each set to a key: a letter (by its\n"
         "label), a digit 6 to 0, or up, down, left, right; for example green_up=w.\n";
}

}  // namespace options
