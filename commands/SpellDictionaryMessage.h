#pragma once
// Choosing the current spell dictionary. Hunspell wants a deep stack: a language process short
// of it sends the change to the main task and waits for the answer.
#include "platform/fundus/VMessage.h"
#include "platform/fundus/VString.h"

namespace nexa {
class VSpellChecker;
}

// Free stack (bytes) that Hunspell needs to be called directly.
constexpr nexa::sLONG kSpellCheckerStack = 0x40000;

// A non-zero identifier chooses by identifier; else the name as a dictionary name, then as a
// language. True when the last attempt succeeded.
bool SetCurrentSpellDictionary(nexa::VSpellChecker* checker, const nexa::VString& name, nexa::sLONG id);

class VMessage_SpellSetCurrentDictionary : public nexa::VMessage {
 public:
  // The name stays the sender's, which waits for the message.
  VMessage_SpellSetCurrentDictionary(const nexa::VString& name, nexa::sLONG id) : fName(name), fID(id) {}
  bool GetResult() const { return fResult; }

 protected:
  void DoExecute() override;

 private:
  const nexa::VString& fName;
  nexa::sLONG fID;
  bool fResult = true;
};
