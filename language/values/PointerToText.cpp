#include "language/values/PointerToText.h"

#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VString.h"
#include "runtime/IQzLanguageErrorContext.h"

void PointerToText(const VariableReference& reference, nexa::VString& out, const VDBLanguageContext*) {
  out = "->";
  if (!reference.isVariable) {
    // Field names come with the structure; until a table name is known the numbers stand.
    nexa::VString table;
    const QzErrorPathHooks& hooks = GetErrorPathHooks();
    if (reference.u.field.table == 0 || !hooks.tableName || !hooks.tableName(reference.u.field.table, table)) {
      table.Clear();
      table.AppendLong(reference.u.field.table);
    }
    out.AppendUniChar(u'[').AppendString(table).AppendUniChar(u']').AppendLong(reference.u.field.field);
    return;
  }
  if (reference.scope == 0) out.AppendUniChar(u'$');
  if (reference.scope == 2) out.AppendCString("<>");
  const uint8_t* name = reference.u.variable.name;
  nexa::sLONG length = name[0] > kMaxVariableNameLength ? kMaxVariableNameLength : name[0];
  nexa::VString text;
  if (!MacStringToVString(name + 1, length, text)) text = "unknown";
  out.AppendString(text);
  if (reference.u.variable.elementIndex != -1) {
    out.AppendUniChar(u'{').AppendLong(reference.u.variable.elementIndex).AppendUniChar(u'}');
  }
}
