// SPDX-License-Identifier: GPL-2.0-or-later
// The manual page sk(6) and --help say the same: the same options with the same
// arguments, the settings of the file (which the parser takes), its place and the
// environment it depends on.
#include "options/options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string man_page() {
  std::ifstream in(SK_SOURCE_DIR "/data/sk.6");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of section `name` (".SH NAME" up to the next ".SH").
std::string section(const std::string& page, const std::string& name) {
  const std::string head = ".SH " + name + "\n";
  const auto from = page.find(head);
  if (from == std::string::npos) return {};
  const auto to = page.find("\n.SH ", from + head.size());
  return page.substr(from + head.size(), to == std::string::npos ? std::string::npos : to - from - head.size());
}

// roff's escapes and quotes away: "\-\-scale \" N\"" reads "--scale N".
std::string plain(std::string s) {
  s = std::regex_replace(s, std::regex(R"(\\f[BIRP])"), "");
  s = std::regex_replace(s, std::regex(R"(\\-)"), "-");
  return s;
}

// The arguments of a roff macro line: split at blanks, "quoted" ones kept whole.
std::vector<std::string> macro_args(const std::string& line) {
  std::vector<std::string> args;
  std::string arg;
  bool quoted = false, any = false;
  for (std::size_t i = line.find(' '); i != std::string::npos && i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) args.push_back(plain(arg));
      arg.clear();
      any = false;
    } else {
      arg += c;
      any = true;
    }
  }
  if (any) args.push_back(plain(arg));
  return args;
}

// A section's lines as the reader sees their words: font macros applied (.BR, .BI,
// .RI set their arguments one after the other, .B and .I with blanks between),
// requests such as .TP dropped.
std::vector<std::string> rendered_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(".", 0) != 0) {
      out.push_back(plain(line));
      continue;
    }
    const std::string macro = line.substr(0, line.find(' '));
    const bool alternating = macro.size() == 3 && macro != ".TP" && macro != ".SH" && macro != ".SS" &&
                             macro != ".RS" && macro != ".RE";
    if (macro != ".B" && macro != ".I" && !alternating) continue;
    std::string words;
    for (const std::string& a : macro_args(line)) words += (words.empty() || alternating ? "" : " ") + a;
    out.push_back(words);
  }
  return out;
}

std::string rendered(const std::string& text) {
  std::string all;
  for (const std::string& l : rendered_lines(text)) all += l + "\n";
  return all;
}

// Each option as the man page's tags give it: the line after each .TP, ".B --x" or
// ".BI --x " N"".
std::set<std::string> man_options(const std::string& options) {
  std::set<std::string> found;
  std::istringstream lines(options);
  std::string line;
  bool tag = false;
  while (std::getline(lines, line)) {
    if (tag) {
      const std::vector<std::string> words = rendered_lines(line);
      if (!words.empty() && words[0].rfind("--", 0) == 0) found.insert(words[0]);
    }
    tag = line == ".TP";
  }
  return found;
}

// Each option as --help lists it: "  --scale N         what it does".
std::set<std::string> help_options(const std::string& usage) {
  std::set<std::string> found;
  const std::regex option_line(R"(^  (--[a-z]+(?:[ =][A-Z]+)?)\s)");
  std::istringstream lines(usage);
  std::string line;
  std::smatch m;
  while (std::getline(lines, line))
    if (std::regex_search(line, m, option_line)) found.insert(m[1]);
  return found;
}

TEST(ManPage, HasTheSectionsOfAProgramWithOptionsAndFiles) {
  const std::string page = man_page();
  ASSERT_FALSE(page.empty()) << "data/sk.6 not found";
  for (const char* s : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "ENVIRONMENT", "EXIT STATUS"})
    EXPECT_FALSE(section(page, s).empty()) << "no section " << s;
}

TEST(ManPage, OptionsAreThoseOfHelp) {
  const std::set<std::string> help = help_options(options::usage_text());
  const std::set<std::string> man = man_options(section(man_page(), "OPTIONS"));
  EXPECT_GE(help.size(), 10u) << "the usage lists the options";
  EXPECT_EQ(man, help);
  // And the parser takes each of them, with a sample for its argument.
  const std::pair<const char*, const char*> samples[] = {{" NAME", "=abcdef"}, {" N", "=2"},
                                                         {"=WHERE", "=window"}, {" FILE", "=f"},
                                                         {" CODE", "=en"}, {" ADDR", "=127.0.0.1:8490"}};
  // The option another needs beside it.
  const std::pair<const char*, const char*> companions[] = {
      {"--fast", "--replay=f"}, {"--match", "--replay=f"}, {"--join", "--room=abcdef"}, {"--room", "--host=127.0.0.1:8490"}};
  for (const std::string& o : help) {
    std::string arg = o;
    for (const auto& [placeholder, sample] : samples)
      if (const auto at = arg.find(placeholder); at != std::string::npos) {
        arg = arg.substr(0, at) + sample;
        break;
      }
    const char* companion = nullptr;
    for (const auto& [option, with] : companions)
      if (arg.rfind(option, 0) == 0) companion = with;
    options::program_options opts;
    std::string error;
    const char* argv[] = {"sk", arg.c_str(), companion};
    EXPECT_TRUE(options::parse_command_line(companion ? 3 : 2, argv, opts, error)) << arg << ": " << error;
  }
}

TEST(ManPage, FilesAndEnvironmentAgreeWithHelpAndTheParser) {
  const std::string usage = options::usage_text();
  const std::string files = rendered(section(man_page(), "FILES"));
  const std::string environment = rendered(section(man_page(), "ENVIRONMENT"));
  EXPECT_NE(usage.find("$XDG_CONFIG_HOME/stezkovka/sk.conf"), std::string::npos);
  EXPECT_NE(files.find("$XDG_CONFIG_HOME/stezkovka/sk.conf"), std::string::npos) << files;
  EXPECT_NE(files.find("~/.config/stezkovka/sk.conf"), std::string::npos) << files;
  for (const char* v : {"XDG_CONFIG_HOME", "HOME", "DISPLAY"})
    EXPECT_NE(environment.find(v), std::string::npos) << v;
  // Every setting --help names stands in FILES as "name = values", and the parser takes
  // the first of those values without a warning.
  const std::regex setting(R"(([a-z]+) = ([A-Za-z]+)(\|[a-z]+)?)");
  int settings = 0;
  for (std::sregex_iterator it(usage.begin(), usage.end(), setting), end; it != end; ++it) {
    const std::string name = (*it)[1];
    std::string value = (*it)[2];
    if (name == "name") continue;  // the "'name = value'" of the explanation
    ++settings;
    EXPECT_NE(files.find(name + " = " + value), std::string::npos) << name << " missing in FILES: " << files;
    if (value == "N") value = "2";
    options::program_options o;
    EXPECT_TRUE(options::read_settings_file(name + " = " + value + "\n", "sk.conf", o).empty()) << name;
  }
  EXPECT_EQ(settings, 6);
}

}  // namespace
