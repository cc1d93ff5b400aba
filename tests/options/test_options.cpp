// SPDX-License-Identifier: GPL-2.0-or-later
// The command line and the settings file.
#include "options/options.h"

#include "pc/host_setup.h"
#include "pc/key_bindings.h"
#include "pc/pc_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using options::console_place;
using options::program_options;

// Checks how a program_options is filled from two sources, the command line and the text of a
// settings file. The command-line parser stops with a verdict and one error text, while the file
// reader returns a list of warnings and goes on to the next line. Both write into options that the
// caller owns and touch only what they were told to set, so the file is read first and the command
// line laid over it. Later tests cover the text language and the steering keys, where a new
// binding is checked against the keys already in use.
struct parsed {
  bool ok;
  program_options options;
  std::string error;
};

// The program's name goes in at argv[0], which is no option, so parse({"--fast"}) passes two
// arguments. Options start from their defaults on each call, so nothing set by one parse() reaches
// the next, even when a test assigns to the same variable.
parsed parse(std::vector<const char*> args) {
  args.insert(args.begin(), "sk");
  parsed p{false, {}, {}};
  p.ok = options::parse_command_line(static_cast<int>(args.size()), args.data(), p.options, p.error);
  return p;
}

TEST(CommandLine, NoOptionIsTheGameAsItWas) {
  const parsed p = parse({});
  ASSERT_TRUE(p.ok);
  EXPECT_FALSE(p.options.show_help);
  // fullscreen has three states: -1 while nobody has chosen, 0 after --window and 1 after
  // --fullscreen. A scale of 0 is likewise a value that cannot be typed, since --scale takes 1 to
  // 16.
  EXPECT_EQ(p.options.fullscreen, -1);
  EXPECT_EQ(p.options.scale, 0);
  EXPECT_FALSE(p.options.no_sound);
  EXPECT_EQ(p.options.console, console_place::automatic);
  EXPECT_TRUE(p.options.record_path.empty());
  EXPECT_TRUE(p.options.replay_path.empty());
}

TEST(CommandLine, EveryOptionInBothForms) {
  parsed p = parse({"--fullscreen", "--scale", "3", "--nosound", "--console=window"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.fullscreen, 1);
  EXPECT_EQ(p.options.scale, 3);
  EXPECT_TRUE(p.options.no_sound);
  EXPECT_EQ(p.options.console, console_place::window);

  // The word fit is taken in place of a number and stored as pc::scale_fit.
  p = parse({"--scale", "fit"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.scale, pc::scale_fit);

  // --help only sets a flag and does not end the parsing: --version after it must still be seen.
  // The value forms are swapped against the first call, so scale and console are each tried with a
  // space and with an equals sign.
  p = parse({"--scale=2", "--console", "terminal", "--window", "--help", "--version"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.scale, 2);
  EXPECT_EQ(p.options.console, console_place::terminal);
  EXPECT_EQ(p.options.fullscreen, 0);
  EXPECT_TRUE(p.options.show_help);
  EXPECT_TRUE(p.options.show_version);

  p = parse({"--replay", "a.skr", "--fast"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.replay_path, "a.skr");
  EXPECT_TRUE(p.options.fast);
  // --match depends on --replay and excludes --fast, so this pair needs a command line of its own.
  p = parse({"--replay", "a.skr", "--match", "3"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.first_match, 3u);
  EXPECT_FALSE(p.options.fast);
  p = parse({"--record=b.skr"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.record_path, "b.skr");
}

TEST(CommandLine, BadOptionsAndValuesAreRefusedWithAReason) {
  const struct {
    std::vector<const char*> args;
    const char* says;
  } cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"-x"}, "unknown option '-x'"},
      {{"game"}, "unknown option 'game'"},
      {{"--scale"}, "needs a value"},
      {{"--scale", "0"}, "from 1 to 16"},
      {{"--scale", "17"}, "from 1 to 16"},
      {{"--scale", "2x"}, "not '2x'"},
      {{"--scale=-1"}, "from 1 to 16"},
      {{"--console=tty"}, "not 'tty'"},
      {{"--nosound=yes"}, "takes no value"},
      {{"--record="}, "needs a file name"},
      {{"--record", "a", "--replay", "b"}, "cannot be used together"},
      {{"--fast"}, "needs --replay"},
      {{"--match", "2"}, "needs --replay FILE"},
      {{"--replay", "a", "--match", "2", "--fast"}, "without --fast"},
      {{"--replay", "a", "--match", "0"}, "from 1 to 1048576, not '0'"},
      {{"--replay", "a", "--match=two"}, "not 'two'"},
      {{"--replay", "a", "--match"}, "needs a value"},
  };
  // Only a part of each message is compared: the text that was refused, the allowed range or the
  // missing partner. Some options here are good alone and fail by their company, as --record with
  // --replay; others by their absence, as --fast with no --replay.
  for (const auto& c : cases) {
    const parsed p = parse(c.args);
    EXPECT_FALSE(p.ok) << c.args[0];
    EXPECT_NE(p.error.find(c.says), std::string::npos) << p.error;
  }
}

TEST(SettingsFile, ValuesCommentsAndBlankLines) {
  program_options o;
  // One text holds the awkward layouts: a comment line, an empty line, spaces before a name, a
  // comment after a value, a carriage return before the line feed, and a last line with no line
  // feed at all.
  const auto warnings = options::read_settings_file(
      "# my settings\n\nfullscreen = yes\n  scale=2   # twice\nnosound = on\r\nconsole = window", "sk.conf", o);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(o.fullscreen, 1);
  EXPECT_EQ(o.scale, 2);
  EXPECT_TRUE(o.no_sound);
  EXPECT_EQ(o.console, console_place::window);
}

TEST(SettingsFile, ABadLineWarnsOnceWithItsNumberAndKeepsTheDefault) {
  program_options o;
  const auto warnings = options::read_settings_file(
      "scale = 2\nscale = huge\nfullscreen\ncolour = red\nnosound = perhaps\n", "/home/u/sk.conf", o);
  ASSERT_EQ(warnings.size(), 4u);
  // rfind from position 0 can match only at the very start, so this tests the prefix. Line numbers
  // count from 1.
  EXPECT_EQ(warnings[0].rfind("/home/u/sk.conf:2: ", 0), 0u) << warnings[0];
  EXPECT_EQ(warnings[1].rfind("/home/u/sk.conf:3: ", 0), 0u) << warnings[1];
  EXPECT_EQ(warnings[2].rfind("/home/u/sk.conf:4: ", 0), 0u) << warnings[2];
  EXPECT_EQ(warnings[3].rfind("/home/u/sk.conf:5: ", 0), 0u) << warnings[3];
  EXPECT_EQ(o.scale, 2);  // the line it could read
  EXPECT_FALSE(o.no_sound);
}

TEST(SettingsFile, OptionsWinOverTheFile) {
  program_options o;
  // The file gives fullscreen 1 and scale 4, then --window turns fullscreen to 0. Scale stays 4
  // because the command line does not mention it, so the parser must not reset the options it is
  // handed.
  options::read_settings_file("fullscreen = yes\nscale = 4\n", "sk.conf", o);
  const char* argv[] = {"sk", "--window"};
  std::string error;
  ASSERT_TRUE(options::parse_command_line(2, argv, o, error));
  EXPECT_EQ(o.fullscreen, 0);
  EXPECT_EQ(o.scale, 4);
}

TEST(SettingsFile, WhereItLives) {
  // The first directory counts only as an absolute path. Null, empty and relative values all fall
  // back to .config under the home directory, and with neither directory the result is an empty
  // path.
  EXPECT_EQ(options::settings_file_path("/x/cfg", "/home/u"), "/x/cfg/stezkovka/sk.conf");
  EXPECT_EQ(options::settings_file_path(nullptr, "/home/u"), "/home/u/.config/stezkovka/sk.conf");
  EXPECT_EQ(options::settings_file_path("", "/home/u"), "/home/u/.config/stezkovka/sk.conf");
  EXPECT_EQ(options::settings_file_path("relative", "/home/u"), "/home/u/.config/stezkovka/sk.conf");
  EXPECT_EQ(options::settings_file_path(nullptr, nullptr), "");
}

// The language of the game's texts: a code there is a table for, else one clear line.
TEST(CommandLine, LanguageIsACodeOfTheTables) {
  // An empty language means that none was chosen.
  EXPECT_TRUE(parse({}).options.way.language.empty());
  parsed p = parse({"--language", "en"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.way.language, "en");
  p = parse({"--language=cs"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.way.language, "cs");
  // Codes are matched with their case, so EN is refused although en is good. An empty value gets
  // the same message as an unknown code.
  for (const char* bad : {"--language=de", "--language=EN", "--language="}) {
    p = parse({bad});
    EXPECT_FALSE(p.ok) << bad;
    EXPECT_NE(p.error.find("--language is one of cs, en"), std::string::npos) << p.error;
  }
  p = parse({"--language"});
  EXPECT_FALSE(p.ok);
}

TEST(SettingsFile, LanguageSetsTheTextsAndABadOneIsWarnedOf) {
  program_options o;
  EXPECT_TRUE(options::read_settings_file("language = en\n", "sk.conf", o).empty());
  EXPECT_EQ(o.way.language, "en");
  // The same options are read into again, so the en from the first call is what a refused value
  // must leave in place. Line numbers start again at 1 for each text.
  const auto warnings = options::read_settings_file("language = klingon\n", "sk.conf", o);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "sk.conf:1: language is one of cs, en, not 'klingon'");
  EXPECT_EQ(o.way.language, "en") << "a bad line leaves the setting as it was";
}

// Keys of one's own: each steering key by a key's label, refused where the game needs the
// key or another steering key has it.
TEST(SettingsFile, SteeringKeysOfOnesOwnAndTheKeysThatAreRefused) {
  namespace usage = pc::detail::usage;
  // Letter codes follow one another from usage::a, so w is usage::a + 22.
  const auto letter = [](char c) { return usage::a + (c - 'a'); };
  program_options o;
  EXPECT_TRUE(options::read_settings_file("green_up = w\ngreen_down = S\nblue_left = j\nblue_up = 8\n"
                                         "green_left = x\nblue_right = right\n", "sk.conf", o).empty());
  // Places 0 to 3 are green up, down, left and right, and 4 to 7 the same for blue. A 0 means that
  // the steering key keeps its own key: x is already green left's and right is blue right's, so
  // naming them stores nothing.
  const int* k = o.way.keys.place;
  EXPECT_EQ(k[0], letter('w'));
  // The file had a capital S: a key's label is read without regard to case.
  EXPECT_EQ(k[1], letter('s'));
  EXPECT_EQ(k[2], 0) << "a key's own key is no binding";
  EXPECT_EQ(k[3], 0);
  // Digits count from digit_1, so 8 is seven further on.
  EXPECT_EQ(k[4], usage::digit_1 + 7);
  EXPECT_EQ(k[6], letter('j'));
  EXPECT_EQ(k[7], 0);

  struct refused_case {
    const char* line;
    const char* warning;
  };
  const refused_case cases[] = {
      {"blue_down = w", "sk.conf:1: blue_down = w: w already steers green up"},
      {"green_right = X", "sk.conf:1: green_right = X: X already steers green left"},
      {"blue_right = s", "sk.conf:1: blue_right = s: s already steers green down"},
      {"green_right = 3", "sk.conf:1: green_right = 3: 3 steps the menu's settings, it cannot steer"},
      {"green_right = escape", "sk.conf:1: green_right = escape: escape is the game's own key, it cannot steer"},
      {"green_right = enter", "sk.conf:1: green_right = enter: enter is the game's own key, it cannot steer"},
      {"green_right = space", "sk.conf:1: green_right = space: space is the game's own key, it cannot steer"},
      {"blue_down = a", "sk.conf:1: blue_down = a: a answers the question, it cannot steer"},
      {"blue_down = n", "sk.conf:1: blue_down = n: n answers the question, it cannot steer"},
      {"blue_down = F1", "sk.conf:1: blue_down = F1: a key is a letter, a digit, or up, down, left or right"},
      {"blue_down = ", "sk.conf:1: blue_down = : a key is a letter, a digit, or up, down, left or right"},
  };
  // The refusals build on the bindings made above, so o is not started afresh. X is taken although
  // place 2 holds 0: a steering key's own key counts as in use while it has not been moved. The
  // warning repeats the label as it was written, capital X included.
  for (const auto& c : cases) {
    // A copy from just before the line, so that all places can be compared, including those the
    // checks above leave out.
    program_options before = o;
    const auto warnings = options::read_settings_file(std::string(c.line) + "\n", "sk.conf", o);
    ASSERT_EQ(warnings.size(), 1u) << c.line;
    EXPECT_EQ(warnings[0], c.warning);
    for (int i = 0; i < pc::steering_key_count; ++i)
      EXPECT_EQ(o.way.keys.place[i], before.way.keys.place[i]) << c.line << ": a refused key changes nothing";
  }
}

TEST(SettingsFile, AnOwnKeyMovedAwayIsFreeForAnother) {
  program_options o;
  EXPECT_TRUE(options::read_settings_file("green_up = w\nblue_right = q\n", "sk.conf", o).empty());
  EXPECT_EQ(o.way.keys.place[7], pc::detail::usage::a + ('q' - 'a'));
}

TEST(SettingsFile, ASteeringKeyBoundTwiceIsRefusedTheSecondTime) {
  program_options o;
  const auto warnings = options::read_settings_file("green_up = w\nblue_up = w\n", "sk.conf", o);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "sk.conf:2: blue_up = w: w already steers green up");
  // The first line to name a key wins. Blue up still holds 0, so it stays on its own key.
  EXPECT_EQ(o.way.keys.place[4], 0);
}

}  // namespace
