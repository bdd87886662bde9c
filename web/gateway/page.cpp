#include "page.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// What the page may load and do: its own scripts and styles (xterm.js puts its colours in a style
// element of its own), a socket to its own host, and no framing by anyone.
constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "connect-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

Headers withSecurity(std::string type, std::string cache) {
  return {{"Content-Type", std::move(type)},
          {"Cache-Control", std::move(cache)},
          {"Content-Security-Policy", kContentSecurityPolicy},
          {"X-Content-Type-Options", "nosniff"},
          {"Referrer-Policy", "no-referrer"},
          {"X-Frame-Options", "DENY"}};
}

Response plain(unsigned status, std::string text) {
  return {status, withSecurity("text/plain; charset=utf-8", "no-store"), text + "\n"};
}

struct File {
  const char* path;  // in the URL
  const char* name;  // under the page's folder
  const char* type;
  const char* cache;
};

// The page's own files are checked for a newer version on every visit; xterm.js changes only with
// web/package-lock.json.
constexpr File kFiles[] = {
    {"/", "index.html", "text/html; charset=utf-8", "no-cache"},
    {"/trapwalk.js", "trapwalk.js", "text/javascript; charset=utf-8", "no-cache"},
    {"/trapwalk.css", "trapwalk.css", "text/css; charset=utf-8", "no-cache"},
    {"/favicon.svg", "favicon.svg", "image/svg+xml", "no-cache"},
    {"/xterm/xterm.js", "node_modules/@xterm/xterm/lib/xterm.js", "text/javascript; charset=utf-8",
     "max-age=3600"},
    {"/xterm/xterm.css", "node_modules/@xterm/xterm/css/xterm.css", "text/css; charset=utf-8",
     "max-age=3600"},
    {"/xterm/addon-fit.js", "node_modules/@xterm/addon-fit/lib/addon-fit.js",
     "text/javascript; charset=utf-8", "max-age=3600"},
};

Result<std::string> readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream body;
  if (!(in && body << in.rdbuf())) return Failure{path + ": " + std::strerror(errno ? errno : EIO)};
  return body.str();
}

}  // namespace

Result<Page> Page::load(const std::string& folder, std::set<std::string> hosts) {
  Page page;
  page.hosts_.insert(hosts.begin(), hosts.end());
  for (const File& file : kFiles) {
    auto body = readWhole(folder + "/" + file.name);
    if (!body) return Failure{body.why()};
    page.files_.emplace(file.path, Response{200, withSecurity(file.type, file.cache), *body});
  }
  page.wrong_headers_ = plain(400, "One Host and at most one Origin, please.");
  page.wrong_headers_.refusal = "bad request: not one Host and at most one Origin";
  page.foreign_host_ = plain(403, "This server does not answer for that host.");
  page.foreign_host_.refusal = "foreign host";
  page.foreign_origin_ = plain(403, "Games are only for this server's own page.");
  page.foreign_origin_.refusal = "foreign origin";
  page.not_found_ = plain(404, "Not found.");
  page.not_get_ = plain(405, "Only GET is served.");
  page.not_get_.refusal = "bad request: not GET";
  page.not_get_.headers.emplace_back("Allow", "GET");
  page.not_upgrade_ = plain(426, "This address is for the game's WebSocket.");
  page.not_upgrade_.refusal = "bad request: not a WebSocket handshake";
  page.not_upgrade_.headers.emplace_back("Upgrade", "websocket");
  return page;
}

const Response* Page::answer(const Request& request) const {
  if (request.hosts.size() != 1 || request.origins.size() > 1) return &wrong_headers_;
  const std::string_view host = request.hosts.front();
  if (!hosts_.contains(host)) return &foreign_host_;
  if (request.method != "GET") return &not_get_;
  const std::string_view route = request.target.substr(0, request.target.find('?'));
  if (route == kGamePath) {
    const std::string_view origin = request.origins.empty() ? "" : request.origins.front();
    const bool own =
        origin == "http://" + std::string(host) || origin == "https://" + std::string(host);
    if (!own) return &foreign_origin_;
    return request.upgrade ? nullptr : &not_upgrade_;
  }
  const auto file = files_.find(route);
  return file == files_.end() ? &not_found_ : &file->second;
}
