#include "platform/components/sqls/SQLTokenizer.h"

#include <sqlite3.h>

#include <cstring>

namespace nexa {

namespace {

bool IsNameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || IsDigit(c); }
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

class Scanner {
 public:
  explicit Scanner(const std::string& text) : fText(text) {}

  std::vector<SQLToken> Run() {
    std::vector<SQLToken> tokens;
    size_t i = 0;
    const size_t n = fText.size();
    while (true) {
      const size_t space = i;
      i = SkipBlanksAndComments(i);
      if (i >= n) break;
      SQLToken token{kSQLInvalid, i, i, space, VString()};
      i = ReadToken(i, token);
      token.end = i;
      tokens.push_back(std::move(token));
    }
    return tokens;
  }

 private:
  unsigned char At(size_t i) const { return i < fText.size() ? static_cast<unsigned char>(fText[i]) : 0; }

  size_t SkipBlanksAndComments(size_t i) const {
    const size_t n = fText.size();
    while (i < n) {
      if (IsBlank(At(i))) {
        ++i;
      } else if (At(i) == '-' && At(i + 1) == '-') {
        // Methods join the lines of a block with returns: a return ends a comment as well.
        while (i < n && At(i) != '\n' && At(i) != '\r') ++i;
      } else if (At(i) == '/' && At(i + 1) == '*') {
        size_t close = fText.find("*/", i + 2);
        i = close == std::string::npos ? n : close + 2;
      } else {
        break;
      }
    }
    return i;
  }

  // Past the closing character of a quoted part that a doubled closing character escapes;
  // npos when it never closes.
  size_t SkipQuoted(size_t i, char close) const {
    for (size_t j = i + 1; j < fText.size(); ++j) {
      if (fText[j] != close) continue;
      if (j + 1 < fText.size() && fText[j + 1] == close) {
        ++j;
        continue;
      }
      return j + 1;
    }
    return std::string::npos;
  }

  size_t ReadName(size_t i, bool digitFirst) const {
    if (!(digitFirst ? IsNameChar(At(i)) : IsNameStart(At(i)))) return i;
    while (IsNameChar(At(i))) ++i;
    return i;
  }

  // "[...]" from i, with "]]" standing for "]"; the inside into out. npos when unterminated.
  size_t ReadBracketed(size_t i, std::string& out) const {
    out.clear();
    for (size_t j = i + 1; j < fText.size(); ++j) {
      if (fText[j] != ']') {
        out += fText[j];
        continue;
      }
      if (j + 1 < fText.size() && fText[j + 1] == ']') {
        out += ']';
        ++j;
        continue;
      }
      return j + 1;
    }
    return std::string::npos;
  }

  // The name after a table name and its point: bracketed or plain. npos when there is none.
  size_t ReadFieldPart(size_t i, std::string& out) const {
    if (At(i) == '[') return ReadBracketed(i, out);
    size_t end = ReadName(i, false);
    if (end == i) return std::string::npos;
    out = fText.substr(i, end - i);
    return end;
  }

  // A reference from i (after its ":" or "<<"); npos when none stands there.
  size_t ReadReference(size_t i, VString& out) const {
    if (At(i) == '$') {
      size_t end = ReadName(i + 1, true);
      if (end == i + 1) return std::string::npos;
      out = VString(std::string_view(fText).substr(i, end - i));
      return end;
    }
    if (At(i) == '<' && At(i + 1) == '>') {
      size_t end = ReadName(i + 2, false);
      if (end == i + 2) return std::string::npos;
      out = VString(std::string_view(fText).substr(i, end - i));
      return end;
    }
    std::string table;
    size_t end;
    if (At(i) == '[') {
      end = ReadBracketed(i, table);
      if (end == std::string::npos || table.empty()) return std::string::npos;
      // "[Table]Field", "[Table].Field", "[Table].[Field]"; alone it names a variable.
      size_t fieldStart = At(end) == '.' ? end + 1 : end;
      if (At(end) == '.' || IsNameStart(At(end))) {
        std::string field;
        size_t fieldEnd = ReadFieldPart(fieldStart, field);
        if (fieldEnd == std::string::npos || field.empty()) return std::string::npos;
        out = VString(("[" + table + "]" + field).c_str());
        return fieldEnd;
      }
      out = VString(table.c_str());
      return end;
    }
    end = ReadName(i, false);
    if (end == i) return std::string::npos;
    table = fText.substr(i, end - i);
    if (At(end) == '.' && (At(end + 1) == '[' || IsNameStart(At(end + 1)))) {
      std::string field;
      size_t fieldEnd = ReadFieldPart(end + 1, field);
      if (fieldEnd == std::string::npos || field.empty()) return std::string::npos;
      out = VString(("[" + table + "]" + field).c_str());
      return fieldEnd;
    }
    out = VString(table.c_str());
    return end;
  }

  size_t ReadToken(size_t i, SQLToken& token) const {
    const size_t n = fText.size();
    const unsigned char c = At(i);
    auto quoted = [&](char close, SQLTokenKind kind) {
      size_t end = SkipQuoted(i, close);
      token.kind = end == std::string::npos ? kSQLInvalid : kind;
      return end == std::string::npos ? n : end;
    };
    switch (c) {
      case '\'': return quoted('\'', kSQLString);
      case '"': return quoted('"', kSQLQuoted);
      case '`': return quoted('`', kSQLQuoted);
      case '[': {
        std::string inside;
        size_t end = ReadBracketed(i, inside);
        token.kind = end == std::string::npos ? kSQLInvalid : kSQLQuoted;
        return end == std::string::npos ? n : end;
      }
      case '(': token.kind = kSQLOpen; return i + 1;
      case ')': token.kind = kSQLClose; return i + 1;
      case ',': token.kind = kSQLComma; return i + 1;
      case ';': token.kind = kSQLSemicolon; return i + 1;
      case '{': token.kind = kSQLBraceOpen; return i + 1;
      case '}': token.kind = kSQLBraceClose; return i + 1;
      case ':': {
        size_t end = ReadReference(i + 1, token.reference);
        if (end == std::string::npos) {
          token.kind = kSQLInvalid;
          return i + 1;
        }
        token.kind = kSQLReference;
        return end;
      }
      case '?': {
        size_t j = i + 1;
        while (IsDigit(At(j))) ++j;
        token.kind = kSQLParameter;
        return j;
      }
      case '@':
      case '$': {
        size_t end = ReadName(i + 1, true);
        token.kind = end == i + 1 ? kSQLInvalid : kSQLParameter;
        return end == i + 1 ? i + 1 : end;
      }
      default: break;
    }
    if ((c == 'x' || c == 'X') && At(i + 1) == '\'') {
      size_t end = SkipQuoted(i + 1, '\'');
      token.kind = end == std::string::npos ? kSQLInvalid : kSQLBlob;
      return end == std::string::npos ? n : end;
    }
    if (IsDigit(c) || (c == '.' && IsDigit(At(i + 1)))) {
      size_t j = i + 1;
      while (j < n) {
        unsigned char d = At(j);
        if (IsNameChar(d) || d == '.') {
          ++j;
        } else if ((d == '+' || d == '-') && (At(j - 1) == 'e' || At(j - 1) == 'E') && !(At(i) == '0' && (At(i + 1) == 'x' || At(i + 1) == 'X'))) {
          ++j;
        } else {
          break;
        }
      }
      token.kind = kSQLNumber;
      return j;
    }
    if (IsNameStart(c)) {
      size_t j = i;
      while (IsNameChar(At(j)) || At(j) == '$') ++j;
      token.kind = kSQLWord;
      return j;
    }
    if (c == '.') {
      token.kind = kSQLDot;
      return i + 1;
    }
    if (c == '<' && At(i + 1) == '<') {
      VString name;
      size_t end = ReadReference(i + 2, name);
      if (end != std::string::npos && At(end) == '>' && At(end + 1) == '>') {
        token.kind = kSQLReference;
        token.reference = name;
        return end + 2;
      }
    }
    static const char* const kLong[] = {"->>", "||", "<=", ">=", "<>", "!=", "==", "<<", ">>", "->"};
    for (const char* op : kLong) {
      size_t len = std::strlen(op);
      if (fText.compare(i, len, op) == 0) {
        token.kind = kSQLOperator;
        return i + len;
      }
    }
    token.kind = std::strchr("+-*/%<>=&|~!", c) ? kSQLOperator : kSQLInvalid;
    // One whole UTF-8 character, so that a message never cuts one.
    size_t j = i + 1;
    while (j < n && (At(j) & 0xC0) == 0x80) ++j;
    return j;
  }

  const std::string& fText;
};

}  // namespace

bool IsSQLKeyword(const std::string& text, const SQLToken& token, const char* upper) {
  if (token.kind != kSQLWord) return false;
  const size_t length = token.end - token.start;
  if (std::strlen(upper) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    char c = text[token.start + i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

std::vector<SQLToken> TokenizeSQL(const std::string& text) { return Scanner(text).Run(); }

std::string SQLTokenText(const std::string& text, const SQLToken& token) {
  std::string raw = text.substr(token.start, token.end - token.start);
  if (token.kind != kSQLQuoted || raw.size() < 2) return raw;
  const char close = raw[0] == '[' ? ']' : raw[0];
  std::string out;
  for (size_t i = 1; i + 1 < raw.size(); ++i) {
    out += raw[i];
    if (raw[i] == close && raw[i + 1] == close && close != ']') ++i;
  }
  return out;
}

bool IsCompleteSQLStatement(const VString& text) { return sqlite3_complete(text.ToUTF8().c_str()) != 0; }

std::string QuoteSQLIdentifier(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string QuoteSQLIdentifier(const VString& name) { return QuoteSQLIdentifier(name.ToUTF8()); }

}  // namespace nexa
