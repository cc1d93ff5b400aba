// SPDX-License-Identifier: GPL-2.0-or-later
// The command line and the settings file.
#include "options/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using launch::console_place;
using launch::launch_options;

struct parsed {
  bool ok;
  launch_options options;
  std::string error;
};

parsed parse(std::vector<const char*> args) {
  args.insert(args.begin(), "sk");
  parsed p{false, {}, {}};
  p.ok = launch::parse_command_line(static_cast<int>(args.size()), args.data(), p.options, p.error);
  return p;
}

TEST(CommandLine, NoOptionIsTheGameAsItWas) {
  const parsed p = parse({});
  ASSERT_TRUE(p.ok);
  EXPECT_FALSE(p.options.show_help);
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
  };
  for (const auto& c : cases) {
    const parsed p = parse(c.args);
    EXPECT_FALSE(p.ok) << c.args[0];
    EXPECT_NE(p.error.find(c.says), std::string::npos) << p.error;
  }
}

TEST(SettingsFile, ValuesCommentsAndBlankLines) {
  launch_options o;
  const auto warnings = launch::read_settings_file(
      "# my settings\n\nfullscreen = yes\n  scale=2   # twice\nnosound = on\r\nconsole = window", "sk.conf", o);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(o.fullscreen, 1);
  EXPECT_EQ(o.scale, 2);
  EXPECT_TRUE(o.no_sound);
  EXPECT_EQ(o.console, console_place::window);
}

TEST(SettingsFile, ABadLineWarnsOnceWithItsNumberAndKeepsTheDefault) {
  launch_options o;
  const auto warnings = launch::read_settings_file(
      "scale = 2\nscale = huge\nfullscreen\ncolour = red\nnosound = perhaps\n", "/home/u/sk.conf", o);
  ASSERT_EQ(warnings.size(), 4u);
  EXPECT_EQ(warnings[0].rfind("/home/u/sk.conf:2: ", 0), 0u) << warnings[0];
  EXPECT_EQ(warnings[1].rfind("/home/u/sk.conf:3: ", 0), 0u) << warnings[1];
  EXPECT_EQ(warnings[2].rfind("/home/u/sk.conf:4: ", 0), 0u) << warnings[2];
  EXPECT_EQ(warnings[3].rfind("/home/u/sk.conf:5: ", 0), 0u) << warnings[3];
  EXPECT_EQ(o.scale, 2);  // the line it could read
  EXPECT_FALSE(o.no_sound);
}

TEST(SettingsFile, OptionsWinOverTheFile) {
  launch_options o;
  launch::read_settings_file("fullscreen = yes\nscale = 4\n", "sk.conf", o);
  const char* argv[] = {"sk", "--window"};
  std::string error;
  ASSERT_TRUE(launch::parse_command_line(2, argv, o, error));
  EXPECT_EQ(o.fullscreen, 0);
  EXPECT_EQ(o.scale, 4);
}

TEST(SettingsFile, WhereItLives) {
  EXPECT_EQ(launch::settings_file_path("/x/cfg", "/home/u"), "/x/cfg/stezkovka/sk.conf");
  EXPECT_EQ(launch::settings_file_path(nullptr, "/home/u"), "/home/u/.config/stezkovka/sk.conf");
  EXPECT_EQ(launch::settings_file_path("", "/home/u"), "/home/u/.config/stezkovka/sk.conf");
  EXPECT_EQ(launch::settings_file_path("relative", "/home/u"), "/home/u/.config/stezkovka/sk.conf");
  EXPECT_EQ(launch::settings_file_path(nullptr, nullptr), "");
}

// The language of the game's texts: a code there is a table for, else one clear line.
TEST(CommandLine, LanguageIsACodeOfTheTables) {
  EXPECT_TRUE(parse({}).options.way.language.empty());
  parsed p = parse({"--language", "en"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.way.language, "en");
  p = parse({"--language=cs"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.way.language, "cs");
  for (const char* bad : {"--language=de", "--language=EN", "--language="}) {
    p = parse({bad});
    EXPECT_FALSE(p.ok) << bad;
    EXPECT_NE(p.error.find("--language is one of cs, en"), std::string::npos) << p.error;
  }
  p = parse({"--language"});
  EXPECT_FALSE(p.ok);
}

TEST(SettingsFile, LanguageSetsTheTextsAndABadOneIsWarnedOf) {
  launch_options o;
  EXPECT_TRUE(launch::read_settings_file("language = en\n", "sk.conf", o).empty());
  EXPECT_EQ(o.way.language, "en");
  const auto warnings = launch::read_settings_file("language = klingon\n", "sk.conf", o);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "sk.conf:1: language is one of cs, en, not 'klingon'");
  EXPECT_EQ(o.way.language, "en") << "a bad line leaves the setting as it was";
}

}  // namespace
