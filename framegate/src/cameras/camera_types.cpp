#include "camera_types.h"

#include <string_view>

namespace framegate {
namespace {

// Case-sensitive substring rules, all tried in order; a later match overrides
// an earlier one. `alsoNeedle`, when present too, selects `typeIfAlso`.
struct Rule {
  std::string_view needle;
  int type;
  std::string_view alsoNeedle = {};
  int typeIfAlso = 0;
};

constexpr Rule kRules[] = {
    {"5K72", 1}, {"LYN", 1, "1024", 5}, {"JUV", 1},  {"QEM", 1},
    {"6R38", 2}, {"8W36", 3},           {"947M", 4}, {"1024", 5, "ZO", 6},
};

}  // namespace

Classification classify(const ModuleNo& moduleNo) {
  const std::string_view all(moduleNo.data(), moduleNo.size());
  const std::string_view text = all.substr(0, all.find('\0'));
  const auto contains = [text](std::string_view needle) { return text.find(needle) != std::string_view::npos; };
  int type = 0;
  for (const Rule& rule : kRules) {
    if (!contains(rule.needle)) continue;
    type = !rule.alsoNeedle.empty() && contains(rule.alsoNeedle) ? rule.typeIfAlso : rule.type;
  }
  return {type, kTimingClassOfType[static_cast<std::size_t>(type)]};
}

bool hasEepromFlag(int cameraType, const ModuleNo& moduleNo) {
  if (cameraType != 1) return false;
  bool flag = false;
  // Scans all 14 characters from the end, NULs included.
  for (auto c = moduleNo.rbegin(); c != moduleNo.rend(); ++c) {
    if (*c == '\0' || *c == ' ') continue;
    if (*c != 'E') break;
    flag = true;
  }
  return flag;
}

}  // namespace framegate
