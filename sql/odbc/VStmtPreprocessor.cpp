#include "sql/odbc/VStmtPreprocessor.h"

#include <string>

using nexa::sLONG;
using nexa::sWORD;
using nexa::UniChar;
using nexa::VString;

namespace {

// Characters that end a name: digits (1-10) and "." (11) only as its first character.
const std::u16string kStopSet = u"0123456789.:<>+-/*=;,^()~|&!?%\"'\\";
constexpr sLONG kColonPosition = 12;

bool InStopSet(UniChar c, sLONG searchStart) {
  const size_t at = kStopSet.find(c, size_t(searchStart - 1));
  return at != std::u16string::npos;
}

bool IsWhite(UniChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 160; }

std::u16string Trimmed(const std::u16string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsWhite(s[a])) ++a;
  while (b > a && IsWhite(s[b - 1])) --b;
  return s.substr(a, b - a);
}

std::u16string Unbracketed(std::u16string s) {
  if (s.size() >= 2 && s.front() == u'[' && s.back() == u']') return s.substr(1, s.size() - 2);
  return s;
}

}  // namespace

VString StmtReference::BindingName() const {
  if (!isVariable) return name;
  VString out(scope == 0 ? "$" : (scope == 2 ? "<>" : ""));
  out.AppendString(name);
  return out;
}

VStmtPreprocessor::VStmtPreprocessor(const VString& statement, std::function<bool(const VString&)> fieldExists)
    : fInput(statement), fFieldExists(std::move(fieldExists)) {}

void VStmtPreprocessor::StripComments() {
  const std::u16string in(fInput.GetCPointer(), size_t(fInput.GetLength()));
  std::u16string out;
  UniChar closing = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    const UniChar c = in[i];
    if (closing) {
      out.push_back(c);
      if (c == closing) closing = 0;
      continue;
    }
    if (c == u'"' || c == u'\'') closing = c;
    else if (c == u'(') closing = u')';
    else if (c == u'[') closing = u']';
    if (c == u'/' && i + 1 < in.size() && in[i + 1] == u'*') {
      const size_t end = in.find(u"*/", i + 1);
      if (end == std::u16string::npos) break;
      i = end + 1;
      continue;
    }
    if (c == u'/' && i + 1 < in.size() && in[i + 1] == u'/') {
      size_t end = i + 2;
      while (end < in.size() && in[end] != 10 && in[end] != 13) ++end;
      i = end;  // the line end goes with the comment
      continue;
    }
    out.push_back(c);
  }
  fInput = VString(out.data(), sLONG(out.size()));
}

sWORD VStmtPreprocessor::Tokenize() {
  const std::u16string in(fInput.GetCPointer(), size_t(fInput.GetLength()));
  const sLONG n = sLONG(in.size());
  std::u16string out;
  fReferences.clear();
  UniChar quote = 0;
  for (sLONG i = 0; i < n;) {
    const UniChar c = in[size_t(i)];
    if (c == u'\\') {
      out.push_back(c);
      if (i + 1 < n) out.push_back(in[size_t(i + 1)]);
      i += 2;
      continue;
    }
    if (quote) {
      out.push_back(c);
      if (c == quote) quote = 0;
      ++i;
      continue;
    }
    if (c == 160) {
      out.push_back(u' ');
      ++i;
      continue;
    }
    if (c == u'"' || c == u'\'') {
      out.push_back(c);
      quote = c;
      ++i;
      continue;
    }
    if (c == u':' && i < n - 2) {
      StmtReference reference;
      const sLONG last = ParseReference(i + 1, reference);
      if (last > 0) {
        fReferences.push_back(std::move(reference));
        out.push_back(u'?');
        i = last + 1;
        continue;
      }
    }
    if (c == u'<' && i + 1 < n && in[size_t(i + 1)] == u'<' && in.find(u">>", size_t(i + 3)) != std::u16string::npos) {
      StmtReference reference;
      const sLONG last = ParseReference(i + 2, reference);
      if (last > 0 && last + 2 < n && in[size_t(last + 1)] == u'>' && in[size_t(last + 2)] == u'>') {
        fReferences.push_back(std::move(reference));
        out.push_back(u'?');
        i = last + 3;
        continue;
      }
    }
    out.push_back(c);
    ++i;
  }
  fOutput = VString(out.data(), sLONG(out.size()));
  fCursor = 0;
  return 0;
}

sLONG VStmtPreprocessor::ParseReference(sLONG start, StmtReference& out) {
  const std::u16string in(fInput.GetCPointer(), size_t(fInput.GetLength()));
  const sLONG n = sLONG(in.size());
  out = StmtReference();
  sLONG p = start;
  const bool bracketed = p < n && in[size_t(p)] == u'[';
  if (bracketed) ++p;
  if (p + 1 < n && in[size_t(p)] == u'-' && in[size_t(p + 1)] == u'>' && start < n - 2) p += 2;
  if (p >= n) return -100;
  bool field = false;
  if (in[size_t(p)] == u'$') {
    out.scope = 0;
    ++p;
  } else if (in[size_t(p)] == u'<') {
    out.scope = 2;
    p += 2;
  } else if (in[size_t(p)] == u'[') {
    field = true;
  } else {
    out.scope = 1;
  }

  std::u16string name;
  sLONG depth = bracketed ? 1 : 0, count = 0, highest = depth, searchStart = 1, last = -1;
  bool first = true;
  for (sLONG i = p; i < n; ++i) {
    const UniChar c = in[size_t(i)];
    if (c < 32) break;
    if (c == u' ' && depth == 0) break;
    if (InStopSet(c, searchStart)) break;
    if (depth > 0) ++count;
    if (c == u']') --depth;
    if (c == u'[') {
      ++depth;
      count = 0;
      if (depth > highest) highest = depth;
    }
    if (c == u'.') {
      field = true;
      --searchStart;  // a second "." ends the name
    }
    name.push_back(c);
    last = i;
    if (first) {
      first = false;
      searchStart = kColonPosition;
    }
  }
  name = Trimmed(name);
  if (bracketed) {
    if (count == sLONG(name.size())) {
      if (!name.empty()) name.pop_back();  // the closing "]"
    } else {
      field = true;
      if (highest == 1) name.insert(name.begin(), u'[');
      else if (!name.empty()) name.pop_back();
    }
  }
  if (name.empty() || last < 0) return -100;

  if (field) {
    std::u16string table, column;
    if (name[0] == u'[') {
      const size_t close = name.find(u']');
      if (close == std::u16string::npos) return -100;
      table = name.substr(1, close - 1);
      column = name.substr(close + 1);
      if (!column.empty() && column[0] == u'.') column.erase(0, 1);
    } else {
      const size_t dot = name.find(u'.');
      if (dot == std::u16string::npos) return -100;
      table = name.substr(0, dot);
      column = name.substr(dot + 1);
    }
    column = Unbracketed(column);
    if (table.empty() || column.empty()) return -100;
    std::u16string normal = u"[" + table + u"]" + column;
    out.isVariable = false;
    out.name = VString(normal.data(), sLONG(normal.size()));
    if (fFieldExists && !fFieldExists(out.name)) return -100;
    return last;
  }
  if (name.size() > 31) name.resize(31);
  out.isVariable = true;
  out.name = VString(name.data(), sLONG(name.size()));
  return last;
}
