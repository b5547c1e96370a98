#include "plugins/host/PluginChangeNotifiers.h"

#include <algorithm>
#include <cstring>

#include "database/VDBTableContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/ValueCell.h"

PlugInVarChangeNotifier::PlugInVarChangeNotifier(VDBLanguageContext* owner, int32_t cookie, int32_t process,
                                                 const uint8_t* macName, bool interprocess)
    : PlugInNotifier(cookie, process), fOwner(owner), fScope(interprocess ? kScopeInterprocess : kScopeProcess) {
  const uint8_t length = macName ? std::min<uint8_t>(macName[0], 31) : 0;
  fName[0] = length;
  if (length) std::memcpy(fName.data() + 1, macName + 1, length);
  ReadStamp(fStamp);
}

bool PlugInVarChangeNotifier::ReadStamp(uint32_t& out) const {
  if (!fOwner || fName[0] == 0) return false;
  ValueCell value{};
  value.type = VT_UNDEFINED;
  nexa::uLONG stamp = 0;
  bool declared = false;
  const bool found =
      VDBLanguageContext::RouteGetVariableInfo(fOwner, fScope, fName.data(), 0, &value, &declared, nullptr, &stamp);
  if (found) out = stamp;
  return found;
}

void PlugInVarChangeNotifier::CheckForChange(std::vector<int32_t>& changed, int32_t) {
  uint32_t stamp = 0;
  if (ReadStamp(stamp) && stamp != fStamp) {
    fStamp = stamp;
    changed.push_back(GetCookie());
  }
}

void PlugInVarChangeNotifier::Refresh(int32_t) {
  uint32_t stamp = 0;
  if (ReadStamp(stamp)) fStamp = stamp;
}

PlugInSelChangeNotifier::PlugInSelChangeNotifier(int32_t cookie, int32_t process, VDBTableContext* table)
    : PlugInNotifier(cookie, process), fTable(table), fStamp(table ? table->GetSelectionChangeCount() : 0) {}

void PlugInSelChangeNotifier::CheckForChange(std::vector<int32_t>& changed, int32_t process) {
  if (!fTable || process != GetProcess()) return;
  const int32_t stamp = fTable->GetSelectionChangeCount();
  if (stamp == fStamp) return;
  fStamp = stamp;
  changed.push_back(GetCookie());
}

void PlugInSelChangeNotifier::Refresh(int32_t process) {
  if (fTable && process == GetProcess()) fStamp = fTable->GetSelectionChangeCount();
}

PlugInFieldChangeNotifier::PlugInFieldChangeNotifier(int32_t cookie, int32_t process, VDBTableContext* table,
                                                     int16_t field)
    : PlugInNotifier(cookie, process), fTable(table), fField(field),
      fStamp(table ? table->GetFieldChangeStamp(field) : 0) {}

void PlugInFieldChangeNotifier::CheckForChange(std::vector<int32_t>& changed, int32_t process) {
  if (!fTable || process != GetProcess()) return;
  const int32_t stamp = fTable->GetFieldChangeStamp(fField);
  if (stamp == fStamp) return;
  fStamp = stamp;
  changed.push_back(GetCookie());
}

void PlugInFieldChangeNotifier::Refresh(int32_t process) {
  if (fTable && process == GetProcess()) fStamp = fTable->GetFieldChangeStamp(fField);
}

void VPlugInNotifierList::RefreshByCookie(int32_t cookie, int32_t process) {
  for (auto& n : fNotifiers)
    if (n->GetCookie() == cookie) n->Refresh(process);
}

void VPlugInNotifierList::RemoveByCookie(int32_t cookie) {
  std::erase_if(fNotifiers, [cookie](const std::unique_ptr<PlugInNotifier>& n) { return n->GetCookie() == cookie; });
}

std::vector<int32_t> VPlugInNotifierList::CollectChanges(int32_t process) {
  std::vector<int32_t> changed;
  for (auto& n : fNotifiers) n->CheckForChange(changed, process);
  return changed;
}
