#include "platform/storex/DBQzJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzJournalLog.h"
#include "platform/fundus/VByteSwap.h"

namespace nexa {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[4] = {'Q', 'Z', 'J', 'L'};

// The data information's journal element, made when missing.
DBQzBag* JournalElement(DBQzBag& info) {
  DBQzBag* element = info.FindElement("journal_file");
  return element ? element : info.AddElement("journal_file");
}

sLONG8 DataOperationCount(const CDBQzBase& base) { return base.GetOperationCount(); }

}  // namespace

VError DBQzReadJournalHeader(int fd, DBQzJournalHeader& out) {
  uBYTE bytes[kDBQzJournalHeaderSize];
  if (::pread(fd, bytes, kDBQzJournalHeaderSizeV1, 0) != ssize_t(kDBQzJournalHeaderSizeV1) || std::memcmp(bytes, kMagic, 4) != 0)
    return MakeDBError(kDBErr_JournalOfOtherData);
  const uLONG8 version = GetLittleEndian(bytes + 4, 4);
  constexpr size_t kWriterSize = kDBQzJournalHeaderSize - kDBQzJournalHeaderSizeV1;
  if (version == 1) {
    out.writer = DBQzUUID();
    out.size = kDBQzJournalHeaderSizeV1;
  } else if (version == kDBQzJournalVersion &&
             ::pread(fd, bytes + kDBQzJournalHeaderSizeV1, kWriterSize, kDBQzJournalHeaderSizeV1) == ssize_t(kWriterSize)) {
    out.writer.FromBytes(bytes + 32);
    out.size = kDBQzJournalHeaderSize;
  } else {
    return MakeDBError(kDBErr_JournalOfOtherData);
  }
  out.dataLink.FromBytes(bytes + 8);
  out.operationCount = sLONG8(GetLittleEndian(bytes + 24, 8));
  return VE_OK;
}

VError DBQzReadJournalHeader(const std::string& path, DBQzJournalHeader& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return MakeDBError(kDBErr_JournalNotFound);
  VError err = DBQzReadJournalHeader(fd, out);
  ::close(fd);
  return err;
}

namespace {

void HeaderBytes(const DBQzJournalHeader& header, uBYTE (&bytes)[kDBQzJournalHeaderSize]) {
  std::memset(bytes, 0, sizeof bytes);
  std::memcpy(bytes, kMagic, 4);
  PutLittleEndian(bytes + 4, kDBQzJournalVersion, 4);
  std::memcpy(bytes + 8, header.dataLink.GetBytes(), 16);
  PutLittleEndian(bytes + 24, uLONG8(header.operationCount), 8);
  std::memcpy(bytes + 32, header.writer.GetBytes(), 16);
}

// The new name itself reaches the disk.
void SyncFolderOf(const std::string& path) {
  const std::string folder = fs::path(path).parent_path().string();
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

bool WriteAll(int fd, const void* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, static_cast<const char*>(data) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

VError DBQzWriteJournalHeader(const std::string& path, const DBQzJournalHeader& header, bool replace) {
  uBYTE bytes[kDBQzJournalHeaderSize];
  HeaderBytes(header, bytes);
  const std::string temp = path + ".tmp";
  // The journal holds records: its owner's alone, as the data file.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return MakeDBError(kDBErr_CannotCreateFile);
  const bool written = WriteAll(fd, bytes, sizeof bytes) && ::fsync(fd) == 0;
  ::close(fd);
  // Without replacing, the name is taken only when free (a link fails on a file already there).
  const bool placed = written && (replace ? std::rename(temp.c_str(), path.c_str()) == 0 : ::link(temp.c_str(), path.c_str()) == 0);
  if (!placed || !replace) std::remove(temp.c_str());
  if (!placed) return MakeDBError(kDBErr_CannotCreateFile);
  SyncFolderOf(path);
  return VE_OK;
}

VError DBQzUpgradeJournal(const std::string& path, const DBQzUUID& writer, const void* holder) {
  std::shared_ptr<DBQzJournalLock> lock;
  if (VError err = DBQzJournalLock::Acquire(path, holder, lock); err != VE_OK) return err;
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return MakeDBError(kDBErr_JournalNotFound);
  DBQzJournalHeader header;
  struct stat st{};
  VError err = DBQzReadJournalHeader(in, header);
  if (err != VE_OK || header.size != kDBQzJournalHeaderSizeV1 || ::fstat(in, &st) != 0) {
    ::close(in);
    return err;
  }
  header.writer = writer;
  uBYTE bytes[kDBQzJournalHeaderSize];
  HeaderBytes(header, bytes);
  const std::string temp = path + ".tmp";
  const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
  bool written = out >= 0 && WriteAll(out, bytes, sizeof bytes);
  // The records as they are, byte for byte.
  std::vector<uBYTE> buffer(1 << 16);
  for (off_t at = off_t(kDBQzJournalHeaderSizeV1); written;) {
    const ssize_t n = ::pread(in, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) written = false;
    if (n <= 0) break;
    written = WriteAll(out, buffer.data(), size_t(n));
    at += n;
  }
  written = written && ::fsync(out) == 0;
  if (out >= 0) ::close(out);
  ::close(in);
  if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return MakeDBError(kDBErr_CannotCreateFile);
  }
  SyncFolderOf(path);
  return VE_OK;
}

VError DBQzNameJournalWriter(const std::string& path, const DBQzUUID& writer, bool* outNamed, const void* holder) {
  if (outNamed) *outNamed = false;
  // Never while another data file has it open to write.
  std::shared_ptr<DBQzJournalLock> lock;
  if (VError err = DBQzJournalLock::Acquire(path, holder, lock); err != VE_OK) return err;
  DBQzJournalHeader header;
  if (VError err = DBQzReadJournalHeader(path, header); err != VE_OK) return err;
  if (header.size == kDBQzJournalHeaderSizeV1) return VE_OK;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return MakeDBError(kDBErr_CannotCreateFile);
  const bool written = ::pwrite(fd, writer.GetBytes(), 16, 32) == 16 && ::fdatasync(fd) == 0;
  ::close(fd);
  if (!written) return MakeDBError(kDBErr_CannotCreateFile);
  if (outNamed) *outNamed = true;
  return VE_OK;
}

namespace {

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a.empty() ? "." : a, b.empty() ? "." : b, ec) || a.lexically_normal() == b.lexically_normal();
}

std::string Absolute(const std::string& path) {
  std::error_code ec;
  fs::path whole = fs::absolute(path, ec);
  return (ec ? fs::path(path) : whole).lexically_normal().string();
}

// The part of a relative path after its leading ".": "./s.journal" gives "s.journal".
std::string RelativeRest(const std::string& path) {
  std::string rest = path.substr(1);
  while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  return rest;
}

std::string InFolder(const std::string& folder, const std::string& rest) {
  return folder.empty() ? rest : folder + (folder.back() == '/' ? "" : "/") + rest;
}

}  // namespace

std::string DBQzJournalNamedIn(const DBQzBag& info, const std::string& dataFolder) {
  const DBQzBag* element = info.FindElement("journal_file");
  VString stored;
  if (element) element->GetString("filepath", stored);
  const std::string named = stored.ToUTF8();
  return !named.empty() && named[0] == '.' ? InFolder(dataFolder, RelativeRest(named)) : named;
}

VError DBQzLocateDataJournal(const CDBQzBase& base, DBQzJournalPlace& out) {
  out = DBQzJournalPlace();
  if (!base.HasDataFile()) return MakeDBError(kDBErr_NoDataFile);
  VRefPtr<DBQzBag> info = base.RetainDataInfo();
  DBQzBag* element = info ? info->FindElement("journal_file") : nullptr;
  if (!element) return VE_OK;
  VString stored, link, owner;
  element->GetString("filepath", stored);
  element->GetString("datalink", link);
  element->GetString("datafile", owner);
  std::string named = stored.ToUTF8();
  if (named.empty()) return VE_OK;
  DBQzUUID::FromText(link.ToUTF8(), out.link);
  const fs::path data = Absolute(base.GetDataPath());
  const bool relative = named[0] == '.';
  out.path = relative ? InFolder(data.parent_path().string(), RelativeRest(named)) : named;
  // A data file written before writers were recorded: the one of its name beside the journal.
  out.owner = owner.IsEmpty() ? (fs::path(out.path).parent_path() / data.filename()).string() : owner.ToUTF8();
  std::error_code ec;
  const fs::path ownerFolder = fs::path(out.owner).parent_path();
  if (relative && !fs::exists(out.path, ec) && !owner.IsEmpty() && !SameFolder(ownerFolder, data.parent_path())) {
    // A copy made without its journal (a restored backup): the journal of the data file it was
    // copied from, to take what it lacks from.
    std::string theirs = InFolder(ownerFolder.string(), RelativeRest(named));
    if (fs::exists(theirs, ec)) out.path = theirs;
  }
  if (SameFile(out.owner, data))
    out.owned = true;
  else if (SameFolder(fs::path(out.path).parent_path(), data.parent_path()) && !SameFolder(ownerFolder, data.parent_path()))
    out.owned = true;  // moved or copied together with its journal
  else
    out.owned = !fs::exists(out.owner, ec) && !ec;  // its writer is gone (not merely out of reach): this data file moved
  // Another data file has taken the journal over since this one wrote to it.
  // (An identity still pending is one whose naming in the journal a crash may have completed.)
  VString writer, pending;
  element->GetString("writer", writer);
  element->GetString("pending", pending);
  DBQzJournalHeader header;
  if (out.owned && DBQzReadJournalHeader(out.path, header) == VE_OK && !header.writer.IsNull())
    out.owned = writer.ToUTF8() == header.writer.ToText() || (!pending.IsEmpty() && pending.ToUTF8() == header.writer.ToText());
  return VE_OK;
}

bool DBQzIsOtherDataJournal(const CDBQzBase& base, const std::string& path, DBQzJournalPlace* outPlace) {
  DBQzJournalPlace place;
  const bool others = DBQzLocateDataJournal(base, place) == VE_OK && !place.owned && SameFile(place.path, path);
  if (outPlace) *outPlace = std::move(place);
  return others;
}

std::vector<DBQzUUID> DBQzDataJournalWriters(const CDBQzBase& base) {
  std::vector<DBQzUUID> writers;
  VRefPtr<DBQzBag> info = base.RetainDataInfo();
  DBQzBag* element = info ? info->FindElement("journal_file") : nullptr;
  for (const char* name : {"writer", "pending"}) {
    VString text;
    DBQzUUID identity;
    if (element) element->GetString(name, text);
    if (DBQzUUID::FromText(text.ToUTF8(), identity) && !identity.IsNull()) writers.push_back(identity);
  }
  return writers;
}

VError DBQzGetDataJournal(const CDBQzBase& base, const std::string& dataFolder, std::string& outPath,
                          DBQzUUID& outUUID) {
  outPath.clear();
  outUUID = DBQzUUID();
  if (!base.HasDataFile()) return MakeDBError(kDBErr_NoDataFile);
  VRefPtr<DBQzBag> info = base.RetainDataInfo();
  DBQzBag* element = info ? info->FindElement("journal_file") : nullptr;
  if (!element) return VE_OK;
  VString link;
  element->GetString("datalink", link);
  DBQzUUID::FromText(link.ToUTF8(), outUUID);
  DBQzJournalPlace place;
  if (VError err = DBQzLocateDataJournal(base, place); err != VE_OK) return err;
  outPath = place.path;
  if (!dataFolder.empty()) {
    VString stored;
    element->GetString("filepath", stored);
    std::string named = stored.ToUTF8();
    if (!named.empty() && named[0] == '.') outPath = InFolder(dataFolder, RelativeRest(named));
  }
  return VE_OK;
}

VError DBQzSetDataJournal(CDBQzBase& base, const std::string& path, const DBQzUUID& uuid) {
  VRefPtr<DBQzBag> info = base.RetainDataInfo();
  if (!info) return MakeDBError(kDBErr_NoDataFile);
  DBQzBag* element = JournalElement(*info);
  const fs::path data = Absolute(base.GetDataPath());
  std::string named = path;
  if (!path.empty() && path[0] != '.' && SameFolder(fs::path(Absolute(path)).parent_path(), data.parent_path()))
    named = "./" + fs::path(path).filename().string();
  // This data file becomes the journal's writer, named in the journal first: with a new identity
  // when it takes over the journal of another data file (or of a copy of itself elsewhere), with
  // the one it has when it was the writer already (a backup's next journal).
  std::string writer;
  if (!path.empty()) {
    const std::string whole = named[0] == '.' ? InFolder(data.parent_path().string(), RelativeRest(named)) : named;
    VString held, owner;
    element->GetString("writer", held);
    element->GetString("datafile", owner);
    DBQzUUID identity;
    if (owner.IsEmpty() || !SameFile(owner.ToUTF8(), data) || !DBQzUUID::FromText(held.ToUTF8(), identity) || identity.IsNull())
      identity = DBQzUUID::Generate();
    DBQzJournalHeader header;
    if (DBQzReadJournalHeader(whole, header) == VE_OK && header.dataLink == uuid && header.size == kDBQzJournalHeaderSize) {
      if (header.writer != identity) {
        // The identity is kept in the data file as pending before the journal names it: a crash
        // between the two leaves a journal this data file still recognises.
        element->SetString("pending", VString(identity.ToText().c_str()));
        if (VError err = base.SetDataInfo(*info); err != VE_OK) return err;
        if (VError err = DBQzNameJournalWriter(whole, identity, nullptr, &base); err != VE_OK) return err;
      }
      writer = identity.ToText();
    }
  }
  element->SetString("filepath", VString(named.c_str()));
  element->SetString("datalink", path.empty() ? VString() : VString(uuid.ToText().c_str()));
  element->SetString("datafile", path.empty() ? VString() : VString(data.string().c_str()));
  element->SetString("writer", VString(writer.c_str()));
  element->SetString("pending", VString());
  if (path.empty()) base.DetachJournal();
  return base.SetDataInfo(*info);
}

VError DBQzDataJournalWriter(CDBQzBase& base, DBQzUUID& out) {
  VRefPtr<DBQzBag> info = base.RetainDataInfo();
  if (!info) return MakeDBError(kDBErr_NoDataFile);
  DBQzBag* element = JournalElement(*info);
  VString held;
  element->GetString("writer", held);
  if (DBQzUUID::FromText(held.ToUTF8(), out) && !out.IsNull()) return VE_OK;
  out = DBQzUUID::Generate();
  element->SetString("writer", VString(out.ToText().c_str()));
  return base.SetDataInfo(*info);
}

VError DBQzCreateJournal(CDBQzBase& base, const std::string& path, bool replace) {
  if (!base.HasDataFile()) return MakeDBError(kDBErr_NoDataFile);
  DBQzJournalHeader header;
  header.dataLink = DBQzUUID::Generate();
  header.operationCount = DataOperationCount(base);
  VError err = DBQzWriteJournalHeader(path, header, replace);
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
  DBQzJournalPlace place;
  const bool others = DBQzIsOtherDataJournal(base, path, &place);
  const bool named = SameFile(place.path, path) && place.link == uuid;
  if (named && others) return MakeDBError(kDBErr_JournalOfOtherData);
  // Naming it again would write the data file for nothing.
  VError err = named && SameFile(place.owner, Absolute(base.GetDataPath())) ? VE_OK
               : base.IsDataWritable()                                       ? DBQzSetDataJournal(base, path, uuid)
                                                                             : VE_OK;
  return err == VE_OK && base.IsDataWritable() ? base.AttachJournal(path) : err;
}

}  // namespace nexa
