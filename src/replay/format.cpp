// SPDX-License-Identifier: GPL-2.0-or-later
#include "replay/format.h"

#include <cstring>

#include "rules/game_settings.h"
#include "rules/texts.h"
#include "rules/winning_score.h"

namespace replay {
namespace {

// Turns the events of a recording into bytes and back, and checks a whole file before it is
// played. The encode functions each build one record: a tag byte, then its fields, with
// fixed-width numbers low byte first and the others as varints. read_header accepts or refuses the
// start of the file, and read_event then takes one record at a time from a position that it moves
// on. check_recording calls both in that order, adds the rules on how records may follow each
// other and fills in the summary. Writer and reader must agree on field order and limits, so a
// change to one needs the same change in the other.
constexpr std::size_t header_fixed_bytes = sizeof magic + 2 + 2 + 1;
// Ten groups of 7 bits make 70, enough for any 64-bit value; nine would hold 63.
constexpr int max_varint_bytes = 10;

// The ranges of the settings as the menu can leave them, and the most a match is won by.
constexpr int max_arena_size = sk::highest_arena_size, max_obstacle_level = sk::highest_obstacle_level,
              max_speed_level = sk::highest_speed_level, max_control_mode = sk::highest_control_mode;
constexpr int max_score = sk::winning_score;
// The pages the game can be given: 640 x 480 (VGA) or 640 x 350 (EGA), in 16 colours,
// or the two- and four-colour ones its start-up tells apart. A page of another size
// would give the layout grid a unit of 0.
constexpr int page_width = 640, vga_height = 480, ega_height = 350;
// 640 x 350 with a highest colour of 15 passes; 640 x 400 does not, whatever its colours.
bool known_page(int width, int height, int max_colour) {
  return width == page_width && (height == vga_height || height == ega_height) &&
         (max_colour == 1 || max_colour == 3 || max_colour == 15);
}

// A byte that does not fit is dropped without a word, so record_bytes must have room for the
// longest record built here.
void put_byte(record_bytes& r, std::uint8_t b) {
  if (r.size < sizeof r.bytes) r.bytes[r.size++] = b;
}
// Low byte first: 480 is 0x01E0 and is written E0 01.
void put_u16(record_bytes& r, unsigned v) {
  put_byte(r, static_cast<std::uint8_t>(v & 0xFF));
  put_byte(r, static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
// Seven bits to a byte, lowest first, the top bit set while more follow: 300 is written AC 02.
// Zero still takes one byte, 00.
void put_varint(record_bytes& r, std::uint64_t v) {
  while (v >= 0x80) {
    put_byte(r, static_cast<std::uint8_t>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  put_byte(r, static_cast<std::uint8_t>(v));
}
record_bytes with_tag(tag t) {
  record_bytes r;
  put_byte(r, static_cast<std::uint8_t>(t));
  return r;
}

// Reading: every read checks the room left first.
struct reader {
  std::span<const std::uint8_t> file;
  std::size_t pos;
  // The test of `pos` comes first so that the subtraction cannot wrap below zero; comparing with
  // the room left, not with pos + n, keeps a huge `n` from overflowing.
  bool has(std::size_t n) const { return pos <= file.size() && file.size() - pos >= n; }
  // Neither this nor u16 checks the room, so has() must have said yes for all the bytes about to
  // be taken.
  std::uint8_t byte() { return file[pos++]; }
  unsigned u16() {
    const unsigned v = static_cast<unsigned>(file[pos]) | static_cast<unsigned>(file[pos + 1]) << 8;
    pos += 2;
    return v;
  }
};

enum class varint_result { ok, cut_off, too_large };

// LEB128, at most `limit`; the shortest form only, as the recorder writes it.
varint_result read_varint(reader& r, std::uint64_t limit, std::uint64_t& value) {
  value = 0;
  for (int i = 0; i < max_varint_bytes; ++i) {
    // Asked again before each byte, as the length of a varint is not known until its last one.
    if (!r.has(1)) return varint_result::cut_off;
    const std::uint8_t b = r.byte();
    const std::uint64_t part = b & 0x7Fu;
    // The nine bytes before hold 63 bits, so the tenth may add just one more; a 2 there would be
    // shifted out of the 64.
    if (i == max_varint_bytes - 1 && part > 1) return varint_result::too_large;
    value |= part << (7 * i);
    if ((b & 0x80) == 0) {
      // A last group of zero adds nothing: 80 00 would read as 0, which the writer puts as a
      // single 00. Refusing it leaves one spelling for each number.
      if (i > 0 && part == 0) return varint_result::too_large;  // padded: never written
      return value > limit ? varint_result::too_large : varint_result::ok;
    }
  }
  // Reached when the tenth byte still says that more follow.
  return varint_result::too_large;
}

std::string at(std::size_t offset) { return " at byte " + std::to_string(offset); }

// check_recording knows a cut record by the word "truncated:" at the start of this text, so the
// two must stay alike. The false it returns lets a reader fail in one statement.
bool cut_off(std::size_t offset, std::string& error) {
  error = "truncated: the record" + at(offset) + " is cut off";
  return false;
}

bool in_range(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

namespace {
record_bytes header_of(unsigned version, int rules_version, const char* game_version) {
  record_bytes r;
  for (std::uint8_t b : magic) put_byte(r, b);
  put_u16(r, version);
  put_u16(r, static_cast<unsigned>(rules_version));
  // The length goes into one byte and read_header takes 1 to max_game_version_bytes, so a longer
  // name is shortened here; a null or empty one gives 0, which the reader refuses.
  std::size_t n = game_version ? std::strlen(game_version) : 0;
  if (n > max_game_version_bytes) n = max_game_version_bytes;
  put_byte(r, static_cast<std::uint8_t>(n));
  for (std::size_t i = 0; i < n; ++i) put_byte(r, static_cast<std::uint8_t>(game_version[i]));
  // A header of version 1 ends with the name; read_header looks for these two fields under the
  // same condition.
  if (version >= 2) {
    put_u16(r, format_version);  // the oldest player that can play what this program writes
    put_varint(r, 0);            // no header fields of a later version
  }
  return r;
}
}  // namespace

record_bytes encode_header(int rules_version, const char* game_version) {
  return header_of(format_version, rules_version, game_version);
}
// Gives the short header without the two fields of version 2. The records after it must then be of
// version 1 as well, with encode_end_v1 for the end mark.
record_bytes encode_header_v1(int rules_version, const char* game_version) {
  return header_of(format_version_1, rules_version, game_version);
}

// `count` must be at least 1: read_event refuses an empty run.
record_bytes encode_polls(std::uint64_t count) {
  record_bytes r = with_tag(tag::polls);
  put_varint(r, count);
  return r;
}

record_bytes encode_poll_key() { return with_tag(tag::poll_key); }

record_bytes encode_key(int byte, std::uint32_t wait_ms) {
  record_bytes r = with_tag(tag::key);
  put_byte(r, static_cast<std::uint8_t>(byte & 0xFF));
  // Held to the limit that read_event enforces; a longer wait written as it is would make the
  // whole recording be refused.
  put_varint(r, wait_ms > max_wait_ms ? max_wait_ms : wait_ms);
  return r;
}

record_bytes encode_clock(std::int64_t seconds) {
  record_bytes r = with_tag(tag::clock);
  // Unsigned, so that the shifts work on plain bits. A negative time survives: -1 is written as
  // eight FF bytes and cast back by read_event.
  const auto v = static_cast<std::uint64_t>(seconds);
  for (int i = 0; i < 8; ++i) put_byte(r, static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
  return r;
}

record_bytes encode_display(const display_info& d) {
  record_bytes r = with_tag(tag::display);
  // A display that failed is written as all zeros, and the reader insists on them.
  put_byte(r, d.ok ? 1 : 0);
  put_u16(r, d.ok ? static_cast<unsigned>(d.width) : 0);
  put_u16(r, d.ok ? static_cast<unsigned>(d.height) : 0);
  put_byte(r, static_cast<std::uint8_t>(d.ok ? d.max_colour : 0));
  return r;
}

record_bytes encode_match(const match_settings& s) {
  record_bytes r = with_tag(tag::match);
  // Seven bytes in this order, with no names or length; read_event takes them back by position.
  for (int v : {s.sound_on, s.arena_size, s.obstacle_level, s.speed_level, s.slow_points_on, s.control_mode,
                s.tick_delay})
    put_byte(r, static_cast<std::uint8_t>(v & 0xFF));
  return r;
}

record_bytes encode_outcome(const outcome_info& o) {
  record_bytes r = with_tag(tag::outcome);
  put_byte(r, static_cast<std::uint8_t>(o.green_score & 0xFF));
  put_byte(r, static_cast<std::uint8_t>(o.blue_score & 0xFF));
  put_varint(r, o.ticks);
  return r;
}

// The same tag as encode_end but without a length or a place, so the file's version has to decide
// how an end mark is read.
record_bytes encode_end_v1(end_reason reason) {
  record_bytes r = with_tag(tag::end);
  put_byte(r, static_cast<std::uint8_t>(reason));
  return r;
}

namespace {
// A record of version 2 that carries its length: type, varint length, body.
record_bytes sized(tag t, const record_bytes& body) {
  record_bytes r = with_tag(t);
  // The length counts the body alone, not the tag or itself. It comes first and varies in size,
  // which is why the body is built apart.
  put_varint(r, body.size);
  append(r, body);
  return r;
}
void put_u64(record_bytes& r, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) put_byte(r, static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}
}  // namespace

record_bytes encode_end(const end_info& e) {
  record_bytes body;
  put_byte(body, static_cast<std::uint8_t>(e.reason));
  put_byte(body, static_cast<std::uint8_t>(e.place));
  put_varint(body, e.waits);
  put_varint(body, e.into_ms);
  return sized(tag::end, body);
}

record_bytes encode_state(const state_info& st) {
  record_bytes body;
  put_byte(body, static_cast<std::uint8_t>(st.point));
  put_varint(body, st.match);
  put_varint(body, st.round);
  put_varint(body, st.tick);
  put_u64(body, st.hash);
  return sized(tag::state, body);
}

record_bytes encode_language(const char* code) {
  record_bytes body;
  // Stops at the closing zero, so `code` must not be null; a code longer than the limit is
  // shortened to it.
  for (std::size_t i = 0; code[i] != '\0' && i < max_language_bytes; ++i)
    put_byte(body, static_cast<std::uint8_t>(code[i]));
  return sized(tag::language, body);
}

record_bytes encode_choices(const pc::kept_choices& c) {
  record_bytes body;
  // One byte for each choice, so a value outside 0 to 255 would not come back as it was.
  for (std::int16_t v : c.values) put_byte(body, static_cast<std::uint8_t>(v));
  return sized(tag::choices, body);
}

// Adds `b` behind what `a` already holds, through put_byte and so with its limit on size.
void append(record_bytes& a, const record_bytes& b) {
  for (std::size_t i = 0; i < b.size; ++i) put_byte(a, b.bytes[i]);
}

bool read_header(std::span<const std::uint8_t> file, int rules_version, header& h, std::string& error) {
  if (file.empty()) {
    error = "the file is empty";
    return false;
  }
  if (file.size() > max_file_bytes) {
    error = "larger than " + std::to_string(max_file_bytes >> 20) + " MiB, so not a recording";
    return false;
  }
  // The size is tested first, as memcmp would otherwise read past the end of a very short file.
  if (file.size() < sizeof magic || std::memcmp(file.data(), magic, sizeof magic) != 0) {
    error = "not a recording (no SKREC magic word at its start)";
    return false;
  }
  reader r{file, sizeof magic};
  // Covers the five fixed bytes read next: the format version, the rules version and the length of
  // the name.
  if (!r.has(header_fixed_bytes - sizeof magic)) {
    error = "truncated: the header is cut off";
    return false;
  }
  h.format_version = static_cast<int>(r.u16());
  if (h.format_version < format_version_1) {
    error = "format version " + std::to_string(h.format_version) + ", which no program writes";
    return false;
  }
  h.rules_version = static_cast<int>(r.u16());
  const std::size_t n = r.byte();
  if (n == 0 || n > max_game_version_bytes) {
    error = "bad header: a game version of " + std::to_string(n) + " bytes";
    return false;
  }
  if (!r.has(n)) {
    error = "truncated: the header is cut off";
    return false;
  }
  h.game_version.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t c = r.byte();
    // Printable ASCII and nothing else, since the name goes into messages; a control character
    // could upset a terminal.
    if (c < 0x20 || c > 0x7E) {
      error = "bad header: the game version is not plain text";
      return false;
    }
    h.game_version.push_back(static_cast<char>(c));
  }
  // Stands for a version 1 file, which has no such field.
  h.oldest_player = format_version_1;
  if (h.format_version >= 2) {
    if (!r.has(2)) {
      error = "truncated: the header is cut off";
      return false;
    }
    h.oldest_player = static_cast<int>(r.u16());
    std::uint64_t extra = 0;
    const varint_result vr = read_varint(r, max_record_body, extra);
    // The room is asked for when the varint was read whole, because `extra` means nothing
    // otherwise.
    if (vr == varint_result::cut_off || (vr == varint_result::ok && !r.has(extra))) {
      error = "truncated: the header is cut off";
      return false;
    }
    if (vr != varint_result::ok || h.oldest_player < 2 || h.oldest_player > h.format_version) {
      error = "bad header: format version " + std::to_string(h.format_version) + " for players of version " +
              std::to_string(h.oldest_player);
      return false;
    }
    // Cannot leave the file: has(extra) was true above.
    r.pos += static_cast<std::size_t>(extra);  // header fields of a later version
  }
  // Judged by the oldest player the file names, not by its own version: a file of a later format
  // is still played if it says that this program can.
  if (h.oldest_player > format_version) {
    error = "format version " + std::to_string(h.format_version) + ", which needs a player of format version " +
            std::to_string(h.oldest_player) + " or later; this program plays format versions " +
            std::to_string(format_version_1) + " to " + std::to_string(format_version);
    return false;
  }
  // The rules must be the very same, neither older nor newer: a playback runs the game again from
  // its inputs, and other rules would make something else of them.
  if (h.rules_version != rules_version) {
    error = "recorded by version " + h.game_version + " with rules version " + std::to_string(h.rules_version) +
            "; this program plays rules version " + std::to_string(rules_version) + ", so it would play it wrong";
    return false;
  }
  // Where the first record begins; check_recording starts reading there.
  h.size = r.pos;
  return true;
}

namespace {

// Version 2's records with a length: the body read by its own reader, which cannot run
// past it; what follows the fields this program knows is a later version's, skipped.
bool read_sized(std::span<const std::uint8_t> file, reader& r, std::size_t pos, std::uint8_t t, event& e,
                std::string& error) {
  std::uint64_t length = 0;
  const varint_result lr = read_varint(r, max_record_body, length);
  if (lr == varint_result::cut_off) return cut_off(pos, error);
  if (lr == varint_result::too_large) {
    error = "bad record length" + at(pos);
    return false;
  }
  if (!r.has(length)) return cut_off(pos, error);
  // This reader ends with the record but keeps counting from the start of the file. `r` is moved
  // to the next record before the body is read, so bytes left over in the body are passed by.
  reader b{file.subspan(0, r.pos + static_cast<std::size_t>(length)), r.pos};
  r.pos += static_cast<std::size_t>(length);
  std::uint64_t v = 0;
  switch (t) {
    case static_cast<std::uint8_t>(tag::end): {
      e.kind = tag::end;
      // Leaves the switch for the error below it, that the record is shorter than its fields.
      if (!b.has(2)) break;
      const int reason = b.byte();
      const int place = b.byte();
      std::uint64_t waits = 0, into = 0;
      // Place 0 has no time into a wait, so `into` must be 0; place 1 lies within a wait, so at
      // least one must have been counted.
      if (read_varint(b, max_waits, waits) != varint_result::ok ||
          read_varint(b, max_wait_length_ms, into) != varint_result::ok || !in_range(reason, 1, 5) ||
          !in_range(place, 0, 1) || (place == 0 && into != 0) || (place == 1 && waits == 0)) {
        error = "bad end mark" + at(pos);
        return false;
      }
      e.end = end_info{static_cast<end_reason>(reason), static_cast<end_place>(place),
                       static_cast<std::uint32_t>(waits), static_cast<std::uint32_t>(into)};
      // Also put where version 1's end mark goes, so check_recording takes the reason from one
      // field for both.
      e.reason = e.end.reason;
      return true;
    }
    case static_cast<std::uint8_t>(tag::state): {
      e.kind = tag::state;
      if (!b.has(1)) break;
      const int point = b.byte();
      std::uint64_t match = 0, round = 0, tick = 0;
      if (!in_range(point, 1, 3) || read_varint(b, max_matches, match) != varint_result::ok ||
          read_varint(b, max_total_polls, round) != varint_result::ok ||
          read_varint(b, max_match_ticks, tick) != varint_result::ok || !b.has(8)) {
        error = "bad state record" + at(pos);
        return false;
      }
      std::uint64_t hash = 0;
      // Lowest byte first, as put_u64 writes it.
      for (int i = 0; i < 8; ++i) hash |= static_cast<std::uint64_t>(b.byte()) << (8 * i);
      e.state = state_info{static_cast<state_point>(point), static_cast<std::uint32_t>(match),
                           static_cast<std::uint32_t>(round), tick, hash};
      return true;
    }
    case static_cast<std::uint8_t>(tag::language): {
      // Known to the check, which takes the language from it; the player passes it by.
      e.kind = tag::language;
      // The check looks at the kind before it looks at this flag, so it still gets the language.
      e.skipped = true;
      const std::size_t n = static_cast<std::size_t>(length);
      // The code fills the whole body, so its length is the record's length and no later field can
      // follow it here.
      if (n == 0 || n > max_language_bytes) {
        error = "bad language record" + at(pos);
        return false;
      }
      for (std::size_t i = 0; i < n; ++i) {
        const int c = b.byte();
        if (c < 'a' || c > 'z') {
          error = "bad language record" + at(pos);
          return false;
        }
        e.language.push_back(static_cast<char>(c));
      }
      return true;
    }
    case static_cast<std::uint8_t>(tag::choices): {
      // Known to the check, which takes the choices from it; the player passes it by.
      e.kind = tag::choices;
      e.skipped = true;
      if (!b.has(pc::kept_choice_count)) break;
      std::int16_t* c = e.choices.values;
      for (int i = 0; i < pc::kept_choice_count; ++i) c[i] = static_cast<std::int16_t>(b.byte());
      // The ranges go by position: an on/off switch, arena, obstacles, speed, another switch,
      // control mode. They match those of a match's settings, and a choice added to kept_choices
      // needs its own test.
      if (!in_range(c[0], 0, 1) || !in_range(c[1], 1, max_arena_size) || !in_range(c[2], 1, max_obstacle_level) ||
          !in_range(c[3], 1, max_speed_level) || !in_range(c[4], 0, 1) || !in_range(c[5], 1, max_control_mode)) {
        error = "bad choices record" + at(pos);
        return false;
      }
      return true;
    }
    default:
      // A record a later version added: this program plays on without it.
      e.kind = tag::polls;
      e.skipped = true;
      (void)v;
      return true;
  }
  error = "bad record" + at(pos) + ": shorter than its fields";
  return false;
}

}  // namespace

// Reads the record at `pos` and moves `pos` behind it when all is well. On failure `pos` stays at
// the record's start, which check_recording relies on to say where the whole records end.
bool read_event(std::span<const std::uint8_t> file, std::size_t& pos, event& e, std::string& error, int version) {
  reader r{file, pos};
  // Emptied first, as callers use one event for many records and the language is appended to, not
  // replaced.
  e = event{};
  e.offset = pos;
  if (!r.has(1)) return cut_off(pos, error);
  const std::uint8_t t = r.byte();
  std::uint64_t v = 0;
  // In a version 1 file even a high tag goes to the switch below, where the end mark has its short
  // form.
  if (version >= 2 && t >= first_sized_tag) {
    if (!read_sized(file, r, pos, t, e, error)) return false;
    pos = r.pos;
    return true;
  }
  switch (t) {
    case static_cast<std::uint8_t>(tag::polls): {
      e.kind = tag::polls;
      const varint_result vr = read_varint(r, max_total_polls, v);
      if (vr == varint_result::cut_off) return cut_off(pos, error);
      // A run of 0 polls says nothing and is taken as damage.
      if (vr == varint_result::too_large || v == 0) {
        error = "bad run of keyboard polls" + at(pos);
        return false;
      }
      e.polls = v;
      break;
    }
    case static_cast<std::uint8_t>(tag::poll_key):
      e.kind = tag::poll_key;
      break;
    case static_cast<std::uint8_t>(tag::key): {
      e.kind = tag::key;
      if (!r.has(1)) return cut_off(pos, error);
      e.byte = r.byte();
      const varint_result vr = read_varint(r, max_wait_ms, v);
      if (vr == varint_result::cut_off) return cut_off(pos, error);
      if (vr == varint_result::too_large) {
        error = "bad wait for a key" + at(pos);
        return false;
      }
      e.wait_ms = static_cast<std::uint32_t>(v);
      break;
    }
    case static_cast<std::uint8_t>(tag::clock): {
      e.kind = tag::clock;
      if (!r.has(8)) return cut_off(pos, error);
      std::uint64_t u = 0;
      for (int i = 0; i < 8; ++i) u |= static_cast<std::uint64_t>(r.byte()) << (8 * i);
      e.clock = static_cast<std::int64_t>(u);
      break;
    }
    case static_cast<std::uint8_t>(tag::display): {
      e.kind = tag::display;
      if (!r.has(6)) return cut_off(pos, error);
      const int ok = r.byte();
      e.display.width = static_cast<int>(r.u16());
      e.display.height = static_cast<int>(r.u16());
      e.display.max_colour = r.byte();
      e.display.ok = ok == 1;
      // The first byte must be 1 with a known page, or 0 with zeros behind it. A 2 there fails
      // both ways.
      const bool good = ok == 1 ? known_page(e.display.width, e.display.height, e.display.max_colour)
                                : ok == 0 && e.display.width == 0 && e.display.height == 0 &&
                                      e.display.max_colour == 0;
      if (!good) {
        error = "bad display record" + at(pos);
        return false;
      }
      break;
    }
    case static_cast<std::uint8_t>(tag::match): {
      e.kind = tag::match;
      if (!r.has(7)) return cut_off(pos, error);
      match_settings& s = e.match;
      s.sound_on = r.byte();
      s.arena_size = r.byte();
      s.obstacle_level = r.byte();
      s.speed_level = r.byte();
      s.slow_points_on = r.byte();
      s.control_mode = r.byte();
      s.tick_delay = r.byte();
      // The delay has just a lower limit of 1; its upper one is the 255 that a byte can hold.
      if (!in_range(s.sound_on, 0, 1) || !in_range(s.arena_size, 1, max_arena_size) ||
          !in_range(s.obstacle_level, 1, max_obstacle_level) || !in_range(s.speed_level, 1, max_speed_level) ||
          !in_range(s.slow_points_on, 0, 1) || !in_range(s.control_mode, 1, max_control_mode) ||
          s.tick_delay < 1) {
        error = "bad match settings" + at(pos);
        return false;
      }
      break;
    }
    case static_cast<std::uint8_t>(tag::outcome): {
      e.kind = tag::outcome;
      if (!r.has(2)) return cut_off(pos, error);
      e.outcome.green_score = r.byte();
      e.outcome.blue_score = r.byte();
      const varint_result vr = read_varint(r, max_match_ticks, v);
      if (vr == varint_result::cut_off) return cut_off(pos, error);
      if (vr == varint_result::too_large || !in_range(e.outcome.green_score, 0, max_score) ||
          !in_range(e.outcome.blue_score, 0, max_score)) {
        error = "bad match outcome" + at(pos);
        return false;
      }
      e.outcome.ticks = v;
      break;
    }
    case static_cast<std::uint8_t>(tag::end): {
      e.kind = tag::end;
      if (!r.has(1)) return cut_off(pos, error);
      const int reason = r.byte();
      // Version 1 knows reasons 1 to 4; the fifth is accepted in read_sized alone.
      if (!in_range(reason, 1, 4)) {
        error = "bad end mark" + at(pos);
        return false;
      }
      e.reason = static_cast<end_reason>(reason);
      break;
    }
    default:
      // Without a length there is no telling where the next record begins, so an unknown one
      // cannot be skipped here as it is in read_sized.
      error = "unknown record type " + std::to_string(t) + at(pos);
      return false;
  }
  pos = r.pos;
  return true;
}

// Walks the whole file once without playing it. True means that it can be played, even if its last
// record is cut: `s.cut` and `s.cut_message` then tell of it, and `error` is empty.
bool check_recording(std::span<const std::uint8_t> file, int rules_version, summary& s, std::string& error) {
  s = summary{};
  if (!read_header(file, rules_version, s.head, error)) return false;
  std::size_t pos = s.head.size;
  bool in_match = false;
  event e;
  const int version = s.head.format_version;
  while (pos < file.size()) {
    // Tested before the next record is read, so even half a record behind the end mark is refused.
    if (s.has_end) {
      error = "more records after the end mark" + at(pos);
      return false;
    }
    const std::size_t start = pos;
    if (!read_event(file, pos, e, error, version)) {
      // Version 2 writes whole records only: a record cut by the end of the file is where
      // the writing stopped (a full disk, a power cut). What comes before it plays.
      const bool cut = version >= 2 && error.rfind("truncated:", 0) == 0;
      // In a version 1 file a cut record is an error like the others.
      if (!cut) return false;
      s.cut = true;
      s.cut_message = "the recording is cut inside its record at byte " + std::to_string(start) +
                      " (the file has " + std::to_string(file.size()) + " bytes)";
      error.clear();
      break;
    }
    ++s.records;
    if (e.kind == tag::language) {
      // The record has been counted already, so 1 means that it is the first in the file.
      if (s.records != 1) {
        error = "the language record stands after other records" + at(e.offset);
        return false;
      }
      if (!sk::texts_of_language(e.language)) {
        error = "the recording's texts are in language '" + e.language + "', which this program does not have";
        return false;
      }
      s.language = e.language;
    }
    if (e.kind == tag::choices) {
      // First in the file, or second when a language came before it. A repeated one is refused as
      // well, because the count has moved on by then.
      if (s.records != (s.language.empty() ? 1u : 2u)) {
        error = "the choices record stands after other records" + at(e.offset);
        return false;
      }
      s.has_choices = true;
      s.choices = e.choices;
    }
    // The records that stop here were counted in `s.records` but have no part in the rules of
    // order below.
    if (e.skipped) continue;
    switch (e.kind) {
      case tag::polls:
        s.polls += e.polls;
        // read_event limits a single run; this limits the sum of them all.
        if (s.polls > max_total_polls) {
          error = "more than " + std::to_string(max_total_polls) + " keyboard polls" + at(e.offset);
          return false;
        }
        break;
      case tag::poll_key:
        // A poll that found a key is one poll, and adds to the same total as the runs.
        if (++s.polls > max_total_polls) {
          error = "more than " + std::to_string(max_total_polls) + " keyboard polls" + at(e.offset);
          return false;
        }
        break;
      case tag::display:
        // The page opens once, at start-up, before any match.
        if (s.has_display || s.matches > 0) {
          error = "a second display record" + at(e.offset);
          return false;
        }
        s.has_display = true;
        s.display = e.display;
        break;
      case tag::match:
        // Matches do not nest, and none can begin without a page that opened.
        if (in_match || !s.has_display || !s.display.ok) {
          error = "a match that begins out of order" + at(e.offset);
          return false;
        }
        if (++s.matches > max_matches) {
          error = "more than " + std::to_string(max_matches) + " matches";
          return false;
        }
        in_match = true;
        break;
      case tag::outcome:
        if (!in_match) {
          error = "a match outcome with no match" + at(e.offset);
          return false;
        }
        // Nothing asks after the loop whether a match is still open, so a recording that stops in
        // the middle of one passes.
        in_match = false;
        break;
      case tag::end:
        s.has_end = true;
        s.end = e.reason;
        break;
      case tag::state:
        ++s.states;
        // Matches count from 1 as they begin: with two begun, a state of match 2 passes and one of
        // match 3 does not.
        if (e.state.match > s.matches) {
          error = "a state record of a match not begun" + at(e.offset);
          return false;
        }
        break;
      case tag::key:
      case tag::clock:
      case tag::language:  // skipped above
      case tag::choices:
        break;
    }
  }
  // After a cut `pos` still stands at the start of the broken record, so this counts the header
  // and the whole records before it.
  s.whole_bytes = s.cut ? pos : file.size();
  return true;
}

const char* describe(end_reason reason) {
  switch (reason) {
    case end_reason::ctrl_break: return "Ctrl-Break";
    case end_reason::signal: return "a signal";
    case end_reason::window_closed: return "closing the window";
    case end_reason::display_lost: return "the loss of the display";
    // Leaves the switch for the general text below, which also serves a value outside the enum.
    case end_reason::exit: break;
  }
  return "the end of the program";
}

}  // namespace replay
