#pragma once
// The host's spell checker bridge for the legacy toolbox: one client text at a time, checked by
// the program's checker (Hunspell) and walked through in the program's spell dialog when one is
// installed; guesses, ignored and learned words go to the same checker.
#include <string>
#include <vector>

#include "legacy/toolbox/text/VSpellChecking.h"
#include "platform/fenestra/VSpellChecker.h"

namespace oldbox {

class VSpellCheckerBridge final : public ISpellCheckerBridge, private nexa::ISpellCheckerDelegate {
 public:
  VSpellCheckerBridge() = default;

  sLONG GetDictionary() override;
  bool SetDictionary(sLONG number) override;
  void StartGuesses(const std::u16string& word, bool stripLast) override;
  bool NextGuess(char16_t* buffer, sLONG bufferBytes) override;
  void IgnoreWord(const std::u16string& word, bool stripLast) override;
  void LearnWord(const std::u16string& word, bool stripLast) override;
  void Refresh() override {}
  bool SetClient(INLSAPISpellCheckerComBridge* client) override;
  // The walk over the misspelled words in the dialog; without a dialog, the first misspelled
  // word is selected. Answers through the client only.
  void CheckSpelling(INLSAPISpellCheckerComBridge* client) override;
  bool CheckRange(INLSAPISpellCheckerComBridge* client, sLONG start, sLONG end) override;

  INLSAPISpellCheckerComBridge* GetClient() const { return fClient; }
  // The guesses of the last StartGuesses, all of them whatever NextGuess handed out already.
  const std::vector<std::u16string>& GetGuesses() const { return fGuesses; }

 private:
  // The text side, for the checker's walk.
  void SC_GetRange(nexa::sLONG& outStart, nexa::sLONG& outEnd) override;
  void SC_GetText(nexa::sLONG start, nexa::sLONG end, nexa::VString& outText) override;
  bool SC_IsReadOnly() override { return false; }
  void SC_ReplaceWord(nexa::sLONG start, nexa::sLONG end, const nexa::VString& text) override;
  void SC_Select(nexa::sLONG start, nexa::sLONG end) override;
  void SC_GetCurSelection(nexa::sLONG& outStart, nexa::sLONG& outEnd) override;
  static std::u16string Word(const std::u16string& word, bool stripLast);

  INLSAPISpellCheckerComBridge* fClient = nullptr;
  INLSAPISpellCheckerComBridge* fChecking = nullptr;
  sLONG fSelStart = 0, fSelEnd = 0;
  std::vector<std::u16string> fGuesses;
  size_t fNextGuess = 0;
};

// Made and installed by the application at start-up (after the checker's own start-up), taken
// away at shutdown.
void InstallSpellCheckerBridge();
void RemoveSpellCheckerBridge();

}  // namespace oldbox
