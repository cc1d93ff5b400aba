// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the desktop entry's icon files from the game's own icon drawing, so that they
// are the window's icon exactly: the scalable one (SVG) and PNGs at whole multiples.
// Usage: make_icons OUTDIR NAME  ->  OUTDIR/NAME.svg, OUTDIR/SIZExSIZE/NAME.png
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "desktop/game_icon.h"
#include "pc/view_box.h"

namespace {

using bytes = std::vector<std::uint8_t>;

constexpr int png_sizes[] = {32, 64, 128, 256};

std::uint32_t crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put32(bytes& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void chunk(bytes& png, const char* type, const bytes& data) {
  put32(png, static_cast<std::uint32_t>(data.size()));
  bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  put32(png, crc32(body.data(), body.size()));
}

// zlib data in stored (uncompressed) blocks: no compressor needed, and icons are small.
bytes zlib_stored(const bytes& raw) {
  bytes z{0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(n));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    z.push_back(static_cast<std::uint8_t>(~n));
    z.push_back(static_cast<std::uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  put32(z, b << 16 | a);
  return z;
}

bytes png_of(int size) {
  bytes raw;
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < size; ++x) {
      const std::uint32_t rgba = pc::detail::icon_rgba(size, x, y);
      for (int s = 24; s >= 0; s -= 8) raw.push_back(static_cast<std::uint8_t>(rgba >> s));
    }
  }
  bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  bytes header;
  put32(header, static_cast<std::uint32_t>(size));
  put32(header, static_cast<std::uint32_t>(size));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", zlib_stored(raw));
  chunk(png, "IEND", {});
  return png;
}

std::string svg() {
  const int g = pc::detail::icon_grid;
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(g) + " " +
                  std::to_string(g) + "\" width=\"256\" height=\"256\" shape-rendering=\"crispEdges\">\n";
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
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUTDIR NAME\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1], name = argv[2];
  const std::string scalable = svg();
  bool ok = write_file(dir + "/" + name + ".svg", scalable.data(), scalable.size());
  for (int size : png_sizes) {
    const std::string sub = dir + "/" + std::to_string(size) + "x" + std::to_string(size);
    ::mkdir(sub.c_str(), 0755);
    const bytes png = png_of(size);
    ok = write_file(sub + "/" + name + ".png", png.data(), png.size()) && ok;
  }
  if (!ok) std::perror("make_icons");
  return ok ? 0 : 1;
}
