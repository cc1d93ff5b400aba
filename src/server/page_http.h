// SPDX-License-Identifier: GPL-2.0-or-later
// sk-server's answer to a plain HTTP request when it serves the page (--page): the
// page's file, or 404, or 405 for a method other than GET and HEAD. The choice is pure
// (page_answer_for, tested without sockets); serve_page writes it on the connection,
// which then ends. Called by connection.cpp's HTTP request for anything but /play.
#pragma once

#include <string_view>

#include "server/connection.h"
#include "server/page_files.h"

namespace server {

struct page_answer {
  unsigned status = 404;
  const page_file* file = nullptr;  // with 200
  bool gzip = false;                // the compressed copy goes
};

// `method`: the request's, e.g. "GET"; `path` without its query.
page_answer page_answer_for(const page_files& files, std::string_view method, std::string_view path,
                            std::string_view accept_encoding);

// Writes the answer to `request` on `stream` and ends the connection.
void serve_page(beast::tcp_stream&& stream, connection_slot&& slot, const http::request<http::empty_body>& request,
                std::string_view path, const page_files& files);

}  // namespace server
