#include "platform/storex/DBQzJournal.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzJournalLog.h"
#include "platform/fundus/VByteSwap.h"

namespace nexa {

namespace {

constexpr char kMagic[4] = {'Q', 'Z', 'J', 'L'};

// The data information's journal element, made when missing.
DBQzBag* JournalElement(DBQzBag& info) {
  DBQzBag* element = info.FindElement("journal_file");
  return element ? element : info.AddElement("journal_file");
}

sLONG8 DataOperationCount(const CDBQzBase& base) { return base.GetOperationCount(); }

}  // namespace

VError DBQzReadJournalHeader(const std::string& path, DBQzJournalHeader& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return MakeDBError(kDBErr_JournalNotFound);
  uBYTE bytes[kDBQzJournalHeaderSize];
  if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes) || std::memcmp(bytes, kMagic, 4) != 0 ||
      GetLittleEndian(bytes + 4, 4) != kDBQzJournalVersion)
    return MakeDBError(kDBErr_JournalOfOtherData);
  out.dataLink.FromBytes(bytes + 8);
  out.operationCount = sLONG8(GetLittleEndian(bytes + 24, 8));
  return VE_OK;
}

VError DBQzWriteJournalHeader(const std::string& path, const DBQzJournalHeader& header) {
  uBYTE bytes[kDBQzJournalHeaderSize] = {};
  std::memcpy(bytes, kMagic, 4);
  PutLittleEndian(bytes + 4, kDBQzJournalVersion, 4);
  std::memcpy(bytes + 8, header.dataLink.GetBytes(), 16);
  PutLittleEndian(bytes + 24, uLONG8(header.operationCount), 8);
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out.write(reinterpret_cast<const char*>(bytes), sizeof bytes) || !out.flush()) {
      std::remove(temp.c_str());
      return MakeDBError(kDBErr_CannotCreateFile);
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return MakeDBError(kDBErr_CannotCreateFile);
  }
  return VE_OK;
}

VError DBQzGetDataJournal(const CDBQzBase& base, const std::string& dataFolder, std::string& outPath,
                          DBQzUUID& outUUID) {
  outPath.clear();
  outUUID = DBQzUUID();
  if (!base.HasDataFile()) return MakeDBError(kDBErr_NoDataFile);
  VRefPtr<DBQzBag> info = base.RetainDataInfo();
  DBQzBag* element = info ? info->FindElement("journal_file") : nullptr;
  if (!element) return VE_OK;
  VString path, link;
  element->GetString("filepath", path);
  element->GetString("datalink", link);
  outPath = path.ToUTF8();
  if (!outPath.empty() && outPath[0] == '.') {
    std::string rest = outPath.substr(1);
    while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    outPath = dataFolder.empty() ? rest : dataFolder + (dataFolder.back() == '/' ? "" : "/") + rest;
  }
  DBQzUUID::FromText(link.ToUTF8(), outUUID);
  return VE_OK;
}

VError DBQzSetDataJournal(CDBQzBase& base, const std::string& path, const DBQzUUID& uuid) {
  VRefPtr<DBQzBag> info = base.RetainDataInfo();
  if (!info) return MakeDBError(kDBErr_NoDataFile);
  DBQzBag* element = JournalElement(*info);
  element->SetString("filepath", VString(path.c_str()));
  element->SetString("datalink", path.empty() ? VString() : VString(uuid.ToText().c_str()));
  if (path.empty()) base.DetachJournal();
  return base.SetDataInfo(*info);
}

VError DBQzCreateJournal(CDBQzBase& base, const std::string& path) {
  if (!base.HasDataFile()) return MakeDBError(kDBErr_NoDataFile);
  DBQzJournalHeader header;
  header.dataLink = DBQzUUID::Generate();
  header.operationCount = DataOperationCount(base);
  VError err = DBQzWriteJournalHeader(path, header);
  if (err == VE_OK) err = DBQzSetDataJournal(base, path, header.dataLink);
  return err == VE_OK && base.IsDataWritable() ? base.AttachJournal(path) : err;
}

VError DBQzOpenJournal(CDBQzBase& base, const std::string& path, const DBQzUUID& uuid, bool take) {
  if (!base.HasDataFile()) return MakeDBError(kDBErr_NoDataFile);
  DBQzJournalHeader header;
  if (VError err = DBQzReadJournalHeader(path, header); err != VE_OK) return err;
  if (header.dataLink != uuid) return MakeDBError(kDBErr_JournalOfOtherData);
  sLONG8 journalCount = header.operationCount;
  if (VError err = DBQzReadJournalRecords(path, nullptr, nullptr, &journalCount); err != VE_OK) return err;
  sLONG8 dataCount = DataOperationCount(base);
  if (journalCount > dataCount) return MakeDBError(kDBErr_JournalAhead);
  if (journalCount < dataCount) return MakeDBError(kDBErr_JournalBehind);
  if (!take) return VE_OK;
  std::string current;
  DBQzUUID currentUUID;
  DBQzGetDataJournal(base, std::string(), current, currentUUID);
  // Naming it again would write the data file for nothing.
  VError err = current == path && currentUUID == uuid ? VE_OK : DBQzSetDataJournal(base, path, uuid);
  return err == VE_OK && base.IsDataWritable() ? base.AttachJournal(path) : err;
}

}  // namespace nexa
