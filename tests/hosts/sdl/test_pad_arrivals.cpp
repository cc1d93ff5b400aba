// SPDX-License-Identifier: GPL-2.0-or-later
// Pads are looked for when a device folder changes, not every few seconds: a change in
// a watched folder wakes a long wait of the game's and has SDL look at once (and again
// while the new device settles); without a change nothing is looked for.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "hosts/sdl/pad_arrivals.h"
#include "hosts/sdl/window.h"
#include "pc/timing.h"
#include "sdl_game_fixture.h"

namespace {

class PadArrivals : public sdl_test::SdlGame {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("sk-pad-dirs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    setenv("SK_PAD_DEVICE_DIRS", folder.c_str(), 1);
    SdlGame::SetUp();
  }
  void TearDown() override {
    SdlGame::TearDown();
    unsetenv("SK_PAD_DEVICE_DIRS");
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
};

TEST_F(PadArrivals, NoChangeNoLook) {
  const std::uint64_t before = pc::sdl::pad_arrival_looks();
  pc::delay(300);
  EXPECT_EQ(pc::sdl::pad_arrival_looks(), before);
}

TEST_F(PadArrivals, ANewDeviceWakesALongWaitAndIsLookedForAtOnce) {
  const std::uint64_t before = pc::sdl::pad_arrival_looks();
  std::uint64_t made_us = 0;
  std::thread plug([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    made_us = pc::sdl::now_us();
    std::ofstream(folder / "event7") << "";
  });
  // A long delay sleeps in SDL's wait on the window: the change ends that sleep.
  pc::delay(600);
  plug.join();
  ASSERT_GT(pc::sdl::pad_arrival_looks(), before) << "the change was never looked at";
  const std::uint64_t first_look = pc::sdl::pad_arrival_seen_us();
  EXPECT_LT(first_look - made_us, 100000u) << "at once, not at the wait's end";
  // And again while the device settles, a few times, then no more.
  const std::uint64_t first = pc::sdl::pad_arrival_looks();
  pc::delay(500);  // (the follow-up looks, a tenth of a second apart)
  EXPECT_GT(pc::sdl::pad_arrival_looks(), first);
  pc::delay(2000);
  const std::uint64_t settled = pc::sdl::pad_arrival_looks();
  pc::delay(300);
  EXPECT_EQ(pc::sdl::pad_arrival_looks(), settled);
}

}  // namespace
