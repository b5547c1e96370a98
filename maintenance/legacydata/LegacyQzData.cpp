#include "maintenance/legacydata/LegacyQzData.h"

#include <algorithm>
#include <cstring>

#include "legacy/compat/MacCharset.h"
#include "legacy/compat/VSwapMgr.h"
#include "maintenance/legacydata/LegacyDataBytes.h"
#include "maintenance/legacydata/LegacyDataErrors.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fundus/VByteSwap.h"
#include "platform/fundus/VFile.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

sLONG LoadLong(const uBYTE* p) { return sLONG(LegacyLoadU32(p)); }
sWORD LoadWord(const uBYTE* p) { return sWORD(LegacyLoadU16(p)); }

// Opens a file for reading; null when it cannot be opened.
std::unique_ptr<VFileDesc> OpenForReading(const VFilePath& path) {
  VFileDesc* desc = nullptr;
  VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(new VFile(path));
  if (file->Open(FA_READ, &desc) != VE_OK) return nullptr;
  return std::unique_ptr<VFileDesc>(desc);
}

bool FileExists(const VFilePath& path) { return !path.IsEmpty() && VFile(path).Exists(); }

}  // namespace

bool SwapLegacyDataStructure(sLONG templateId, void* data, sLONG size) {
  if (!VSwapMgr::Get() || !VSwapMgr::Get()->GetTemplate(templateId)) {
    // The run loads the templates at start-up; a tool or test that did not gets them here.
    if (!VSwapMgr::Get() && LoadByteSwapTemplates() != 0) return false;
    if (!VSwapMgr::Get() || !VSwapMgr::Get()->GetTemplate(templateId)) return false;
  }
  sLONG walked = 0;
  return SwapLegacyStructure(templateId, data, 1, &walked, size) == 0;
}

void SwapLegacyLongs(void* data, sLONG count) {
  auto* p = static_cast<uBYTE*>(data);
  for (sLONG i = 0; i + 4 <= count; i += 4) {
    std::swap(p[i], p[i + 3]);
    std::swap(p[i + 1], p[i + 2]);
  }
}

LegacyQzData::LegacyQzData(const VFilePath& dataFile, const VFilePath& folder) : fMainFile(dataFile) {
  fFolder = folder.IsEmpty() ? dataFile.GetParent() : folder;
}

LegacyQzData::LegacyQzData(const std::vector<VFilePath>& segmentFiles, const VFilePath& folder)
    : fSegmentListGiven(true), fFolder(folder), fSegmentFiles(segmentFiles) {
  if (!segmentFiles.empty()) fMainFile = segmentFiles.front();
}

LegacyQzData::~LegacyQzData() { Release(); }

void LegacyQzData::NoteRead(sLONG segment, sLONG8 end) {
  if (segment < 0) return;
  if (fFurthest.size() <= size_t(segment)) fFurthest.resize(size_t(segment) + 1, 0);
  fFurthest[size_t(segment)] = std::max(fFurthest[size_t(segment)], end);
}

sLONG8 LegacyQzData::GetFurthestRead(sLONG segment) const {
  return segment >= 0 && size_t(segment) < fFurthest.size() ? fFurthest[size_t(segment)] : 0;
}

void LegacyQzData::CloseAll() {
  for (auto& desc : fDescs)
    if (desc) desc->Close();
  fDescs.clear();
  fCurrentSegment = -1;
  fSegmentCount = 0;
}

void LegacyQzData::Release() {
  CloseAll();
  fSegmentFiles.clear();
  fSegments.clear();
  fTables.clear();
  fMainFile = VFilePath();
  fReleased = true;
}

VError LegacyQzData::OpenMainFile() {
  if (fReleased || !FileExists(fMainFile)) return VE_FILE_NOT_FOUND;
  std::unique_ptr<VFileDesc> desc = OpenForReading(fMainFile);
  if (!desc) return VE_FILE_CANNOT_OPEN;
  if (!fSegmentListGiven) fSegmentFiles.assign(1, fMainFile);
  fDescs.clear();
  fDescs.push_back(std::move(desc));
  fCurrentSegment = 0;
  return VE_OK;
}

VError LegacyQzData::ReadHeader() {
  VSize got = 0;
  if (fDescs[0]->GetDataAtPos(fHeader, kLegacyHeaderSize, 0, &got) != VE_OK || got != VSize(kLegacyHeaderSize))
    return LegacyDataError(kLegacyNotLegacyData);
  NoteRead(0, kLegacyHeaderSize);
  // The tag is read as a little-endian word whatever the file's order.
  const uLONG tag = uLONG(fHeader[0]) | uLONG(fHeader[1]) << 8 | uLONG(fHeader[2]) << 16 | uLONG(fHeader[3]) << 24;
  if (tag == 0xFEFFFFFFu)
    fLittleEndian = true;
  else if (tag == 0xFFFFFFFEu || tag == 0xFFFFFFFFu)
    fLittleEndian = false;
  else
    return LegacyDataError(kLegacyNotLegacyData);
  if (!fLittleEndian && !SwapLegacyDataStructure(kLegacySwapHeader, fHeader, kLegacyHeaderSize))
    return LegacyDataError(kLegacyNotLegacyData);
  fSegmentCount = LoadLong(fHeader + 12);
  return VE_OK;
}

VError LegacyQzData::OpenHeader() {
  VError err = OpenMainFile();
  if (err == VE_OK) err = ReadHeader();
  if (err != VE_OK) CloseAll();
  return err;
}

sWORD LegacyQzData::GetVersion() const { return LoadWord(fHeader + 22); }
uLONG LegacyQzData::GetDirectoryAddress() const { return uLONG(LoadLong(fHeader + 8)); }

VError LegacyQzData::OpenContents(bool checkMode) {
  if (fDescs.empty()) return VE_FILE_NOT_FOUND;
  const sWORD version = GetVersion();
  VError err = version < 1 || version > 3 ? LegacyDataError(kLegacyBadVersion) : VE_OK;
  if (err == VE_OK) err = OpenSegments(checkMode);
  if (err == VE_OK) err = ReadDirectory();
  // A check that only missed segments keeps the list for the caller to show.
  if (err != VE_OK && !(checkMode && err == LegacyDataError(kLegacyMissingSegment))) CloseAll();
  return err;
}

VError LegacyQzData::Open(bool checkMode) {
  VError err = OpenHeader();
  return err == VE_OK ? OpenContents(checkMode) : err;
}

VFilePath LegacyQzData::ResolveSegmentPath(const std::string& storedPath) const {
  VString text;
  if (!MacStringToVString(storedPath.data(), sLONG(storedPath.size()), text)) return VFilePath();
  const std::string path = text.ToUTF8();
  const VFilePath folder = fMainFile.GetParent();
  if (folder.IsEmpty()) return VFilePath();
  std::string name;
  if (path.size() > 2 && path[1] == ':' && path[2] == '\\') {
    // A Windows path of the machine that wrote the file: only its name can mean anything here.
    name = path.substr(path.rfind('\\') + 1);
    if (name.empty()) return VFilePath();
    VFilePath result = folder;
    return result.ToSubFile(VString(std::string_view(name))) ? result : VFilePath();
  }
  // A path relative to the main file's folder, ':' between components. It must stay inside that
  // folder: no parent steps ("::"), no component that is itself a path.
  std::string rest = path;
  if (!rest.empty() && rest[0] == ':') rest.erase(0, 1);
  const std::vector<std::string> parts = SplitLegacyText(rest, ':');
  VFilePath result = folder;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos ||
        part.find('\\') != std::string::npos || part.find('\0') != std::string::npos)
      return VFilePath();
    const VString component{std::string_view(part)};
    if (!(i + 1 == parts.size() ? result.ToSubFile(component) : result.ToSubFolder(component))) return VFilePath();
  }
  return result;
}

VFilePath LegacyQzData::LocateSegment(const VFilePath& expected, sLONG segment) const {
  if (fLocator) return fLocator(expected, segment);
  VGetFileDialog dialog;
  VString prompt, name;
  LookupIndexedString(prompt, 179, 1);
  if (!expected.IsEmpty()) expected.GetName(name);
  prompt += name;
  dialog.SetMessage(prompt);
  dialog.SetDefaultFolder(fMainFile.GetParent());
  VFilePath chosen;
  return dialog.Run(chosen) ? chosen : VFilePath();
}

VError LegacyQzData::OpenSegments(bool checkMode) {
  if (fSegmentCount > kLegacyMaxSegments) return LegacyDataError(kLegacyTooManySegments);
  if (fSegmentCount < 1) return LegacyDataError(kLegacyBadSegmentEntry);
  const sLONG tableAt = LoadLong(fHeader + 16);
  const sLONG tableSize = fSegmentCount * kLegacySegmentEntrySize;
  std::vector<uBYTE> table(size_t(tableSize), 0);
  VSize got = 0;
  if (tableAt < 0 || fDescs[0]->GetDataAtPos(table.data(), VSize(tableSize), tableAt, &got) != VE_OK ||
      got != VSize(tableSize))
    return kLegacyReadPastEnd;
  NoteRead(0, sLONG8(tableAt) + tableSize);
  fSegments.assign(size_t(fSegmentCount), LegacyQzSegmentRecord());
  for (sLONG k = 0; k < fSegmentCount; ++k) {
    uBYTE* entry = table.data() + k * kLegacySegmentEntrySize;
    if (!fLittleEndian && !SwapLegacyDataStructure(kLegacySwapSegmentEntry, entry, kLegacySegmentEntrySize))
      return LegacyDataError(kLegacyBadSegmentEntry);
    LegacyQzSegmentRecord& record = fSegments[size_t(k)];
    record.lengthLimit = LoadLong(entry);
    record.path.assign(reinterpret_cast<const char*>(entry + 41), entry[40]);
    record.blockValue = LoadLong(entry + 300);
    record.kind = LoadWord(entry + 304);
    record.last = LoadLong(entry + 322);
  }
  const LegacyQzSegmentRecord& first = fSegments[0];
  if ((first.kind != 7 && first.kind != 6) || (first.blockValue != 128 && first.blockValue != 64))
    return LegacyDataError(kLegacyBadSegmentEntry);
  {
    std::string mainPath;
    VStringToMacBytes(fMainFile.GetPath(), mainPath, 255);
    fSegments[0].path = mainPath;
  }
  std::vector<VFilePath> given;
  if (fSegmentListGiven) given = fSegmentFiles;
  fDescs.resize(1);
  fSegmentFiles.resize(1);
  bool missing = false;
  for (sLONG k = 1; k < fSegmentCount; ++k) {
    const LegacyQzSegmentRecord& record = fSegments[size_t(k)];
    if (record.kind != 7 || record.blockValue != 128) return LegacyDataError(kLegacyBadSegmentEntry);
    VFilePath expected;
    if (fSegmentListGiven)
      expected = size_t(k) < given.size() ? given[size_t(k)] : VFilePath();
    else
      expected = ResolveSegmentPath(record.path);
    VFilePath file = expected;
    if (!FileExists(file)) {
      VFilePath chosen = LocateSegment(expected, k + 1);
      // In import mode only a chosen file may take the missing one's place.
      file = FileExists(chosen) ? chosen : checkMode ? expected : VFilePath();
    }
    if (!FileExists(file)) {
      if (!checkMode) return LegacyDataError(kLegacyMissingSegment);
      fSegmentFiles.push_back(file);
      fDescs.push_back(nullptr);
      missing = true;
      continue;
    }
    std::unique_ptr<VFileDesc> desc = OpenForReading(file);
    uBYTE number[2] = {};
    if (!desc || desc->GetDataAtPos(number, 2, 0, &got) != VE_OK || got != 2) {
      if (desc) desc->Close();
      return LegacyDataError(kLegacyWrongSegmentNumber);
    }
    sWORD value = LoadWord(number);
    if (!fLittleEndian) value = sWORD(uWORD(uWORD(value) << 8 | uWORD(value) >> 8));
    if (value != k + 1) {
      desc->Close();
      return LegacyDataError(kLegacyWrongSegmentNumber);
    }
    fSegmentFiles.push_back(file);
    fDescs.push_back(std::move(desc));
  }
  return missing ? LegacyDataError(kLegacyMissingSegment) : VE_OK;
}

VError LegacyQzData::ReadDirectory() {
  const uLONG address = GetDirectoryAddress();
  VError err = SeekAddress(address);
  if (err != VE_OK) return err;
  uBYTE head[kLegacyDirectoryHeadSize];
  if ((err = ReadCurrent(head, kLegacyDirectoryHeadSize)) != VE_OK) return err;
  if (!fLittleEndian && !SwapLegacyDataStructure(kLegacySwapDirectoryHead, head, kLegacyDirectoryHeadSize))
    return LegacyDataError(kLegacyNotLegacyData);
  const sLONG count = uWORD(LoadWord(head));
  const sLONG size = kLegacyDirectoryHeadSize + count * kLegacyDirectoryEntrySize;
  std::vector<uBYTE> directory(static_cast<size_t>(size));
  if ((err = SeekAddress(address)) != VE_OK || (err = ReadCurrent(directory.data(), size)) != VE_OK) return err;
  if (!fLittleEndian && !SwapLegacyDataStructure(kLegacySwapDirectory, directory.data(), size))
    return LegacyDataError(kLegacyNotLegacyData);
  fTables.assign(size_t(count), LegacyQzTableEntry());
  for (sLONG i = 0; i < count; ++i) {
    const uBYTE* entry = directory.data() + kLegacyDirectoryHeadSize + i * kLegacyDirectoryEntrySize;
    LegacyQzTableEntry& table = fTables[size_t(i)];
    table.slots = LoadLong(entry);
    table.firstLevelAddress = uLONG(LoadLong(entry + 4));
    table.firstLevelLength = LoadLong(entry + 8);
    table.lastSequence = LoadLong(entry + 16);
  }
  return VE_OK;
}

VError LegacyQzData::SeekAddress(uLONG address, sLONG extra) {
  const sLONG index = LegacySegmentIndex(address);
  if (index >= fSegmentCount || size_t(index) >= fDescs.size()) return kLegacySegmentOutOfRange;
  if (!fDescs[size_t(index)]) return VE_FILE_NOT_FOUND;
  fCurrentSegment = index;
  return fDescs[size_t(index)]->SetPos(LegacySegmentOffset(address) + extra);
}

VError LegacyQzData::ReadCurrent(void* buffer, sLONG size) {
  if (fCurrentSegment < 0 || size_t(fCurrentSegment) >= fDescs.size() || !fDescs[size_t(fCurrentSegment)])
    return kLegacySegmentOutOfRange;
  VSize got = 0;
  const VError err = fDescs[size_t(fCurrentSegment)]->GetData(buffer, VSize(size), &got);
  NoteRead(fCurrentSegment, fDescs[size_t(fCurrentSegment)]->GetPos());
  if (got != VSize(size)) return kLegacyReadPastEnd;
  return err == VE_STREAM_EOF ? VE_OK : err;
}

sLONG LegacyQzData::GetSegmentLength(uLONG address) const {
  const sLONG index = LegacySegmentIndex(address);
  return index < fSegmentCount && size_t(index) < fSegments.size() ? fSegments[size_t(index)].lengthLimit : 0;
}

void LegacyQzData::ListSegmentPaths(std::vector<VString>& out) const {
  out.clear();
  for (const VFilePath& path : fSegmentFiles)
    if (!path.IsEmpty()) out.push_back(path.GetPath());
}

sLONG8 LegacyQzData::GetMainFileSize() const {
  if (fDescs.empty() || !fDescs[0]) return 0;
  const sLONG8 size = fDescs[0]->GetSize();
  return size < 0 ? 0 : size;
}

VFileDesc* LegacyQzData::GetSegmentDesc(sLONG index) const {
  return index >= 0 && size_t(index) < fDescs.size() && index < fSegmentCount ? fDescs[size_t(index)].get() : nullptr;
}

const LegacyQzSegmentRecord* LegacyQzData::GetSegmentRecord(sLONG index) const {
  return index >= 0 && size_t(index) < fSegments.size() ? &fSegments[size_t(index)] : nullptr;
}

sLONG LegacyQzData::GetSlotCount(sLONG table) const {
  return table >= 1 && table <= CountTables() ? fTables[size_t(table - 1)].slots : 0;
}
uLONG LegacyQzData::GetFirstLevelAddress(sLONG table) const {
  return table >= 1 && table <= CountTables() ? fTables[size_t(table - 1)].firstLevelAddress : 0;
}
sLONG LegacyQzData::GetFirstLevelLength(sLONG table) const {
  return table >= 1 && table <= CountTables() ? fTables[size_t(table - 1)].firstLevelLength : 0;
}
sLONG LegacyQzData::GetLastSequenceNumber(sLONG table) const {
  return table >= 1 && table <= CountTables() ? fTables[size_t(table - 1)].lastSequence : 0;
}
