#include "reports/LabelPatterns.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/base/VQzLocalizationManager.h"
#include "reports/labels/LabelDocument.h"

using namespace nexa;

namespace {

bool LpParseList(const nlohmann::json& list, std::vector<QzLabelPattern>& out) {
  if (!list.is_array()) return false;
  for (const auto& entry : list) {
    if (!entry.is_string()) return false;
    const std::string hex = entry.get<std::string>();
    if (hex.size() != 16 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    QzLabelPattern pattern{};
    for (size_t row = 0; row < 8; ++row) pattern[row] = uBYTE(std::strtoul(hex.substr(2 * row, 2).c_str(), nullptr, 16));
    out.push_back(pattern);
  }
  return true;
}

struct LpLists {
  std::vector<QzLabelPattern> list1300, list256;
  bool loaded = false;
};

LpLists& LpShipped() {
  static LpLists lists;
  if (!lists.loaded) {
    lists.loaded = true;
    ReadLabelPatternLists(GetApplicationResourcesFolder() + "/LabelPatterns.json", lists.list1300, lists.list256);
  }
  return lists;
}

}  // namespace

bool ReadLabelPatternLists(const std::string& path, std::vector<QzLabelPattern>& out1300,
                           std::vector<QzLabelPattern>& out256) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
  if (document.is_discarded() || !document.is_object() || !document.contains("1300") || !document.contains("256"))
    return false;
  std::vector<QzLabelPattern> a, b;
  if (!LpParseList(document["1300"], a) || !LpParseList(document["256"], b)) return false;
  out1300 = std::move(a);
  out256 = std::move(b);
  return true;
}

bool LoadLabelPatternLists(const std::string& path) {
  LpLists& lists = LpShipped();
  return ReadLabelPatternLists(path, lists.list1300, lists.list256);
}

const std::vector<QzLabelPattern>& GetLabelPatternList(sLONG id) {
  static const std::vector<QzLabelPattern> none;
  if (id == 1300) return LpShipped().list1300;
  if (id == 256) return LpShipped().list256;
  return none;
}

QzLabelPattern LabelPatternOfItem(sLONG item) {
  const std::vector<QzLabelPattern>& list = GetLabelPatternList(1300);
  const sLONG index = item <= 1 || item > kLabelPatternItems ? kLabelNonePatternIndex : item - 1;
  if (size_t(index) <= list.size()) return list[size_t(index - 1)];
  // Without the list every item is the "none" pattern.
  return kLabelNonePattern;
}

sLONG LabelItemOfPattern(const QzLabelPattern& pattern, sWORD color) {
  if (color < 0) return 1;
  const std::vector<QzLabelPattern>& list = GetLabelPatternList(256);
  const size_t count = std::min<size_t>(list.size(), kLabelPatternItems - 1);
  for (size_t i = 0; i < count; ++i)
    if (list[i] == pattern) return sLONG(2 + i);
  return 1;
}

sWORD LabelColorOfItem(sLONG item, bool foreground) {
  if (item < 1 || item > kLabelColorItems) return foreground ? 271 : 255;
  return sWORD(item + 255);
}
