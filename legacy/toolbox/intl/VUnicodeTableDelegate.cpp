#include "legacy/toolbox/intl/VUnicodeTableDelegate.h"

#include "legacy/toolbox/intl/VConverterTableFile.h"

namespace oldbox {

VUnicodeTableDelegate::VUnicodeTableDelegate() = default;
VUnicodeTableDelegate::~VUnicodeTableDelegate() = default;

VUnicodeTableDelegate* VUnicodeTableDelegate::Get() {
  static VUnicodeTableDelegate delegate;
  return &delegate;
}

bool VUnicodeTableDelegate::GetConverterTables(sLONG script, VConverterDescriptor* outDescriptor) {
  if (script < 0 || script >= 17) return false;
  if (!fTried[script]) {
    fTried[script] = true;
    auto tables = std::make_unique<VConverterTables>();
    if (BuildScriptTables(script, *tables)) fTables[script] = std::move(tables);
  }
  if (!fTables[script]) return false;
  *outDescriptor = fTables[script]->GetDescriptor();
  return true;
}

}  // namespace oldbox
