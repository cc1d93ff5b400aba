// SPDX-License-Identifier: GPL-2.0-or-later
// PrintScreen: the PNG read back equals the page pixel for pixel in both geometries, in
// the folder XDG user-dirs names; a folder that cannot be written to loses the picture
// quietly; the key never reaches the keyboard buffer.
#include "hosts/sdl/screenshot.h"

#include <png.h>

#include "hosts/sdl/text_view.h"
#include "pc/text_raster.h"
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "pc/screen_memory.h"
#include "pc/view_box.h"
#include "sdl_game_fixture.h"

namespace {

namespace fs = std::filesystem;
using sdl_test::drain;
using sdl_test::key;

TEST(PicturesFolder, UserDirsLines) {
  // An empty folder stands for "nothing usable". The usable rows fix the parsing rules: $HOME is
  // replaced by the home passed in, a trailing slash is dropped ("/srv/pics/" gives "/srv/pics"),
  // backslash escapes are undone, a CR before the line end is tolerated, and of two assignments
  // the later wins.
  const struct {
    const char* text;
    const char* folder;
  } cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/eva/Pictures"},
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Plocha\"\nXDG_PICTURES_DIR=\"$HOME/Obr\xC3\xA1zky\"\n",
       "/home/eva/Obr\xC3\xA1zky"},
      {"  XDG_PICTURES_DIR = \"/srv/pics/\"", "/srv/pics"},
      {"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/eva"},
      {"XDG_PICTURES_DIR=\"$HOME/My \\\"best\\\" \\$pics\"\n", "/home/eva/My \"best\" $pics"},
      {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/eva/b"},  // the last one
      {"XDG_PICTURES_DIR=\"$HOME/a\"\r\n", "/home/eva/a"},
      // Not usable: nothing, so the default applies.
      {"", ""},
      {"# XDG_PICTURES_DIR=\"$HOME/x\"\n", ""},
      {"XDG_PICTURES_DIR=\"Pictures\"\n", ""},          // neither $HOME nor absolute
      {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", ""},
      {"XDG_PICTURES_DIR=$HOME/x\n", ""},               // no quotes
      {"XDG_PICTURES_DIR=\"$HOME/x\n", ""},             // no closing quote
      {"XDG_PICTURES_DIRS=\"$HOME/x\"\n", ""},
      {"XDG_VIDEOS_DIR=\"$HOME/Videos\"\n", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pc::sdl::pictures_dir_from_user_dirs(c.text, "/home/eva"), c.folder) << c.text;
}

TEST(PicturesFolder, NamedWithTheDateAndTime) {
  std::tm t{};
  // A tm counts years from 1900 and months from 0, so tm_mon 11 must come out as "12" in the name.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 1;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  // Number 1 leaves the name bare; a higher number is appended before the extension, as "-3"
  // below.
  EXPECT_EQ(pc::sdl::screenshot_name(t, 1), "stezkovka-2026-12-01-09-05-07.png");
  EXPECT_EQ(pc::sdl::screenshot_name(t, 3), "stezkovka-2026-12-01-09-05-07-3.png");
}

// A home of its own for each test, with user-dirs.dirs as given.
class home_dir {
 public:
  // The old HOME is saved before it is replaced, so the destructor can put it back. An empty
  // user_dirs writes no file at all, which is how a test asks for the default folder.
  explicit home_dir(const std::string& user_dirs) {
    if (const char* h = std::getenv("HOME")) saved_home_ = h;
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/sk-shot-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "config");
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // anything reads it.
    if (!user_dirs.empty()) std::ofstream(root_ / "config" / "user-dirs.dirs") << user_dirs;
  }
  ~home_dir() {
    fs::remove_all(root_);
    setenv("HOME", saved_home_.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
  }
  fs::path operator/(const char* p) const { return root_ / p; }
  // With an error_code, a folder that does not exist yields an end iterator instead of an
  // exception, so the result is simply empty. The order of the files is unspecified.
  std::vector<fs::path> files_in(const fs::path& folder) const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path());
    return out;
  }

 private:
  fs::path root_;
  std::string saved_home_;
};

TEST(PicturesFolder, FromTheConfigElseHomePictures) {
  {
    // Each home lives in a block of its own, so its environment is undone before the next one is
    // set up.
    home_dir home("XDG_PICTURES_DIR=\"$HOME/Obrazky\"\n");
    EXPECT_EQ(pc::sdl::pictures_folder(), (home / "Obrazky").string());
  }
  {
    home_dir home("");
    EXPECT_EQ(pc::sdl::pictures_folder(), (home / "Pictures").string());
  }
}

// The page as a PNG file says it: size, palette and one index per pixel.
struct png_read_back {
  // Set only after the whole file has been read, so a truncated or damaged PNG leaves it false.
  bool ok = false;
  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, colour_type = 0;
  std::vector<png_color> palette;
  std::vector<std::vector<std::uint8_t>> rows;
};

// Reads the header and palette first, then asks libpng to unpack the pixels, so bit_depth reports
// what the file stores while rows hold one index per byte.
png_read_back read_png(const fs::path& path) {
  png_read_back r;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return r;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handlers given, libpng reports a fatal error by jumping back here, where both
  // its structures and the file are released.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    r.ok = false;
    return r;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  int interlace = 0;
  png_get_IHDR(png, info, &r.width, &r.height, &r.bit_depth, &r.colour_type, &interlace, nullptr, nullptr);
  png_colorp colours = nullptr;
  int n = 0;
  // The colours belong to info, so they are copied before the structures are destroyed.
  if (png_get_PLTE(png, info, &colours, &n)) r.palette.assign(colours, colours + n);
  // Must come before png_read_update_info, which recomputes the row size: 640 four-bit pixels take
  // 320 bytes packed but 640 bytes unpacked.
  png_set_packing(png);  // one byte per index to read
  png_read_update_info(png, info);
  r.rows.assign(r.height, std::vector<std::uint8_t>(png_get_rowbytes(png, info)));
  std::vector<png_bytep> pointers;
  // The pointers stay valid only because rows already has its final size.
  for (auto& row : r.rows) pointers.push_back(row.data());
  png_read_image(png, pointers.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  r.ok = true;
  return r;
}

void fill_page_with_every_colour() {
  auto& page = pc::detail::page();
  // The fixed seed gives the same page on every run, and the remainder keeps each index within the
  // 16 palette entries.
  std::mt19937 random(7);
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) page.pixels[y][x] = static_cast<std::uint8_t>(random() % 16);
}

// Compares with the live page, so nothing may draw between taking the picture and this call. A
// failed ASSERT leaves only this helper, not the calling test.
void expect_png_equals_page(const fs::path& path) {
  const auto& page = pc::detail::page();
  const png_read_back png = read_png(path);
  ASSERT_TRUE(png.ok) << path;
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, static_cast<png_uint_32>(page.height));
  EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png.bit_depth, 4);
  ASSERT_EQ(png.palette.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t rgb = pc::detail::ega_rgb(i);
    EXPECT_EQ(png.palette[i].red, rgb >> 16) << i;
    EXPECT_EQ(png.palette[i].green, (rgb >> 8) & 0xFF) << i;
    EXPECT_EQ(png.palette[i].blue, rgb & 0xFF) << i;
  }
  // Differences are counted so that a bad picture gives one failure and not up to 307200 of them;
  // the bound on y guards against a file with too few rows.
  int differ = 0;
  for (int y = 0; y < page.height && y < static_cast<int>(png.rows.size()); ++y)
    for (int x = 0; x < 640; ++x) differ += png.rows[y][x] != page.pixels[y][x];
  EXPECT_EQ(differ, 0);
}

class Screenshot : public sdl_test::SdlGame {};
class Screenshot350 : public sdl_test::SdlGame350 {};

void printscreen_saves_the_page() {
  home_dir home("XDG_PICTURES_DIR=\"$HOME/Obrazky\"\n");  // missing: made on the first picture
  fill_page_with_every_colour();
  key(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN);
  EXPECT_EQ(drain(), std::vector<int>{}) << "PrintScreen types nothing";
  const auto files = home.files_in(home / "Obrazky");
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  EXPECT_EQ(name.rfind("stezkovka-", 0), 0u) << name;
  // The time is not known here, so only the length is checked: 10 characters of prefix, 19 of date
  // and time and 4 of extension make 33. A "-2" suffix would fail it.
  EXPECT_EQ(name.size(), std::string("stezkovka-2026-12-01-09-05-07.png").size()) << name;
  expect_png_equals_page(files[0]);
}

TEST_F(Screenshot, ThePageAt640x480) { printscreen_saves_the_page(); }
TEST_F(Screenshot350, ThePageAt640x350) { printscreen_saves_the_page(); }

// F12, for the desktops that take PrintScreen for themselves: the same picture, no key.
TEST_F(Screenshot, F12SavesThePageAsPrintScreenDoes) {
  home_dir home("");
  fill_page_with_every_colour();
  key(SDL_SCANCODE_F12, SDLK_F12);
  EXPECT_EQ(drain(), std::vector<int>{}) << "F12 types nothing";
  const auto files = home.files_in(home / "Pictures");
  ASSERT_EQ(files.size(), 1u);
  expect_png_equals_page(files[0]);
  // With Ctrl or Alt it is a key of the PC's again, and no picture.
  key(SDL_SCANCODE_F12, SDLK_F12, KMOD_LCTRL);
  key(SDL_SCANCODE_F12, SDLK_F12, KMOD_LALT);
  // An extended key is read as 0 followed by its code, so the two presses give four values: 138
  // with Ctrl and 140 with Alt.
  EXPECT_EQ(drain(), (std::vector<int>{0, 138, 0, 140}));
  EXPECT_EQ(home.files_in(home / "Pictures").size(), 1u);
}

// Where the window shows the text screen (the loading text, the farewell), the picture
// is that: 640 x 400, the cells' glyphs in their colours, as the window draws them.
TEST_F(Screenshot, ATextScreenIsSavedAsTheWindowShowsIt) {
  home_dir home("");
  auto& text = pc::detail::text();
  text.mode = pc::detail::console_mode::text;
  // Characters run from 0x21 to 0xE8 and colours from 1 to 15, so no cell is drawn in colour 0,
  // which the lit count below treats as dark.
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c)
      text.cells[r][c] = {static_cast<std::uint8_t>(0x21 + (r * 80 + c) % 200), static_cast<std::uint8_t>((r + c) % 15 + 1)};
  pc::sdl::show_text_view();
  key(SDL_SCANCODE_F12, SDLK_F12);
  drain();
  // Puts the window back on the graphics page before the checks, since a failed ASSERT would
  // return early.
  pc::sdl::show_graphics_view();
  const auto files = home.files_in(home / "Pictures");
  ASSERT_EQ(files.size(), 1u);
  const png_read_back png = read_png(files[0]);
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 400u);
  EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
  static pc::detail::text_pixels on, off;
  // The cursor may be in either phase of its blink when the key arrives, so the picture has to
  // match one of the two renderings completely.
  pc::detail::render_text_screen(text, true, on);
  pc::detail::render_text_screen(text, false, off);
  int differ_on = 0, differ_off = 0, lit = 0;
  for (int y = 0; y < 400 && y < static_cast<int>(png.rows.size()); ++y)
    for (int x = 0; x < 640; ++x) {
      differ_on += png.rows[y][x] != on[y][x];
      differ_off += png.rows[y][x] != off[y][x];
      lit += png.rows[y][x] != 0;
    }
  EXPECT_TRUE(differ_on == 0 || differ_off == 0) << differ_on << " / " << differ_off << " pixels differ";
  EXPECT_GT(lit, 10000) << "the glyphs are there";
}

TEST_F(Screenshot, SeveralInOneSecondAreAllKept) {
  home_dir home("");
  // Names resolve only to a second, so quick presses collide unless they are numbered. If the
  // second changes midway the names differ anyway, and three files are still expected.
  for (int i = 0; i < 3; ++i) key(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN);
  drain();
  EXPECT_EQ(home.files_in(home / "Pictures").size(), 3u);
}

TEST_F(Screenshot, AFolderThatCannotBeWrittenLosesThePictureQuietly) {
  home_dir home("XDG_PICTURES_DIR=\"$HOME/file/pictures\"\n");
  // A regular file stands where the path needs a folder, so "file/pictures" cannot be created,
  // whatever rights the user running the test has.
  std::ofstream(home / "file") << "not a folder";
  key(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN);
  key(SDL_SCANCODE_Q, 'q', 0, "q");
  EXPECT_EQ(drain(), std::vector<int>{'q'}) << "the game goes on";
  EXPECT_FALSE(fs::exists(home / "file/pictures"));
  EXPECT_FALSE(pc::sdl::save_screenshot());
}

TEST_F(Screenshot, NeverOverAFileOrThroughALink) {
  home_dir home("");
  const fs::path taken = home / "taken.png";
  std::ofstream(taken) << "mine";
  EXPECT_FALSE(pc::sdl::save_page_png(taken.string()));
  std::ifstream in(taken);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "mine");
  // The target is never created, so the link dangles. Following it would create the target, which
  // the check below would notice.
  const fs::path target = home / "target";
  fs::create_symlink(target, home / "link.png");
  EXPECT_FALSE(pc::sdl::save_page_png((home / "link.png").string()));
  EXPECT_FALSE(fs::exists(target));
  // A fresh name in the same folder succeeds, which shows that the refusals above came from the
  // names and not from the folder.
  EXPECT_TRUE(pc::sdl::save_page_png((home / "new.png").string()));
  expect_png_equals_page(home / "new.png");
}

}  // namespace
