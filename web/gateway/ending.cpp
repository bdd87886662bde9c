#include "ending.hpp"

using boost::beast::websocket::close_code;

Closing closingOf(Ending ending) {
  switch (ending) {
    case Ending::RanOutOfTime:
      return {close_code::policy_error, "the game ran out of time"};
    case Ending::ServerStopped:
      return {close_code::going_away, ""};
    case Ending::BadMessage:
      return {close_code::policy_error, "a message that is neither keys nor a size"};
    case Ending::NotASize:
      return {close_code::policy_error, "the first message must be the terminal's size"};
    case Ending::NoSize:
      return {close_code::policy_error, "no terminal size came"};
    case Ending::NoGame:
      return {close_code::try_again_later, "no game could be started; try again later"};
    case Ending::Refused:
      return {close_code::try_again_later, ""};
    default:
      return {close_code::normal, "the game ended"};
  }
}

std::string describe(Ending ending, int page_code) {
  switch (ending) {
    case Ending::PageClosed:
      return "the connection closed with code " + std::to_string(page_code);
    case Ending::PageStoppedReading:
      return "the page stopped reading";
    case Ending::ServerStopped:
      return "the server stopped";
    case Ending::TerminalFailed:
      return "the terminal failed";
    case Ending::GameEnded:
    case Ending::Undecided:
      return "the game ended";
    default:
      return std::string(closingOf(ending).reason);
  }
}
