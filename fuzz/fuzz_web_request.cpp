// Any bytes as what a client sends the web gateway before its socket is a game's: the HTTP request
// as Beast parses it, answered from the page; and any bytes as a text message, read as a size.
// An answer is a file or a refusal with its headers, or the go-ahead only for the game's path from
// the page's own origin; a size is always within the terminal's bounds.
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <cstddef>
#include <cstdint>

#include "fuzz_check.hpp"
#include "fuzz_page.hpp"
#include "http_connection.hpp"
#include "size_message.hpp"

namespace http = boost::beast::http;

namespace {

void answer(const Page& page, const http::request<http::empty_body>& request) {
  const Request described = describeRequest(request);
  const Response* response = page.answer(described);
  if (response == nullptr) {
    check(described.hosts.size() == 1 && described.origins.size() == 1, "one Host, one Origin");
    const std::string host(described.hosts.front());
    check(host == "127.0.0.1:8080" || host == "localhost:8080", "a game only for an allowed host");
    check(described.origins.front() == "http://" + host ||
              described.origins.front() == "https://" + host,
          "a game only for the page's own origin");
    check(described.method == "GET" && described.upgrade, "a game only for a WebSocket handshake");
    return;
  }
  check(response->status >= 200 && response->status < 500, "a status the gateway gives");
  check(response->headers.size() >= 6, "the security headers");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Page page = makePage({"127.0.0.1:8080", "localhost:8080"});
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto terminal = parseSize(bytes)) {
    check(terminal->cols >= 1 && terminal->cols <= kMaxCols, "cols in bounds");
    check(terminal->rows >= 1 && terminal->rows <= kMaxRows, "rows in bounds");
  }
  http::request_parser<http::empty_body> parser;
  parser.header_limit(8192);
  parser.eager(true);
  boost::system::error_code error;
  parser.put(boost::asio::buffer(data, size), error);
  if (!error && parser.is_header_done()) answer(page, parser.get());
  return 0;
}
