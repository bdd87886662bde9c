// A connection before it is a game's socket: HTTP requests, each within a deadline, answered from
// the page, until one opens a game.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <memory>

class Server;

// Takes over a connection just accepted, counted for its address, and answers it.
void answerConnection(Server& server, boost::asio::ip::tcp::socket socket);
