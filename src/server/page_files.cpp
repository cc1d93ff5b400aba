// SPDX-License-Identifier: GPL-2.0-or-later
#include "server/page_files.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace server {
namespace {

// Loads a fixed set of files from a folder into memory and finds them again by request path.
// load_page_files walks page_list, reads the files it finds, has gzip_bytes compress them and
// appends both copies to page_files. find then hands out pointers into that vector, so the vector
// must not change while an answer still uses one. accepts_gzip works apart from these: it reads a
// header with trim, lower and quality, so that a caller can choose between the two copies.
struct listed {
  const char* name;
  const char* content_type;
  bool required;
};

// The page's files, as the web build makes them (src/hosts/web/web.cmake).
constexpr listed page_list[] = {
    {"index.html", "text/html; charset=utf-8", true},
    {"index.js", "text/javascript; charset=utf-8", true},
    {"index.wasm", "application/wasm", true},
    {"manifest.webmanifest", "application/manifest+json", false},
    {"sw.js", "text/javascript; charset=utf-8", false},
    {"icon.svg", "image/svg+xml", false},
    {"icon-192.png", "image/png", false},
    {"icon-512.png", "image/png", false},
};

// gzip's own header and trailer around deflate's stream (zlib's windowBits + 16).
constexpr int gzip_window_bits = 15 + 16;
constexpr int zlib_memory_level = 9;

std::string lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values other than EOF, and a plain char above 0x7f may be
  // negative, hence the cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A coding's q value (RFC 9110 12.4.2): 1 when none is given; 0 for one that is not a number.
double quality(std::string_view params) {
  while (!params.empty()) {
    const std::size_t semi = params.find(';');
    const std::string_view p = trim(params.substr(0, semi));
    params = semi == std::string_view::npos ? std::string_view() : params.substr(semi + 1);
    // Other parameters are passed over: in "level=1; q=0.5" the first is skipped and the second
    // gives 0.5.
    if (p.size() < 2 || (p[0] != 'q' && p[0] != 'Q') || p[1] != '=') continue;
    const std::string_view v = trim(p.substr(2));
    // Five characters is the longest form taken, such as 0.125. A longer or malformed value gives
    // 0, which refuses the coding.
    if (v.empty() || v.size() > 5 || (v[0] != '0' && v[0] != '1')) return 0;
    double q = v[0] - '0';
    if (v.size() > 1) {
      if (v[1] != '.') return 0;
      double scale = 0.1;
      // Each digit weighs a tenth of the one before: 0.75 is 0 + 7 * 0.1 + 5 * 0.01.
      for (std::size_t i = 2; i < v.size(); ++i, scale /= 10) {
        if (v[i] < '0' || v[i] > '9') return 0;
        q += (v[i] - '0') * scale;
      }
    }
    // 1.5 passes the checks above and is cut to 1 here.
    return std::min(q, 1.0);
  }
  return 1;
}

}  // namespace

const page_file* page_files::find(std::string_view path) const {
  if (path == "/") path = "/index.html";
  for (const page_file& f : files)
    if (f.path == path) return &f;
  return nullptr;
}

bool accepts_gzip(std::string_view header) {
  // -1 means not named at all, as distinct from 0, which is a refusal.
  double gzip = -1, any = -1;
  while (!header.empty()) {
    const std::size_t comma = header.find(',');
    const std::string_view item = trim(header.substr(0, comma));
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    const std::size_t semi = item.find(';');
    const std::string coding = lower(trim(item.substr(0, semi)));
    const double q = semi == std::string_view::npos ? 1 : quality(item.substr(semi + 1));
    if (coding == "gzip" || coding == "x-gzip") gzip = q;
    if (coding == "*") any = q;
  }
  // A named gzip outranks the wildcard: "gzip;q=0, *" gives gzip 0 and any 1, so the answer is
  // false. An empty header leaves both at -1 and is false too.
  return gzip >= 0 ? gzip > 0 : any > 0;
}

std::string gzip_bytes(std::string_view data) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, gzip_window_bits, zlib_memory_level, Z_DEFAULT_STRATEGY) != Z_OK)
    return {};
  // deflateBound gives the worst case for the settings just made, so one deflate call with
  // Z_FINISH has room to complete.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int r = deflate(&z, Z_FINISH);
  const std::size_t written = out.size() - z.avail_out;
  deflateEnd(&z);
  if (r != Z_STREAM_END) return {};
  out.resize(written);
  return out;
}

bool load_page_files(const std::string& dir, page_files& out, std::string& error) {
  namespace fs = std::filesystem;
  // After a failure partway, out keeps the files loaded so far; only a true result means that the
  // list is complete.
  out.files.clear();
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    error = "--page " + dir + ": not a folder";
    return false;
  }
  for (const listed& l : page_list) {
    const fs::path p = fs::path(dir) / l.name;
    if (!fs::exists(p, ec)) {
      if (!l.required) continue;
      error = "--page " + dir + ": no " + l.name + " there (build the page with tools/web.sh --build-only)";
      return false;
    }
    if (!fs::is_regular_file(p, ec)) {
      error = "--page " + dir + ": " + l.name + " is not a file";
      return false;
    }
    const auto size = fs::file_size(p, ec);
    if (ec || size > max_page_file_bytes) {
      error = "--page " + dir + ": " + l.name + (ec ? " cannot be read" : " is too large for a page's file");
      return false;
    }
    std::ifstream in(p, std::ios::binary);
    page_file f;
    f.path = std::string("/") + l.name;
    f.content_type = l.content_type;
    f.plain.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that could not be opened has failbit set without eofbit and is refused here, not
    // served as empty.
    if (!in.good() && !in.eof()) {
      error = "--page " + dir + ": " + l.name + " cannot be read";
      return false;
    }
    f.gzip = gzip_bytes(f.plain);
    if (f.gzip.size() >= f.plain.size()) f.gzip.clear();  // a PNG is compressed already
    out.files.push_back(std::move(f));
  }
  return true;
}

}  // namespace server
