#include "listener.hpp"

#include <systemd/sd-daemon.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstring>

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

// Connections waiting to be accepted: a burst of players.
constexpr int kBacklog = 4096;

Listener describe(tcp::endpoint endpoint, int fd) {
  const auto address = endpoint.address();
  return {fd, address.is_v6() ? AF_INET6 : AF_INET,
          address.is_v6() ? "[" + address.to_string() + "]" : address.to_string(), endpoint.port()};
}

Result<Listener> adopt(tcp protocol, int fd) {
  asio::io_context io;
  tcp::acceptor acceptor(io);
  error_code error;
  acceptor.assign(protocol, fd, error);
  const auto endpoint = error ? tcp::endpoint() : acceptor.local_endpoint(error);
  if (error) return Failure{"the socket systemd passed: " + error.message()};
  return describe(endpoint, acceptor.release());
}

Result<Listener> fromSystemd(int fd) {
  if (sd_is_socket_inet(fd, AF_INET, SOCK_STREAM, 1, 0) > 0) return adopt(tcp::v4(), fd);
  if (sd_is_socket_inet(fd, AF_INET6, SOCK_STREAM, 1, 0) > 0) return adopt(tcp::v6(), fd);
  return Failure{"the socket systemd passed is not a listening TCP socket"};
}

Result<Listener> bound(const std::string& host, int port) {
  asio::io_context io;
  tcp::acceptor acceptor(io);
  error_code error;
  tcp::endpoint endpoint;
  const auto address = asio::ip::make_address(host, error);
  if (!error) {
    endpoint = {address, static_cast<unsigned short>(port)};
  } else {
    tcp::resolver resolver(io);
    const auto found = resolver.resolve(host, std::to_string(port), error);
    if (!error && !found.empty()) endpoint = *found.begin();
  }
  if (!error) acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(kBacklog, error);
  if (error)
    return Failure{"cannot listen on " + host + ":" + std::to_string(port) + ": " +
                   error.message()};
  const auto local = acceptor.local_endpoint(error);
  if (error) return Failure{"cannot listen on " + host + ": " + error.message()};
  return describe(local, acceptor.release());
}

}  // namespace

Result<Listener> openListener(const std::string& host, int port) {
  // The variables go, so that nothing started later takes the socket for its own.
  const int passed = sd_listen_fds(1);
  if (passed < 0)
    return Failure{std::string("the sockets systemd passed: ") + std::strerror(-passed)};
  if (passed > 1)
    return Failure{"systemd passed " + std::to_string(passed) + " sockets; the gateway takes one"};
  if (passed == 1) return fromSystemd(SD_LISTEN_FDS_START);
  return bound(host, port);
}
