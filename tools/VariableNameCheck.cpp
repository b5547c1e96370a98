#include "tools/VariableNameCheck.h"

#include <algorithm>

#include "design/CParser.h"
#include "design/TokenTextEncoding.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VQzConstantsManager.h"

using nexa::sLONG;
using nexa::VString;

namespace {

std::u16string ConstantCheckKey(const VString& name) {
  VString lower = name;
  lower.ToLowerCase();
  return lower.ToU16();
}

std::vector<std::u16string> ConstantCheckWords(const std::u16string& text) {
  std::vector<std::u16string> words;
  std::u16string word;
  for (char16_t c : text) {
    if (c == u' ' || c == u'\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Edits (insertions, deletions, substitutions, swaps of neighbours) from one word to the other.
size_t ConstantCheckDistance(const std::u16string& a, const std::u16string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// A typed word stands for a constant's word when equal, or one edit away for words of four
// letters or more.
bool ConstantCheckWordsMatch(const std::u16string& typed, const std::u16string& word) {
  if (typed == word) return true;
  return typed.size() >= 4 && word.size() >= 4 && ConstantCheckDistance(typed, word) <= 1;
}

// How well the typed words stand for the constant's words: -1 when they do not (each typed word
// must match one of the constant's, in order, the first ones both), else the edits and the
// words left out, lower being nearer.
long ConstantCheckScore(const std::vector<std::u16string>& typed, const std::vector<std::u16string>& constant) {
  if (typed.empty() || typed.size() > constant.size() || !ConstantCheckWordsMatch(typed[0], constant[0])) return -1;
  size_t at = 0;
  long edits = 0;
  for (const std::u16string& word : typed) {
    while (at < constant.size() && !ConstantCheckWordsMatch(word, constant[at])) ++at;
    if (at == constant.size()) return -1;
    edits += long(ConstantCheckDistance(word, constant[at]));
    ++at;
  }
  return edits * 4 + long(constant.size() - typed.size());
}

}  // namespace

VString VariableNameCheck::NearestConstant(const VString& name) {
  const std::vector<std::u16string> typed = ConstantCheckWords(ConstantCheckKey(name));
  if (typed.size() < 2) return VString();
  VString nearest;
  long best = -1;
  VQzConstantsManager::Get()->ForEachConstant([&](const VQzConstant& constant) {
    const long score = ConstantCheckScore(typed, ConstantCheckWords(ConstantCheckKey(constant.fName)));
    if (score >= 0 && (best < 0 || score < best)) {
      best = score;
      nearest = constant.fName;
    }
    return true;
  });
  return nearest;
}

// The scope's mark and the name, as written in the method.
VString VariableNameAsWritten(uint8_t kind, const VString& name) {
  VString shown(kind == kTokenLocalVariable ? "$" : kind == kTokenInterprocessVariable ? "<>" : "");
  return shown.AppendString(name);
}

void VariableNameCheck::TakeStatement(const CParser& parser, size_t line) {
  const TokenTextEncoding encoding = TokenTextEncoding::ForVersion(parser.GetTokenLineVersion());
  const sLONG count = parser.GetTokenCount();
  for (sLONG i = 0; i < count; ++i) {
    const std::vector<uint8_t>& token = parser.GetToken(i)->fRecord;
    const uint8_t kind = token.size() >= 3 ? token[0] : 0;
    if (kind != kTokenProcessVariable && kind != kTokenLocalVariable && kind != kTokenInterprocessVariable) continue;
    VString name;
    encoding.DecodeCounted(token.data() + 2, name);
    const VString shown = VariableNameAsWritten(kind, name);
    const std::u16string key = ConstantCheckKey(shown);
    fUsed.push_back(key);
    // A variable the statement assigns, or points to, is a variable the method means to have.
    const bool target = i == 0 && count > 1 && parser.GetToken(1)->fRecord[0] == kTokenAssignment;
    const bool pointed = i > 0 && parser.GetToken(i - 1)->fRecord[0] == kTokenPointer;
    if (target || pointed) fAssigned.push_back(key);
    const std::u16string units = name.ToU16();
    const size_t period = units.find(u'.');
    if (period != std::u16string::npos && period > 0 && period + 1 < units.size() &&
        ((units[period + 1] >= u'a' && units[period + 1] <= u'z') || (units[period + 1] >= u'A' && units[period + 1] <= u'Z'))) {
      const VString before = VariableNameAsWritten(kind, VString(units.substr(0, period)));
      fCandidates.push_back({line, key, ConstantCheckKey(before), shown, VString(), VString(units.substr(period + 1))});
      continue;
    }
    if (target || pointed || kind != kTokenProcessVariable || key.find(u' ') == std::u16string::npos) continue;
    const VString nearest = NearestConstant(name);
    if (!nearest.IsEmpty()) fCandidates.push_back({line, key, std::u16string(), shown, nearest, VString()});
  }
}

std::vector<VariableNameCheck::Problem> VariableNameCheck::Problems() const {
  std::vector<Problem> problems;
  auto has = [](const std::vector<std::u16string>& names, const std::u16string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  for (const Candidate& c : fCandidates) {
    std::string text;
    if (!c.before.empty()) {
      if (has(fAssigned, c.key) && !has(fUsed, c.before)) continue;
      const std::string object = c.shown.ToUTF8().substr(0, c.shown.ToUTF8().size() - c.property.ToUTF8().size() - 1);
      text = "\"" + c.shown.ToUTF8() + "\" is a variable of its own, not a property of " + object +
             ": read it with Object property(" + object + ";\"" + c.property.ToUTF8() + "\").";
    } else {
      if (has(fAssigned, c.key)) continue;
      text = "\"" + c.shown.ToUTF8() + "\" is not a constant (the nearest is \"" + c.nearest.ToUTF8() + "\").";
    }
    problems.push_back({c.line, VString(text.c_str())});
  }
  return problems;
}
