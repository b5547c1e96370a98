// Spelling for methods: words learned into the user dictionary, the current dictionary read and
// chosen, the installed dictionaries listed, and the next misspelled word of a text with its
// suggestions. The language work is the spell checker service's (Hunspell).
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/FormObjectDesignation.h"
#include "commands/SpellDictionaryMessage.h"
#include "forms/objects/controls/VFormObject_TextEdit.h"
#include "forms/VFormContext.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "platform/fenestra/VSpellChecker.h"
#include "platform/fenestra/VStyledTextEditView.h"
#include "platform/fenestra/VTextViewSpellDelegate.h"
#include "platform/fundus/VIntlMgr.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzLegacyGlobals.h"
#include "runtime/VQzScheduler.h"
#include "ui/dialogs/SpellCheckerDialog.h"

using nexa::sLONG;
using nexa::VSpellChecker;
using nexa::VString;

namespace {

constexpr const char* kNoStackAlert = "Not enough stack space to complete the current method.";

bool IsTextKind(uint8_t type) {
  return type == VT_STRING || type == VT_TEXT || type == VT_UNITEXT || type == VT_FIXED_STRING;
}

}  // namespace

// Learn spelling: a word, or the words of a text array (elements 1 to its size).
void Command_1214(CommandCall& call, sLONG) {
  VSpellChecker* checker = VSpellChecker::Get();
  uint8_t type = GetParameterType(call, 1);
  if (IsTextKind(type)) {
    VString word;
    if (GetTextParameter(call, 1, word) && checker) checker->LearnWord(word);
    return;
  }
  DataSourceRef source(GetParameterDataSource(call, 1, false));
  if (!source || (type != VT_ARRAY_TEXT && type != VT_ARRAY_UNITEXT && type != VT_ARRAY_STRING))
    return RaiseCallError(kCmdErrNotAnArray, call);
  VDataSource_array array(source.fSource);
  for (sLONG i = 1; checker && i <= array.GetCount(); ++i) {
    VString word;
    if (array.GetTextElement(i, word) == 0) checker->LearnWord(word);
  }
}

// Spell check: the spell checker dialog, modal, on the text of the form's focused entry: the
// object in focus, or the one that had it when the event being handled came (a click on a button
// takes the focus from the entry the user was typing in). Nothing without an editable entry.
void Command_900(CommandCall& call, sLONG) {
  saisierec* controller = GetCommandFormController(call);
  if (!controller) return;
  nexa::VStyledTextEditView* view = nullptr;
  for (VObjectRecord* object : {controller->GetCurrentObject(), controller->previousFocus}) {
    auto* edit = dynamic_cast<VFormObject_TextEdit*>(GetRecordFormObject(object));
    if ((view = edit ? edit->GetTextView() : nullptr)) break;
  }
  if (!view || view->GetProperty(nexa::kTextReadOnly)) return;
  // The whole text is checked, from its start: the caret usually stands after what was typed.
  view->Select(0, 0);
  nexa::VTextViewSpellDelegate text(view);
  nexa::StSpellCheckerDelegate attached(&text);
  RunSpellDialog();
}

// Current spell dictionary: its identifier, 0 without one.
void Command_1205(CommandCall& call, sLONG) {
  VSpellChecker* checker = VSpellChecker::Get();
  SetLongResult(call, checker ? checker->GetDictionaryID() : 0);
}

// Set spell dictionary: a name or a language (text), or an identifier (number). Hunspell needs
// a deep stack: a process short of it has the main task make the change.
void Command_904(CommandCall& call, sLONG) {
  VSpellChecker* checker = VSpellChecker::Get();
  bool handOver = false;
  if (checker && checker->IsImplHunSpell()) {
    sLONG free = GetCurrentFreeStackSize();
    if (free >= 0 && free < kSpellCheckerStack) {
      if (CurrentProcessNumber() <= 0) {
        ShowAlert(VString(kNoStackAlert), 0);
        SetOKVariable(call, false);
        return;
      }
      handOver = true;
    }
  }
  if (call.parameterCount != 1 || !checker) return SetOKVariable(call, false);
  VString name;
  sLONG id = 0;
  if (IsTextKind(GetParameterType(call, 1))) {
    if (!GetTextParameter(call, 1, name)) return;
  } else {
    id = GetLongParameter(call, 1);
    if (GetPendingLanguageErrorCode() != 0) return;
  }
  if (!handOver) return SetOKVariable(call, SetCurrentSpellDictionary(checker, name, id));
  if (name.IsEmpty() && id == 0) return SetOKVariable(call, false);
  VQzScheduler* scheduler = VQzScheduler::Get();
  auto message = nexa::VRefPtr<VMessage_SpellSetCurrentDictionary>::Adopt(new VMessage_SpellSetCurrentDictionary(name, id));
  bool sent = scheduler && message->SendTo(scheduler->GetMainTask());
  SetOKVariable(call, sent && message->GetResult());
}

// Spell dictionary list: identifiers (number array), names and languages (text arrays).
void Command_1204(CommandCall& call, sLONG) {
  if (call.parameterCount < 3) return;
  std::vector<VString> names, languages;
  std::vector<sLONG> ids;
  if (VSpellChecker* checker = VSpellChecker::Get()) checker->GetAvailableDictionaries(names, ids);
  for (const VString& name : names) {
    sLONG dialect = VSpellChecker::DictionaryNameToDialectCode(name);
    VString language;
    nexa::VIntlMgr* intl = nexa::VIntlMgr::GetDefaultMgr();
    if (dialect == -2 || !intl || !intl->GetLocalizedLanguageName(nexa::DialectCode(dialect), language))
      language = VString("unknown");
    languages.push_back(language);
  }
  DataSourceRef source(GetParameterDataSource(call, 1, false));
  uint8_t type = source ? source->GetValueType(nullptr) : uint8_t(VT_UNDEFINED);
  if (type != VT_ARRAY_LONGINT && type != VT_ARRAY_REAL && type != VT_ARRAY_INTEGER)
    return RaiseCallError(kCmdErrNotANumberArray, call);
  VDataSource_array array(source.fSource);
  nexa::sWORD code = array.GetCount() > 0 ? array.DeleteElements(1, array.GetCount()) : 0;
  for (size_t i = 0; code == 0 && i < ids.size(); ++i) code = array.AppendLong(ids[i]);
  if (code == 0) code = array.Commit();
  if (code != 0) return RaiseCallError(code, call);
  if (!SetTextArrayParameter(call, 2, names)) return;
  SetTextArrayParameter(call, 3, languages);
}

// Check spelling: text, position and length of the first misspelled word that ends after the
// start (1-based; 0 and 0 for none), start, optional text array of suggestions. OK = 1 when
// there is no misspelled word.
void Command_1215(CommandCall& call, sLONG) {
  VString text;
  if (!GetTextParameter(call, 1, text)) return;
  sLONG start = GetLongParameter(call, 4);
  if (GetPendingLanguageErrorCode() != 0) return;
  std::vector<nexa::SpellCheckResult> words;
  VSpellChecker* checker = VSpellChecker::Get();
  if (checker) checker->CheckText(text, words);
  const nexa::SpellCheckResult* found = nullptr;
  for (const nexa::SpellCheckResult& word : words) {
    if (word.start + word.length > start - 1) {
      found = &word;
      break;
    }
  }
  if (found && found->length == 0) found = nullptr;
  if (!SetLongParameter(call, 2, found ? found->start + 1 : 0)) return;
  if (!SetLongParameter(call, 3, found ? found->length : 0)) return;
  SetOKVariable(call, found == nullptr);
  if (call.parameterCount < 5) return;
  std::vector<VString> guesses;
  if (found && checker) checker->GetGuessesForWord(text.GetSubString(found->start + 1, found->length), guesses);
  SetTextArrayParameter(call, 5, guesses);
}
