#include "platform/pictor/VPictureMetadata.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "platform/fundus/VLibraryOnDemand.h"
#include "platform/pictor/PictureMetadataModule.h"

namespace nexa {

const char* const kPictureMetadataGroups[4] = {"IPTC", "TIFF", "EXIF", "GPS"};

namespace {

const VString kPictureMetadataValue("value");

// The module over libexiv2, opened at the first call; null (said once) when it cannot be.
const PictureMetadataEntries* MetadataModule() {
  static const PictureMetadataEntries* const entries = []() -> const PictureMetadataEntries* {
    void* module = OpenProgramModule(QZ_PICTURE_METADATA_MODULE);
    auto entry = module ? reinterpret_cast<PictureMetadataModuleEntry>(dlsym(module, "QzPictureMetadataModule")) : nullptr;
    if (!entry) {
      const char* why = dlerror();
      std::fprintf(stderr, "qzdeskrun: the picture metadata module %s cannot be loaded: %s\n", QZ_PICTURE_METADATA_MODULE,
                   why ? why : "no entry");
      return nullptr;
    }
    return entry();
  }();
  return entries;
}

void PictureMetadataAdd(VValueBag& out, const std::string& group, const std::string& key, const std::string& value) {
  VValueBag* item = out.GetOrCreateElement(VString(group.c_str()))->AddElement(VString(key.c_str()));
  item->SetString(kPictureMetadataValue, VString(std::string_view(value)));
}

}  // namespace

bool IsPictureMetadataGroup(const VString& name) {
  for (const char* group : kPictureMetadataGroups)
    if (name.EqualToStringRaw(VString(group))) return true;
  return false;
}

bool ReadPictureMetadata(const uBYTE* data, VSize size, VValueBag& out) {
  if (!data || size == 0 || size > VSize(0x7FFFFFFF)) return false;
  const PictureMetadataEntries* module = MetadataModule();
  std::vector<PictureMetadataItem> items;
  if (!module || !module->read(data, size_t(size), items)) return false;
  for (const PictureMetadataItem& item : items) PictureMetadataAdd(out, item.group, item.key, item.value);
  return true;
}

VError WritePictureMetadata(std::vector<uBYTE>& ioEncoded, const VValueBag& metadata) {
  if (ioEncoded.empty() || ioEncoded.size() > size_t(0x7FFFFFFF)) return VE_INVALID_PARAMETER;
  std::vector<PictureMetadataEdit> edits;
  for (const char* groupName : kPictureMetadataGroups) {
    const VValueBag* group = metadata.GetElement(VString(groupName));
    if (!group) continue;
    for (VIndex n = 1; n <= group->GetElementNamesCount(); ++n) {
      const VString* name = group->GetNthElementName(n);
      PictureMetadataEdit edit{groupName, name->ToUTF8(), {}};
      const VBagArray* items = group->GetElements(*name);
      for (VIndex i = 1; items && i <= items->GetCount(); ++i) {
        VString value;
        items->GetNth(i)->GetString(kPictureMetadataValue, value);
        edit.values.push_back(value.ToUTF8());
      }
      edits.push_back(std::move(edit));
    }
  }
  const PictureMetadataEntries* module = MetadataModule();
  if (!module) return VE_INVALID_PARAMETER;
  switch (module->write(ioEncoded, edits)) {
    case kMetadataWritten: return VE_OK;
    case kMetadataCannotWrite: return VE_STREAM_CANNOT_WRITE;
    default: return VE_INVALID_PARAMETER;
  }
}

void GetPictureMetadataItem(const VValueBag& metadata, const VString& group, const VString& key,
                            std::vector<VString>& out) {
  out.clear();
  const VValueBag* groupBag = metadata.GetElement(group);
  const VBagArray* items = groupBag ? groupBag->GetElements(key) : nullptr;
  for (VIndex i = 1; items && i <= items->GetCount(); ++i) {
    VString value;
    items->GetNth(i)->GetString(kPictureMetadataValue, value);
    out.push_back(value);
  }
}

bool GetPictureMetadataSubItem(const VValueBag& metadata, const VString& group, const VString& key,
                               const VString& subKey, VString& out) {
  const VValueBag* groupBag = metadata.GetElement(group);
  const VValueBag* item = groupBag ? groupBag->GetElement(key) : nullptr;
  return item && item->GetString(subKey, out);
}

void SetPictureMetadataItem(VValueBag& metadata, const VString& group, const VString& key,
                            const std::vector<VString>& values) {
  VValueBag* groupBag = metadata.GetOrCreateElement(group);
  groupBag->RemoveElements(key);
  for (const VString& value : values) groupBag->AddElement(key)->SetString(kPictureMetadataValue, value);
}

void SetPictureMetadataSubItem(VValueBag& metadata, const VString& group, const VString& key, const VString& subKey,
                               const VString& value) {
  metadata.GetOrCreateElement(group)->GetOrCreateElement(key)->SetString(subKey, value);
}

}  // namespace nexa

