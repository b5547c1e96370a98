#include "platform/fundus/VErrorBase.h"

#include <map>
#include <mutex>

#include "platform/fundus/ILocalizer.h"
#include "platform/fundus/VValueBag.h"

namespace nexa {

namespace {

struct LocalizerRegistry {
  std::mutex mutex;
  std::map<OsType, ILocalizer*> localizers;
};

LocalizerRegistry& Registry() {
  static LocalizerRegistry* registry = new LocalizerRegistry();
  return *registry;
}

}  // namespace

VString ComponentToString(OsType component) {
  UniChar chars[4];
  for (int i = 0; i < 4; ++i) chars[i] = UniChar(uBYTE(component >> (24 - 8 * i)));
  return VString(chars, 4);
}

VErrorBase::VErrorBase(VError error, sLONG8 nativeError)
    : fError(error), fNativeError(nativeError), fBag(std::make_unique<VValueBag>()) {
  VTask* task = VTask::GetCurrent();
  task->GetName(fTaskName);
  fTaskID = task->GetID();
}

VErrorBase::~VErrorBase() = default;

void VErrorBase::DebugDump(VString& out) const { DumpToString(out); }

void VErrorBase::GetErrorString(VString& out) const {
  out = "'";
  out.AppendString(ComponentToString(ErrorComponent(fError)));
  out.AppendCString("' ");
  out.AppendLong(ErrorCode(fError));
}

void VErrorBase::GetErrorDescription(VString& out) const {
  out.Clear();
  ILocalizer* localizer = RetainLocalizer(ErrorComponent(fError));
  bool found = localizer && localizer->LocalizeErrorCode(fError, out);
  if (localizer) localizer->Release();
  if (!found) {
    out = "Error ";
    out.AppendLong(ErrorCode(fError));
    out.AppendCString(" of component '");
    out.AppendString(ComponentToString(ErrorComponent(fError)));
    out.AppendCString("'");
  }
  FillPlaceholders(out);
}

void VErrorBase::GetActionDescription(VString& out) const { out.Clear(); }

void VErrorBase::GetLocation(VString& out) const { out = fLocation; }

void VErrorBase::GetTaskName(VString& name, VTaskID& id) const {
  name = fTaskName;
  id = fTaskID;
}

void VErrorBase::DumpToString(VString& out) const {
  VString part;
  GetErrorString(out);
  GetErrorDescription(part);
  if (!part.IsEmpty()) out.AppendCString(": ").AppendString(part);
  GetActionDescription(part);
  if (!part.IsEmpty()) out.AppendCString(" / ").AppendString(part);
  GetLocation(part);
  if (!part.IsEmpty()) out.AppendCString(" at ").AppendString(part);
  VTaskID id = 0;
  GetTaskName(part, id);
  out.AppendCString(" (task ").AppendString(part).AppendCString(" #").AppendLong(id).AppendCString(")");
}

void VErrorBase::SetParameter(const std::string& name, const VString& value) { fBag->SetString(VString(name), value); }

bool VErrorBase::GetParameter(const std::string& name, VString& value) const {
  return fBag->GetString(VString(name), value);
}

void VErrorBase::FillPlaceholders(VString& text) const {
  VString name, value;
  for (VIndex i = 1; i <= fBag->GetAttributesCount(); ++i) {
    const VValueSingle* attribute = fBag->GetNthAttribute(i, &name);
    if (!attribute) continue;
    attribute->GetString(value);
    VString placeholder("{");
    placeholder.AppendString(name).AppendCString("}");
    VIndex at = 1;
    while ((at = text.FindRawString(placeholder, at)) > 0) {
      text.Replace(value, at, placeholder.GetLength());
      at += value.GetLength();
    }
  }
}

void VErrorBase::RegisterLocalizer(OsType component, ILocalizer* localizer) {
  LocalizerRegistry& registry = Registry();
  ILocalizer* previous = nullptr;
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (localizer) localizer->Retain();
    auto it = registry.localizers.find(component);
    if (it != registry.localizers.end()) {
      previous = it->second;
      registry.localizers.erase(it);
    }
    if (localizer) registry.localizers[component] = localizer;
  }
  if (previous) previous->Release();
}

ILocalizer* VErrorBase::RetainLocalizer(OsType component) {
  LocalizerRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto it = registry.localizers.find(component);
  if (it == registry.localizers.end()) return nullptr;
  it->second->Retain();
  return it->second;
}

}  // namespace nexa
