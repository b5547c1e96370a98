#include "commands/SpellDictionaryMessage.h"

#include "platform/fenestra/VSpellChecker.h"
#include "runtime/QzProcessAPI.h"

bool SetCurrentSpellDictionary(nexa::VSpellChecker* checker, const nexa::VString& name, nexa::sLONG id) {
  if (!checker) return false;
  if (id != 0) return checker->SetDictionaryID(id);
  return checker->SetDictionaryName(name) || checker->SetLanguage(name);
}

void VMessage_SpellSetCurrentDictionary::DoExecute() {
  fResult = true;
  nexa::VSpellChecker* checker = nexa::VSpellChecker::Get();
  if (checker && checker->IsImplHunSpell()) {
    nexa::sLONG free = GetCurrentFreeStackSize();
    if (free >= 0 && free < kSpellCheckerStack) {
      fResult = false;
      return;
    }
  }
  fResult = SetCurrentSpellDictionary(checker, fName, fID);
}
