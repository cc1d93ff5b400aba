// SPDX-License-Identifier: GPL-2.0-or-later
#include "server/page_http.h"

#include <memory>

namespace server {
namespace {

// One answer on its way: it owns the connection until the answer is written.
class page_writer : public std::enable_shared_from_this<page_writer> {
 public:
  // Takes over the stream and the slot, so both last as long as this object, which the pending
  // write keeps alive.
  page_writer(beast::tcp_stream&& stream, connection_slot&& slot) : stream_(std::move(stream)), slot_(std::move(slot)) {}

  // Needs an object already owned by a shared_ptr, because of shared_from_this. The answer itself
  // is read before this returns, but the file it points to must outlive the write: the body is a
  // span into it, not a copy.
  void write(const page_answer& a, unsigned version, bool head) {
    response_ = {static_cast<http::status>(a.status), version};
    response_.set(http::field::server, "sk-server");
    response_.set("X-Content-Type-Options", "nosniff");
    response_.keep_alive(false);
    if (a.file) {
      const std::string& body = a.gzip ? a.file->gzip : a.file->plain;
      response_.set(http::field::content_type, a.file->content_type);
      // A rebuilt page is taken at the next load, never an old copy.
      response_.set(http::field::cache_control, "no-cache");
      // Sent with the plain copy too, so that a cache does not give one client's encoding to
      // another.
      response_.set(http::field::vary, "Accept-Encoding");
      if (a.gzip) response_.set(http::field::content_encoding, "gzip");
      response_.body() = http::span_body<const char>::value_type(body.data(), body.size());
    } else {
      response_.set(http::field::content_type, "text/plain");
      if (a.status == 405) response_.set(http::field::allow, "GET, HEAD");
      // Static, because the span must still point at valid text after this function returns.
      static constexpr std::string_view not_found = "not found\n", not_allowed = "method not allowed\n";
      const std::string_view text = a.status == 405 ? not_allowed : not_found;
      response_.body() = http::span_body<const char>::value_type(text.data(), text.size());
    }
    // Sets Content-Length from the body, so it must run before the body is emptied for HEAD.
    response_.prepare_payload();
    // HEAD: the length the body would have, without it.
    if (head) response_.body() = {};
    // The captured self holds the last reference once serve_page returns; when the handler is
    // done, the writer goes, and the stream and slot with it.
    http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code, std::size_t) {
      beast::error_code ignored;
      self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    });
  }

 private:
  beast::tcp_stream stream_;
  connection_slot slot_;
  http::response<http::span_body<const char>> response_;
};

// How long writing one answer may take: the largest file to a slow reader.
constexpr auto write_limit = std::chrono::seconds(30);

}  // namespace

// The path is looked up before the method is checked, so a POST to an unknown path gets 404 and
// one to a known path 405.
page_answer page_answer_for(const page_files& files, std::string_view method, std::string_view path,
                            std::string_view accept_encoding) {
  page_answer a;
  const page_file* f = files.find(path);
  if (!f) return a;
  if (method != "GET" && method != "HEAD") {
    a.status = 405;
    return a;
  }
  a.status = 200;
  a.file = f;
  a.gzip = !f->gzip.empty() && accepts_gzip(accept_encoding);
  return a;
}

void serve_page(beast::tcp_stream&& stream, connection_slot&& slot, const http::request<http::empty_body>& request,
                std::string_view path, const page_files& files) {
  const auto accept = request[http::field::accept_encoding];
  const page_answer a = page_answer_for(files, std::string_view(request.method_string().data(), request.method_string().size()),
                                        path, std::string_view(accept.data(), accept.size()));
  // The deadline moves with the stream. When it passes, the write ends with an error and its
  // handler still releases the writer.
  stream.expires_after(write_limit);
  std::make_shared<page_writer>(std::move(stream), std::move(slot))
      ->write(a, request.version(), request.method() == http::verb::head);
}

}  // namespace server
