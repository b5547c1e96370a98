#include "platform/fundus/VRegexMatcher.h"

#include <unicode/uregex.h>

namespace nexa {

VRegexMatcher* VRegexMatcher::Create(const VString& pattern, VError* outError) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError where;
  URegularExpression* regex = uregex_open(pattern.GetCPointer(), pattern.GetLength(), 0, &where, &status);
  if (U_FAILURE(status) || !regex) {
    if (regex) uregex_close(regex);
    if (outError) *outError = VE_INVALID_PARAMETER;
    return nullptr;
  }
  if (outError) *outError = VE_OK;
  return new VRegexMatcher(pattern, regex);
}

VRegexMatcher::~VRegexMatcher() { uregex_close(fRegex); }

sLONG VRegexMatcher::GetGroupCount() const {
  UErrorCode status = U_ZERO_ERROR;
  sLONG count = uregex_groupCount(fRegex, &status);
  return U_SUCCESS(status) ? count : 0;
}

bool VRegexMatcher::MatchesAll(const VString& text) {
  UErrorCode status = U_ZERO_ERROR;
  uregex_setText(fRegex, text.GetCPointer(), text.GetLength(), &status);
  bool matched = U_SUCCESS(status) && uregex_matches(fRegex, 0, &status);
  // The matcher must not keep a pointer into a text that may go away.
  uregex_setText(fRegex, u"", 0, &status);
  return matched && U_SUCCESS(status);
}

bool VRegexMatcher::Find(const VString& text, sLONG start, bool searchAhead,
                         std::vector<std::pair<sLONG, sLONG>>& out) {
  out.clear();
  if (start < 1) start = 1;
  if (start > text.GetLength() + 1) return false;
  UErrorCode status = U_ZERO_ERROR;
  uregex_setText(fRegex, text.GetCPointer(), text.GetLength(), &status);
  bool matched = U_SUCCESS(status) && (searchAhead ? uregex_find(fRegex, start - 1, &status)
                                                   : uregex_lookingAt(fRegex, start - 1, &status));
  if (matched && U_SUCCESS(status)) {
    const sLONG groups = GetGroupCount();
    for (sLONG g = 0; g <= groups; ++g) {
      const int32_t from = uregex_start(fRegex, g, &status);
      const int32_t to = uregex_end(fRegex, g, &status);
      if (U_FAILURE(status)) break;
      out.emplace_back(from < 0 ? 0 : from + 1, from < 0 ? 0 : to - from);
    }
  }
  UErrorCode reset = U_ZERO_ERROR;
  uregex_setText(fRegex, u"", 0, &reset);
  return matched && U_SUCCESS(status);
}

}  // namespace nexa
