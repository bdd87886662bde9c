// The HTTP side of the gateway: which requests may open a game, and the page's own files.
//
// Every request must name an allowed host (host:port as the Host header carries it), so that a
// name rebound to this machine by another site's DNS gets nothing. A socket for a game must also
// come from a page of that same host: its Origin is http:// or https:// and then the Host header,
// exactly. Anything else gets 403. The page is a fixed list of files, read once at the start;
// nothing else is served, no listing, no package file.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.hpp"

inline constexpr std::string_view kGamePath = "/game";

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Response {
  unsigned status;
  Headers headers;
  std::string body;
  // For a request turned away, why, as the log names it; empty for the page's files and a 404,
  // which a browser asks for in passing.
  std::string_view refusal{};
};

// What the gateway needs of a request to answer it.
struct Request {
  std::string_view method;
  std::string_view target;
  std::vector<std::string_view> hosts;    // every Host header
  std::vector<std::string_view> origins;  // every Origin header
  bool upgrade = false;                   // a WebSocket handshake
};

class Page {
 public:
  // Reads the page's files from folder; the failure names a file that cannot be read.
  static Result<Page> load(const std::string& folder, std::set<std::string> hosts);

  // The response to a request, or nullptr when it may go on to open a game. The response lives
  // as long as the page.
  const Response* answer(const Request& request) const;

 private:
  std::set<std::string, std::less<>> hosts_;
  std::map<std::string, Response, std::less<>> files_;
  Response wrong_headers_, foreign_host_, foreign_origin_, not_found_, not_get_, not_upgrade_;
};
