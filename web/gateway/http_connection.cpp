#include "http_connection.hpp"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "forwarded_for.hpp"
#include "server.hpp"
#include "session.hpp"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using boost::system::error_code;

namespace {

// Time a connection has for each request, and for its answer: a client that dawdles holds
// nothing for long.
constexpr std::chrono::seconds kRequestTime{10};
// A browser's request is a few hundred bytes; nothing the page needs comes near this.
constexpr std::uint32_t kMaxHeader = 8192;
// Bytes of a socket's send buffer in the kernel (Linux doubles it for its own bookkeeping): ample
// for a game's redraws. Without a limit, Linux lets it grow to megabytes, which a page that stops
// reading would fill first.
constexpr int kSendBuffer = 65536;

// Every X-Forwarded-For field of a request, in order.
std::vector<std::string_view> forwardedFor(const http::request<http::empty_body>& request) {
  std::vector<std::string_view> fields;
  for (auto range = request.equal_range("X-Forwarded-For"); range.first != range.second;
       ++range.first)
    fields.push_back(range.first->value());
  return fields;
}

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(Server& server, beast::tcp_stream stream, asio::ip::tcp::endpoint peer,
                 Counted count)
      : server_(server), stream_(std::move(stream)), peer_(peer), count_(std::move(count)) {}

  void read() {
    parser_.emplace();
    parser_->header_limit(kMaxHeader);
    stream_.expires_after(kRequestTime);
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](error_code e, std::size_t) { self->onRequest(e); });
  }

 private:
  void onRequest(error_code error) {
    // Closed, too slow or not HTTP: the connection goes, and what was not HTTP is told.
    if (error) return refuseMalformed(error);
    if (server_.stopping()) return;
    auto& request = parser_->get();
    const Response* answer = server_.page().answer(describeRequest(request));
    const auto player =
        clientAddress(peer_.address(), forwardedFor(request), server_.settings().trusted_proxies);
    if (answer == nullptr) {
      // A port of the player's own only where the connection is theirs, not a proxy's.
      const bool direct = !server_.settings().trusted_proxies.contains(peer_.address());
      const std::string port = direct ? std::to_string(peer_.port()) : "";
      auto session = std::make_shared<Session>(server_, std::move(stream_), std::move(count_),
                                               Player{player.to_string(), port});
      return session->start(parser_->release());
    }
    if (!answer->refusal.empty()) server_.refused(player.to_string(), answer->refusal);
    respond(*answer, request.version(), request.keep_alive());
  }

  void refuseMalformed(error_code error) {
    if (error.category() != http::make_error_code(http::error::end_of_stream).category()) return;
    if (error == http::error::end_of_stream) return;  // closed between requests
    server_.refused(peer_.address().to_string(), "bad request: " + error.message());
  }

  void respond(const Response& answer, unsigned version, bool keep_alive) {
    auto& response = response_.emplace(static_cast<http::status>(answer.status), version);
    for (const auto& [name, value] : answer.headers) response.set(name, value);
    response.body() = {answer.body.data(), answer.body.size()};
    response.keep_alive(keep_alive && answer.status < 400);
    response.prepare_payload();
    http::async_write(stream_, response, [self = shared_from_this()](error_code e, std::size_t) {
      if (!e && self->response_->keep_alive()) self->read();
    });
  }

  Server& server_;
  beast::tcp_stream stream_;
  asio::ip::tcp::endpoint peer_;
  Counted count_;
  beast::flat_buffer buffer_{kMaxHeader};
  std::optional<http::request_parser<http::empty_body>> parser_;
  std::optional<http::response<http::span_body<const char>>> response_;
};

}  // namespace

Request describeRequest(const http::request<http::empty_body>& request) {
  Request described{
      request.method_string(), request.target(), {}, {}, beast::websocket::is_upgrade(request)};
  for (auto range = request.equal_range(http::field::host); range.first != range.second;
       ++range.first)
    described.hosts.push_back(range.first->value());
  for (auto range = request.equal_range(http::field::origin); range.first != range.second;
       ++range.first)
    described.origins.push_back(range.first->value());
  return described;
}

void answerConnection(Server& server, asio::ip::tcp::socket socket) {
  error_code error;
  const auto peer = socket.remote_endpoint(error);
  if (error) return;
  // Past a limit the connection is closed here, at once: held, it would keep a descriptor from
  // the players within their share. A trusted proxy holds connections for many players; each of
  // their games is counted for the player its request names.
  const bool proxy = server.settings().trusted_proxies.contains(peer.address());
  auto count = server.admission().connect(peer.address().to_string(), proxy);
  if (!count) return;
  socket.set_option(asio::socket_base::send_buffer_size(kSendBuffer), error);
  socket.set_option(asio::ip::tcp::no_delay(true), error);
  std::make_shared<HttpConnection>(server, beast::tcp_stream(std::move(socket)), peer,
                                   std::move(*count))
      ->read();
}
