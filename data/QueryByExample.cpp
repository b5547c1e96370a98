#include "data/QueryByExample.h"

#include "database/VDBQzTableProxy.h"
#include "database/VQueryLines.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/DBQzValue.h"

using nexa::sLONG;
using nexa::VString;

sLONG TakeQueryByExampleComparison(VString& ioText) {
  static const std::pair<const char*, sLONG> kPrefixes[] = {{"#", 2}, {"<=", 6}, {"<", 5}, {"=", 1}, {">=", 4}, {">", 3}};
  for (const auto& [prefix, comparison] : kPrefixes) {
    const VString sign(prefix);
    if (ioText.BeginsWith(sign)) {
      ioText = VString(ioText.GetCPointer() + sign.GetLength(), ioText.GetLength() - sign.GetLength());
      return comparison;
    }
  }
  return 1;
}

bool CollectQueryByExampleLines(const std::vector<QueryByExampleEntry>& entries, VQueryLines& lines) {
  for (const QueryByExampleEntry& entry : entries) {
    if (!entry.table || entry.field <= 0) continue;
    const sLONG conjunction = lines.CountLines() > 0 || lines.GetFormula() ? 1 : 0;
    if (entry.boolean) {
      if (entry.state == 2) continue;
      lines.AddLine(entry.table, entry.field, 1, conjunction, nexa::DBQzValue::Boolean(entry.state != 0));
      continue;
    }
    if (entry.text.IsEmpty()) continue;
    VString text = entry.text;
    const sLONG comparison = TakeQueryByExampleComparison(text);
    nexa::VRefPtr<nexa::CDBQzField> field = entry.table->RetainField(entry.field);
    nexa::DBQzValue value;
    if (!field || !nexa::DBQzValue::String(text).ConvertTo(field->GetKind(), value)) return false;
    lines.AddLine(entry.table, entry.field, comparison, conjunction, value);
  }
  return true;
}
