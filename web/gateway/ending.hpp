// How a game's socket ended: what the page is told, as the socket's closing code and reason, and
// what the log says. The page's own texts for each code are in web/trapwalk.js.
#pragma once

#include <boost/beast/websocket/rfc6455.hpp>
#include <string>
#include <string_view>

enum class Ending {
  Undecided,           // nothing has ended it yet
  GameEnded,           // the game closed its terminal: 1000
  PageClosed,          // the page closed the socket, or the connection went; its code says how
  PageStoppedReading,  // a send waited past the idle timeout: the socket is dropped
  RanOutOfTime,        // past the gateway's --run-time: 1008
  ServerStopped,       // 1001
  BadMessage,          // a message that is neither keys nor a size: 1008
  NotASize,            // the first message was no size: 1008, and no game
  NoSize,              // no message came in time: 1008, and no game
  NoGame,              // the game could not be started: 1013
  Refused,             // past a limit of games: 1013, with the limit in the reason
  TerminalFailed,      // keys could not be written to the game: its end says 1000
};

struct Closing {
  boost::beast::websocket::close_code code;
  std::string_view reason;
};

// The closing frame the page gets for an ending; Refused's reason is the refusal's own.
Closing closingOf(Ending ending);

// The ending as the log's line for a game ends: "the game ended", "the connection closed with
// code 1006"... page_code is the code of a PageClosed.
std::string describe(Ending ending, int page_code);
