// SPDX-License-Identifier: GPL-2.0-or-later
// sk_page_dump: the game on the headless backend, with keys typed at given times and the
// clock at a given second, and the screen written out at given moments: what the page
// must show for the same keys and clock. The web tests compare the canvas with it.
//
//   sk_page_dump [--rows 480|350] --clock SECONDS [--key MS:NAME]... [--shot MS:FILE]...
//                [--end-shot FILE] [--until MS] [--pauses MIN_MS] [--language CODE]
//
// MS are milliseconds from the program's start. A shot at MS writes the screen as it
// stands during the wait that spans MS: a delay, or the last wait for a key when the
// keys have run out (--end-shot writes that one). The screen is a PGM image of palette
// indices (maxval 15): the graphics page while graphics are on, else the text screen as
// the page draws it (8 x 16 cells, cursor off). --pauses prints every delay of at least
// MIN_MS as "pause START LENGTH". Key names: enter, space, esc, up, down, left, right,
// break (Ctrl+C), or one printable character. --language: the game's texts in that
// language (en), as the page shows them with ?language=en.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/screen_memory.h"
#include "hosts/headless/headless.h"
#include "pc/text_raster.h"
#include "rules/texts.h"
#include "shell/flow.h"

namespace {

struct shot {
  std::uint64_t at_ms;
  std::string file;
  bool done = false;
};

struct options {
  int rows = 480;
  long clock = -1;
  std::vector<std::pair<std::uint64_t, std::string>> keys;
  std::vector<shot> shots;
  std::string end_shot;
  std::uint64_t until_ms = 0;
  long pauses_from = -1;
};

struct stop_run {};

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr, "sk_page_dump: %s\n", why);
  std::exit(2);
}

bool parse_time_pair(const char* arg, std::uint64_t& ms, std::string& rest) {
  const char* colon = std::strchr(arg, ':');
  if (!colon || colon == arg) return false;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(arg, &end, 10);
  if (end != colon) return false;
  ms = v;
  rest = colon + 1;
  return !rest.empty();
}

options parse(int argc, char** argv) {
  options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) usage(("missing value after " + a).c_str());
    const char* v = argv[++i];
    std::uint64_t ms = 0;
    std::string rest;
    if (a == "--rows") {
      o.rows = std::atoi(v);
      if (o.rows != 480 && o.rows != 350) usage("--rows is 480 or 350");
    } else if (a == "--clock") {
      o.clock = std::atol(v);
    } else if (a == "--key") {
      if (!parse_time_pair(v, ms, rest)) usage("--key wants MS:NAME");
      o.keys.emplace_back(ms, rest);
    } else if (a == "--shot") {
      if (!parse_time_pair(v, ms, rest)) usage("--shot wants MS:FILE");
      o.shots.push_back(shot{ms, rest});
    } else if (a == "--end-shot") {
      o.end_shot = v;
    } else if (a == "--until") {
      o.until_ms = std::strtoull(v, nullptr, 10);
    } else if (a == "--pauses") {
      o.pauses_from = std::atol(v);
    } else if (a == "--language") {
      const sk::game_texts* texts = sk::texts_of_language(v);
      if (!texts) usage("--language names no language of the game");
      sk::use_texts(*texts);
    } else {
      usage(("unknown option " + a).c_str());
    }
  }
  if (o.clock < 0) usage("--clock SECONDS is needed");
  for (const shot& s : o.shots)
    if (s.at_ms + 1 > o.until_ms) o.until_ms = s.at_ms + 1;
  return o;
}

void type_key(std::uint64_t at, const std::string& name) {
  struct named {
    const char* name;
    int ascii;
    int scan;
  };
  static const named keys[] = {{"enter", 13, 0}, {"space", 32, 0}, {"esc", 27, 0},
                               {"up", 0, 72},    {"down", 0, 80},  {"left", 0, 75},
                               {"right", 0, 77}};
  if (name == "break") {  // Ctrl+C
    pc::headless::break_at(at);
    return;
  }
  for (const named& k : keys) {
    if (name != k.name) continue;
    if (k.ascii)
      pc::headless::key_at(at, k.ascii);
    else
      pc::headless::extended_key_at(at, k.scan);
    return;
  }
  if (name.size() == 1 && name[0] > ' ' && name[0] < 127) {
    pc::headless::key_at(at, static_cast<unsigned char>(name[0]));
    return;
  }
  usage(("unknown key name " + name).c_str());
}

// The screen as the page shows it, as a PGM of palette indices.
void write_screen(const std::string& file) {
  const pc::detail::graphics_page& p = pc::detail::page();
  const bool graphics = p.open && pc::detail::text().mode == pc::detail::console_mode::graphics;
  static pc::detail::text_pixels text;
  const std::uint8_t* pixels = &p.pixels[0][0];
  int height = p.height;
  if (!graphics) {
    pc::detail::render_text_screen(pc::detail::text(), false, text);
    pixels = &text[0][0];
    height = pc::detail::text_pixels_h;
  }
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "sk_page_dump: cannot write %s\n", file.c_str());
    std::exit(1);
  }
  std::fprintf(f, "P5\n%d %d\n15\n", pc::detail::max_width, height);
  std::fwrite(pixels, 1, static_cast<std::size_t>(height) * pc::detail::max_width, f);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  options o = parse(argc, argv);
  pc::headless::machine m;
  m.height = o.rows;
  m.clock_seconds = o.clock;
  pc::headless::reset(m);
  for (const auto& k : o.keys) type_key(k.first, k.second);

  bool missed = false;
  pc::headless::on_delay([&](std::uint16_t ms) {
    const std::uint64_t now = pc::headless::now_ms();
    if (o.pauses_from >= 0 && ms >= o.pauses_from)
      std::printf("pause %llu %u\n", static_cast<unsigned long long>(now), static_cast<unsigned>(ms));
    for (shot& s : o.shots) {
      if (s.done) continue;
      if (s.at_ms < now) {
        std::fprintf(stderr, "sk_page_dump: the shot at %llu ms fell outside every delay\n",
                     static_cast<unsigned long long>(s.at_ms));
        s.done = true;
        missed = true;
      } else if (s.at_ms < now + ms) {
        write_screen(s.file);
        s.done = true;
      }
    }
    if (o.until_ms > 0 && now >= o.until_ms) throw stop_run{};
  });

  // The run ended for good (the program ended, or it waits for a key that never comes):
  // its last screen stands from then on.
  bool final = true;
  try {
    sk::run_game();
  } catch (const pc::headless::program_end&) {
  } catch (const stop_run&) {
    final = false;
  }
  std::printf("end %llu\n", static_cast<unsigned long long>(pc::headless::now_ms()));
  for (const shot& s : o.shots) {
    if (s.done) continue;
    if (final) {
      write_screen(s.file);
    } else {
      std::fprintf(stderr, "sk_page_dump: the run ended before the shot at %llu ms\n",
                   static_cast<unsigned long long>(s.at_ms));
      missed = true;
    }
  }
  if (!o.end_shot.empty()) {
    if (!final) {
      std::fprintf(stderr, "sk_page_dump: --end-shot wants a run that ends or waits for a key\n");
      return 1;
    }
    write_screen(o.end_shot);
  }
  return missed ? 1 : 0;
}
