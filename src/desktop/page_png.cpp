// SPDX-License-Identifier: GPL-2.0-or-later
// The page's picture, apart from the icons' writer: only what takes pictures of the page
// links the emulated PC's screen memory.
#include <png.h>

#include <cstdint>

#include "desktop/png_files.h"
#include "pc/screen_memory.h"
#include "pc/text_raster.h"
#include "pc/view_box.h"

namespace pc::desktop {
namespace {

constexpr int palette_size = 16;

// Palette indices, a byte a pixel, rows `stride` bytes apart, as a 16-colour PNG.
bool write_indexed_png(std::FILE* f, png_effort effort, int width, int height, const void* indices, int stride) {
  std::uint8_t colormap[palette_size * 3];
  for (int i = 0; i < palette_size; ++i) {
    const std::uint32_t rgb = pc::detail::ega_rgb(i);
    colormap[3 * i] = static_cast<std::uint8_t>(rgb >> 16);
    colormap[3 * i + 1] = static_cast<std::uint8_t>(rgb >> 8);
    colormap[3 * i + 2] = static_cast<std::uint8_t>(rgb);
  }
  // One byte per pixel in, 16 entries: 4 bits a pixel out.
  png_image image = image_of(width, height, PNG_FORMAT_RGB_COLORMAP, effort);
  image.colormap_entries = palette_size;
  const bool ok = png_image_write_to_stdio(&image, f, 0, indices, stride, colormap) != 0;
  png_image_free(&image);
  return ok;
}

}  // namespace

bool write_page_png(std::FILE* f, png_effort effort) {
  const auto& page = pc::detail::page();
  if (!page.open || page.width != pc::detail::max_width || page.height <= 0 ||
      page.height > pc::detail::max_height)
    return false;
  static std::uint8_t indices[pc::detail::max_height][pc::detail::max_width];
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) indices[y][x] = page.pixels[y][x] & 15;
  return write_indexed_png(f, effort, page.width, page.height, indices, pc::detail::max_width);
}

bool write_text_png(std::FILE* f, png_effort effort, bool cursor_on) {
  static pc::detail::text_pixels pixels;
  pc::detail::render_text_screen(pc::detail::text(), cursor_on, pixels);
  return write_indexed_png(f, effort, pc::detail::text_pixels_w, pc::detail::text_pixels_h, pixels,
                           pc::detail::text_pixels_w);
}

}  // namespace pc::desktop
