// SPDX-License-Identifier: GPL-2.0-or-later
// The rate a client may send at: a bucket that fills at `rate` a second up to `burst`;
// each message (or byte) takes one. Pure: the caller gives the time.
#pragma once

#include <algorithm>

namespace server {

struct token_bucket {
  double rate = 0;
  double burst = 0;
  double tokens = 0;
  double at_s = 0;  // when tokens was last filled
};

inline token_bucket make_bucket(double rate, double burst, double now_s) { return {rate, burst, burst, now_s}; }

// Takes `cost` from the bucket; false when it does not hold that much (the client is
// sending too fast).
inline bool take(token_bucket& b, double cost, double now_s) {
  b.tokens = std::min(b.burst, b.tokens + (now_s - b.at_s) * b.rate);
  b.at_s = now_s;
  if (b.tokens < cost) return false;
  b.tokens -= cost;
  return true;
}

}  // namespace server
