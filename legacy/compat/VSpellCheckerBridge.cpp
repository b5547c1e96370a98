#include "legacy/compat/VSpellCheckerBridge.h"

#include <algorithm>

namespace oldbox {

namespace {

VSpellCheckerBridge* gInstalled = nullptr;

nexa::VString Str(const std::u16string& s) { return nexa::VString(s.data(), sLONG(s.size())); }

}  // namespace

std::u16string VSpellCheckerBridge::Word(const std::u16string& word, bool stripLast) {
  return stripLast && !word.empty() ? word.substr(0, word.size() - 1) : word;
}

sLONG VSpellCheckerBridge::GetDictionary() {
  nexa::VSpellChecker* service = nexa::VSpellChecker::Get();
  return service ? service->GetDictionaryID() : 0;
}

bool VSpellCheckerBridge::SetDictionary(sLONG number) {
  nexa::VSpellChecker* service = nexa::VSpellChecker::Get();
  return service && service->SetDictionaryID(number);
}

void VSpellCheckerBridge::StartGuesses(const std::u16string& word, bool stripLast) {
  fGuesses.clear();
  fNextGuess = 0;
  nexa::VSpellChecker* service = nexa::VSpellChecker::Get();
  if (!service) return;
  std::vector<nexa::VString> guesses;
  service->GetGuessesForWord(Str(Word(word, stripLast)), guesses);
  for (const auto& g : guesses) fGuesses.emplace_back(g.View());
}

bool VSpellCheckerBridge::NextGuess(char16_t* buffer, sLONG bufferBytes) {
  if (fNextGuess >= fGuesses.size() || !buffer || bufferBytes < 2) return false;
  const std::u16string& g = fGuesses[fNextGuess++];
  const size_t n = std::min<size_t>(g.size(), size_t(bufferBytes / 2 - 1));
  std::copy(g.begin(), g.begin() + ptrdiff_t(n), buffer);
  buffer[n] = 0;
  return true;
}

void VSpellCheckerBridge::IgnoreWord(const std::u16string& word, bool stripLast) {
  if (nexa::VSpellChecker* service = nexa::VSpellChecker::Get()) service->IgnoreAlwaysWord(Str(Word(word, stripLast)));
}

void VSpellCheckerBridge::LearnWord(const std::u16string& word, bool stripLast) {
  if (nexa::VSpellChecker* service = nexa::VSpellChecker::Get()) service->LearnWord(Str(Word(word, stripLast)));
}

bool VSpellCheckerBridge::SetClient(INLSAPISpellCheckerComBridge* client) {
  if (client && fClient && client != fClient) return false;  // one client at a time
  fClient = client;
  return true;
}

void VSpellCheckerBridge::CheckSpelling(INLSAPISpellCheckerComBridge* client) {
  nexa::VSpellChecker* service = nexa::VSpellChecker::Get();
  if (!client || client != fClient || !service) return;
  nexa::ISpellCheckerDelegate* before = service->GetDelegate();
  fChecking = client;
  fSelStart = fSelEnd = 0;
  service->SetDelegate(this);
  client->BeginCheck();
  // The dialog walks from the current selection itself: moving first would make it open on the
  // second misspelled word.
  if (nexa::ISpellCheckerDialog* dialog = service->GetDialogDelegate())
    dialog->RunModalSpellDialog();
  else
    service->MoveToNextMispelledWord();
  client->EndCheck(true);
  service->SetDelegate(before);
  fChecking = nullptr;
}

bool VSpellCheckerBridge::CheckRange(INLSAPISpellCheckerComBridge* client, sLONG start, sLONG end) {
  nexa::VSpellChecker* service = nexa::VSpellChecker::Get();
  if (!client || client != fClient || !service || end <= start) return false;
  std::vector<char16_t> buffer(size_t(end - start) + 1);
  client->GetRange(start, end, buffer.data(), sLONG(buffer.size() * 2));
  std::vector<nexa::SpellCheckResult> results;
  service->CheckText(nexa::VString(buffer.data()), results);
  return results.empty();
}

void VSpellCheckerBridge::SC_GetRange(nexa::sLONG& outStart, nexa::sLONG& outEnd) {
  outStart = outEnd = 0;
  if (fChecking) fChecking->GetBounds(outStart, outEnd);
}

void VSpellCheckerBridge::SC_GetText(nexa::sLONG start, nexa::sLONG end, nexa::VString& outText) {
  outText.Clear();
  if (!fChecking || end <= start) return;
  std::vector<char16_t> buffer(size_t(end - start) + 1);
  fChecking->GetRange(start, end, buffer.data(), sLONG(buffer.size() * 2));
  outText = nexa::VString(buffer.data());
}

void VSpellCheckerBridge::SC_ReplaceWord(nexa::sLONG start, nexa::sLONG end, const nexa::VString& text) {
  if (!fChecking) return;
  const std::u16string t(text.View());
  fChecking->ReplaceRange(t.c_str(), start, end);
  fSelStart = start;
  fSelEnd = start + sLONG(t.size());
}

void VSpellCheckerBridge::SC_Select(nexa::sLONG start, nexa::sLONG end) {
  if (!fChecking) return;
  fChecking->SelectRange(start, end);
  fSelStart = start;
  fSelEnd = end;
}

void VSpellCheckerBridge::SC_GetCurSelection(nexa::sLONG& outStart, nexa::sLONG& outEnd) {
  outStart = fSelStart;
  outEnd = fSelEnd;
}

void InstallSpellCheckerBridge() {
  if (gInstalled) return;
  gInstalled = new VSpellCheckerBridge;
  SetSpellCheckerBridge(gInstalled);
}

void RemoveSpellCheckerBridge() {
  if (GetSpellCheckerBridge() == gInstalled) SetSpellCheckerBridge(nullptr);
  delete gInstalled;
  gInstalled = nullptr;
}

}  // namespace oldbox
