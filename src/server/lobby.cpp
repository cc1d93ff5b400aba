// SPDX-License-Identifier: GPL-2.0-or-later
#include "server/lobby.h"

#include <algorithm>
#include <string>

namespace server {
namespace {

// Keeps the rooms: a HELLO makes a client host, guest or watcher or is refused, and from then on
// where_ leads from its id to its room and seat. A player's later message must pass that seat's
// stream checker; it then goes to the other player and, if it is a relayed kind, into the room's
// log, which watchers follow and a returning player catches up from. A seat whose connection ends
// without a BYE waits for resume until expire gives it up. where_ holds bare pointers to rooms, so
// a room is erased only after its clients are taken out of where_.
constexpr int player_seats = 2;
constexpr char code_letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr unsigned code_letter_count = 26;

// Changes ASCII letters only, whatever the locale. Room keys and lookups both pass through here,
// so a code typed in small letters finds the same room.
std::string capitals(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// For host and guest only: a watcher's seat would index past seats[], so callers deal with
// watchers first.
int index_of(net::seat s) { return static_cast<int>(s); }
net::seat other(net::seat s) { return s == net::seat::host ? net::seat::guest : net::seat::host; }

// The seat and seq of a relayed message as the log holds it (type, seat, u32 seq).
bool relayed_header(std::span<const std::uint8_t> b, net::seat& s, std::uint32_t& seq) {
  // Six bytes are the shortest that hold type, seat and seq. On false, s and seq are left as they
  // were.
  if (b.size() < 6 || !net::is_relayed(static_cast<net::type>(b[0]))) return false;
  s = static_cast<net::seat>(b[1]);
  // Least significant byte first: 2C 01 00 00 reads as 0x2C + 0x01 * 256 = 300.
  seq = static_cast<std::uint32_t>(b[2]) | static_cast<std::uint32_t>(b[3]) << 8 |
        static_cast<std::uint32_t>(b[4]) << 16 | static_cast<std::uint32_t>(b[5]) << 24;
  return true;
}

}  // namespace

struct lobby::room {
  struct seat_slot {
    bool taken = false;   // a player has sat here
    client_id client = 0;  // 0: nobody connected now
    bool away = false;    // left, may come back until left_at + the window
    bool gone = false;    // for good
    bool said_bye = false;
    double left_at = 0;
    std::uint64_t token = 0;
    // Outlives the connection: resume does not reset it, so the player's numbering goes on from
    // last_seq.
    net::stream_checker checker;
  };
  // Spelled as the host gave it; the key in rooms_ is the same code in capitals.
  std::string code;
  std::uint16_t rules_version = 0;
  seat_slot seats[player_seats];
  std::vector<client_id> watchers;
  // Shared with the sink through follow, so a watcher can still be sent the rest after the room is
  // erased.
  std::shared_ptr<room_log> log;
  // The host's checker alone decides it, for both seats and for what tell logs.
  bool started() const { return seats[0].checker.started; }
};

lobby::lobby(lobby_limits limits, std::function<std::uint64_t()> random)
    : limits_(std::move(limits)), random_(std::move(random)) {}
lobby::~lobby() = default;

// The room must still be in rooms_, which also keeps the division below from being by zero. With a
// limit of 1 GiB and 64 rooms, a share is 16 MiB: once the total is past the limit, a 20 MiB log
// gives up its oldest chunk and a 10 MiB one is left alone.
void lobby::append(room& r, std::span<const std::uint8_t> bytes, sink& out) {
  const std::size_t before = r.log->bytes();
  r.log->append(bytes);
  if (log_bytes_ - before + r.log->bytes() > limits_.all_logs_bytes &&
      r.log->bytes() > limits_.all_logs_bytes / rooms_.size())
    r.log->drop_oldest();
  // Swaps the log's old size for its new one, so the total stays right whether the log grew or
  // shrank.
  log_bytes_ = log_bytes_ - before + r.log->bytes();
  for (client_id w : r.watchers) out.log_grew(w);
}

std::string lobby::new_code() const {
  for (;;) {
    std::string code = limits_.code_prefix;
    while (code.size() < net::assigned_code_bytes) {
      // Rejection keeps every letter equally likely: 9 * 26 = 234 of the 256 bytes.
      const unsigned byte = static_cast<unsigned>(random_() & 0xFF);
      if (byte >= 256 / code_letter_count * code_letter_count) continue;
      code += code_letters[byte % code_letter_count];
    }
    if (!rooms_.count(code)) return code;
  }
}

// Zero is what a seat holds before anyone sits there, so it is never given out as a token.
std::uint64_t lobby::new_token() const {
  std::uint64_t t = 0;
  while (t == 0) t = random_();
  return t;
}

lobby::room* lobby::find(std::string_view name) const {
  const auto it = rooms_.find(capitals(name));
  return it == rooms_.end() ? nullptr : it->second.get();
}

// A refused client was never put in where_, so there is no seat to undo, and a later gone for it
// does nothing.
void lobby::refuse(client_id c, net::refusal reason, std::string_view text, sink& out) {
  out.send(c, net::encode(net::make_refused(reason, text)).span());
  out.close(c, reason == net::refusal::malformed ? close_policy : close_normal, text);
}

void lobby::hello(client_id c, const net::decoded& d, const net::message& m, sink& out, double) {
  if (d.result == net::verdict::other_protocol)
    return refuse(c, net::refusal::protocol, "this server speaks protocol version 1", out);
  if (d.result != net::verdict::ok) return refuse(c, net::refusal::malformed, d.error, out);
  if (m.kind != net::type::hello) return refuse(c, net::refusal::malformed, "the first message is not HELLO", out);
  switch (m.hello.intent) {
    case net::intent::host: return host(c, m.hello, out);
    case net::intent::join: return join(c, m.hello, out);
    case net::intent::resume: return resume(c, m.hello, out);
  }
}

void lobby::host(client_id c, const net::hello& h, sink& out) {
  if (rooms_.size() >= limits_.max_rooms) return refuse(c, net::refusal::server_full, "the server holds as many rooms as it can", out);
  std::string code;
  if (h.name.size == 0) {
    code = new_code();
  } else {
    code = std::string(h.name.view());
    if (code.size() < net::min_code_bytes) return refuse(c, net::refusal::malformed, "a room's name has 6 to 16 letters", out);
    if (capitals(code).rfind(capitals(limits_.code_prefix), 0) != 0)
      return refuse(c, net::refusal::malformed, "room names on this server begin with " + limits_.code_prefix, out);
    if (find(code)) return refuse(c, net::refusal::name_taken, "a room named " + code + " is open already", out);
  }
  // Every refusal is behind us: nothing is stored until the request is known to be good.
  auto r = std::make_unique<room>();
  r->code = code;
  r->rules_version = h.rules_version;
  r->log = std::make_shared<room_log>(limits_.room_log_bytes);
  r->seats[0].taken = true;
  r->seats[0].client = c;
  r->seats[0].token = new_token();
  r->seats[0].checker = net::make_stream_checker(net::seat::host);
  // The guest's checker is ready before a guest comes, because resume reads the other seat's
  // last_seq even when that seat is empty.
  r->seats[1].checker = net::make_stream_checker(net::seat::guest);
  net::welcome w;
  w.seat = net::seat::host;
  w.code = net::make_name(code);
  w.token = r->seats[0].token;
  // The pointer is taken before the move below; it stays good because the map owns the room
  // through a unique_ptr.
  where_[c] = {r.get(), net::seat::host};
  rooms_[capitals(code)] = std::move(r);
  out.send(c, net::encode(net::make_welcome(w)).span());
}

void lobby::join(client_id c, const net::hello& h, sink& out) {
  room* r = find(h.name.view());
  if (!r) return refuse(c, net::refusal::unknown_room, "no room named " + std::string(h.name.view()), out);
  if (h.rules_version != r->rules_version)
    return refuse(c, net::refusal::rules, "the room plays rules version " + std::to_string(r->rules_version) +
                                              ", this game has " + std::to_string(h.rules_version), out);
  // taken is not cleared when the guest leaves, so the first to join is the guest for the room's
  // whole life and later ones watch. The guest comes back through resume, with the token.
  room::seat_slot& guest = r->seats[1];
  net::welcome w;
  w.code = net::make_name(r->code);
  if (!guest.taken) {
    guest.taken = true;
    guest.client = c;
    guest.token = new_token();
    w.seat = net::seat::guest;
    w.token = guest.token;
    where_[c] = {r, net::seat::guest};
    out.send(c, net::encode(net::make_welcome(w)).span());
    // What the host relayed before the guest came (its START, if it has started).
    send_missed(*r, net::seat::host, 0, c, out);
    const room::seat_slot& host_slot = r->seats[0];
    // Testing away is enough: with no guest seated yet, a host gone for good would have closed the
    // room.
    if (host_slot.away) out.send(c, net::encode(net::make_peer(net::seat::host, net::peer_state::left)).span());
    tell(*r, net::seat::guest, net::peer_state::joined, out);
    return;
  }
  if (r->watchers.size() >= limits_.max_watchers_per_room)
    return refuse(c, net::refusal::server_full, "the room has as many watchers as it takes", out);
  // A watcher is sent the log from its first message, so one that has lost its beginning cannot be
  // followed.
  if (!r->log->from_start())
    return refuse(c, net::refusal::server_full, "the match is too long to watch from its start", out);
  w.seat = net::seat::watcher;
  r->watchers.push_back(c);
  where_[c] = {r, net::seat::watcher};
  out.send(c, net::encode(net::make_welcome(w)).span());
  out.follow(c, r->log);
}

// All the checks come before the seat is touched, so a failed attempt leaves the player now
// connected undisturbed.
void lobby::resume(client_id c, const net::hello& h, sink& out) {
  room* r = find(h.name.view());
  if (!r) return refuse(c, net::refusal::unknown_room, "no room named " + std::string(h.name.view()), out);
  if (h.rules_version != r->rules_version)
    return refuse(c, net::refusal::rules, "the room plays rules version " + std::to_string(r->rules_version), out);
  int s = -1;
  for (int i = 0; i < player_seats; ++i)
    if (r->seats[i].taken && r->seats[i].token == h.token) s = i;
  if (s < 0) return refuse(c, net::refusal::bad_token, "no seat of this room has that token", out);
  room::seat_slot& slot = r->seats[s];
  if (slot.gone) return refuse(c, net::refusal::bad_token, "the seat was given up", out);
  const net::seat seat = static_cast<net::seat>(s);
  const room::seat_slot& other_slot = r->seats[index_of(other(seat))];
  // If the other player's last message was 40, a resume_seq of 40 misses nothing and 41 is
  // refused.
  if (h.resume_seq > other_slot.checker.last_seq)
    return refuse(c, net::refusal::malformed, "resume_seq is past what the other player sent", out);
  // The other's messages after resume_seq must all be in the log still.
  if (!r->log->from_start()) {
    net::seat ls;
    std::uint32_t seq = 0;
    for (std::uint64_t i = r->log->first(); i < r->log->end(); ++i) {
      if (!relayed_header(r->log->at(i).bytes, ls, seq) || ls != other(seat)) continue;
      // The other's oldest message still held decides. If it is 50, a resume_seq of 49 needs 50
      // next and passes; 48 needs 49, which has been dropped, and is refused.
      if (seq > h.resume_seq + 1) return refuse(c, net::refusal::malformed, "the seat is too far behind to come back", out);
      break;
    }
  }
  if (slot.client != 0) {
    // The old connection has not been seen to end yet; the token says this is its player.
    const client_id old = slot.client;
    // Forgotten before it is closed: when gone comes for the old id, leave finds no place and does
    // not mark the retaken seat away.
    where_.erase(old);
    out.close(old, close_normal, "the seat was taken up by a new connection");
  }
  slot.client = c;
  slot.away = false;
  where_[c] = {r, seat};
  net::welcome w;
  w.seat = seat;
  w.code = net::make_name(r->code);
  w.token = slot.token;
  // Tells the player how far its own messages got before the connection broke.
  w.acked_seq = slot.checker.last_seq;
  out.send(c, net::encode(net::make_welcome(w)).span());
  send_missed(*r, other(seat), h.resume_seq, c, out);
  if (other_slot.gone) {
    out.send(c, net::encode(net::make_peer(other(seat), net::peer_state::gone)).span());
  } else if (other_slot.away) {
    out.send(c, net::encode(net::make_peer(other(seat), net::peer_state::left)).span());
  }
  tell(*r, seat, net::peer_state::back, out);
}

// With after_seq 7 the client gets that seat's messages from 8 on, in the log's order. Entries
// that relayed_header turns down are passed over.
void lobby::send_missed(room& r, net::seat from, std::uint32_t after_seq, client_id to, sink& out) {
  net::seat s;
  std::uint32_t seq = 0;
  for (std::uint64_t i = r.log->first(); i < r.log->end(); ++i) {
    const room_log::entry e = r.log->at(i);
    if (relayed_header(e.bytes, s, seq) && s == from && seq > after_seq) out.send(to, e.bytes);
  }
}

// A player who is not connected is sent nothing here; join and resume tell it of the other's
// absence when it arrives.
void lobby::tell(room& r, net::seat about, net::peer_state state, sink& out) {
  const net::message_bytes b = net::encode(net::make_peer(about, state));
  const room::seat_slot& o = r.seats[index_of(other(about))];
  if (o.client != 0) out.send(o.client, b.span());
  // Watchers learn it in the log's order: a player given up counts as promising all.
  if (r.started()) append(r, b.span(), out);
}

void lobby::receive(client_id c, const net::message& m, std::span<const std::uint8_t> bytes, sink& out,
                    double now_s) {
  const auto it = where_.find(c);
  // The client may have been dropped or replaced while its connection was still closing; what it
  // sends then is ignored.
  if (it == where_.end()) return;
  room& r = *it->second.r;
  const net::seat seat = it->second.seat;
  if (seat == net::seat::watcher) {
    if (m.kind != net::type::ping || m.seat != net::seat::watcher)
      return drop(c, "a watcher sends only PING of seat 2", out, now_s);
    // The server answers a watcher's PING itself: that is its keep-alive.
    out.send(c, net::encode(net::make_pong(net::seat::watcher, m.ping.id, m.ping.sent_us)).span());
    return;
  }
  room::seat_slot& slot = r.seats[index_of(seat)];
  const net::decoded d = net::check(slot.checker, m, r.started());
  // Checked before anything is passed on, so a message that breaks the rules reaches neither the
  // other player nor the log.
  if (d.result != net::verdict::ok) return drop(c, d.error, out, now_s);
  const room::seat_slot& o = r.seats[index_of(other(seat))];
  if (o.client != 0) out.send(o.client, bytes);
  // Other kinds have already gone to the other player but are not kept, so nobody gets them later
  // from the log.
  if (!net::is_relayed(m.kind)) return;
  append(r, bytes, out);
  // The seat is not given up yet: leave reads this flag when the connection ends.
  if (m.kind == net::type::bye) slot.said_bye = true;
}

// Does nothing for a client already forgotten, so a second drop is harmless. After leave, the
// network's own gone for this client finds nothing either.
void lobby::drop(client_id c, std::string_view reason, sink& out, double now_s) {
  if (!where_.count(c)) return;
  out.close(c, close_policy, reason);
  leave(c, out, now_s);
}

void lobby::gone(client_id c, sink& out, double now_s) { leave(c, out, now_s); }

void lobby::leave(client_id c, sink& out, double now_s) {
  const auto it = where_.find(c);
  if (it == where_.end()) return;
  room& r = *it->second.r;
  const net::seat seat = it->second.seat;
  // r refers to the room and seat is a copy, so both outlast the erased entry.
  where_.erase(it);
  if (seat == net::seat::watcher) {
    std::erase(r.watchers, c);
    return;
  }
  room::seat_slot& slot = r.seats[index_of(seat)];
  slot.client = 0;
  // After a BYE the seat is given up at once; without one it waits for the player to come back.
  if (slot.said_bye) {
    slot.gone = true;
    tell(r, seat, net::peer_state::gone, out);
  } else {
    slot.away = true;
    slot.left_at = now_s;
    tell(r, seat, net::peer_state::left, out);
  }
  // Must come last, as it may destroy r.
  close_if_empty(r, out);
}

void lobby::expire(sink& out, double now_s) {
  // Collected first because close_if_empty erases from rooms_, which would break the loop over it.
  // The break lists a room once even when both seats are due; a second entry could point to a room
  // already destroyed.
  std::vector<room*> due;
  for (const auto& [code, r] : rooms_)
    for (const auto& s : r->seats)
      if (s.away && now_s - s.left_at >= limits_.resume_window_s) {
        due.push_back(r.get());
        break;
      }
  for (room* r : due) {
    for (int i = 0; i < player_seats; ++i) {
      room::seat_slot& s = r->seats[i];
      // Seats run out separately. With a window of 10 s, a host who left at 100 and a guest who
      // left at 105: at 110 the host's seat is given up, and the room stays open for the guest
      // until 115.
      if (!s.away || now_s - s.left_at < limits_.resume_window_s) continue;
      s.away = false;
      s.gone = true;
      tell(*r, static_cast<net::seat>(i), net::peer_state::gone, out);
    }
    close_if_empty(*r, out);
  }
}

// May destroy r, so callers must not use it afterwards.
void lobby::close_if_empty(room& r, sink& out) {
  for (const auto& s : r.seats)
    if (s.client != 0 || s.away) return;
  // No player here nor coming back: the room ends; its watchers get the rest of the log.
  for (client_id w : r.watchers) {
    // A watcher's place points to this room, so it has to go before the room does.
    where_.erase(w);
    out.close(w, close_normal, "the match has ended");
  }
  // Taken off the total while the room still holds its log.
  log_bytes_ -= r.log->bytes();
  rooms_.erase(capitals(r.code));
}

}  // namespace server
