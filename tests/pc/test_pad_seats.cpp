// SPDX-License-Identifier: GPL-2.0-or-later
// Pads coming and going: green's seat first, then blue's; a third waits and takes the
// first seat freed; a pad pulled out takes nothing else with it.
#include "pc/pad_seats.h"

#include <gtest/gtest.h>

namespace {

using namespace pc::detail;

TEST(PadSeats, FirstGreenThenBlueAndTheThirdWaits) {
  pad_seats s;
  EXPECT_EQ(pad_arrived(s, 7), 0);
  EXPECT_EQ(pad_arrived(s, 3), 1);
  EXPECT_EQ(pad_arrived(s, 9), -1);
  EXPECT_EQ(pad_arrived(s, 7), 0) << "a pad seen again keeps its seat";
  EXPECT_EQ(pad_arrived(s, 9), -1) << "and a waiting one waits on";
  EXPECT_EQ(pad_seat_of(s, 9), -1);
  // Green's pad pulled out: the waiting pad steers green now.
  EXPECT_EQ(pad_left(s, 7), 9);
  EXPECT_EQ(pad_seat_of(s, 9), 0);
  EXPECT_EQ(pad_seat_of(s, 3), 1) << "blue's pad is untouched";
  // No one waiting: a seat pulled out stays free, and the next pad takes it.
  EXPECT_EQ(pad_left(s, 3), no_pad);
  EXPECT_EQ(pad_seat_of(s, 3), -1);
  EXPECT_EQ(pad_arrived(s, 4), 1);
  // A waiting pad pulled out waits no more.
  EXPECT_EQ(pad_arrived(s, 5), -1);
  EXPECT_EQ(pad_left(s, 5), no_pad);
  EXPECT_EQ(pad_left(s, 9), no_pad);
  EXPECT_EQ(pad_seat_of(s, 4), 1);
  EXPECT_EQ(pad_left(s, 12), no_pad) << "an unknown pad changes nothing";
  EXPECT_EQ(pad_arrived(s, no_pad), -1);
}

TEST(PadSeats, ANewSeatStartsWithTheStickInTheMiddle) {
  pad_seats s;
  pad_arrived(s, 1);
  EXPECT_NE(stick_moved(s.sticks[0], stick_axis::x, 30000), pad_button::other);
  EXPECT_TRUE(s.sticks[0].counted);
  pad_arrived(s, 2);
  pad_left(s, 1);
  pad_arrived(s, 3);
  EXPECT_FALSE(s.sticks[0].counted);
}

TEST(PadSeats, APressTypesItsPlayersKey) {
  key_buffer keys;
  const key_list up_green = pad_press_keys(keys, 0, pad_button::up);
  ASSERT_EQ(up_green.count, 1);
  EXPECT_EQ(up_green.keys[0].value, 'q');
  const key_list up_blue = pad_press_keys(keys, 1, pad_button::up);
  ASSERT_EQ(up_blue.count, 1);
  EXPECT_TRUE(up_blue.keys[0].extended);
  EXPECT_EQ(up_blue.keys[0].value, 72);
  EXPECT_EQ(pad_press_keys(keys, 0, pad_button::other).count, 0);
}

}  // namespace
