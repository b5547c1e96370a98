#include "language/interpreter/VCompilerLinkInfo.h"

#include <algorithm>

#include "language/interpreter/CompiledCodeHeader.h"
#include "language/interpreter/CompiledNames.h"
#include "language/interpreter/ICompiledCodeDatabase.h"
#include "language/interpreter/VCompilerRuntimeError.h"
#include "language/interpreter/VDBLanguageRoot_compiled.h"
#include "legacy/compat/MacCharset.h"

using nexa::sLONG;
using nexa::uLONG;
using nexa::uWORD;
using nexa::VString;

namespace {

// Component indexes and resolved slot indexes index tables that grow to hold them.
constexpr sLONG kMaxLinkIndex = 0xFFFF;

bool NameFits(const std::vector<uint8_t>& pool, uLONG offset, uLONG extra) {
  return offset < pool.size() && size_t(offset) + 1 + pool[offset] + extra <= pool.size();
}

VString NameText(const uint8_t* pstring) {
  VString text;
  MacStringToVString(pstring + 1, pstring[0], text);
  return text;
}

}  // namespace

VCompilerLinkInfo::VCompilerLinkInfo(VDBLanguageRoot_compiled* root) : fRoot(root) {}

VCompilerLinkInfo::~VCompilerLinkInfo() = default;

bool VCompilerLinkInfo::MethodTable::Read(const std::vector<uint8_t>& data) {
  if (data.size() < 12) return false;
  uint64_t count = ReadLE32(data.data());
  uint64_t words = ReadLE32(data.data() + 4);
  uint64_t poolSize = ReadLE32(data.data() + 8);
  if (12 + 16 * count + 2 * words + poolSize > data.size()) return false;
  const uint8_t* at = data.data() + 12;
  const uint8_t* signaturesStart = at + 16 * count;
  signatures.resize(size_t(words));
  for (size_t i = 0; i < words; ++i) signatures[i] = ReadLE16(signaturesStart + 2 * i);
  const uint8_t* namesStart = signaturesStart + 2 * words;
  names.assign(namesStart, namesStart + poolSize);
  entries.resize(size_t(count));
  for (auto& entry : entries) {
    entry = {sLONG(ReadLE32(at)), sLONG(ReadLE32(at + 4)), ReadLE32(at + 8), ReadLE32(at + 12)};
    at += 16;
    if (!NameFits(names, entry.nameOffset, 0)) return false;
    if (uint64_t(entry.signatureOffset) + 2 > words) return false;
    sLONG parameters = ParameterCount(entry);
    if (parameters < 0 || uint64_t(entry.signatureOffset) + 2 + uint64_t(parameters) > words) return false;
  }
  return true;
}

bool VCompilerLinkInfo::ReadComponents(const std::vector<uint8_t>& data, bool withServiceCounts) {
  if (data.size() < 8) return false;
  uint64_t count = ReadLE32(data.data());
  uint64_t poolSize = ReadLE32(data.data() + 4);
  if (8 + 8 * count + poolSize > data.size()) return false;
  const uint8_t* at = data.data() + 8;
  const uint8_t* pool = at + 8 * count;
  fComponentNames.assign(pool, pool + poolSize);
  fComponents.resize(size_t(count));
  for (auto& component : fComponents) {
    component = {sLONG(ReadLE32(at)), ReadLE32(at + 4)};
    at += 8;
    if (!NameFits(fComponentNames, component.nameOffset, withServiceCounts ? 1 : 0)) return false;
  }
  return true;
}

bool VCompilerLinkInfo::LoadCompiledLinkInfo() {
  ICompiledCodeDatabase* database = fRoot->GetCodeDatabase();
  std::vector<uint8_t> required, exported, components;
  bool present = database->ReadResource(kCompiledTablesType, kRequiredMethodsId, 0, required) == 0 &&
                 database->ReadResource(kCompiledTablesType, kExportedMethodsId, 0, exported) == 0 &&
                 database->ReadResource(kCompiledTablesType, kRequiredComponentsId, 0, components) == 0;
  bool format38 = CodeFormatOf(fRoot->GetHeader()->codeFormat) == kCodeFormat38;
  if (!present || !fRequired.Read(required) || !fExported.Read(exported) || !ReadComponents(components, format38)) {
    PushCompiledCodeError(database, kCompiledErrBadResource);
    return false;
  }
  return true;
}

const uint8_t* VCompilerLinkInfo::GetComponentName(const Component& component) const {
  return fComponentNames.data() + component.nameOffset;
}

uint8_t VCompilerLinkInfo::GetComponentServiceCount(const Component& component) const {
  const uint8_t* name = GetComponentName(component);
  return name[name[0] + 1];
}

const VCompilerLinkInfo::Method* VCompilerLinkInfo::FindExportedMethod(const uint8_t* name) const {
  uint8_t upper[256];
  UppercasePString(name, upper, sizeof upper);
  auto found = std::lower_bound(fExported.entries.begin(), fExported.entries.end(), upper,
                                [this](const Method& entry, const uint8_t* key) {
                                  return CompareUppercasedName(key, fExported.Name(entry)) > 0;
                                });
  if (found == fExported.entries.end() || CompareUppercasedName(upper, fExported.Name(*found)) != 0) return nullptr;
  return &*found;
}

bool LinkCompiledComponents(VDBLanguageRoot_compiled* root, ICompiledCodeDatabase* database,
                            std::vector<sLONG>& componentNumbers, std::vector<CompiledCodeHeader*>& componentHeaders,
                            std::vector<sLONG>& resolvedSlots) {
  const VCompilerLinkInfo* own = root->GetLinkInfo();
  if (!own) return false;
  size_t k = size_t(std::max<sLONG>(database->CountSubDatabases(), 0)) + 1;
  componentNumbers.assign(k, -1);
  componentHeaders.assign(k, nullptr);
  componentNumbers[0] = 0;
  std::vector<const VCompilerLinkInfo*> linkInfos(k, nullptr);
  std::vector<VString> names(k);
  linkInfos[0] = own;

  VString ownName;
  database->GetName(ownName);
  bool format38 = CodeFormatOf(root->GetHeader()->codeFormat) == kCodeFormat38;
  bool ok = true;
  for (sLONG c = 0; c < own->CountRequiredComponents(); ++c) {
    const VCompilerLinkInfo::Component& entry = own->GetRequiredComponent(c);
    const uint8_t* pname = own->GetComponentName(entry);
    VString name = NameText(pname);
    if (entry.index < 0 || entry.index > kMaxLinkIndex) {
      PushCompiledCodeError(database, kCompiledErrBadResource)->SetRequiredComponentName(name);
      ok = false;
      continue;
    }
    ICompiledCodeDatabase* component = database->FindComponentByName(name);
    bool itself = !component && name.EqualToString(ownName, true);
    if (!component && !itself) {
      PushCompiledCodeError(database, kCompiledErrMissingComponent)->SetRequiredComponentName(name);
      ok = false;
      continue;
    }
    size_t i = size_t(entry.index);
    if (i >= componentNumbers.size()) {
      componentNumbers.resize(i + 1, -1);
      componentHeaders.resize(i + 1, nullptr);
      linkInfos.resize(i + 1, nullptr);
      names.resize(i + 1);
    }
    componentNumbers[i] = itself ? 0 : component->GetComponentNumber();
    VDBLanguageRoot_compiled* componentRoot = itself ? root : component->GetCompiledRoot();
    if (!componentRoot || !componentRoot->GetHeader()) {
      PushCompiledCodeError(database, kCompiledErrComponentNotCompiled)->SetRequiredComponentName(name);
      ok = false;
      continue;
    }
    if (format38 && own->GetComponentServiceCount(entry) != componentRoot->GetHeader()->serviceCount) {
      PushCompiledCodeError(database, kCompiledErrServiceCountMismatch)->SetRequiredComponentName(name);
      ok = false;
      continue;
    }
    if (ok) {
      linkInfos[i] = componentRoot->GetLinkInfo();
      componentHeaders[i] = componentRoot->GetHeader();
      names[i] = name;
    }
  }
  if (!ok) return false;

  for (const VCompilerLinkInfo::Method& required : own->GetRequiredMethods()) {
    const uint8_t* methodName = own->GetRequiredMethodName(required);
    size_t i = size_t(required.first);
    const VCompilerLinkInfo* componentInfo =
        required.first >= 0 && i < linkInfos.size() ? linkInfos[i] : nullptr;
    const VCompilerLinkInfo::Method* exported = componentInfo ? componentInfo->FindExportedMethod(methodName) : nullptr;
    if (!exported) {
      VCompilerRuntimeError* error = PushCompiledCodeError(database, kCompiledErrMissingMethod);
      if (componentInfo) error->SetRequiredComponentName(names[i]);
      error->SetRequiredMethodName(methodName);
      ok = false;
      continue;
    }
    sLONG p = own->GetRequiredParameterCount(required);
    sLONG q = componentInfo->GetExportedParameterCount(*exported);
    bool match = q <= p;
    for (sLONG n = 0; match && n < q; ++n)
      match = own->GetRequiredParameterType(required, n) == componentInfo->GetExportedParameterType(*exported, n);
    if (!match) {
      VCompilerRuntimeError* error = PushCompiledCodeError(database, kCompiledErrParameterMismatch);
      error->SetRequiredComponentName(names[i]);
      error->SetRequiredMethodName(methodName);
      ok = false;
      continue;
    }
    if (required.slot < 0 || required.slot > kMaxLinkIndex) {
      PushCompiledCodeError(database, kCompiledErrBadResource)->SetRequiredMethodName(methodName);
      ok = false;
      continue;
    }
    if (size_t(required.slot) >= resolvedSlots.size()) resolvedSlots.resize(size_t(required.slot) + 1, 0);
    resolvedSlots[size_t(required.slot)] = exported->slot;
  }
  return ok;
}
