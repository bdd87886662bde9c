// Reads back a picture that trapwalk-level render wrote, with expat: whether it is well-formed
// XML, the path data under each named group, and the texts.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Point {
  std::int64_t x, y;
  auto operator<=>(const Point&) const = default;
};

struct SvgText {
  std::string text;
};

struct SvgPicture {
  // Empty when the text is well-formed XML; else expat's reason and where.
  std::string error;
  std::string root;  // the name of the root element
  std::string title;
  // The d attribute of every <path>, in document order, under the id (or else the class) of the
  // nearest <g> that has one.
  std::map<std::string, std::vector<std::string>> paths;
  // Every <text> by its own id, or else by the name its paths would have.
  std::map<std::string, std::vector<SvgText>> texts;
};

SvgPicture readSvg(const std::string& svg);

// The polylines of path data made of M, m, h, v, l and z with whole numbers: a move starts a new
// one, z goes back to where it started.
// Anything else in the data fails the test that reads it and gives no polylines.
std::vector<std::vector<Point>> polylines(const std::string& d);
