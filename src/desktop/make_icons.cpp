// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the desktop entry's icon files from the game's own icon drawing, so that they
// are the window's icon exactly: the scalable one (SVG) and PNGs at whole multiples,
// compressed by libpng.
// Usage: make_icons OUTDIR NAME [SIZE...]  ->  OUTDIR/NAME.svg, OUTDIR/SIZExSIZE/NAME.png
// (sizes 32, 64, 128 and 256 unless given; the page's manifest asks for 192 and 512).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "desktop/game_icon.h"
#include "desktop/png_files.h"
#include "pc/view_box.h"

namespace {

constexpr int png_sizes[] = {32, 64, 128, 256};
// Bounds what one size argument can ask for: 4096 x 4096 is 16,777,216 pixels, 64 MiB in the
// vector of icon_pixels alone.
constexpr int largest_size = 4096;

// Goes row by row from the top, the order write_rgba_png takes, and gives exactly size * size
// values, since that writer refuses any other count. At 192 each grid pixel becomes a 6 x 6 block.
std::vector<std::uint32_t> icon_pixels(int size) {
  std::vector<std::uint32_t> rgba;
  rgba.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) rgba.push_back(pc::detail::icon_rgba(size, x, y));
  return rgba;
}

std::string svg() {
  const int g = pc::detail::icon_grid;
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(g) + " " +
                  std::to_string(g) + "\" width=\"256\" height=\"256\" shape-rendering=\"crispEdges\">\n";
  // The order must stay: later rectangles cover earlier ones, and the first is the background.
  for (int i = 0; i < pc::detail::icon_rect_count(); ++i) {
    const pc::detail::icon_rect r = pc::detail::icon_rect_at(i);
    char line[160];
    std::snprintf(line, sizeof line, "  <rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#%06X\"/>\n", r.x,
                  r.y, r.w, r.h, static_cast<unsigned>(pc::detail::ega_rgb(r.colour)));
    s += line;
  }
  return s + "</svg>\n";
}

bool write_file(const std::string& path, const void* data, std::size_t n) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, n, f) == n;
  // fclose writes out what is still buffered, so a full disk may show only here. It comes first in
  // the test so that the file is closed even after a short write.
  return std::fclose(f) == 0 && ok;
}

bool write_icon_png(const std::string& path, int size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = pc::desktop::write_rgba_png(f, size, size, icon_pixels(size));
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTDIR NAME [SIZE...]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1], name = argv[2];
  std::vector<int> sizes(std::begin(png_sizes), std::end(png_sizes));
  if (argc > 3) sizes.clear();
  for (int i = 3; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    // "64x" stops at the x, an empty argument gives 0, and a number too long for strtol gives its
    // limit, so all three are refused. Every size is checked before the first file is written.
    if (*end != '\0' || size < 1 || size > largest_size) {
      std::fprintf(stderr, "%s: not a size: %s\n", argv[0], argv[i]);
      return 2;
    }
    sizes.push_back(static_cast<int>(size));
  }
  const std::string scalable = svg();
  bool ok = write_file(dir + "/" + name + ".svg", scalable.data(), scalable.size());
  for (int size : sizes) {
    // The result of mkdir is ignored, since the directory may exist already; if it could not be
    // made, opening the PNG in it fails. OUTDIR itself must exist.
    const std::string sub = dir + "/" + std::to_string(size) + "x" + std::to_string(size);
    ::mkdir(sub.c_str(), 0755);
    // The call stands before ok, so one failed size doesn't keep the later ones from being
    // written.
    ok = write_icon_png(sub + "/" + name + ".png", size) && ok;
  }
  if (!ok) std::perror("make_icons");
  return ok ? 0 : 1;
}
