#include "design/UserFormDirectory.h"

#include <algorithm>

#include "database/VQzDatabase.h"
#include "design/VLayoutDocument.h"
#include "legacy/compat/MacCharset.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uBYTE;
using nexa::VString;

namespace {

constexpr nexa::OsType kResType_UserFormDirectory = nexa::MakeOsType('F', 'O', 'Q', 'U');
constexpr nexa::uLONG kDirectoryVersion = 1;
constexpr sLONG kMaxResourceId = 0x7FFF;

struct Reader {
  const std::vector<uBYTE>& data;
  size_t at = 0;
  bool swap = false;
  bool ok = true;

  nexa::uLONG Get(size_t size) {
    if (!ok || data.size() - at < size) {
      ok = false;
      return 0;
    }
    nexa::uLONG v = 0;
    for (size_t i = 0; i < size; ++i) {
      const size_t k = swap ? i : size - 1 - i;  // little-endian unless swapped
      v = (v << 8) | data[at + k];
    }
    at += size;
    return v;
  }
};

bool Has(const CPseudoResContainer* store, sLONG id) {
  std::vector<uBYTE> data;
  return store && store->GetResource(kResType_Form, id, data) == 0;
}

void Put(std::vector<uBYTE>& out, nexa::uLONG v, size_t size) {
  for (size_t i = 0; i < size; ++i) out.push_back(uBYTE(v >> (8 * i)));
}

}  // namespace

bool ReadUserFormDirectory(const std::vector<uBYTE>& stored, std::vector<UserFormEntry>& out) {
  out.clear();
  Reader r{stored};
  nexa::uLONG version = r.Get(4);
  if (r.ok && version >= 0x1000000) {
    r.swap = true;
    r.at = 0;
    version = r.Get(4);
  }
  if (!r.ok || version > kDirectoryVersion) return false;
  const nexa::uLONG count = r.Get(4);
  // Each entry takes at least 4 bytes: a count beyond what is there is damage, not a size.
  if (!r.ok || count > (stored.size() - r.at) / 4) return false;
  for (nexa::uLONG i = 0; i < count; ++i) {
    UserFormEntry entry;
    entry.id = sWORD(r.Get(2));
    const nexa::uLONG length = r.Get(2);
    if (!r.ok || stored.size() - r.at < length) return false;
    if (length > 0) {
      const size_t chars = std::min<size_t>({size_t(stored[r.at]), size_t(length - 1), size_t(kUserFormNameMax)});
      entry.name.assign(reinterpret_cast<const char*>(stored.data() + r.at + 1), chars);
    }
    r.at += length;
    out.push_back(std::move(entry));
  }
  return true;
}

std::vector<uBYTE> WriteUserFormDirectory(const std::vector<UserFormEntry>& entries) {
  std::vector<uBYTE> out;
  Put(out, kDirectoryVersion, 4);
  Put(out, nexa::uLONG(entries.size()), 4);
  for (const UserFormEntry& entry : entries) {
    const size_t chars = std::min<size_t>(entry.name.size(), kUserFormNameMax);
    Put(out, nexa::uWORD(entry.id), 2);
    Put(out, nexa::uLONG(chars + 1), 2);
    out.push_back(uBYTE(chars));
    out.insert(out.end(), entry.name.begin(), entry.name.begin() + chars);
  }
  return out;
}

sWORD FindUserForm(const std::vector<UserFormEntry>& entries, const std::string& name) {
  for (const UserFormEntry& entry : entries)
    if (entry.name == name) return entry.id;
  return 0;
}

std::string UserFormName(const VString& name) {
  std::string bytes;
  VStringToMacBytes(name, bytes, kUserFormNameMax);
  return bytes;
}

sLONG GetFormDefinitionStamp(CPseudoResContainer* store, sLONG formId) {
  return VLayoutDocument::ReadProtectionStamp(store, formId);
}

// --- the directory of a store ------------------------------------------------------------------------

UserFormDirectory UserFormDirectory::Of(VQzDatabase* database) {
  CPseudoResManager* resources = database ? database->GetPseudoResourceManager() : nullptr;
  CPseudoResContainer* main = resources ? resources->GetMainContainer() : nullptr;
  return UserFormDirectory(main, main);
}

bool UserFormDirectory::HasBaseForm(sLONG baseId) const { return Has(fForms, baseId); }

bool UserFormDirectory::ReadDirectory(sLONG baseId, std::vector<UserFormEntry>& out) const {
  out.clear();
  std::vector<uBYTE> stored;
  if (!fUsers || fUsers->GetResource(kResType_UserFormDirectory, baseId, stored) != 0) return false;
  return ReadUserFormDirectory(stored, out);
}

bool UserFormDirectory::IsCurrent(sLONG baseId, sLONG userId) const {
  if (!Has(fUsers, userId)) return false;
  return GetFormDefinitionStamp(fForms, baseId) == GetFormDefinitionStamp(fUsers, userId);
}

bool UserFormDirectory::CopyBaseForm(sLONG baseId, sLONG userId) {
  std::vector<uBYTE> data;
  if (!fForms || fForms->GetResource(kResType_Form, baseId, data) != 0) return false;
  return fUsers->WriteResource(kResType_Form, userId, data.data(), data.size()) == 0;
}

sLONG UserFormDirectory::NewUserFormId() const {
  // Base forms and copies may share the store: an id neither uses, small enough for the entry.
  std::vector<sLONG> used = fUsers->GetResourceIDs(kResType_Form);
  if (fForms && fForms != fUsers) {
    std::vector<sLONG> more = fForms->GetResourceIDs(kResType_Form);
    used.insert(used.end(), more.begin(), more.end());
  }
  std::sort(used.begin(), used.end());
  sLONG candidate = 1;
  for (sLONG id : used) {
    if (id == candidate) ++candidate;
    else if (id > candidate) break;
  }
  return candidate <= kMaxResourceId ? candidate : 0;
}

sLONG UserFormDirectory::EnsureUserForm(sLONG baseId, const std::string& name, bool create) {
  if (!fUsers) return 0;
  std::vector<UserFormEntry> entries;
  const bool found = ReadDirectory(baseId, entries);
  if (found) {
    if (sLONG id = FindUserForm(entries, name)) {
      if (IsCurrent(baseId, id)) return id;
      if (!create) return 0;
      if (!Has(fForms, baseId)) return id;
      return CopyBaseForm(baseId, id) ? id : 0;
    }
  }
  if (!create) return 0;
  const sLONG id = NewUserFormId();
  if (id == 0) return 0;
  if (!Has(fForms, baseId)) return id;
  if (!CopyBaseForm(baseId, id)) return 0;
  entries.push_back({sWORD(id), name.substr(0, kUserFormNameMax)});
  const std::vector<uBYTE> stored = WriteUserFormDirectory(entries);
  if (fUsers->WriteResource(kResType_UserFormDirectory, baseId, stored.data(), stored.size()) != 0) return 0;
  return id;
}

bool UserFormDirectory::DeleteUserForm(sLONG baseId, const std::string& name) {
  std::vector<UserFormEntry> entries;
  if (!ReadDirectory(baseId, entries)) return false;
  auto it = std::find_if(entries.begin(), entries.end(), [&](const UserFormEntry& e) { return e.name == name; });
  if (it == entries.end()) return false;
  fUsers->RemoveResource(kResType_Form, it->id);
  entries.erase(it);
  if (entries.empty()) return fUsers->RemoveResource(kResType_UserFormDirectory, baseId) == 0;
  const std::vector<uBYTE> stored = WriteUserFormDirectory(entries);
  return fUsers->WriteResource(kResType_UserFormDirectory, baseId, stored.data(), stored.size()) == 0;
}

sLONG UserFormDirectory::ForEachUserForm(sLONG baseId, const std::function<void(const std::string&)>& callback) {
  if (!fUsers) return kUserFormErrNoStore;
  const sLONG stamp = GetFormDefinitionStamp(fForms, baseId);
  std::vector<UserFormEntry> entries;
  if (!ReadDirectory(baseId, entries)) return 0;
  for (const UserFormEntry& entry : entries)
    if (Has(fUsers, entry.id) && GetFormDefinitionStamp(fUsers, entry.id) == stamp)
      callback(entry.name);
  return 0;
}

sLONG UserFormDirectory::CreateForCommand(sLONG baseId, const VString& name) {
  if (name.IsEmpty()) return kUserFormErrEmptyName;
  const std::string bytes = UserFormName(name);
  std::vector<UserFormEntry> entries;
  if (fUsers && ReadDirectory(baseId, entries)) {
    const sLONG id = FindUserForm(entries, bytes);
    if (id != 0 && IsCurrent(baseId, id)) return kUserFormErrExists;
  }
  const sLONG id = EnsureUserForm(baseId, bytes, true);
  if (!fUsers) return kUserFormErrNoStore;
  if (id == 0 || !Has(fUsers, id)) return kUserFormErrNoDefinition;
  return 0;
}

sLONG UserFormDirectory::DeleteForCommand(sLONG baseId, const VString& name) {
  if (name.IsEmpty() || !fUsers) return kUserFormErrNotFound;
  const std::string bytes = UserFormName(name);
  std::vector<UserFormEntry> entries;
  if (!ReadDirectory(baseId, entries)) return kUserFormErrNotFound;
  const sLONG id = FindUserForm(entries, bytes);
  if (id == 0 || !IsCurrent(baseId, id)) return kUserFormErrNotFound;
  return DeleteUserForm(baseId, bytes) ? 0 : kUserFormErrNotFound;
}
