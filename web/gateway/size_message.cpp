#include "size_message.hpp"

#include <nlohmann/json.hpp>

namespace {

std::optional<int> member(const nlohmann::json& object, const char* name, int most) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_number_integer()) return std::nullopt;
  const auto value = found->get<std::int64_t>();
  if (value < 1 || value > most) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

std::optional<TerminalSize> parseSize(std::string_view text) {
  // No exceptions: a message that is not JSON parses to a discarded value.
  const auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object() || value.size() != 2) return std::nullopt;
  const auto cols = member(value, "cols", kMaxCols);
  const auto rows = member(value, "rows", kMaxRows);
  if (!cols || !rows) return std::nullopt;
  return TerminalSize{*cols, *rows};
}
