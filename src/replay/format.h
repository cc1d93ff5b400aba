// SPDX-License-Identifier: GPL-2.0-or-later
// The recording file: a header, then records of what the game asked the platform and
// what it was answered (docs/replay-format.md). Pure code: the encoders write into
// small fixed buffers (safe in a signal handler), the reader takes every file as
// hostile and bounds everything it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "pc/kept_choices.h"
#include "pc/play_log.h"

namespace replay {

// A match's settings as the play log reports them.
using pc::match_settings;

// "SKREC", then CR LF and Ctrl-Z, so that a file mangled as text is found out.
constexpr std::uint8_t magic[8] = {'S', 'K', 'R', 'E', 'C', '\r', '\n', 0x1A};
// Version 2 adds the state hash, the end mark's place and records that carry their
// length; version 1 files are still read and played as they always were.
constexpr std::uint16_t format_version_1 = 1;
constexpr std::uint16_t format_version = 2;

// Caps on what a file may hold. A typical match is a few kilobytes.
constexpr std::size_t max_file_bytes = 16u << 20;
constexpr std::size_t max_game_version_bytes = 32;
constexpr std::uint32_t max_wait_ms = 60000;         // longer waits in getch are kept as this
constexpr std::uint64_t max_total_polls = 1u << 30;  // about 12 days of the fastest play
constexpr std::uint32_t max_matches = 1u << 20;
constexpr std::uint64_t max_match_ticks = max_total_polls;
// Version 2: a record of type first_sized_tag or more carries the length of its body.
constexpr std::uint8_t first_sized_tag = 8;
constexpr std::uint32_t max_record_body = 4096;
constexpr std::uint32_t max_waits = 1u << 20;  // delays since the last question, in an end mark
constexpr std::uint32_t max_wait_length_ms = 65535;
// The state hash is kept after every round, at every end mark and every so many ticks.
constexpr std::uint64_t state_every_ticks = 1000;

enum class tag : std::uint8_t {
  polls = 1,     // kbhit answered 0, so many times in a row
  poll_key = 2,  // kbhit answered 1
  key = 3,       // getch answered a byte, after waiting so long
  clock = 4,     // time() answered: the seed of a randomize
  display = 5,   // initgraph opened the page (or failed)
  match = 6,     // a match began with these settings
  outcome = 7,   // a match ended with these scores after so many ticks
  end = 8,       // the program ended: normally, by Ctrl-Break or by a signal
  state = 9,     // version 2: the hash of the game's state at a fixed point
  language = 10, // version 2: the language of the game's texts, when not the game's own
  choices = 11,  // version 2: the menu's choices the game recalled at its start (remember)
};
// A language's code in its record: "en"; only lower-case letters.
constexpr std::size_t max_language_bytes = 8;

enum class end_reason : std::uint8_t { exit = 1, ctrl_break = 2, signal = 3, window_closed = 4, display_lost = 5 };

// Version 2's end mark: where the program was when it ended.
enum class end_place : std::uint8_t {
  question = 0,  // at (or before) the game's next question to the platform, not in a wait
  in_wait = 1,   // in a delay: the waits-th since the last question, into_ms into it
};
struct end_info {
  end_reason reason = end_reason::exit;
  end_place place = end_place::question;
  std::uint32_t waits = 0;    // delays begun since the last question answered
  std::uint32_t into_ms = 0;  // how far into the one in progress
};

// Version 2's state records: where the hash was taken.
enum class state_point : std::uint8_t { round_end = 1, ticks = 2, end = 3 };
struct state_info {
  state_point point = state_point::round_end;
  std::uint32_t match = 0;  // matches begun (0 before the first)
  std::uint32_t round = 0;  // rounds begun in it
  std::uint64_t tick = 0;   // ticks of the match
  std::uint64_t hash = 0;
};

struct display_info {
  bool ok = false;
  int width = 0;
  int height = 0;
  int max_colour = 0;
};

struct outcome_info {
  int green_score = 0;
  int blue_score = 0;
  std::uint64_t ticks = 0;
};

struct event {
  tag kind = tag::polls;
  std::size_t offset = 0;  // where the record starts in the file
  std::uint64_t polls = 0;
  int byte = 0;
  std::uint32_t wait_ms = 0;
  std::int64_t clock = 0;
  display_info display;
  match_settings match{};
  outcome_info outcome;
  end_reason reason = end_reason::exit;
  end_info end;      // version 2
  state_info state;  // version 2
  bool skipped = false;  // version 2: a record of a later version, skipped by its length
  std::string language;  // version 2's language record
  pc::kept_choices choices;  // version 2's choices record
};

// One encoded record or header; big enough for any of them.
struct record_bytes {
  std::uint8_t bytes[64];
  std::size_t size = 0;
};

record_bytes encode_header(int rules_version, const char* game_version);
record_bytes encode_header_v1(int rules_version, const char* game_version);  // tests
record_bytes encode_polls(std::uint64_t count);
record_bytes encode_poll_key();
record_bytes encode_key(int byte, std::uint32_t wait_ms);
record_bytes encode_clock(std::int64_t seconds);
record_bytes encode_display(const display_info& d);
record_bytes encode_match(const match_settings& s);
record_bytes encode_outcome(const outcome_info& o);
record_bytes encode_end(const end_info& e);
record_bytes encode_end_v1(end_reason reason);  // tests
record_bytes encode_state(const state_info& s);
// The texts' language, first after the header: a recording in another language than the
// game's own Czech plays back in that language, whatever the player's settings say.
record_bytes encode_language(const char* code);
// The menu's choices the game recalls at its start (remember = yes), first after the
// header and the language: a playback recalls the same, whatever the player kept.
record_bytes encode_choices(const pc::kept_choices& c);
// Appends b to a (the run of polls and the record after it go out in one write).
void append(record_bytes& a, const record_bytes& b);

struct header {
  int format_version = 0;
  int rules_version = 0;
  std::string game_version;
  int oldest_player = 1;  // version 2: the oldest format version that can play the file
  std::size_t size = 0;   // bytes before the first record
};

// The header, if this program plays the file; else false and a one-line reason.
bool read_header(std::span<const std::uint8_t> file, int rules_version, header& h, std::string& error);

// The record at `pos` (the header already read); `pos` moves past it. False and a
// one-line reason for a record cut off or not one the recorder writes.
// `version` is the file's format version (the header's).
bool read_event(std::span<const std::uint8_t> file, std::size_t& pos, event& e, std::string& error,
                int version = format_version_1);

// What a whole file holds, once every record and their order have been checked.
struct summary {
  header head;
  bool has_display = false;
  display_info display;
  std::uint32_t matches = 0;
  std::uint64_t polls = 0;
  std::uint64_t records = 0;  // skipped ones of a later version too
  std::uint64_t states = 0;   // version 2's state records
  std::string language;       // the language record's code; empty: the game's own texts
  bool has_choices = false;   // the choices record: what the game recalled at its start
  pc::kept_choices choices;
  bool has_end = false;
  end_reason end = end_reason::exit;
  // Where a file cut inside a record ends: it plays up to its last whole record.
  bool cut = false;
  std::size_t whole_bytes = 0;  // the header and the whole records
  std::string cut_message;
};
bool check_recording(std::span<const std::uint8_t> file, int rules_version, summary& s, std::string& error);

// For messages: "Ctrl-Break", "a signal", "the end of the program".
const char* describe(end_reason reason);

}  // namespace replay
