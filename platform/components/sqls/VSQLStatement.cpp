#include "platform/components/sqls/VSQLStatement.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/SQLTokenizer.h"
#include "platform/components/sqls/VSQLMethodCall.h"

namespace nexa {

namespace {

// A token of the statement as it goes to SQLite: references replaced by their parameters.
struct OutToken {
  std::string space;  // blanks and comments before it
  std::string text;
  SQLTokenKind kind;
  size_t sourceStart;  // where it stood in the text, for messages
  size_t sourceEnd;
};

struct ParseFailure {
  std::string message;
  size_t start;
  size_t end;
};

bool Is(const OutToken& t, const char* upper) {
  if (t.kind != kSQLWord || t.text.size() != std::strlen(upper)) return false;
  for (size_t i = 0; i < t.text.size(); ++i) {
    char c = t.text[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

bool IsName(const OutToken& t) { return t.kind == kSQLWord || t.kind == kSQLQuoted; }

// The blanks before a token as SQLite gets them: comments become one space, since SQLite would
// read a comment that a return ends (as methods join lines) as going on to the end of the text.
std::string Blank(const std::string& space) {
  for (char c : space)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return " ";
  return space;
}

std::string Upper(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

class StatementReader {
 public:
  StatementReader(const std::string& text, const std::vector<SQLToken>& tokens, size_t first, size_t last)
      : fText(text), fTokens(tokens), fFirst(first), fLast(last) {}

  bool Read(VSQLStatement& out, ParseFailure& failure) {
    out.text = VString(std::string_view(fText).substr(fTokens[fFirst].start, fTokens[fLast - 1].end - fTokens[fFirst].start));
    if (!CheckTokens(failure)) return false;
    if (IsSQLKeyword(fText, fTokens[fFirst], "EXECUTE")) return ReadExecuteImmediate(out, failure);
    if (!Rewrite(out, failure)) return false;
    return ReadVerb(out, failure);
  }

 private:
  ParseFailure FailAt(const std::string& message, size_t index) const {
    const SQLToken& t = fTokens[std::min(index, fLast - 1)];
    return {message, t.start, t.end};
  }
  ParseFailure FailOut(const std::string& message, size_t index) const {
    const OutToken& t = fOut[std::min(index, fOut.size() - 1)];
    return {message, t.sourceStart, t.sourceEnd};
  }

  bool CheckTokens(ParseFailure& failure) const {
    for (size_t i = fFirst; i < fLast; ++i) {
      const SQLToken& t = fTokens[i];
      if (t.kind == kSQLInvalid) {
        const std::string raw = fText.substr(t.start, std::min<size_t>(t.end - t.start, 40));
        failure = FailAt(raw == ":" ? std::string("a variable or a field must follow \":\"")
                                    : "unrecognized token: \"" + raw + "\"",
                         i);
        return false;
      }
      if (t.kind == kSQLParameter) {
        failure = FailAt("parameters are written as references to variables or fields, such as :$name", i);
        return false;
      }
    }
    return true;
  }

  bool ReadExecuteImmediate(VSQLStatement& out, ParseFailure& failure) const {
    size_t i = fFirst + 1;
    if (i >= fLast || !IsSQLKeyword(fText, fTokens[i], "IMMEDIATE")) {
      failure = FailAt("EXECUTE must be followed by IMMEDIATE", i);
      return false;
    }
    ++i;
    if (i >= fLast || fTokens[i].kind != kSQLReference) {
      failure = FailAt("EXECUTE IMMEDIATE takes a variable that holds the text, such as :$text", i);
      return false;
    }
    if (i + 1 != fLast) {
      failure = FailAt("nothing may follow the variable of EXECUTE IMMEDIATE", i + 1);
      return false;
    }
    out.kind = kSQLKindExecuteImmediate;
    out.verb = kSQLExecuteImmediate;
    out.inputs.push_back(fTokens[i].reference);
    return true;
  }

  // Inputs become ?1, ?2...; the INTO clause of a query is taken out.
  bool Rewrite(VSQLStatement& out, ParseFailure& failure) {
    std::vector<bool> dropped(fLast - fFirst, false);
    const bool replicate = IsSQLKeyword(fText, fTokens[fFirst], "REPLICATE");
    sLONG depth = 0;
    for (size_t i = fFirst; i < fLast; ++i) {
      const SQLToken& t = fTokens[i];
      if (t.kind == kSQLOpen) ++depth;
      if (t.kind == kSQLClose) --depth;
      if (replicate && depth == 0 && IsSQLKeyword(fText, t, "LATEST")) {
        // LATEST [REMOTE] STAMP :ref names an output, not an input.
        size_t j = i + 1;
        if (j < fLast && IsSQLKeyword(fText, fTokens[j], "REMOTE")) ++j;
        if (j + 1 >= fLast || !IsSQLKeyword(fText, fTokens[j], "STAMP") || fTokens[j + 1].kind != kSQLReference ||
            !out.latestOutput.IsEmpty()) {
          failure = FailAt("LATEST STAMP takes one variable, such as :$latest", j);
          return false;
        }
        for (size_t k = i; k <= j + 1; ++k) dropped[k - fFirst] = true;
        out.latestOutput = fTokens[j + 1].reference;
        i = j + 1;
        continue;
      }
      if (depth != 0 || !IsSQLKeyword(fText, t, "INTO") || i + 1 >= fLast || fTokens[i + 1].kind != kSQLReference)
        continue;
      if (!out.outputs.empty()) {
        failure = FailAt("a statement has one INTO clause", i);
        return false;
      }
      dropped[i - fFirst] = true;
      size_t j = i + 1;
      while (true) {
        if (j >= fLast || fTokens[j].kind != kSQLReference) {
          failure = FailAt("a variable or a field must follow the comma of INTO", j);
          return false;
        }
        out.outputs.push_back(fTokens[j].reference);
        dropped[j - fFirst] = true;
        if (j + 1 < fLast && fTokens[j + 1].kind == kSQLComma) {
          dropped[j + 1 - fFirst] = true;
          j += 2;
          continue;
        }
        break;
      }
      i = j;
    }
    std::map<size_t, std::vector<OutToken>> calls;
    if (!ReadMethodCalls(dropped, calls, out.methodCalls, failure)) return false;
    for (size_t i = fFirst; i < fLast; ++i) {
      if (dropped[i - fFirst]) continue;
      const SQLToken& t = fTokens[i];
      if (auto call = calls.find(i); call != calls.end()) {
        call->second.front().space = fOut.empty() ? std::string() : Blank(fText.substr(t.spaceStart, t.start - t.spaceStart));
        for (OutToken& o : call->second) fOut.push_back(std::move(o));
        continue;
      }
      OutToken o{Blank(fText.substr(t.spaceStart, t.start - t.spaceStart)), fText.substr(t.start, t.end - t.start),
                 t.kind, t.start, t.end};
      if (t.kind == kSQLReference) {
        out.inputs.push_back(t.reference);
        o.text = "?" + std::to_string(out.inputs.size());
        o.kind = kSQLParameter;
      }
      if (fOut.empty()) o.space.clear();
      fOut.push_back(std::move(o));
    }
    return true;
  }

  // {FN Name(parameters) AS type} becomes qz_call('Name', kind[, parameters]): the tokens that
  // stand for the head of each call, by the index of its brace; the rest of the call's words
  // are dropped, its parameters and their parenthesis kept (calls may nest in them).
  bool ReadMethodCalls(std::vector<bool>& dropped, std::map<size_t, std::vector<OutToken>>& calls,
                       std::vector<VSQLStatement::MethodCall>& named, ParseFailure& failure) const {
    static const std::string kForm = "a method call is written {FN Name(parameters) AS type}";
    for (size_t i = fFirst; i < fLast; ++i) {
      const SQLToken& t = fTokens[i];
      if (t.kind == kSQLBraceClose && !dropped[i - fFirst]) {
        failure = FailAt("\"}\" closes no method call: " + kForm, i);
        return false;
      }
      if (t.kind != kSQLBraceOpen) continue;
      if (i + 3 >= fLast || !IsSQLKeyword(fText, fTokens[i + 1], "FN") ||
          (fTokens[i + 2].kind != kSQLWord && fTokens[i + 2].kind != kSQLQuoted) || fTokens[i + 3].kind != kSQLOpen) {
        failure = FailAt(kForm, i);
        return false;
      }
      size_t close = i + 3;
      for (sLONG depth = 0; close < fLast; ++close) {
        if (fTokens[close].kind == kSQLOpen) ++depth;
        if (fTokens[close].kind == kSQLClose && --depth == 0) break;
      }
      if (close >= fLast) {
        failure = FailAt("the parameters of the method call are not closed", i + 3);
        return false;
      }
      if (close + 1 >= fLast || !IsSQLKeyword(fText, fTokens[close + 1], "AS")) {
        failure = FailAt("AS and the type of its result must follow the parameters of a method call", close + 1);
        return false;
      }
      std::string type;
      size_t end = close + 2;
      for (; end < fLast && fTokens[end].kind == kSQLWord; ++end)
        type += (type.empty() ? "" : " ") + Upper(SQLTokenText(fText, fTokens[end]));
      if (end >= fLast || fTokens[end].kind != kSQLBraceClose) {
        failure = FailAt(kForm, end);
        return false;
      }
      uWORD kind = 0;
      if (!SQLMethodResultKind(type, kind)) {
        failure = FailAt("\"" + type + "\" is no type of a method's result", close + 2);
        return false;
      }
      const std::string called = SQLTokenText(fText, fTokens[i + 2]);
      // Byte offsets here; ParseSQLText gives them in UTF-16 units.
      named.push_back({called, sLONG(fTokens[i].start), sLONG(fTokens[end].end)});
      std::string name = "'";
      for (char c : called) name += c == '\'' ? std::string("''") : std::string(1, c);
      name += "'";
      const size_t from = fTokens[i].start, to = fTokens[i + 3].end;
      std::vector<OutToken> head{{"", kSQLMethodCallFunction, kSQLWord, from, to},
                                 {"", "(", kSQLOpen, from, to},
                                 {"", name, kSQLString, from, to},
                                 {"", ",", kSQLComma, from, to},
                                 {" ", std::to_string(kind), kSQLNumber, from, to}};
      if (close > i + 4) head.push_back({"", fTokens[i + 4].spaceStart < fTokens[i + 4].start ? "," : ", ", kSQLComma, from, to});
      calls[i] = std::move(head);
      for (size_t k = i + 1; k <= i + 3; ++k) dropped[k - fFirst] = true;
      for (size_t k = close + 1; k <= end; ++k) dropped[k - fFirst] = true;
    }
    return true;
  }

  std::string Join(size_t from, size_t to) const {
    std::string out;
    for (size_t i = from; i < to && i < fOut.size(); ++i) {
      if (i != from) out += fOut[i].space;
      out += fOut[i].text;
    }
    return out;
  }

  // Past the parenthesis that closes the one at i.
  size_t SkipParentheses(size_t i) const {
    sLONG depth = 0;
    for (; i < fOut.size(); ++i) {
      if (fOut[i].kind == kSQLOpen) ++depth;
      if (fOut[i].kind == kSQLClose && --depth == 0) return i + 1;
    }
    return fOut.size();
  }

  // The first top-level token from i that is one of the words, or the end.
  size_t FindTopLevel(size_t i, std::initializer_list<const char*> words) const {
    sLONG depth = 0;
    for (; i < fOut.size(); ++i) {
      if (fOut[i].kind == kSQLOpen) ++depth;
      if (fOut[i].kind == kSQLClose) --depth;
      if (depth != 0) continue;
      for (const char* w : words)
        if (Is(fOut[i], w)) return i;
    }
    return fOut.size();
  }

  bool Unsupported(const std::string& what, size_t index, ParseFailure& failure) const {
    failure = FailOut(what + " is not supported", index);
    return false;
  }

  // A WITH clause at i: its text (without WITH) and the index of the statement after it.
  bool ReadWith(size_t& i, VSQLStatement& out, ParseFailure& failure) const {
    ++i;
    if (i < fOut.size() && Is(fOut[i], "RECURSIVE")) {
      out.recursive = true;
      ++i;
    }
    const size_t start = i;
    while (true) {
      if (i >= fOut.size() || !IsName(fOut[i])) {
        failure = FailOut("a common table expression must start with its name", i);
        return false;
      }
      ++i;
      if (i < fOut.size() && fOut[i].kind == kSQLOpen) i = SkipParentheses(i);
      if (i >= fOut.size() || !Is(fOut[i], "AS")) {
        failure = FailOut("AS must follow the name of a common table expression", i);
        return false;
      }
      ++i;
      if (i < fOut.size() && Is(fOut[i], "NOT")) ++i;
      if (i < fOut.size() && Is(fOut[i], "MATERIALIZED")) ++i;
      if (i >= fOut.size() || fOut[i].kind != kSQLOpen) {
        failure = FailOut("a common table expression is a query in parentheses", i);
        return false;
      }
      i = SkipParentheses(i);
      if (i < fOut.size() && fOut[i].kind == kSQLComma) {
        ++i;
        continue;
      }
      break;
    }
    out.with = Join(start, i);
    return true;
  }

  // A table name at i, then an optional alias (AS name, or a name that is not one of `stops`).
  bool ReadTarget(size_t& i, VSQLStatement& out, std::initializer_list<const char*> stops, ParseFailure& failure) const {
    if (!ReadTableName(i, out, failure)) return false;
    if (i < fOut.size() && Is(fOut[i], "AS")) {
      ++i;
      if (i >= fOut.size() || !IsName(fOut[i])) {
        failure = FailOut("an alias must follow AS", i);
        return false;
      }
      out.alias = fOut[i++].text;
      return true;
    }
    if (i < fOut.size() && IsName(fOut[i])) {
      for (const char* stop : stops)
        if (Is(fOut[i], stop)) return true;
      out.alias = fOut[i++].text;
    }
    return true;
  }

  std::string Unquote(const OutToken& t) const {
    SQLToken token{kSQLQuoted, 0, t.text.size(), 0, VString()};
    return SQLTokenText(t.text, token);
  }

  bool ReadVerb(VSQLStatement& out, ParseFailure& failure) {
    size_t i = 0;
    if (fOut.empty()) {
      failure = {"the statement holds nothing to run", fTokens[fFirst].start, fTokens[fLast - 1].end};
      return false;
    }
    if (Is(fOut[0], "WITH") && !ReadWith(i, out, failure)) return false;
    if (i >= fOut.size()) {
      failure = FailOut("a statement must follow the common table expressions", i);
      return false;
    }
    const OutToken& verb = fOut[i];
    const bool select = Is(verb, "SELECT") || Is(verb, "VALUES") || verb.kind == kSQLOpen;
    if (!out.outputs.empty() && !select && !Is(verb, "REPLICATE")) {
      failure = FailOut("INTO names variables or fields only in a SELECT", i);
      return false;
    }
    if (select || (i == 0 && Is(verb, "EXPLAIN"))) {
      out.verb = kSQLSelect;
      out.with.clear();
      out.recursive = false;
      out.sql = Join(0, fOut.size());
      ReadSelectionTable(out);
      return true;
    }
    if (Is(verb, "INSERT") || Is(verb, "REPLACE")) return ReadInsert(i, out, failure);
    if (Is(verb, "UPDATE")) return ReadUpdate(i, out, failure);
    if (Is(verb, "DELETE")) return ReadDelete(i, out, failure);
    if (!out.with.empty()) return Unsupported("WITH before " + Upper(verb.text), i, failure);
    if (Is(verb, "BEGIN") || Is(verb, "START")) return ReadTransaction(kSQLBegin, out, failure);
    if (Is(verb, "COMMIT") || Is(verb, "END")) return ReadTransaction(kSQLCommit, out, failure);
    if (Is(verb, "ROLLBACK")) return ReadTransaction(kSQLRollback, out, failure);
    if (Is(verb, "REPLICATE")) return ReadReplicate(i, out, failure);
    if (Is(verb, "CREATE") && i + 1 < fOut.size() && Is(fOut[i + 1], "TABLE")) return ReadCreateTable(i + 2, out, failure);
    if (Is(verb, "ALTER") && i + 1 < fOut.size() && Is(fOut[i + 1], "TABLE")) return ReadAlterTable(i + 2, out, failure);
    for (const char* refused : {"CREATE", "DROP", "ALTER", "GRANT", "REVOKE", "SYNCHRONIZE", "USE", "LOCK",
                                "UNLOCK", "PRAGMA", "ATTACH", "DETACH", "VACUUM", "REINDEX", "ANALYZE", "SAVEPOINT",
                                "RELEASE"}) {
      if (Is(verb, refused)) return Unsupported("A " + std::string(refused) + " statement", i, failure);
    }
    // Anything else goes to SQLite as a query, which names what is wrong with it.
    out.verb = kSQLSelect;
    out.with.clear();
    out.recursive = false;
    out.sql = Join(0, fOut.size());
    return true;
  }

  void ReadSelectionTable(VSQLStatement& out) const {
    if (fOut.size() < 4 || !Is(fOut[0], "SELECT") || fOut[1].text != "*" || !Is(fOut[2], "FROM") || !IsName(fOut[3]))
      return;
    if (fOut.size() > 4 && !Is(fOut[4], "WHERE") && !Is(fOut[4], "ORDER") && !Is(fOut[4], "LIMIT")) return;
    out.selectionTable = fOut[3].kind == kSQLQuoted ? Unquote(fOut[3]) : fOut[3].text;
  }

  bool ReadTransaction(SQLVerb verb, VSQLStatement& out, ParseFailure& failure) const {
    size_t i = 1;
    if (Is(fOut[0], "START") && (i >= fOut.size() || !Is(fOut[i++], "TRANSACTION"))) {
      failure = FailOut("START must be followed by TRANSACTION", 1);
      return false;
    }
    if (verb == kSQLBegin && i < fOut.size() &&
        (Is(fOut[i], "DEFERRED") || Is(fOut[i], "IMMEDIATE") || Is(fOut[i], "EXCLUSIVE")))
      ++i;
    if (verb == kSQLRollback && i < fOut.size() && Is(fOut[i], "TO")) return Unsupported("ROLLBACK TO", i, failure);
    if (i < fOut.size() && Is(fOut[i], "TRANSACTION")) ++i;
    if (i < fOut.size() && Is(fOut[i], "WORK")) ++i;
    if (i < fOut.size()) {
      failure = FailOut("unexpected \"" + fOut[i].text + "\" in a transaction statement", i);
      return false;
    }
    out.verb = verb;
    return true;
  }

  bool ReadInsert(size_t i, VSQLStatement& out, ParseFailure& failure) const {
    if (Is(fOut[i], "REPLACE")) return Unsupported("REPLACE", i, failure);
    ++i;
    if (i < fOut.size() && Is(fOut[i], "OR")) return Unsupported("INSERT OR", i, failure);
    if (i >= fOut.size() || !Is(fOut[i], "INTO")) {
      failure = FailOut("INTO must follow INSERT", i);
      return false;
    }
    ++i;
    if (!ReadTarget(i, out, {"DEFAULT", "VALUES", "SELECT", "WITH"}, failure)) return false;
    if (i < fOut.size() && fOut[i].kind == kSQLOpen && !(i + 1 < fOut.size() && (Is(fOut[i + 1], "SELECT") || Is(fOut[i + 1], "VALUES")))) {
      const size_t close = SkipParentheses(i);
      for (size_t j = i + 1; j + 1 < close; j += 2) {
        if (!IsName(fOut[j]) || (j + 1 < close - 1 && fOut[j + 1].kind != kSQLComma)) {
          failure = FailOut("the column list holds names separated by commas", j);
          return false;
        }
        out.columns.push_back(fOut[j].kind == kSQLQuoted ? Unquote(fOut[j]) : fOut[j].text);
      }
      i = close;
    }
    if (i < fOut.size() && Is(fOut[i], "DEFAULT")) {
      if (i + 1 >= fOut.size() || !Is(fOut[i + 1], "VALUES") || i + 2 != fOut.size()) {
        failure = FailOut("DEFAULT must be followed by VALUES and end the statement", i);
        return false;
      }
      out.verb = kSQLInsert;
      return true;
    }
    if (i >= fOut.size() || !(Is(fOut[i], "VALUES") || Is(fOut[i], "SELECT") || Is(fOut[i], "WITH") || fOut[i].kind == kSQLOpen)) {
      failure = FailOut("VALUES or a query must follow the table of INSERT", i);
      return false;
    }
    const size_t returning = FindTopLevel(i, {"RETURNING"});
    if (returning != fOut.size()) return Unsupported("RETURNING", returning, failure);
    for (size_t j = FindTopLevel(i, {"ON"}); j < fOut.size(); j = FindTopLevel(j + 1, {"ON"}))
      if (j + 1 < fOut.size() && Is(fOut[j + 1], "CONFLICT")) return Unsupported("ON CONFLICT", j, failure);
    out.source = Join(i, fOut.size());
    out.verb = kSQLInsert;
    ReadValueInputs(i, out);
    return true;
  }

  // VALUES (?1, ?2, ...) to the end of the statement, each an input's marker.
  void ReadValueInputs(size_t i, VSQLStatement& out) const {
    std::vector<sLONG> numbers;
    if (!out.with.empty() || i + 2 >= fOut.size() || !Is(fOut[i], "VALUES") || fOut[i + 1].kind != kSQLOpen) return;
    for (i += 2; i < fOut.size(); i += 2) {
      const OutToken& t = fOut[i];
      if (t.kind != kSQLParameter || t.text.size() < 2 || t.text[0] != '?') return;
      sLONG number = 0;
      for (size_t k = 1; k < t.text.size(); ++k) {
        if (t.text[k] < '0' || t.text[k] > '9' || number > 100000) return;
        number = number * 10 + (t.text[k] - '0');
      }
      if (number < 1 || size_t(number) > out.inputs.size()) return;
      numbers.push_back(number);
      if (i + 1 >= fOut.size()) return;
      if (fOut[i + 1].kind == kSQLClose) {
        if (i + 2 == fOut.size()) out.valueInputs = std::move(numbers);
        return;
      }
      if (fOut[i + 1].kind != kSQLComma) return;
    }
  }

  bool ReadUpdate(size_t i, VSQLStatement& out, ParseFailure& failure) const {
    ++i;
    if (i < fOut.size() && Is(fOut[i], "OR")) return Unsupported("UPDATE OR", i, failure);
    if (!ReadTarget(i, out, {"SET", "INDEXED", "NOT"}, failure)) return false;
    if (i >= fOut.size() || !Is(fOut[i], "SET")) {
      failure = FailOut("SET must follow the table of UPDATE", i);
      return false;
    }
    ++i;
    const size_t end = FindTopLevel(i, {"FROM", "WHERE", "RETURNING", "ORDER", "LIMIT"});
    while (i < end) {
      if (fOut[i].kind == kSQLOpen) return Unsupported("A list of columns in SET", i, failure);
      if (!IsName(fOut[i]) || i + 1 >= end || fOut[i + 1].text != "=") {
        failure = FailOut("SET takes column = expression, separated by commas", i);
        return false;
      }
      out.columns.push_back(fOut[i].kind == kSQLQuoted ? Unquote(fOut[i]) : fOut[i].text);
      size_t j = i + 2;
      sLONG depth = 0;
      for (; j < end; ++j) {
        if (fOut[j].kind == kSQLOpen) ++depth;
        if (fOut[j].kind == kSQLClose) --depth;
        if (depth == 0 && fOut[j].kind == kSQLComma) break;
      }
      if (j == i + 2) {
        failure = FailOut("an expression must follow =", j);
        return false;
      }
      out.expressions.push_back(Join(i + 2, j));
      i = j < end ? j + 1 : j;
    }
    if (out.columns.empty()) {
      failure = FailOut("SET must name at least one column", i);
      return false;
    }
    return ReadWhere(end, out, failure) && (out.verb = kSQLUpdate, true);
  }

  bool ReadDelete(size_t i, VSQLStatement& out, ParseFailure& failure) const {
    ++i;
    if (i >= fOut.size() || !Is(fOut[i], "FROM")) {
      failure = FailOut("FROM must follow DELETE", i);
      return false;
    }
    ++i;
    if (!ReadTarget(i, out, {"WHERE", "INDEXED", "NOT", "RETURNING", "ORDER", "LIMIT"}, failure)) return false;
    return ReadWhere(i, out, failure) && (out.verb = kSQLDelete, true);
  }

  bool ReadTableName(size_t& i, VSQLStatement& out, ParseFailure& failure) const {
    if (i >= fOut.size() || !IsName(fOut[i])) {
      failure = FailOut("a table name is expected", i);
      return false;
    }
    if (i + 1 < fOut.size() && fOut[i + 1].kind == kSQLDot) return Unsupported("A schema name", i, failure);
    out.table = fOut[i].kind == kSQLQuoted ? Unquote(fOut[i]) : fOut[i].text;
    ++i;
    return true;
  }

  // A column definition from i up to `end`: name, type words, an optional length, constraints.
  bool ReadColumnDefinition(size_t i, size_t end, VSQLStatement& out, ParseFailure& failure) const {
    VSQLColumnDefinition column;
    if (i >= end || !IsName(fOut[i])) {
      failure = FailOut("a column definition starts with the column's name", i);
      return false;
    }
    column.name = fOut[i].kind == kSQLQuoted ? Unquote(fOut[i]) : fOut[i].text;
    ++i;
    while (i < end && fOut[i].kind == kSQLWord && !Is(fOut[i], "NOT") && !Is(fOut[i], "UNIQUE") &&
           !Is(fOut[i], "PRIMARY")) {
      column.type += (column.type.empty() ? "" : " ") + Upper(fOut[i].text);
      ++i;
    }
    if (column.type.empty()) {
      failure = FailOut("the column " + column.name + " needs a type", i);
      return false;
    }
    if (i < end && fOut[i].kind == kSQLOpen) {
      if (i + 2 >= end || fOut[i + 1].kind != kSQLNumber || fOut[i + 2].kind != kSQLClose) {
        failure = FailOut("a type takes one length in parentheses", i);
        return false;
      }
      column.length = sLONG(std::min<long long>(std::atoll(fOut[i + 1].text.c_str()), 0x7FFFFFFF));
      i += 3;
    }
    while (i < end) {
      if (Is(fOut[i], "NOT") && i + 1 < end && Is(fOut[i + 1], "NULL")) {
        column.notNull = true;
        i += 2;
      } else if (Is(fOut[i], "UNIQUE")) {
        column.unique = true;
        ++i;
      } else if (Is(fOut[i], "PRIMARY") && i + 1 < end && Is(fOut[i + 1], "KEY")) {
        column.unique = column.notNull = true;
        i += 2;
      } else {
        return Unsupported("\"" + fOut[i].text + "\" in a column definition", i, failure);
      }
    }
    out.definitions.push_back(std::move(column));
    return true;
  }

  bool ReadCreateTable(size_t i, VSQLStatement& out, ParseFailure& failure) const {
    if (i + 2 < fOut.size() && Is(fOut[i], "IF") && Is(fOut[i + 1], "NOT") && Is(fOut[i + 2], "EXISTS")) {
      out.ifNotExists = true;
      i += 3;
    }
    if (!ReadTableName(i, out, failure)) return false;
    if (i >= fOut.size() || fOut[i].kind != kSQLOpen) {
      failure = FailOut("the columns of the table follow its name in parentheses", i);
      return false;
    }
    const size_t close = SkipParentheses(i);
    if (close != fOut.size()) return Unsupported("\"" + fOut[close].text + "\" after the columns", close, failure);
    for (size_t j = i + 1; j + 1 < close;) {
      sLONG depth = 0;
      size_t k = j;
      for (; k + 1 < close; ++k) {
        if (fOut[k].kind == kSQLOpen) ++depth;
        if (fOut[k].kind == kSQLClose) --depth;
        if (depth == 0 && fOut[k].kind == kSQLComma) break;
      }
      if (Is(fOut[j], "PRIMARY") || Is(fOut[j], "UNIQUE") || Is(fOut[j], "CONSTRAINT") || Is(fOut[j], "FOREIGN") ||
          Is(fOut[j], "CHECK"))
        return Unsupported("A table constraint", j, failure);
      if (!ReadColumnDefinition(j, k, out, failure)) return false;
      j = k + 1;
    }
    if (out.definitions.empty()) {
      failure = FailOut("a table has at least one column", i);
      return false;
    }
    out.verb = kSQLCreateTable;
    out.kind = kSQLKindStructure;
    return true;
  }

  bool ReadAlterTable(size_t i, VSQLStatement& out, ParseFailure& failure) const {
    if (!ReadTableName(i, out, failure)) return false;
    if (i >= fOut.size() || !Is(fOut[i], "ADD")) return Unsupported("ALTER TABLE other than ADD", i, failure);
    ++i;
    if (i < fOut.size() && Is(fOut[i], "COLUMN")) ++i;
    if (!ReadColumnDefinition(i, fOut.size(), out, failure)) return false;
    out.verb = kSQLAddColumn;
    out.kind = kSQLKindStructure;
    return true;
  }

  bool ReadReplicate(size_t i, VSQLStatement& out, ParseFailure& failure) const {
    const size_t n = fOut.size();
    ++i;
    while (true) {
      if (i < n && fOut[i].text == "*") {
        out.columns.push_back("*");
      } else if (i < n && IsName(fOut[i]) && !Is(fOut[i], "FROM")) {
        out.columns.push_back(fOut[i].kind == kSQLQuoted ? Unquote(fOut[i]) : fOut[i].text);
      } else {
        failure = FailOut("REPLICATE takes the names of the columns to read, separated by commas", i);
        return false;
      }
      if (++i < n && fOut[i].kind == kSQLComma) {
        ++i;
        continue;
      }
      break;
    }
    if (i >= n || !Is(fOut[i], "FROM")) {
      failure = FailOut("FROM must follow the columns of REPLICATE", i);
      return false;
    }
    ++i;
    if (!ReadTarget(i, out, {"WHERE", "FOR"}, failure)) return false;
    if (!out.alias.empty()) return Unsupported("An alias in REPLICATE", i - 1, failure);
    if (i < n && Is(fOut[i], "WHERE")) {
      const size_t end = FindTopLevel(i + 1, {"FOR"});
      if (end == i + 1) {
        failure = FailOut("a condition must follow WHERE", i);
        return false;
      }
      out.where = Join(i + 1, end);
      i = end;
    }
    if (i < n && Is(fOut[i], "FOR")) ++i;
    else i = n + 1;
    if (i < n && Is(fOut[i], "REMOTE")) ++i;
    if (i >= n || !Is(fOut[i], "STAMP")) {
      failure = FailOut("FOR STAMP and the stamp to start from must follow the table of REPLICATE", i);
      return false;
    }
    const size_t limit = FindTopLevel(++i, {"LIMIT"});
    if (limit == i) {
      failure = FailOut("an expression must follow STAMP", i);
      return false;
    }
    out.source = Join(i, limit);
    if (limit < n) {
      const size_t offset = FindTopLevel(limit + 1, {"OFFSET"});
      out.limit = Join(limit + 1, offset);
      if (offset < n) out.offset = Join(offset + 1, n);
      if (out.limit.empty() || (offset < n && out.offset.empty())) {
        failure = FailOut("an expression must follow LIMIT and OFFSET", offset);
        return false;
      }
    }
    out.verb = kSQLReplicate;
    out.kind = kSQLKindReplicate;
    return true;
  }

  bool ReadWhere(size_t i, VSQLStatement& out, ParseFailure& failure) const {
    if (i >= fOut.size()) return true;
    if (Is(fOut[i], "FROM")) return Unsupported("FROM in UPDATE", i, failure);
    if (!Is(fOut[i], "WHERE")) {
      if (Is(fOut[i], "RETURNING") || Is(fOut[i], "ORDER") || Is(fOut[i], "LIMIT") || Is(fOut[i], "INDEXED") ||
          Is(fOut[i], "NOT"))
        return Unsupported(Upper(fOut[i].text) + " here", i, failure);
      failure = FailOut("unexpected \"" + fOut[i].text + "\"", i);
      return false;
    }
    const size_t end = FindTopLevel(i + 1, {"RETURNING", "ORDER", "LIMIT"});
    if (end != fOut.size()) return Unsupported(Upper(fOut[end].text) + " here", end, failure);
    if (i + 1 >= fOut.size()) {
      failure = FailOut("a condition must follow WHERE", i);
      return false;
    }
    out.where = Join(i + 1, fOut.size());
    return true;
  }

  const std::string& fText;
  const std::vector<SQLToken>& fTokens;
  size_t fFirst, fLast;
  std::vector<OutToken> fOut;
};

sLONG UTF16Offset(const std::string& utf8, size_t byteOffset) {
  sLONG units = 0;
  for (size_t i = 0; i < byteOffset && i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if ((c & 0xC0) == 0x80) continue;
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

}  // namespace

VError ParseSQLText(const VString& text, std::vector<VSQLStatement>& out, VString& outMessage, sLONG& outStart,
                    sLONG& outEnd) {
  out.clear();
  outMessage.Clear();
  outStart = outEnd = -1;
  const std::string utf8 = text.ToUTF8();
  const std::vector<SQLToken> tokens = TokenizeSQL(utf8);
  size_t first = 0;
  for (size_t i = 0; i <= tokens.size(); ++i) {
    if (i < tokens.size() && tokens[i].kind != kSQLSemicolon) continue;
    if (i > first) {
      VSQLStatement statement;
      ParseFailure failure;
      if (!StatementReader(utf8, tokens, first, i).Read(statement, failure)) {
        out.clear();
        outMessage = VString(failure.message.c_str());
        outStart = UTF16Offset(utf8, failure.start);
        outEnd = UTF16Offset(utf8, failure.end);
        return MakeSQLSError(kSQLSErr_Parse);
      }
      statement.textStart = UTF16Offset(utf8, tokens[first].start);
      for (VSQLStatement::MethodCall& call : statement.methodCalls) {
        call.start = UTF16Offset(utf8, size_t(call.start));
        call.end = UTF16Offset(utf8, size_t(call.end));
      }
      out.push_back(std::move(statement));
    }
    first = i + 1;
  }
  return VE_OK;
}

}  // namespace nexa
