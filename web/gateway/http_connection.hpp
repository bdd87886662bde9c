// A connection before it is a game's socket: HTTP requests, each within a deadline, answered from
// the page, until one opens a game.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <memory>

#include "page.hpp"

class Server;

// What the page needs of a request to answer it; it points into the request.
Request describeRequest(const boost::beast::http::request<boost::beast::http::empty_body>& request);

// Takes over a connection just accepted, counted for its address, and answers it.
void answerConnection(Server& server, boost::asio::ip::tcp::socket socket);
