#include "design/methodeditor/VSQLSyntaxServices.h"

#include <algorithm>
#include <cctype>
#include <string>

#include <unicode/uchar.h>

#include "language/interpreter/TokenLine.h"

using namespace nexa;

namespace {

const char* const kKeywords[] = {
    "ADD",    "ALL",     "ALTER",  "AND",     "ANY",    "AS",     "ASC",      "BETWEEN", "BY",      "CASE",
    "CREATE", "CROSS",   "DELETE", "DESC",    "DISTINCT", "DROP", "ELSE",     "END",     "EXISTS",  "FROM",
    "FULL",   "GROUP",   "HAVING", "IN",      "INDEX",  "INNER",  "INSERT",   "INTO",    "IS",      "JOIN",
    "KEY",    "LEFT",    "LIKE",   "LIMIT",   "NOT",    "NULL",   "OFFSET",   "ON",      "OR",      "ORDER",
    "OUTER",  "PRIMARY", "RIGHT",  "SCHEMA",  "SELECT", "SET",    "TABLE",    "THEN",    "UNION",   "UNIQUE",
    "UPDATE", "VALUES",  "VIEW",   "WHEN",    "WHERE",  "WITH"};
const char* const kFunctions[] = {"ABS",   "AVG",    "CAST",   "COALESCE", "CONCAT", "COUNT", "CURRENT_DATE",
                                  "LENGTH", "LOWER", "LTRIM",  "MAX",      "MIN",    "MOD",   "NULLIF",
                                  "ROUND",  "RTRIM", "SUBSTRING", "SUM",   "TRIM",   "UPPER"};

template <size_t N>
bool IsOneOf(const std::string& word, const char* const (&list)[N]) {
  return std::any_of(std::begin(list), std::end(list), [&](const char* k) { return word == k; });
}

bool IsNameStart(UniChar c) { return c == u'_' || u_isalpha(UChar32(c)); }
bool IsNameChar(UniChar c) { return c == u'_' || u_isalnum(UChar32(c)); }

}  // namespace

VSQLSyntaxServices& VSQLSyntaxServices::Get() {
  static VSQLSyntaxServices services;
  return services;
}

void VSQLSyntaxServices::ColorizeLine(ICodeEditorDocument& document, sLONG line) {
  if (document.GetLineKind(line) != VLegacyLanguageSyntax::kSQLLineKind) return;
  VString text;
  document.GetLineText(line, text);
  const sLONG length = text.GetLength();
  sLONG at = 0;
  while (at < length) {
    const UniChar c = text[at];
    sLONG end = at + 1;
    sLONG style = kNormal;
    if (c == u'\'') {
      // A doubled quote stays inside the string; an open one runs to the line's end.
      while (end < length) {
        if (text[end] != u'\'') {
          ++end;
        } else if (end + 1 < length && text[end + 1] == u'\'') {
          end += 2;
        } else {
          ++end;
          break;
        }
      }
      style = kString;
    } else if (c == u'-' && at + 1 < length && text[at + 1] == u'-') {
      end = length;  // a comment
    } else if (c == u'<' && at + 1 < length && text[at + 1] == u'<') {
      const sLONG close = sLONG(text.View().find(u">>", size_t(at + 2)));
      end = close < 0 ? length : close + 2;
      style = kMethodValue;
    } else if (c == u':' && at + 1 < length && (text[at + 1] == u'$' || text[at + 1] == u'[' || IsNameStart(text[at + 1]))) {
      end = at + 2;
      if (text[at + 1] == u'[') {
        while (end < length && text[end - 1] != u']') ++end;
      }
      while (end < length && (IsNameChar(text[end]) || text[end] == u'[' || text[end] == u']')) ++end;
      style = kMethodValue;
    } else if (u_isdigit(UChar32(c))) {
      while (end < length && (u_isdigit(UChar32(text[end])) || text[end] == u'.')) ++end;
      style = kNumber;
    } else if (c == u'[' || c == u'"' || c == u'`') {
      const UniChar close = c == u'[' ? u']' : c;
      while (end < length && text[end] != close) ++end;
      end = std::min(end + 1, length);
      style = kName;
    } else if (IsNameStart(c)) {
      while (end < length && IsNameChar(text[end])) ++end;
      std::string word = text.GetSubString(at + 1, end - at).ToUTF8();
      std::transform(word.begin(), word.end(), word.begin(), [](unsigned char ch) { return char(std::toupper(ch)); });
      style = IsOneOf(word, kKeywords) ? kKeyword : IsOneOf(word, kFunctions) ? kFunction : kName;
    } else if (c == u'=' || c == u'<' || c == u'>' || c == u'!') {
      while (end < length && (text[end] == u'=' || text[end] == u'>')) ++end;
      style = kComparison;
    }
    document.SetRunStyle(line, at, end, uBYTE(style));
    at = end;
  }
}
