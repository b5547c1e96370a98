#include "forms/render/ParamStringMerger.h"

#include <algorithm>
#include <vector>

using nexa::sLONG;
using nexa::VString;

namespace {

// The fields of a string: every ";" ends one while fewer than 49 are recorded; after the last
// ";" recorded the rest is one more field, even when empty.
std::vector<VString> Fields(const VString& text) {
  const VString s = text.GetLength() > ParamStringMerger::kMaxLength
                        ? text.GetSubString(1, ParamStringMerger::kMaxLength)
                        : text;
  std::vector<VString> fields;
  sLONG start = 1;
  for (sLONG i = 1; i <= s.GetLength() && sLONG(fields.size()) < ParamStringMerger::kMaxFields - 1; ++i) {
    if (s[i - 1] != ';') continue;
    fields.push_back(i > start ? s.GetSubString(start, i - start) : VString());
    start = i + 1;
  }
  fields.push_back(start <= s.GetLength() ? s.GetSubString(start, s.GetLength() - start + 1) : VString());
  return fields;
}

}  // namespace

ParamStringMerger::ParamStringMerger(const VString& base, const VString& override, VString& outResult) {
  outResult.Clear();
  if (override.IsEmpty()) return;
  const std::vector<VString> b = Fields(base), o = Fields(override);
  const size_t count = std::max(b.size(), o.size());
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) outResult += VString(";");
    if (i < o.size() && !o[i].IsEmpty())
      outResult += o[i];
    else if (i < b.size() && !b[i].IsEmpty())
      outResult += b[i];
  }
  if (outResult.GetLength() > kMaxLength) outResult = outResult.GetSubString(1, kMaxLength);
}
