// SPDX-License-Identifier: GPL-2.0-or-later
// The page's files as sk-server serves them: which requests take gzip, which paths are
// the page's, and that the compressed copy is the very file.
#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "server/page_files.h"
#include "server/page_http.h"

namespace {

// Calls accepts_gzip, load_page_files and page_answer_for directly and checks what they return. A
// test that needs files fills a temporary folder first, loads it once into a page_files and then
// asks by path, because files put later would not be in the loaded list. Answers are compared by
// pointer with what find returns, so they refer to entries of that same page_files, which has to
// stay alive and unchanged meanwhile. inflate_gzip unpacks with zlib, which makes the round trip
// independent of the server's own code.
std::string inflate_gzip(const std::string& in) {
  z_stream z{};
  // Window bits 15 plus 16 make zlib expect a gzip header and trailer; a stream in the zlib format
  // would fail here.
  EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
  // The output buffer is fixed at 1 MiB and inflate is called once with Z_FINISH, so a larger
  // result would not reach Z_STREAM_END.
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  // avail_out is the unused rest: 4015 bytes of page leave 1044561 of 1048576, and the difference
  // is the true length.
  out.resize(out.size() - z.avail_out);
  inflateEnd(&z);
  return out;
}

// A scratch directory that lives as long as the object. The name depends on the process id alone,
// so two folders alive at once in one process would share it, and the second constructor would
// empty the first one's files.
struct folder {
  std::filesystem::path dir;
  folder() {
    dir = std::filesystem::temp_directory_path() / ("sk_page_files_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~folder() { std::filesystem::remove_all(dir); }
  // The parent directory must exist already, since ofstream creates none. The temporary stream
  // closes at the end of the statement, so the bytes are written out before a load follows.
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
};

// An entry that names gzip outweighs "*" in either order, so both mixed cases with gzip;q=0 are
// refused. A weight of 0.000 counts as zero while 0.001 is enough, and an unreadable weight
// refuses. The name must match as a whole, ignoring case, with x-gzip as its alias.
TEST(PageFiles, AcceptEncoding) {
  const struct {
    const char* header;
    bool gzip;
  } cases[] = {
      {"", false},
      {"gzip", true},
      {"gzip, deflate, br", true},
      {"deflate, br", false},
      {"br;q=1.0, GZIP;q=0.5", true},
      {"gzip;q=0", false},
      {"gzip; q=0.000", false},
      {"gzip;q=0.001", true},
      {"*", true},
      {"*;q=0", false},
      {"*, gzip;q=0", false},
      {"gzip;q=0, *", false},
      {"identity", false},
      {"x-gzip", true},
      {"gzip;q=abc", false},
      {"gzipped", false},
  };
  for (const auto& c : cases) EXPECT_EQ(server::accepts_gzip(c.header), c.gzip) << "'" << c.header << "'";
}

TEST(PageFiles, LoadsTheListOnlyAndCompressesOnce) {
  folder f;
  const std::string html = "<!doctype html>" + std::string(4000, 'x');
  f.put("index.html", html);
  f.put("index.js", "var a = 1;");
  // The length is given because the first byte is a NUL; built from the bare literal, the string
  // would be empty.
  f.put("index.wasm", std::string("\0asm\1\0\0\0", 8));
  f.put("icon.svg", "<svg/>");
  f.put("secret.txt", "not the page's");
  f.put("CMakeCache.txt", "nor this");
  std::filesystem::create_directories(f.dir / "sub");
  f.put("sub/index.js", "nor this");
  server::page_files page;
  std::string error;
  ASSERT_TRUE(server::load_page_files(f.dir.string(), page, error)) << error;
  // Seven files were written; the two foreign names and the one in the subfolder must not be among
  // the loaded ones.
  ASSERT_EQ(page.files.size(), 4u);
  ASSERT_NE(page.find("/"), nullptr);
  // Equal pointers show that "/" leads to the same entry and not to a second copy.
  EXPECT_EQ(page.find("/"), page.find("/index.html"));
  EXPECT_EQ(page.find("/index.html")->content_type, "text/html; charset=utf-8");
  EXPECT_EQ(page.find("/index.wasm")->content_type, "application/wasm");
  EXPECT_EQ(page.find("/icon.svg")->content_type, "image/svg+xml");
  EXPECT_EQ(page.find("/index.html")->plain, html);
  EXPECT_LT(page.find("/index.html")->gzip.size(), html.size() / 10);
  EXPECT_EQ(inflate_gzip(page.find("/index.html")->gzip), html);
  // Paths are matched exactly: no percent decoding, case folding, joining of slashes or resolving
  // of "..". The last one, "/sw.js", is simply not in the folder.
  for (const char* outside : {"/secret.txt", "/CMakeCache.txt", "/sub/index.js", "/sub/", "/../index.html",
                              "/index.html/", "//index.html", "/INDEX.HTML", "/%69ndex.html", "", "/sw.js"})
    EXPECT_EQ(page.find(outside), nullptr) << outside;
}

// The three refusals build on each other: no folder, then a folder lacking index.wasm, then
// something of that name which is no file. The same error string is reused, so each failure has to
// write its own text.
TEST(PageFiles, RefusesAFolderWithoutTheProgram) {
  folder f;
  server::page_files page;
  std::string error;
  EXPECT_FALSE(server::load_page_files((f.dir / "none").string(), page, error));
  EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
  f.put("index.html", "x");
  f.put("index.js", "x");
  EXPECT_FALSE(server::load_page_files(f.dir.string(), page, error));
  EXPECT_NE(error.find("index.wasm"), std::string::npos) << error;
  // A directory takes the missing name, so a check for mere existence would pass here.
  std::filesystem::create_directories(f.dir / "index.wasm");
  EXPECT_FALSE(server::load_page_files(f.dir.string(), page, error));
  EXPECT_NE(error.find("not a file"), std::string::npos) << error;
}

TEST(PageFiles, Answers) {
  folder f;
  f.put("index.html", std::string(3000, 'h'));
  f.put("index.js", std::string(3000, 'j'));
  f.put("index.wasm", "w");  // too small to gain from gzip: always plain
  server::page_files page;
  std::string error;
  ASSERT_TRUE(server::load_page_files(f.dir.string(), page, error)) << error;
  // A null file means that the answer must carry none. The path is judged before the method: PUT
  // on an unknown path gives 404, POST on a known one 405. HEAD picks the same file and encoding
  // as GET.
  const struct {
    const char* method;
    const char* path;
    const char* accept;
    unsigned status;
    const char* file;
    bool gzip;
  } cases[] = {
      {"GET", "/", "gzip", 200, "/index.html", true},
      {"GET", "/index.js", "", 200, "/index.js", false},
      {"HEAD", "/index.js", "gzip", 200, "/index.js", true},
      {"GET", "/index.wasm", "gzip", 200, "/index.wasm", false},
      {"POST", "/index.js", "gzip", 405, nullptr, false},
      {"GET", "/etc/passwd", "gzip", 404, nullptr, false},
      {"PUT", "/nothing", "", 404, nullptr, false},
  };
  for (const auto& c : cases) {
    const server::page_answer a = server::page_answer_for(page, c.method, c.path, c.accept);
    EXPECT_EQ(a.status, c.status) << c.method << " " << c.path;
    // The condition keeps find from being called with a null path.
    EXPECT_EQ(a.file, c.file ? page.find(c.file) : nullptr) << c.method << " " << c.path;
    EXPECT_EQ(a.gzip, c.gzip) << c.method << " " << c.path;
  }
}

}  // namespace
