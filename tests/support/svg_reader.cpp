#include "svg_reader.hpp"

#include <expat.h>
#include <gtest/gtest.h>

#include <charconv>
#include <memory>

namespace {

struct Reading {
  SvgPicture picture;
  std::vector<std::string> groups{""};
  std::string* text = nullptr;  // the character data being gathered, if any
};

const char* attribute(const XML_Char** attributes, std::string_view name) {
  for (int k = 0; attributes[k]; k += 2)
    if (name == attributes[k]) return attributes[k + 1];
  return nullptr;
}

void XMLCALL start(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& r = *static_cast<Reading*>(data);
  const std::string_view element = name;
  if (r.picture.root.empty()) r.picture.root = element;
  if (element == "g") {
    const char* id = attribute(attributes, "id");
    if (!id) id = attribute(attributes, "class");
    r.groups.push_back(id ? id : r.groups.back());
  } else if (element == "path") {
    const char* d = attribute(attributes, "d");
    if (d) r.picture.paths[r.groups.back()].push_back(d);
  } else if (element == "title") {
    r.text = &r.picture.title;
  } else if (element == "text") {
    const char* id = attribute(attributes, "id");
    auto& texts = r.picture.texts[id ? id : r.groups.back()];
    texts.push_back({""});
    r.text = &texts.back().text;
  }
}

void XMLCALL end(void* data, const XML_Char* name) {
  auto& r = *static_cast<Reading*>(data);
  const std::string_view element = name;
  if (element == "g") r.groups.pop_back();
  if (element == "title" || element == "text") r.text = nullptr;
}

void XMLCALL characters(void* data, const XML_Char* s, int length) {
  auto& r = *static_cast<Reading*>(data);
  if (r.text) r.text->append(s, static_cast<std::size_t>(length));
}

}  // namespace

SvgPicture readSvg(const std::string& svg) {
  const std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate("UTF-8"),
                                                                       XML_ParserFree);
  Reading reading;
  XML_SetUserData(parser.get(), &reading);
  XML_SetElementHandler(parser.get(), start, end);
  XML_SetCharacterDataHandler(parser.get(), characters);
  if (XML_Parse(parser.get(), svg.data(), static_cast<int>(svg.size()), XML_TRUE) != XML_STATUS_OK)
    reading.picture.error = std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) +
                            " at line " + std::to_string(XML_GetCurrentLineNumber(parser.get()));
  return reading.picture;
}

std::vector<std::vector<Point>> polylines(const std::string& d) {
  std::vector<std::vector<Point>> lines;
  Point at{0, 0};
  const char* p = d.data();
  const char* const end = p + d.size();
  auto number = [&]() {
    while (p < end && *p == ' ') ++p;
    std::int64_t value = 0;
    const auto [next, error] = std::from_chars(p, end, value);
    if (error != std::errc())
      throw std::runtime_error("no number at '" + std::string(p, end) + "'");
    p = next;
    return value;
  };
  try {
    while (p < end) {
      const char command = *p++;
      if (command == 'M' || command == 'm') {
        const std::int64_t x = number(), y = number();
        at = command == 'M' ? Point{x, y} : Point{at.x + x, at.y + y};
        lines.push_back({at});
        continue;
      }
      if (lines.empty()) throw std::runtime_error("a line before the first move");
      if (command == 'h') {
        at.x += number();
      } else if (command == 'v') {
        at.y += number();
      } else if (command == 'l') {
        at.x += number();
        at.y += number();
      } else if (command == 'z') {
        at = lines.back().front();
      } else {
        throw std::runtime_error(std::string("unexpected command '") + command + "'");
      }
      lines.back().push_back(at);
    }
  } catch (const std::runtime_error& e) {
    ADD_FAILURE() << e.what() << " in path data \"" << d.substr(0, 200) << "\"";
    return {};
  }
  return lines;
}
