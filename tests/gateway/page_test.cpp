// Which requests open a game, which get a file, and which are refused: the gateway's first line
// against DNS rebinding and foreign pages.
#include "page.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "page_folder.hpp"

namespace {

Page loadedPage() {
  const PageFolder folder;
  auto page = Page::load(folder.path(), {"127.0.0.1:8080", "localhost:8080"});
  EXPECT_TRUE(page) << page.why();
  return std::move(*page);
}

struct Case {
  const char* name;
  Request request;
  std::optional<unsigned> status;  // nullopt: the request opens a game
};

TEST(PageAnswer, HostOriginAndPathDecide) {
  const Page page = loadedPage();
  const Case cases[] = {
      {"own origin opens a game",
       {"GET", "/game", {"127.0.0.1:8080"}, {"http://127.0.0.1:8080"}, true},
       {}},
      {"https origin of the same host",
       {"GET", "/game?x", {"localhost:8080"}, {"https://localhost:8080"}, true},
       {}},
      {"foreign origin", {"GET", "/game", {"127.0.0.1:8080"}, {"http://evil.example"}, true}, 403},
      {"another port's origin",
       {"GET", "/game", {"127.0.0.1:8080"}, {"http://127.0.0.1:8081"}, true},
       403},
      {"no origin", {"GET", "/game", {"127.0.0.1:8080"}, {}, true}, 403},
      {"rebinding host, matching origin",
       {"GET", "/game", {"evil.example:8080"}, {"http://evil.example:8080"}, true},
       403},
      {"origin of the other allowed host",
       {"GET", "/game", {"127.0.0.1:8080"}, {"http://localhost:8080"}, true},
       403},
      {"two Host headers", {"GET", "/", {"127.0.0.1:8080", "evil.example"}, {}, false}, 400},
      {"no Host header", {"GET", "/", {}, {}, false}, 400},
      {"two Origin headers",
       {"GET", "/game", {"127.0.0.1:8080"}, {"http://127.0.0.1:8080", "x"}, true},
       400},
      {"the game's path without an upgrade",
       {"GET", "/game", {"127.0.0.1:8080"}, {"http://127.0.0.1:8080"}, false},
       426},
      {"a page file", {"GET", "/xterm/addon-fit.js", {"localhost:8080"}, {}, false}, 200},
      {"the page with a query", {"GET", "/?from=here", {"localhost:8080"}, {}, false}, 200},
      {"a page file under a foreign host", {"GET", "/", {"evil.example:8080"}, {}, false}, 403},
      {"a package file", {"GET", "/package.json", {"localhost:8080"}, {}, false}, 404},
      {"a folder", {"GET", "/xterm/", {"localhost:8080"}, {}, false}, 404},
      {"a path that climbs", {"GET", "/../README.md", {"localhost:8080"}, {}, false}, 404},
      {"HEAD", {"HEAD", "/", {"localhost:8080"}, {}, false}, 405},
      {"POST to the game",
       {"POST", "/game", {"localhost:8080"}, {"http://localhost:8080"}, false},
       405},
  };
  for (const Case& c : cases) {
    const Response* answer = page.answer(c.request);
    if (!c.status) {
      EXPECT_EQ(answer, nullptr) << c.name;
    } else {
      ASSERT_NE(answer, nullptr) << c.name;
      EXPECT_EQ(answer->status, *c.status) << c.name;
    }
  }
}

// Values a careless comparison lets through: a prefix or a suffix of an allowed value, another
// case, a trailing dot, user info, a path. Each must be refused, and the allowed ones beside them
// must not.
TEST(PageAnswer, NearMissesOfAnAllowedHostAreForeign) {
  const Page page = loadedPage();
  for (const char* host : {"127.0.0.1:80800",
                           "127.0.0.1:808",
                           "127.0.0.1:8080 ",
                           " 127.0.0.1:8080",
                           "127.0.0.1",
                           "127.0.0.1:",
                           "127.0.0.10:8080",
                           "127.0.0.1.nip.io:8080",
                           "evil.127.0.0.1:8080",
                           "x127.0.0.1:8080",
                           "127.0.0.1:8080.evil.example",
                           "127.0.0.1:8080@evil.example",
                           "user@127.0.0.1:8080",
                           "LOCALHOST:8080",
                           "Localhost:8080",
                           "localhost.:8080",
                           "localhost:08080",
                           "localhost:+8080",
                           "[::1]:8080",
                           "localhost",
                           "",
                           "127.0.0.1:8080/"}) {
    const Response* answer = page.answer({"GET", "/", {host}, {}, false});
    ASSERT_NE(answer, nullptr) << host;
    EXPECT_EQ(answer->status, 403u) << "Host: '" << host << "'";
    const std::string origin = std::string("http://") + host;
    const Response* game = page.answer({"GET", "/game", {host}, {origin}, true});
    ASSERT_NE(game, nullptr) << host;
    EXPECT_EQ(game->status, 403u) << "a game under Host: '" << host << "'";
  }
  for (const char* host : {"127.0.0.1:8080", "localhost:8080"}) {
    const Response* answer = page.answer({"GET", "/", {host}, {}, false});
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->status, 200u) << host;
  }
}

TEST(PageAnswer, NearMissesOfThePagesOwnOriginOpenNoGame) {
  const Page page = loadedPage();
  for (const char* origin : {"http://127.0.0.1:80800",
                             "http://127.0.0.1:808",
                             "http://127.0.0.1",
                             "http://127.0.0.10:8080",
                             "http://127.0.0.1:8080.evil.example",
                             "http://evil.127.0.0.1:8080",
                             "http://user@127.0.0.1:8080",
                             "http://user:pw@127.0.0.1:8080",
                             "HTTP://127.0.0.1:8080",
                             "Http://127.0.0.1:8080",
                             "http://127.0.0.1.:8080",
                             "http://127.0.0.1:8080/",
                             "http://127.0.0.1:8080/game",
                             "http://127.0.0.1:8080 ",
                             "ws://127.0.0.1:8080",
                             "wss://127.0.0.1:8080",
                             "file://127.0.0.1:8080",
                             "httpx://127.0.0.1:8080",
                             "http:/127.0.0.1:8080",
                             "http//127.0.0.1:8080",
                             "//127.0.0.1:8080",
                             "127.0.0.1:8080",
                             "https://127.0.0.1:8080.",
                             "null",
                             ""}) {
    const Response* answer = page.answer({"GET", "/game", {"127.0.0.1:8080"}, {origin}, true});
    ASSERT_NE(answer, nullptr) << "Origin: '" << origin << "' opened a game";
    EXPECT_EQ(answer->status, 403u) << "Origin: '" << origin << "'";
  }
  for (const char* origin : {"http://127.0.0.1:8080", "https://127.0.0.1:8080"})
    EXPECT_EQ(page.answer({"GET", "/game", {"127.0.0.1:8080"}, {origin}, true}), nullptr) << origin;
}

TEST(PageAnswer, AHostNamedWithoutAPortIsAllowedOnlyWithout) {
  const PageFolder folder;
  const auto page = Page::load(folder.path(), {"games.example.org"});
  ASSERT_TRUE(page) << page.why();
  const auto status = [&](const char* host, const char* origin) -> unsigned {
    const Response* answer = page->answer({"GET", "/game", {host}, {origin}, true});
    return answer == nullptr ? 101 : answer->status;
  };
  EXPECT_EQ(status("games.example.org", "https://games.example.org"), 101u);
  EXPECT_EQ(status("games.example.org:443", "https://games.example.org:443"), 403u);
  EXPECT_EQ(status("games.example.org", "https://games.example.org:443"), 403u);
  EXPECT_EQ(status("games.example.org.", "https://games.example.org."), 403u);
  EXPECT_EQ(status("games.example", "https://games.example"), 403u);
  EXPECT_EQ(status("www.games.example.org", "https://www.games.example.org"), 403u);
}

TEST(PageAnswer, EveryAnswerCarriesTheSecurityHeaders) {
  const Page page = loadedPage();
  for (const char* target : {"/", "/xterm/xterm.css", "/nothing"}) {
    const Response* answer = page.answer({"GET", target, {"localhost:8080"}, {}, false});
    ASSERT_NE(answer, nullptr);
    std::map<std::string, std::string> headers(answer->headers.begin(), answer->headers.end());
    EXPECT_NE(headers["Content-Security-Policy"].find("frame-ancestors 'none'"), std::string::npos)
        << target;
    EXPECT_EQ(headers["X-Content-Type-Options"], "nosniff") << target;
    EXPECT_EQ(headers["Referrer-Policy"], "no-referrer") << target;
    EXPECT_FALSE(headers["Cache-Control"].empty()) << target;
  }
}

TEST(PageAnswer, AFileIsServedAsItWasRead) {
  const Page page = loadedPage();
  const Response* answer = page.answer({"GET", "/xterm/xterm.js", {"localhost:8080"}, {}, false});
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->body, "node_modules/@xterm/xterm/lib/xterm.js");
}

TEST(PageLoad, AMissingFileIsNamed) {
  const auto page = Page::load("/nonexistent-folder", {"localhost:8080"});
  ASSERT_FALSE(page);
  EXPECT_NE(page.why().find("/nonexistent-folder/index.html"), std::string::npos) << page.why();
}

}  // namespace
