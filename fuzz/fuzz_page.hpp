// The page as the gateway's fuzz targets load it: its files hold their own names, in a folder
// made once and removed when the target ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "fuzz_check.hpp"
#include "page.hpp"

inline Page makePage(const std::set<std::string>& hosts) {
  struct Folder {
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("fuzz-page-" + std::to_string(::getpid()));
    Folder() {
      for (const char* name :
           {"index.html", "trapwalk.js", "trapwalk.css", "favicon.svg",
            "node_modules/@xterm/xterm/lib/xterm.js", "node_modules/@xterm/xterm/css/xterm.css",
            "node_modules/@xterm/addon-fit/lib/addon-fit.js"}) {
        std::filesystem::create_directories((root / name).parent_path());
        std::ofstream(root / name) << name;
      }
    }
    ~Folder() { std::filesystem::remove_all(root); }
  };
  static const Folder folder;
  auto page = Page::load(folder.root.string(), hosts);
  check(static_cast<bool>(page), "the page loads");
  return std::move(*page);
}
