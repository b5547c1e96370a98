#include "legacy/compat/VQT_IEComponentManager.h"

#include <algorithm>
#include <cstring>

#include "legacy/compat/VPictureCodec_Quicktime.h"
#include "legacy/toolbox/system/VQuickTimeBridge.h"
#include "platform/fundus/VTextConverters.h"
#include "platform/vuzorere/Gestalt.h"

using nexa::OsType;
using nexa::sLONG;
using nexa::uLONG;
using nexa::VString;

namespace {

sLONG gQuickTimeState = -1;
bool gQuickTimeCodecsRegistered = false;
VQT_IEComponentManager* gQuickTimeImporters = nullptr;
VQT_IEComponentManager* gQuickTimeExporters = nullptr;

bool QTComponentsAvailable() { return gQuickTimeState > 0; }

// QuickTime's texts are in the system's 8-bit code page.
VString QTComponentText(const char* bytes, size_t size) {
  VString text;
  text.FromBlock(bytes, size, nexa::VTC_WINDOWS_1252);
  return text;
}

// A Pascal string held in a QuickTime handle.
VString QTComponentPascalString(oldbox::QTHandle handle) {
  const sLONG size = oldbox::GetQuickTimeHandleSize(handle);
  const char* bytes = oldbox::LockQuickTimeHandle(handle);
  VString text;
  if (bytes && size > 0) text = QTComponentText(bytes + 1, size_t(std::min<sLONG>(uint8_t(bytes[0]), size - 1)));
  oldbox::UnlockQuickTimeHandle(handle);
  return text;
}

oldbox::QTHandle QTComponentEmptyPascalString() {
  oldbox::QTHandle handle = oldbox::NewQuickTimeHandle(1);
  if (handle) {
    *oldbox::LockQuickTimeHandle(handle) = 0;
    oldbox::UnlockQuickTimeHandle(handle);
  }
  return handle;
}

// The i-th child of the root of that type, as text (at most 255 bytes); false when it cannot be read.
bool QTComponentAtomText(oldbox::QTAtomContainer list, uLONG type, sLONG index, VString& out) {
  if (!QTComponentsAvailable()) return false;
  const oldbox::QTAtom atom = oldbox::QTFindChildByIndex(list, 0, type, nexa::sWORD(index), nullptr);
  char bytes[256] = {};
  sLONG size = 0;
  if (oldbox::QTCopyAtomDataToPtr(list, atom, true, 255, bytes, &size) != 0) return false;
  out = QTComponentText(bytes, size_t(std::clamp<sLONG>(size, 0, 255)));
  return true;
}

bool QTComponentListHolds(const std::vector<VString>& list, const VString& text) {
  return std::any_of(list.begin(), list.end(), [&](const VString& held) { return held.EqualToString(text, false); });
}

// Splits at commas; each part not yet held is appended.
void QTComponentAddTexts(std::vector<VString>& list, const VString& text) {
  if (text.IsEmpty()) return;
  std::vector<VString> parts;
  if (!text.GetSubStrings(u',', parts, false, false)) parts = {text};
  for (const VString& part : parts)
    if (!QTComponentListHolds(list, part)) list.push_back(part);
}

oldbox::QTComponentDescription QTComponentSearch(OsType type, uLONG mask) {
  oldbox::QTComponentDescription looked;
  looked.componentType = type;
  looked.componentFlagsMask = mask;
  return looked;
}

}  // namespace

VString ExtensionFromQuickTimeCode(uLONG code) {
  char bytes[4];
  std::memcpy(bytes, &code, 4);  // the characters as they lie in memory
  VString text = QTComponentText(bytes, 4);
  text.RemoveWhiteSpaces(false, true);
  return text;
}

// --- entries ---------------------------------------------------------------------------------

VQT_IEComponentInfo::VQT_IEComponentInfo(OsType type, OsType subtype, const VString& name, const VString& info)
    : IWatchable_Base("VQT_IEComponentInfo"),
      fType(type),
      fSubType(subtype),
      fName(name),
      fInfo(info),
      fMacTypeWatch("Mac type", &fMacTypes),
      fExtensionWatch("Extensions", &fExtensions),
      fMimeTypeWatch("Mime type", &fMimeTypes) {}

VQT_IEComponentInfo::VQT_IEComponentInfo(oldbox::QTComponent component) : VQT_IEComponentInfo(0, 0, VString(), VString()) {
  if (gQuickTimeState < kQuickTimeVersion4) return;
  oldbox::QTHandle name = QTComponentEmptyPascalString();
  oldbox::QTHandle info = QTComponentEmptyPascalString();
  oldbox::QTComponentDescription description;
  if (oldbox::GetComponentInfo(component, &description, name, info) == 0) {
    fFlags = description.componentFlags;
    fSubType = description.componentSubType;
    fType = description.componentType;
    fDescriptions.push_back({description.componentType, description.componentSubType,
                             description.componentManufacturer, description.componentFlags,
                             description.componentFlagsMask});
    fName = QTComponentPascalString(name);
    fInfo = QTComponentPascalString(info);
    oldbox::QTComponentInstance instance = nullptr;
    if (QTComponentsAvailable() && oldbox::OpenComponent(component, &instance) == 0) {
      if (description.componentFlags & kQTSubTypeIsFileExtension)
        AddExtensions(ExtensionFromQuickTimeCode(fSubType));
      else
        AddMacType(fSubType);
      oldbox::QTAtomContainer list = nullptr;
      nexa::sWORD listed = -1;
      if (fType == kQTImporterType) {
        listed = oldbox::GraphicsImportGetMIMETypeList(instance, &list);
      } else if (fType == kQTExporterType) {
        uLONG code = 0, creator = 0;
        if (oldbox::GraphicsExportGetDefaultFileNameExtension(instance, &code) == 0)
          AddExtensions(ExtensionFromQuickTimeCode(code));
        if (oldbox::GraphicsExportGetDefaultFileTypeAndCreator(instance, &code, &creator) == 0) AddMacType(code);
        listed = oldbox::GraphicsExportGetMIMETypeList(instance, &list);
      }
      if (listed == 0) {
        const sLONG count = oldbox::QTCountChildrenOfType(list, 0, nexa::MakeOsType('m', 'i', 'm', 'e'));
        for (sLONG i = 1; i <= count; ++i) {
          VString text;
          if (QTComponentAtomText(list, nexa::MakeOsType('m', 'i', 'm', 'e'), i, text)) AddMimeTypes(text);
          if (QTComponentAtomText(list, nexa::MakeOsType('e', 'x', 't', ' '), i, text)) AddExtensions(text);
        }
        oldbox::FreeQuickTimeHandle(list);
      }
      oldbox::CloseComponent(instance);
    }
  }
  oldbox::FreeQuickTimeHandle(name);
  oldbox::FreeQuickTimeHandle(info);
}

VQT_IEComponentInfo::VQT_IEComponentInfo(const VQT_IEComponentInfo& other)
    : VObject(other),
      IWatchable_Base(other),
      fType(other.fType),
      fSubType(other.fSubType),
      fName(other.fName),
      fInfo(other.fInfo),
      fFlags(other.fFlags),
      fDescriptions(other.fDescriptions),
      fMimeTypes(other.fMimeTypes),
      fExtensions(other.fExtensions),
      fMacTypes(other.fMacTypes),
      fMacTypeWatch("Mac type", &fMacTypes),
      fExtensionWatch("Extensions", &fExtensions),
      fMimeTypeWatch("Mime type", &fMimeTypes) {}

VQT_IEComponentInfo& VQT_IEComponentInfo::operator=(const VQT_IEComponentInfo& other) {
  if (this == &other) return *this;
  fType = other.fType;
  fSubType = other.fSubType;
  fName = other.fName;
  fInfo = other.fInfo;
  fFlags = other.fFlags;
  fDescriptions = other.fDescriptions;
  fMimeTypes = other.fMimeTypes;
  fExtensions = other.fExtensions;
  fMacTypes = other.fMacTypes;
  PointWatchesAtOwnLists();
  return *this;
}

VQT_IEComponentInfo::~VQT_IEComponentInfo() = default;

void VQT_IEComponentInfo::PointWatchesAtOwnLists() {
  fMacTypeWatch.SetList(&fMacTypes);
  fExtensionWatch.SetList(&fExtensions);
  fMimeTypeWatch.SetList(&fMimeTypes);
}

void VQT_IEComponentInfo::Merge(const VQT_IEComponentInfo& other) {
  // Copies first: the other entry may be this one.
  const auto mimeTypes = other.fMimeTypes;
  const auto extensions = other.fExtensions;
  const auto macTypes = other.fMacTypes;
  const auto descriptions = other.fDescriptions;
  for (const VString& text : mimeTypes) AddMimeTypes(text);
  for (const VString& text : extensions) AddExtensions(text);
  for (OsType code : macTypes) AddMacType(code);
  fDescriptions.insert(fDescriptions.end(), descriptions.begin(), descriptions.end());
}

void VQT_IEComponentInfo::AddMimeTypes(const VString& text) { QTComponentAddTexts(fMimeTypes, text); }
void VQT_IEComponentInfo::AddExtensions(const VString& text) { QTComponentAddTexts(fExtensions, text); }

void VQT_IEComponentInfo::AddMacType(OsType code) {
  if (!HasMacType(code)) fMacTypes.push_back(code);
}

bool VQT_IEComponentInfo::HasMimeType(const VString& text) const { return QTComponentListHolds(fMimeTypes, text); }
bool VQT_IEComponentInfo::HasExtension(const VString& text) const { return QTComponentListHolds(fExtensions, text); }

bool VQT_IEComponentInfo::HasMacType(OsType code) const {
  return std::find(fMacTypes.begin(), fMacTypes.end(), code) != fMacTypes.end();
}

VString VQT_IEComponentInfo::GetNthMimeType(sLONG index) const {
  return index >= 0 && index < CountMimeTypes() ? fMimeTypes[size_t(index)] : VString();
}

VString VQT_IEComponentInfo::GetNthExtension(sLONG index) const {
  return index >= 0 && index < CountExtensions() ? fExtensions[size_t(index)] : VString();
}

OsType VQT_IEComponentInfo::GetNthMacType(sLONG index) const {
  return index >= 0 && index < CountMacTypes() ? fMacTypes[size_t(index)] : 0;
}

std::vector<VString> VQT_IEComponentInfo::GetTraceLines() const {
  std::vector<VString> lines;
  const auto line = [&](const VString& head, const VString& value, const char* tail) {
    VString text = head;
    text.AppendString(value);
    text.AppendString(VString(tail));
    lines.push_back(text);
  };
  line(VString("component type : \t"), VString().FromOsType(fType), "\r\n");
  line(VString("component name : \t"), fName, "\r\n");
  line(VString("component info : \t"), fInfo, "\r\n");
  VString count;
  count.FromLong(CountComponentDescriptions());
  line(VString("component desc list : \t"), count, "\r\n");
  lines.push_back(VString("mime type :\r\n"));
  for (const VString& text : fMimeTypes) line(VString("\t "), text, "\r\n");
  lines.push_back(VString("extensions \r\n"));
  for (const VString& text : fExtensions) line(VString("\t "), text, "\r\n");
  lines.push_back(VString("mac type :\r\n"));
  for (OsType code : fMacTypes) line(VString("\t '"), VString().FromOsType(code), "'\r\n");
  return lines;
}

void VQT_IEComponentInfo::DumpToTrace() const {
  for (const VString& line : GetTraceLines()) TraceQuickTimeLine(line);
}

void VQT_IEComponentInfo::GetWatchName(sLONG row, VString& out) const {
  if (row == 0) out.FromString(fName);
  else if (row == 1) out.FromString(VString("SubType"));
}

void VQT_IEComponentInfo::GetWatchValue(sLONG row, VString& out) const {
  if (row == 0) out.FromString(fInfo);
  else if (row == 1) out.FromOsType(fSubType);
}

void VQT_IEComponentInfo::GetWatchChild(sLONG row, bool& outEditable, nexa::IWatchable_Base*& outChild) {
  outEditable = false;
  outChild = row == 2 ? static_cast<IWatchable_Base*>(&fMimeTypeWatch)
             : row == 3 ? static_cast<IWatchable_Base*>(&fExtensionWatch)
             : row == 4 ? static_cast<IWatchable_Base*>(&fMacTypeWatch)
                        : nullptr;
}

// --- catalogues ------------------------------------------------------------------------------

VQT_IEComponentManager::~VQT_IEComponentManager() = default;

namespace {

// Every component of the type that QuickTime finds with the flags, in its order.
template <class Visit>
void ForEachQuickTimeComponent(OsType type, uLONG flags, Visit visit) {
  const oldbox::QTComponentDescription looked = QTComponentSearch(type, flags);
  oldbox::QTComponent component = nullptr;
  while (QTComponentsAvailable() && (component = oldbox::FindNextComponent(component, looked)) != nullptr) visit(component);
}

}  // namespace

void VQT_IEComponentManager::Build(OsType type) {
  fType = type;
  ForEachQuickTimeComponent(type, kQTSubTypeIsFileExtension,
                            [&](oldbox::QTComponent component) { AddOrMerge(VQT_IEComponentInfo(component)); });
}

void VQT_IEComponentManager::AddOrMerge(const VQT_IEComponentInfo& entry) {
  if (VQT_IEComponentInfo* held = FindByName(entry.GetName())) held->Merge(entry);
  else fEntries.push_back(std::make_unique<VQT_IEComponentInfo>(entry));
}

VQT_IEComponentInfo* VQT_IEComponentManager::FindByName(const VString& name) const {
  for (const auto& entry : fEntries)
    if (entry->GetName().EqualToString(name, false)) return entry.get();
  return nullptr;
}

VQT_IEComponentInfo* VQT_IEComponentManager::FindByMimeType(const VString& mimeType) const {
  for (const auto& entry : fEntries)
    if (entry->HasMimeType(mimeType)) return entry.get();
  return nullptr;
}

VQT_IEComponentInfo* VQT_IEComponentManager::FindByExtension(const VString& extension) const {
  for (const auto& entry : fEntries)
    if (entry->HasExtension(extension)) return entry.get();
  return nullptr;
}

VQT_IEComponentInfo* VQT_IEComponentManager::FindByMacType(OsType code) const {
  for (const auto& entry : fEntries)
    if (entry->HasMacType(code)) return entry.get();
  return nullptr;
}

VQT_IEComponentInfo* VQT_IEComponentManager::GetNthInfo(sLONG index) const {
  return index >= 0 && index < GetCount() ? fEntries[size_t(index)].get() : nullptr;
}

void VQT_IEComponentManager::GetNthName(sLONG index, VString& out) const {
  const VQT_IEComponentInfo* entry = GetNthInfo(index);
  out = entry ? entry->GetName() : VString();
}

void VQT_IEComponentManager::GetWatchName(sLONG row, VString& out) const {
  if (row != 0) return;
  out.FromString(VString(fType == kQTImporterType ? "Importer" : fType == kQTExporterType ? "Exporter" : "???????"));
}

void VQT_IEComponentManager::GetWatchValue(sLONG row, VString& out) const {
  if (row == 0) out.FromLong(GetCount());
}

void VQT_IEComponentManager::GetWatchChild(sLONG row, bool& outEditable, nexa::IWatchable_Base*& outChild) {
  outEditable = false;
  outChild = row >= 1 ? GetNthInfo(row - 1) : nullptr;
}

// --- session ---------------------------------------------------------------------------------

bool StartQuickTime() {
  if (gQuickTimeState >= 0) return true;
  if (oldbox::InitializeQTML(0) != 0 || oldbox::EnterMovies() != 0 ||
      vuzorere::Gestalt(nexa::MakeOsType('q', 't', 'i', 'm'), &gQuickTimeState) != 0) {
    gQuickTimeState = 0;
    return false;
  }
  gQuickTimeExporters = new VQT_IEComponentManager;
  gQuickTimeImporters = new VQT_IEComponentManager;
  gQuickTimeExporters->Build(kQTExporterType);
  gQuickTimeImporters->Build(kQTImporterType);
  return true;
}

void StopQuickTime() {
  // Its codecs go with it: they read through the catalogues freed here.
  if (gQuickTimeCodecsRegistered) UnregisterQuickTimeCodecs();
  gQuickTimeCodecsRegistered = false;
  delete gQuickTimeExporters;
  gQuickTimeExporters = nullptr;
  delete gQuickTimeImporters;
  gQuickTimeImporters = nullptr;
  if (gQuickTimeState >= 0) {
    oldbox::ExitMovies();
    oldbox::TerminateQTML();
  }
  gQuickTimeState = -1;
}

bool StartQuickTimeSession() {
  if (gQuickTimeState <= 0 && StartQuickTime() && gQuickTimeState > 0) oldbox::QTStartup();
  return gQuickTimeState > 0;
}

bool EnableQuickTimeSupport() {
  if (!StartQuickTimeSession()) return false;
  if (!gQuickTimeCodecsRegistered) RegisterQuickTimeCodecs();
  gQuickTimeCodecsRegistered = true;
  return true;
}

void DisableQuickTimeSupport() {
  if (gQuickTimeState <= 0) return;
  StopQuickTime();
  oldbox::QTShutdown();
}

sLONG GetQuickTimeVersion() { return gQuickTimeState; }
VQT_IEComponentManager* GetQuickTimeImporters() { return gQuickTimeImporters; }
VQT_IEComponentManager* GetQuickTimeExporters() { return gQuickTimeExporters; }

sLONG CountQuickTimeImporters() {
  return gQuickTimeState > 0 && gQuickTimeImporters ? gQuickTimeImporters->GetCount() : 0;
}

sLONG CountQuickTimeExporters() {
  return gQuickTimeState > 0 && gQuickTimeExporters ? gQuickTimeExporters->GetCount() : 0;
}

std::unique_ptr<VQT_IEComponentInfoList> NewQuickTimeComponentList(OsType type) {
  if (gQuickTimeState < kQuickTimeVersion3) return nullptr;
  auto list = std::make_unique<VQT_IEComponentInfoList>();
  if (gQuickTimeState >= kQuickTimeVersion4) {
    ForEachQuickTimeComponent(type, kQTSubTypeIsFileExtension, [&](oldbox::QTComponent component) {
      list->push_back(std::make_unique<VQT_IEComponentInfo>(component));
    });
    return list;
  }
  // QuickTime 3: the kinds the PICT importer can export to.
  oldbox::QTComponentInstance importer = oldbox::OpenDefaultComponent(kQTImporterType, nexa::MakeOsType('P', 'I', 'C', 'T'));
  oldbox::QTAtomContainer types = nullptr;
  if (importer && oldbox::GraphicsImportGetExportImageTypeList(importer, &types) == 0) {
    const sLONG count = oldbox::QTCountChildrenOfType(types, 0, nexa::MakeOsType('e', 'x', 'p', 'o'));
    for (sLONG i = 1; i <= count; ++i) {
      const oldbox::QTAtom kind = oldbox::QTFindChildByIndex(types, 0, nexa::MakeOsType('e', 'x', 'p', 'o'), nexa::sWORD(i), nullptr);
      uLONG fileType = 0, extension = 0;
      char description[256] = {};
      sLONG size = 0;
      oldbox::QTCopyAtomDataToPtr(types, oldbox::QTFindChildByIndex(types, kind, nexa::MakeOsType('f', 't', 'y', 'p'), 1, nullptr),
                                  false, 4, &fileType, &size);
      oldbox::QTCopyAtomDataToPtr(types, oldbox::QTFindChildByIndex(types, kind, nexa::MakeOsType('e', 'x', 't', ' '), 1, nullptr),
                                  false, 4, &extension, &size);
      size = 0;
      oldbox::QTCopyAtomDataToPtr(types, oldbox::QTFindChildByIndex(types, kind, nexa::MakeOsType('d', 'e', 's', 'c'), 1, nullptr),
                                  true, 256, description, &size);
      list->push_back(std::make_unique<VQT_IEComponentInfo>(kQTImporterType, fileType,
                                                            QTComponentText(description, size_t(std::clamp<sLONG>(size, 0, 256))),
                                                            VString()));
    }
    oldbox::FreeQuickTimeHandle(types);
  }
  oldbox::CloseComponent(importer);
  return list;
}

void AppendQuickTimeComponents(std::vector<VQT_IEComponentInfo>& ioList, OsType type) {
  if (gQuickTimeState < kQuickTimeVersion3) return;
  if (gQuickTimeState >= kQuickTimeVersion4) {
    ForEachQuickTimeComponent(type, 1, [&](oldbox::QTComponent component) { ioList.emplace_back(component); });
    return;
  }
  if (auto list = NewQuickTimeComponentList(type))
    for (const auto& entry : *list) ioList.push_back(*entry);
}
