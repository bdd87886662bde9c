// A page folder as the gateway expects it, each file holding its own name: the page's files and
// xterm.js's from node_modules, which the web stage installs later than these tests run.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

class PageFolder {
 public:
  PageFolder() {
    for (const char* name :
         {"index.html", "trapwalk.js", "trapwalk.css", "favicon.svg",
          "node_modules/@xterm/xterm/lib/xterm.js", "node_modules/@xterm/xterm/css/xterm.css",
          "node_modules/@xterm/addon-fit/lib/addon-fit.js"}) {
      const auto path = root_ / name;
      std::filesystem::create_directories(path.parent_path());
      std::ofstream(path) << name;
    }
  }
  ~PageFolder() { std::filesystem::remove_all(root_); }
  PageFolder(const PageFolder&) = delete;
  PageFolder& operator=(const PageFolder&) = delete;
  std::string path() const { return root_.string(); }

 private:
  static int next() {
    static std::atomic<int> count{0};
    return count++;
  }
  std::filesystem::path root_ =
      std::filesystem::temp_directory_path() /
      ("trapwalk-page-" + std::to_string(::getpid()) + "-" + std::to_string(next()));
};
