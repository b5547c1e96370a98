#include "sql/SQLTextScanning.h"

#include <cstring>

using nexa::sLONG;
using nexa::UniChar;
using nexa::VString;

namespace {

bool InSet(UniChar c, const char* set) { return c < 128 && c != 0 && std::strchr(set, char(c)) != nullptr; }

bool IsNameUnit(UniChar c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

UniChar Last(const VString& text) { return text.IsEmpty() ? 0 : text[text.GetLength() - 1]; }

void DropLast(VString& text, sLONG count = 1) { text.Truncate(std::max<sLONG>(0, text.GetLength() - count)); }

// A name read backwards off the end: bracketed ("]" ... "[" preceded by one of `openers`, "]]"
// for "]") or made of letters, digits and "_". False when a bracketed name is broken.
bool TakeNameBackwards(VString& text, VString& out, const char* openers) {
  out.Clear();
  if (Last(text) == u']') {
    DropLast(text);
    VString reversed;
    while (true) {
      if (text.IsEmpty()) return false;
      const UniChar c = Last(text);
      if (c == u']') {
        if (text.GetLength() >= 2 && text[text.GetLength() - 2] == u']') {
          reversed.AppendUniChar(u']');
          DropLast(text, 2);
          continue;
        }
        return false;
      }
      if (c == u'[' && text.GetLength() >= 2 && InSet(text[text.GetLength() - 2], openers)) {
        DropLast(text);
        break;
      }
      reversed.AppendUniChar(c);
      DropLast(text);
    }
    for (sLONG i = reversed.GetLength() - 1; i >= 0; --i) out.AppendUniChar(reversed[i]);
    return true;
  }
  sLONG start = text.GetLength();
  while (start > 0 && IsNameUnit(text[start - 1])) --start;
  text.GetSubString(start + 1, text.GetLength() - start, out);
  text.Truncate(start);
  return true;
}

}  // namespace

void TrimTrailing(VString& text, const char* set) {
  sLONG end = text.GetLength();
  while (end > 0 && InSet(text[end - 1], set)) --end;
  text.Truncate(end);
}

void TrimLeading(VString& text, const char* set) {
  sLONG start = 0;
  while (start < text.GetLength() && InSet(text[start], set)) ++start;
  if (start > 0) text = text.GetSubString(start + 1, text.GetLength() - start);
}

void CopyQuoted(VString& source, VString& destination, UniChar closing) {
  sLONG i = 0;
  for (; i < source.GetLength(); ++i) {
    const UniChar c = source[i];
    destination.AppendUniChar(c);
    if (c != closing) continue;
    if (i + 1 < source.GetLength() && source[i + 1] == closing) {
      destination.AppendUniChar(closing);
      ++i;
      continue;
    }
    ++i;
    break;
  }
  source = source.GetSubString(i + 1, source.GetLength() - i);
}

nexa::VError SplitSQLStatements(VString& text, std::vector<VString>& out) {
  VString statement;
  bool building = false;
  while (!text.IsEmpty()) {
    if (!building) TrimLeading(text, "; \t\r\n");
    if (text.IsEmpty()) break;
    const UniChar c = text[0];
    text = text.GetSubString(2, text.GetLength() - 1);
    if (c == u';') {
      if (building) out.push_back(statement);
      statement.Clear();
      building = false;
      continue;
    }
    building = true;
    statement.AppendUniChar(c);
    if (c == u'\'') CopyQuoted(text, statement, u'\'');
    if (c == u'[') CopyQuoted(text, statement, u']');
  }
  if (building) out.push_back(statement);
  return nexa::VE_OK;
}

bool TakeAngleReference(VString& text, VString& out) {
  const sLONG n = text.GetLength();
  if (n < 5 || text[n - 1] != u'>' || text[n - 2] != u'>') return false;
  sLONG i = n - 3;
  while (i >= 0 && text[i] != u'<') --i;
  if (i < 1 || text[i - 1] != u'<') return false;
  VString name = text.GetSubString(i + 2, n - 3 - i);
  text.Truncate(i - 1);
  if (name.GetLength() >= 2 && name[0] == u'[' && Last(name) == u']') name = name.GetSubString(2, name.GetLength() - 2);
  out = name;
  return true;
}

bool TakeColonReference(VString& text, VString& out) {
  VString name;
  if (!TakeNameBackwards(text, name, ":.") || name.IsEmpty() || text.IsEmpty()) return false;
  const UniChar before = Last(text);
  DropLast(text);
  if (before == u':') {
    out = name;
    return true;
  }
  if (before == u'$') {
    if (Last(text) != u':') return false;
    DropLast(text);
    out = VString("$");
    out.AppendString(name);
    return true;
  }
  if (before == u']') {
    // ":[Table]field", the engine's own form of a field.
    text.AppendUniChar(u']');
    VString table;
    if (!TakeNameBackwards(text, table, ":") || table.IsEmpty() || Last(text) != u':') return false;
    DropLast(text);
    out = VString("[");
    out.AppendString(table).AppendUniChar(u']').AppendString(name);
    return true;
  }
  if (before != u'.') return false;
  VString table;
  if (!TakeNameBackwards(text, table, ":") || table.IsEmpty() || Last(text) != u':') return false;
  DropLast(text);
  out = table;
  out.AppendUniChar(u'.').AppendString(name);
  return true;
}

bool TakeTrailingInto(VString& text) {
  const sLONG n = text.GetLength();
  if (n <= 4 || !InSet(text[n - 5], " \t\n\r")) return false;
  const char* word = "INTO";
  for (sLONG i = 0; i < 4; ++i) {
    UniChar c = text[n - 4 + i];
    if (c >= u'a' && c <= u'z') c = UniChar(c - u'a' + u'A');
    if (c != UniChar(word[i])) return false;
  }
  text.Truncate(n - 4);
  return true;
}

nexa::VError ExtractIntoItems(VString& statement, std::vector<VString>& out) {
  out.clear();
  TrimTrailing(statement, "; \t\n\r");
  VString copy = statement;
  std::vector<VString> items;
  while (true) {
    VString reference;
    const bool taken = Last(copy) == u'>' ? TakeAngleReference(copy, reference) : TakeColonReference(copy, reference);
    if (!taken) return nexa::VE_OK;
    items.insert(items.begin(), reference);
    TrimTrailing(copy, " \t\n\r");
    if (TakeTrailingInto(copy)) {
      statement.Truncate(copy.GetLength());
      out = std::move(items);
      return nexa::VE_OK;
    }
    if (Last(copy) != u',') return nexa::VE_OK;
    DropLast(copy);
    TrimTrailing(copy, " \t\n\r");
  }
}
