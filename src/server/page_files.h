// SPDX-License-Identifier: GPL-2.0-or-later
// The page's own files, as sk-server --page serves them beside the WebSocket: a fixed
// list, read once at the start, each kept plain and gzip-compressed (zlib), so that a
// request costs no reading and no compressing. Nothing outside the list is ever served.
// Loaded by server::run (listener.cpp); looked up by page_http.cpp for each request.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct page_file {
  std::string path;          // as requested, e.g. "/index.js"
  std::string content_type;
  std::string plain;
  std::string gzip;          // empty when compressing did not make it smaller
};

// A file of the page larger than this is refused at the start: the page is some 130 KB.
constexpr std::size_t max_page_file_bytes = 16u << 20;

struct page_files {
  std::vector<page_file> files;
  // The file for a request's path (its query already cut off); "/" is index.html.
  // nullptr for anything else.
  const page_file* find(std::string_view path) const;
};

// Reads the page's files from `dir`: the program's three (index.html, index.js,
// index.wasm) must be there; the manifest, the service worker and the icons are served
// when the build made them. False with a one-line `error` otherwise.
bool load_page_files(const std::string& dir, page_files& out, std::string& error);

// Whether a request's Accept-Encoding takes gzip (gzip or *, with a q above 0).
bool accepts_gzip(std::string_view accept_encoding);

// gzip (RFC 1952) of `data` at zlib's best compression; empty if zlib failed.
std::string gzip_bytes(std::string_view data);

}  // namespace server
