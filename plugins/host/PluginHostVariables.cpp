#include "plugins/host/PluginHostVariables.h"

#include <cstring>

#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueCell.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VString.h"
#include "plugins/host/PluginHostDataServices.h"
#include "plugins/host/PluginHostRecords.h"

namespace {

// A variable name as the language keeps it: at most 31 Mac characters after a length byte.
bool VariableName(const nexa::VString& text, uint8_t (&out)[32]) {
  uint8_t counted[QZ_HOST_NAME_SIZE];
  VStringToMacString(text, counted, QZ_HOST_NAME_SIZE);
  if (counted[0] == 0 || counted[0] > 31) return false;
  std::memcpy(out, counted, size_t(counted[0]) + 1);
  return true;
}

// 677: the value of the variable; an unknown variable, or a call from no language process, reads
// as undefined (kind 5) with no error.
void ReadVariable(QzHostCallBlock& b, const QzHostCallBlockUni* unicode, calcblock* calc) {
  b.long1 = VT_UNDEFINED;
  uint8_t name[32];
  VDBLanguageContext* language = calc ? calc->GetLanguageContext() : nullptr;
  if (!VariableName(PluginNameOf(b, unicode), name) || !language) return;
  ValueCell cell{};
  cell.type = VT_UNDEFINED;
  bool declared = false;
  // The read lends the variable's own contents: the answer copies them.
  if (!VDBLanguageContext::RouteGetVariableInfo(language, b.flag ? kScopeInterprocess : kScopeProcess, name, 0, &cell,
                                                &declared, nullptr, nullptr) ||
      cell.type == VT_UNDEFINED)
    return;
  AnswerValue(&b, cell);
}

// 514: the variable becomes an empty value of the type; "<>" or the lozenge first names an
// interprocess variable.
void RetypeVariable(QzHostCallBlock& b, const QzHostCallBlockUni* unicode, calcblock* calc) {
  nexa::VString text = PluginNameOf(b, unicode);
  uint8_t scope = kScopeProcess;
  if (text.GetLength() >= 2 && text[0] == u'<' && text[1] == u'>') {
    text.Remove(1, 2);
    scope = kScopeInterprocess;
  } else if (text.GetLength() >= 1 && text[0] == u'\u25CA') {
    text.Remove(1, 1);
    scope = kScopeInterprocess;
  }
  uint8_t name[32];
  VDBLanguageContext* language = calc ? calc->GetLanguageContext() : nullptr;
  if (!language || !VariableName(text, name)) return;
  language->DeclareVariable(scope, name, uint8_t(b.long1 & 0xFF), 0);
}

}  // namespace

bool DispatchVariableSelector(int16_t s, QzHostCallBlock* block, const QzHostCallBlockUni* unicode, calcblock* calc) {
  switch (s) {
    case 677: ReadVariable(*block, unicode, calc); return true;
    case 514: RetypeVariable(*block, unicode, calc); return true;
    default: return false;
  }
}
