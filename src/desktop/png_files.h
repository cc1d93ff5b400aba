// SPDX-License-Identifier: GPL-2.0-or-later
// PNG files through libpng: the desktop's icon files (RGBA) and pictures of the page in
// its 16 palette colours (PrintScreen, and the screenshot of the AppStream metadata).
// Called by the window host's PrintScreen and by the build's icon and screenshot makers.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace pc::desktop {

// fast: little effort, for a picture taken during play; smallest: for files shipped.
enum class png_effort { fast, smallest };

// The page as the game holds it (640 x 480 or 640 x 350, 16 colours, 4 bits a pixel)
// written to f. False when no page is open or the writing failed; f stays open.
bool write_page_png(std::FILE* f, png_effort effort);

// The 80 x 25 text screen as the window shows it (pc/text_raster.h: 640 x 400, its font
// and 16 colours, the cursor when `cursor_on`) written to f. False when the writing failed.
bool write_text_png(std::FILE* f, png_effort effort, bool cursor_on);

// width x height pixels, 0xRRGGBBAA row by row, written to f. False when it failed.
bool write_rgba_png(std::FILE* f, int width, int height, const std::vector<std::uint32_t>& rgba);

// A libpng image record for width x height pixels of `format` (PNG_FORMAT_...), for the
// writers above.
png_image image_of(int width, int height, png_uint_32 format, png_effort effort);

}  // namespace pc::desktop
