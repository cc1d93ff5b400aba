// SPDX-License-Identifier: GPL-2.0-or-later
#include "desktop/png_files.h"

#include <png.h>

#include <cstring>


namespace pc::desktop {
namespace {

constexpr int rgba_bytes = 4;
constexpr std::size_t max_colormap = 256;

}  // namespace

// Everything not set here must be zero, as libpng expects of a new image record. A caller with a
// colour-mapped format still has to set colormap_entries.
png_image image_of(int width, int height, png_uint_32 format, png_effort effort) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  image.flags = effort == png_effort::fast ? PNG_IMAGE_FLAG_FAST : 0;
  return image;
}

bool write_rgba_png(std::FILE* f, int width, int height, const std::vector<std::uint32_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return false;
  // A few palette colours: an indexed file with the colours in a table is the smallest.
  std::vector<std::uint32_t> colours;
  std::vector<std::uint8_t> indices;
  indices.reserve(rgba.size());
  // Colours get their index in order of first appearance: pixels A, B, A give 0, 1, 0.
  for (std::uint32_t v : rgba) {
    std::size_t at = 0;
    while (at < colours.size() && colours[at] != v) ++at;
    if (at == colours.size()) {
      // A 257th colour would not fit a one-byte index. Stopping here leaves indices shorter than
      // rgba, which is how the test below knows that the table was not enough.
      if (colours.size() == max_colormap) break;
      colours.push_back(v);
    }
    indices.push_back(static_cast<std::uint8_t>(at));
  }
  if (indices.size() == rgba.size()) {
    std::vector<std::uint8_t> colormap;
    // Shifting from 24 down to 0 gives red, green, blue, alpha on any byte order: 0x00AA00FF
    // becomes 00, AA, 00, FF.
    for (std::uint32_t v : colours)
      for (int s = 24; s >= 0; s -= 8) colormap.push_back(static_cast<std::uint8_t>(v >> s));
    png_image image = image_of(width, height, PNG_FORMAT_RGBA_COLORMAP, png_effort::smallest);
    image.colormap_entries = static_cast<png_uint_32>(colours.size());
    // The stride is one index per pixel here, but four bytes per pixel in the direct form below.
    const bool ok = png_image_write_to_stdio(&image, f, 0, indices.data(), width, colormap.data()) != 0;
    png_image_free(&image);
    return ok;
  }
  // Reached only with more than 256 colours: each pixel then carries its own four bytes.
  std::vector<std::uint8_t> bytes;
  bytes.reserve(rgba.size() * rgba_bytes);
  for (std::uint32_t v : rgba)
    for (int s = 24; s >= 0; s -= 8) bytes.push_back(static_cast<std::uint8_t>(v >> s));
  png_image image = image_of(width, height, PNG_FORMAT_RGBA, png_effort::smallest);
  const bool ok = png_image_write_to_stdio(&image, f, 0, bytes.data(), width * rgba_bytes, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

}  // namespace pc::desktop
