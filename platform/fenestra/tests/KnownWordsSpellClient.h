#pragma once
// A spell checker client for tests: words of letters are right when known (case counts), learned
// or ignored; every word has the guesses "cat" and itself.
#include <cwctype>
#include <set>
#include <string>
#include <vector>

#include "platform/fenestra/VSpellChecker.h"

namespace nexa {

// Words of letters are right when known (case counts) or ignored; guesses for every word.
class KnownWordsClient : public ISpellCheckerClient {
 public:
  std::set<std::u16string> known{u"the", u"cat", u"sat", u"on", u"mat", u"Hello"};
  void SetLanguage(const VString&) override {}
  void SetDictionaryName(const VString&) override {}
  VString GetDictionaryName() const override { return VString("known"); }
  void GetAvailableDictionaries(std::vector<sLONG>&, std::vector<VString>*, std::vector<VString>*) override {}
  void SetDocumentTag(sLONG) override {}
  void IgnoreWord(const VString& w) override { known.insert(w.ToU16()); }
  void LearnWord(const VString& w, bool) override { known.insert(w.ToU16()); }
  bool IsWordLearned(const VString& w) override { return known.count(w.ToU16()) > 0; }
  void UnlearnWord(const VString&) override {}
  void CheckSpelling(const VString& text, std::vector<SpellCheckResult>& out) override {
    out.clear();
    const std::u16string t = text.ToU16();
    for (size_t i = 0; i < t.size();) {
      if (!std::iswalpha(t[i])) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < t.size() && std::iswalpha(t[j])) ++j;
      if (!known.count(t.substr(i, j - i))) out.push_back(SpellCheckResult{1, sLONG(i), sLONG(j - i), {}, 0, -1, VString()});
      i = j;
    }
  }
  void GetGuesses(const VString& w, std::vector<VString>& out) override { out = {VString("cat"), w}; }
  void ForgetDocumentTag(sLONG) override {}
};

}  // namespace nexa
