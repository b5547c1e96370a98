#pragma once
// The toolbox's side of spell checking: the host installs one checker bridge for the process;
// these services forward to it, a checker attaches one text to it for the time of a check, and
// the bridge reads and changes that text through the client interface.
#include <string>
#include <vector>

#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VFrameTextEdit;
class VNLSAPISpellCheckerCom;

// How the host's checker reaches the text it checks.
class INLSAPISpellCheckerComBridge {
 public:
  virtual bool ReplaceRange(const char16_t* characters, sLONG start, sLONG end) = 0;
  virtual void SelectRange(sLONG start, sLONG end) = 0;
  virtual void GetBounds(sLONG& start, sLONG& end) = 0;
  // At most bufferBytes / 2 characters, the terminating zero included.
  virtual void GetRange(sLONG start, sLONG end, char16_t* buffer, sLONG bufferBytes) = 0;
  virtual void BeginCheck() = 0;
  virtual void EndCheck(bool flag) = 0;
  virtual void Notify(sLONG a, sLONG b) = 0;
  virtual ~INLSAPISpellCheckerComBridge() = default;
};

// The host's checker for the whole process.
class ISpellCheckerBridge {
 public:
  virtual ~ISpellCheckerBridge() = default;
  virtual sLONG GetDictionary() = 0;
  virtual bool SetDictionary(sLONG number) = 0;
  // Starts the guesses of a word; NextGuess gives them one by one (false at the end).
  virtual void StartGuesses(const std::u16string& word, bool stripLast) = 0;
  virtual bool NextGuess(char16_t* buffer, sLONG bufferBytes) = 0;
  virtual void IgnoreWord(const std::u16string& word, bool stripLast) = 0;
  virtual void LearnWord(const std::u16string& word, bool stripLast) = 0;
  virtual void Refresh() = 0;
  // One client at a time: false when another is attached. Null detaches.
  virtual bool SetClient(INLSAPISpellCheckerComBridge* client) = 0;
  virtual void CheckSpelling(INLSAPISpellCheckerComBridge* client) = 0;
  virtual bool CheckRange(INLSAPISpellCheckerComBridge* client, sLONG start, sLONG end) = 0;
  virtual bool QueryState() { return false; }
};

// Set and cleared by the application.
void SetSpellCheckerBridge(ISpellCheckerBridge* bridge);
ISpellCheckerBridge* GetSpellCheckerBridge();

bool IsSpellCheckerAvailable(bool* isUnicode);
sLONG GetSpellDictionary();
bool SetSpellDictionary(sLONG number);
// Without a bridge the list is null (false); with one, the guesses.
bool GetSpellingGuesses(const std::u16string& word, bool stripLast, std::vector<std::u16string>*& list);
void IgnoreWord(const std::u16string& word, bool stripLast);
void LearnWord(const std::u16string& word, bool stripLast);
void SpellCheckerRefresh();

// The text side a client offers.
class VNLSAPISpellCheckerCom : public VObject {
 public:
  virtual sLONG AddRef() = 0;
  virtual sLONG Release() = 0;
  virtual bool ReplaceRange(const std::u16string& text, sLONG start, sLONG end) = 0;
  virtual void SelectRange(sLONG start, sLONG end) = 0;
  virtual void GetBounds(sLONG& start, sLONG& end) = 0;
  virtual void GetRange(sLONG start, sLONG end, std::u16string& out) = 0;
  virtual void BeginCheck() = 0;
  virtual void EndCheck(bool flag) = 0;
  virtual void Notify(sLONG a, sLONG b) = 0;
};

class VNLSAPISpellCheckerComBridge final : public INLSAPISpellCheckerComBridge {
 public:
  explicit VNLSAPISpellCheckerComBridge(VNLSAPISpellCheckerCom* com) : fCom(com) {}
  bool ReplaceRange(const char16_t* characters, sLONG start, sLONG end) override;
  void SelectRange(sLONG start, sLONG end) override { fCom->SelectRange(start, end); }
  void GetBounds(sLONG& start, sLONG& end) override { fCom->GetBounds(start, end); }
  void GetRange(sLONG start, sLONG end, char16_t* buffer, sLONG bufferBytes) override;
  void BeginCheck() override { fCom->BeginCheck(); }
  void EndCheck(bool flag) override { fCom->EndCheck(flag); }
  void Notify(sLONG a, sLONG b) override { fCom->Notify(a, b); }

 private:
  VNLSAPISpellCheckerCom* fCom;
};

// Attaches one text to the bridge for its lifetime (no client when the bridge refused it).
class VNLSAPISpellChecker : public VObject {
 public:
  explicit VNLSAPISpellChecker(VNLSAPISpellCheckerCom* com);
  ~VNLSAPISpellChecker() override;
  void CheckSpelling();
  bool CheckRange(sLONG start, sLONG end);
  bool QueryBridgeState();
  bool HasClient() const { return fBridge != nullptr; }

 private:
  VNLSAPISpellCheckerComBridge* fBridge = nullptr;
};
class VNLSAPISpellCheckU final : public VNLSAPISpellChecker {
 public:
  using VNLSAPISpellChecker::VNLSAPISpellChecker;
};
class VNLSAPISpellCheckASCII final : public VNLSAPISpellChecker {
 public:
  using VNLSAPISpellChecker::VNLSAPISpellChecker;
};

// A text frame as the text a check goes over.
class VFrameTextEditSpellCheckerCom final : public VNLSAPISpellCheckerCom {
 public:
  explicit VFrameTextEditSpellCheckerCom(VFrameTextEdit* frame) : fFrame(frame) {}
  sLONG AddRef() override { return ++fRefCount; }
  sLONG Release() override;
  bool ReplaceRange(const std::u16string& text, sLONG start, sLONG end) override;
  void SelectRange(sLONG start, sLONG end) override;
  void GetBounds(sLONG& start, sLONG& end) override;
  void GetRange(sLONG start, sLONG end, std::u16string& out) override;
  void BeginCheck() override;
  void EndCheck(bool flag) override;
  void Notify(sLONG, sLONG) override {}

 private:
  sLONG fRefCount = 1;
  VFrameTextEdit* fFrame;
  sLONG fSavedKeepSelection = 0;
};

// The frame's check (VFrameTextEdit::CheckSpelling).
void CheckFrameSpelling(VFrameTextEdit* frame);

}  // namespace oldbox
