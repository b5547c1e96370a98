#include "design/formwizard/AFGSampleManager.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "app/base/VQzLocalizationManager.h"
#include "design/formwizard/WizardResources.h"
#include "resources/VResourceChain.h"

using namespace nexa;

namespace {

constexpr OsType kSMIndexType = MakeOsType('F', 'G', 'S', '#');
constexpr OsType kSMStyleSetType = MakeOsType('S', 't', 'y', 'S');
constexpr OsType kSMDefaultsType = MakeOsType('F', 'G', 'd', 'f');
constexpr OsType kSMScreenSizesType = MakeOsType('S', 'C', 'D', '#');
constexpr OsType kSMFormStylesType = MakeOsType('F', 'S', 't', '#');
constexpr size_t kSMScreenEntrySize = 68;
// A sample record's settings words 0 to 5 (look, style set, flags, id, extra value).
constexpr size_t kSampleSettingsSize = 12;
// This program's window chrome around a form shown for design: title bar and the window's
// bottom (40), its design toolbar and the frame on each side.
constexpr sWORD kSMDesignToolbarHeight = 24, kSMWindowFrame = 4;

std::unique_ptr<AFGSampleManager> gSMManager;

struct SMScreenSize {
  VString name;
  sWORD height = 0, width = 0;
};

std::vector<SMScreenSize> SMReadScreenSizes(sLONG id) {
  std::vector<SMScreenSize> sizes;
  std::vector<uBYTE> data;
  if (!GetBuiltInResource(kSMScreenSizesType, id, data)) return sizes;
  const sWORD count = GetRecordWord(data, 0);
  for (sWORD i = 0; i < count; ++i) {
    const size_t at = 2 + size_t(i) * kSMScreenEntrySize;
    if (at + kSMScreenEntrySize > data.size()) break;  // a short record lists what it holds
    SMScreenSize s;
    GetRecordString(data, at, 64, s.name);
    s.height = GetRecordWord(data, at + 64);
    s.width = GetRecordWord(data, at + 66);
    sizes.push_back(s);
  }
  return sizes;
}

sWORD SMBigWord(const std::vector<uBYTE>& data, size_t at) {
  return at + 2 <= data.size() ? sWORD((data[at] << 8) | data[at + 1]) : sWORD(0);
}

}  // namespace

OsType SampleTypeOfKind(sLONG kind) {
  switch (kind) {
    case 1: return MakeOsType('F', 'G', 'p', 's');
    case 2: return MakeOsType('F', 'G', 'l', 's');
    case 3: return MakeOsType('F', 'G', 'p', 'p');
    case 4: return MakeOsType('F', 'G', 'l', 'p');
    case 5: return MakeOsType('F', 'G', 'd', 'l');
    case 6: return MakeOsType('F', 'G', 'l', 'b');
    default: return 0;
  }
}

void ReduceToUsableSize(sWORD& width, sWORD& height) {
  if (width <= 0 || height <= 0) return;
  width = std::max<sWORD>(sWORD(width - 20), 50);
  height = std::max<sWORD>(sWORD(height - 40 - kSMDesignToolbarHeight - 2 * kSMWindowFrame), 50);
}

// --- the index of the user samples ------------------------------------------------------------------

sWORD AFGSampleManager::CountIndexEntries() const {
  const sWORD count = GetRecordWord(fIndex, 0);
  // A damaged count never reaches past the entries the record holds.
  const size_t held = fIndex.size() >= 2 ? (fIndex.size() - 2) / kSampleIndexEntrySize : 0;
  return sWORD(std::clamp<sLONG>(count, 0, sLONG(held)));
}

bool AFGSampleManager::WriteIndex() {
  return PutUserResource(kSMIndexType, kSampleIndexID, fIndex) == 0;
}

bool AFGSampleManager::LoadIndex(bool reload) {
  if (reload) fIndexLoaded = false;
  if (fIndexLoaded) return true;
  if (!GetUserResource(kSMIndexType, kSampleIndexID, fIndex) || fIndex.size() < 2) {
    fIndex.assign(2, 0);
    if (UserResourcesWritable()) WriteIndex();
  }
  fIndexLoaded = true;
  return true;
}

sLONG AFGSampleManager::CountSamples(sLONG kind) {
  const OsType type = SampleTypeOfKind(kind);
  if (type == 0) return 0;
  VResourceChain* chain = GetBuiltInResources();
  sLONG count = chain ? chain->CountResources(type) : 0;
  LoadIndex(false);
  for (sWORD i = 0; i < CountIndexEntries(); ++i)
    if (GetRecordWord(fIndex, 2 + size_t(i) * kSampleIndexEntrySize) == kind) ++count;
  return count;
}

bool AFGSampleManager::GetSampleInfo(sLONG kind, sLONG position, sLONG& outID, VString& outName) {
  outID = 0;
  outName.Clear();
  const OsType type = SampleTypeOfKind(kind);
  if (type == 0 || position < 1) return false;
  VResourceChain* chain = GetBuiltInResources();
  const sLONG builtIn = chain ? chain->CountResources(type) : 0;
  if (position <= builtIn) {
    std::vector<uBYTE> data;
    sWORD id = 0;
    if (!chain->GetIndexedResource(type, position, data, &id) || !chain->GetResource(type, id, data, &outName))
      return false;
    outID = id;
    return true;
  }
  LoadIndex(false);
  sLONG wanted = position - builtIn;
  for (sWORD i = 0; i < CountIndexEntries(); ++i) {
    const size_t at = 2 + size_t(i) * kSampleIndexEntrySize;
    if (GetRecordWord(fIndex, at) != kind || --wanted > 0) continue;
    outID = GetRecordWord(fIndex, at + 2);
    GetRecordString(fIndex, at + 4, 32, outName);
    return true;
  }
  return false;
}

bool AFGSampleManager::LoadSample(sLONG kind, sLONG id, VString& outName, bool& outBuiltIn, std::vector<uBYTE>& outRecord) {
  const OsType type = SampleTypeOfKind(kind);
  outName.Clear();
  outRecord.clear();
  outBuiltIn = id > 0;
  if (type == 0) return false;
  if (id < 1) {
    if (!GetUserResource(type, -id, outRecord)) {
      if (!HasUserResource(type, -id)) DeleteSample(kind, id);  // a stale entry leaves the index
      return false;
    }
    LoadIndex(false);
    bool listed = false;
    for (sWORD i = 0; i < CountIndexEntries() && !listed; ++i) {
      const size_t at = 2 + size_t(i) * kSampleIndexEntrySize;
      if (GetRecordWord(fIndex, at) == kind && GetRecordWord(fIndex, at + 2) == id) {
        GetRecordString(fIndex, at + 4, 32, outName);
        listed = true;
      }
    }
    if (!listed) {
      DeleteSample(kind, id);
      outRecord.clear();
      return false;
    }
  } else if (!GetBuiltInResource(type, id, outRecord, &outName)) {
    return false;
  }
  // A record without its settings words is damaged: no form is made from it (padded out, it
  // would read as a look and style set nobody chose).
  if (outRecord.size() < kSampleSettingsSize) {
    outRecord.clear();
    return false;
  }
  SetRecordWord(outRecord, 8, sWORD(id));
  return true;
}

bool AFGSampleManager::AddIndexEntry(sLONG kind, sLONG id, const VString& name) {
  if (!LoadIndex(false)) return false;
  const sWORD count = CountIndexEntries();
  std::vector<uBYTE> grown(fIndex.begin(), fIndex.begin() + long(2 + size_t(count) * kSampleIndexEntrySize));
  const size_t at = grown.size();
  grown.resize(at + kSampleIndexEntrySize, 0);
  SetRecordWord(grown, 0, sWORD(count + 1));
  SetRecordWord(grown, at, sWORD(kind));
  SetRecordWord(grown, at + 2, sWORD(id));
  SetRecordString(grown, at + 4, 32, CutToStoredName(name));
  std::swap(fIndex, grown);
  if (WriteIndex()) return true;
  std::swap(fIndex, grown);  // the index stays as it was stored
  return false;
}

void AFGSampleManager::DeleteSample(sLONG kind, sLONG id) {
  if (id >= 0) return;
  const OsType type = SampleTypeOfKind(kind);
  if (type == 0) return;
  std::vector<uBYTE> record;
  if (GetUserResource(type, -id, record)) {
    const sWORD styleSet = GetRecordWord(record, 4);
    if (styleSet < 0) RemoveUserResource(kSMStyleSetType, -styleSet);
  }
  RemoveUserResource(type, -id);
  LoadIndex(false);
  const sWORD count = CountIndexEntries();
  for (sWORD i = 0; i < count; ++i) {
    const size_t at = 2 + size_t(i) * kSampleIndexEntrySize;
    if (GetRecordWord(fIndex, at) != kind || GetRecordWord(fIndex, at + 2) != id) continue;
    fIndex.erase(fIndex.begin() + long(at), fIndex.begin() + long(at + kSampleIndexEntrySize));
    fIndex.resize(2 + size_t(count - 1) * kSampleIndexEntrySize);
    SetRecordWord(fIndex, 0, sWORD(count - 1));
    WriteIndex();
    return;
  }
}

// --- screen sizes -------------------------------------------------------------------------------------

void AFGSampleManager::GetScreenSize(sLONG position, sWORD& outHeight, sWORD& outWidth) const {
  outHeight = 480;
  outWidth = 640;
  const std::vector<SMScreenSize> sizes = SMReadScreenSizes(851);
  if (position >= 1 && position <= sLONG(sizes.size())) {
    outHeight = sizes[size_t(position - 1)].height;
    outWidth = sizes[size_t(position - 1)].width;
  }
  ReduceToUsableSize(outWidth, outHeight);
}

sLONG AFGSampleManager::FindScreenSize(sWORD height, sWORD width) const {
  const std::vector<SMScreenSize> sizes = SMReadScreenSizes(851);
  for (size_t i = 0; i < sizes.size(); ++i) {
    sLONG w = sizes[i].width, h = sizes[i].height;
    if (w > 0 && h > 0) {
      w = w >= 70 && w <= 32787 ? w - 20 : 50;
      h -= 40 + kSMDesignToolbarHeight + 2 * kSMWindowFrame;
      if (h < 50 || h > 32767) h = 50;
    }
    if (w == width && (height == 0 || h == height)) return sLONG(i + 1);
  }
  return 0;
}

std::vector<VString> AFGSampleManager::GetScreenSizeNames() const {
  std::vector<VString> names;
  for (const SMScreenSize& s : SMReadScreenSizes(851)) names.push_back(s.name);
  return names;
}

VString GetScreenSizeName(sWORD width, sWORD height, sLONG size) {
  VString name;
  for (const SMScreenSize& s : SMReadScreenSizes(852))
    if (std::abs(s.width - width) <= 5 && std::abs(s.height - height) <= 5) {
      name = s.name;
      break;
    }
  if (name.IsEmpty()) GetIndexedStringOrRef(852, 29, name);
  if (size >= 1 && name.GetLength() > size - 1) name = VString(name.View().substr(0, size_t(size - 1)));
  return name;
}

void GetFormStyleList(sLONG kind, std::vector<VString>& outNames, std::vector<sWORD>& outValues) {
  outNames.clear();
  outValues.clear();
  std::vector<uBYTE> data;
  if (!GetBuiltInResource(kSMFormStylesType, 851, data)) return;
  const sWORD groups = SMBigWord(data, 0);
  size_t at = 2;
  for (sWORD g = 0; g < groups && at + 66 <= data.size(); ++g) {
    VString name;
    GetRecordString(data, at, 64, name);
    const sWORD pairs = SMBigWord(data, at + 64);
    at += 66;
    for (sWORD p = 0; p < pairs && at + 4 <= data.size(); ++p, at += 4)
      if (SMBigWord(data, at) == kind) {
        outNames.push_back(name);
        outValues.push_back(SMBigWord(data, at + 2));
      }
  }
}

// --- the wizard's remembered choices ----------------------------------------------------------------

sWORD LoadWizardDefaults(WizardDefaults& defaults) {
  std::vector<uBYTE> data;
  if (!GetUserResource(kSMDefaultsType, kWizardDefaultsID, data)) return -2;
  if (data.size() < sizeof defaults.words) return -3;
  for (size_t i = 0; i < 7; ++i) defaults.words[i] = GetRecordWord(data, 2 * i);
  return 0;
}

sWORD SaveWizardDefaults(const WizardDefaults& defaults) {
  if (!UserResourcesWritable()) return -1;
  std::vector<uBYTE> data;
  for (size_t i = 0; i < 7; ++i) SetRecordWord(data, 2 * i, defaults.words[i]);
  return PutUserResource(kSMDefaultsType, kWizardDefaultsID, data);
}

// --- the one store -------------------------------------------------------------------------------------

AFGSampleManager* CreateSampleManager() {
  gSMManager = std::make_unique<AFGSampleManager>();
  return gSMManager.get();
}

AFGSampleManager* GetSampleManager() { return gSMManager.get(); }

void DeleteSampleManager() { gSMManager.reset(); }
