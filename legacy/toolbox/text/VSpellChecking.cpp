#include "legacy/toolbox/text/VSpellChecking.h"

#include <algorithm>

#include "legacy/toolbox/text/VFrameTextEdit.h"

namespace oldbox {

namespace {

ISpellCheckerBridge* gSpellCheckerBridge = nullptr;

}  // namespace

void SetSpellCheckerBridge(ISpellCheckerBridge* bridge) { gSpellCheckerBridge = bridge; }
ISpellCheckerBridge* GetSpellCheckerBridge() { return gSpellCheckerBridge; }

bool IsSpellCheckerAvailable(bool* isUnicode) {
  if (isUnicode) *isUnicode = true;
  return gSpellCheckerBridge != nullptr;
}

sLONG GetSpellDictionary() { return gSpellCheckerBridge ? gSpellCheckerBridge->GetDictionary() : 0; }
bool SetSpellDictionary(sLONG number) { return gSpellCheckerBridge && gSpellCheckerBridge->SetDictionary(number); }

bool GetSpellingGuesses(const std::u16string& word, bool stripLast, std::vector<std::u16string>*& list) {
  if (list) list->clear();
  if (!gSpellCheckerBridge) {
    delete list;
    list = nullptr;
    return false;
  }
  if (!list) list = new std::vector<std::u16string>;
  gSpellCheckerBridge->StartGuesses(word, stripLast);
  char16_t buffer[257];
  // A bound: a bridge that never ends its guesses cannot hang the caller.
  for (int i = 0; i < 1000; ++i) {
    buffer[0] = 0;
    if (!gSpellCheckerBridge->NextGuess(buffer, sLONG(sizeof buffer))) break;
    buffer[256] = 0;
    list->emplace_back(buffer);
  }
  return true;
}

void IgnoreWord(const std::u16string& word, bool stripLast) {
  if (gSpellCheckerBridge) gSpellCheckerBridge->IgnoreWord(word, stripLast);
}
void LearnWord(const std::u16string& word, bool stripLast) {
  if (gSpellCheckerBridge) gSpellCheckerBridge->LearnWord(word, stripLast);
}
void SpellCheckerRefresh() {
  if (gSpellCheckerBridge) gSpellCheckerBridge->Refresh();
}

bool VNLSAPISpellCheckerComBridge::ReplaceRange(const char16_t* characters, sLONG start, sLONG end) {
  return fCom->ReplaceRange(characters ? std::u16string(characters) : std::u16string(), start, end);
}

void VNLSAPISpellCheckerComBridge::GetRange(sLONG start, sLONG end, char16_t* buffer, sLONG bufferBytes) {
  if (!buffer || bufferBytes < 2) return;
  std::u16string text;
  fCom->GetRange(start, end, text);
  const size_t n = std::min<size_t>(text.size(), size_t(bufferBytes / 2 - 1));
  std::copy(text.begin(), text.begin() + ptrdiff_t(n), buffer);
  buffer[n] = 0;
}

VNLSAPISpellChecker::VNLSAPISpellChecker(VNLSAPISpellCheckerCom* com) {
  if (!com || !gSpellCheckerBridge) return;
  fBridge = new VNLSAPISpellCheckerComBridge(com);
  if (!gSpellCheckerBridge->SetClient(fBridge)) {
    delete fBridge;
    fBridge = nullptr;
  }
}

VNLSAPISpellChecker::~VNLSAPISpellChecker() {
  if (fBridge && gSpellCheckerBridge) gSpellCheckerBridge->SetClient(nullptr);
  delete fBridge;
}

void VNLSAPISpellChecker::CheckSpelling() {
  if (gSpellCheckerBridge && fBridge) gSpellCheckerBridge->CheckSpelling(fBridge);
}

bool VNLSAPISpellChecker::CheckRange(sLONG start, sLONG end) {
  return gSpellCheckerBridge && fBridge && gSpellCheckerBridge->CheckRange(fBridge, start, end);
}

bool VNLSAPISpellChecker::QueryBridgeState() { return gSpellCheckerBridge && fBridge && gSpellCheckerBridge->QueryState(); }

sLONG VFrameTextEditSpellCheckerCom::Release() {
  const sLONG r = --fRefCount;
  if (r == 0) delete this;
  return r;
}

bool VFrameTextEditSpellCheckerCom::ReplaceRange(const std::u16string& text, sLONG start, sLONG end) {
  fFrame->SetSelection(start, end);
  fFrame->SetText(text, true);
  fFrame->SetModified(true);
  fFrame->Invalidate(1);
  return true;
}

void VFrameTextEditSpellCheckerCom::SelectRange(sLONG start, sLONG end) {
  fFrame->SetSelection(start, end);
  fFrame->SetModified(true);
  fFrame->Invalidate(1);
}

void VFrameTextEditSpellCheckerCom::GetBounds(sLONG& start, sLONG& end) {
  std::u16string all;
  start = 0;
  end = fFrame->GetText(all, 0, -1);
}

void VFrameTextEditSpellCheckerCom::GetRange(sLONG start, sLONG end, std::u16string& out) { fFrame->GetText(out, start, end); }

void VFrameTextEditSpellCheckerCom::BeginCheck() {
  fSavedKeepSelection = fFrame->GetProperty(0x4000);
  fFrame->SetProperty(0x4000, true);
}

void VFrameTextEditSpellCheckerCom::EndCheck(bool) { fFrame->SetProperty(0x4000, fSavedKeepSelection != 0); }

void CheckFrameSpelling(VFrameTextEdit* frame) {
  if (!frame) return;
  // On the stack for the check; the host may count references, nobody releases the first.
  VFrameTextEditSpellCheckerCom com(frame);
  bool isUnicode = false;
  if (!IsSpellCheckerAvailable(&isUnicode)) return;
  if (isUnicode) {
    VNLSAPISpellCheckU checker(&com);
    checker.CheckSpelling();
  } else {
    VNLSAPISpellCheckASCII checker(&com);
    checker.CheckSpelling();
  }
}

}  // namespace oldbox
