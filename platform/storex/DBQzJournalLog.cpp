// The session extension's declarations are guarded in sqlite3.h: asked for before any include.
#define SQLITE_ENABLE_SESSION 1
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include <sqlite3.h>
// clang-format off
#include "platform/storex/DBQzJournalLog.h"
// clang-format on

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzJournal.h"
#include "platform/storex/DBQzSQLite.h"
#include "platform/fundus/VByteSwap.h"
#include "platform/fundus/VProgressIndicator.h"

namespace nexa {

namespace {

std::array<uLONG, 256> MakeTable() {
  std::array<uLONG, 256> table{};
  for (uLONG i = 0; i < 256; ++i) {
    uLONG c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ 0x82F63B78u : c >> 1;
    table[i] = c;
  }
  return table;
}

bool ReadAll(int fd, void* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

uLONG DBQzCRC32C(const void* data, size_t size, uLONG crc) {
  static const std::array<uLONG, 256> table = MakeTable();
  const uBYTE* p = static_cast<const uBYTE*>(data);
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

bool DBQzIsChangesetRecord(uLONG kind) { return kind == kDBQzJournalChangeset || kind == kDBQzJournalStampedChangeset; }

std::vector<uBYTE> DBQzMakeStampedPayload(const DBQzJournalStamp& stamp, const std::vector<uBYTE>& changes) {
  // A long name is cut at a character, never inside one.
  size_t userSize = std::min<size_t>(stamp.user.size(), 0xFFFF);
  while (userSize > 0 && userSize < stamp.user.size() && (uBYTE(stamp.user[userSize]) & 0xC0) == 0x80) --userSize;
  std::vector<uBYTE> out(20 + userSize + changes.size());
  PutLittleEndian(out.data(), uLONG8(stamp.time), 8);
  PutLittleEndian(out.data() + 8, uLONG8(stamp.process), 8);
  PutLittleEndian(out.data() + 16, uLONG8(userSize), 4);
  if (userSize) std::memcpy(out.data() + 20, stamp.user.data(), userSize);
  if (!changes.empty()) std::memcpy(out.data() + 20 + userSize, changes.data(), changes.size());
  return out;
}

bool DBQzSplitJournalRecord(const DBQzJournalRecord& record, DBQzJournalStamp& outStamp, std::vector<uBYTE>& outChanges) {
  outStamp = DBQzJournalStamp();
  if (record.kind == kDBQzJournalChangeset) {
    outChanges = record.payload;
    return true;
  }
  if (record.kind != kDBQzJournalStampedChangeset || record.payload.size() < 20) return false;
  const uBYTE* p = record.payload.data();
  const uLONG8 userSize = GetLittleEndian(p + 16, 4);
  if (userSize > record.payload.size() - 20) return false;
  outStamp.time = sLONG8(GetLittleEndian(p, 8));
  outStamp.process = sLONG8(GetLittleEndian(p + 8, 8));
  outStamp.user.assign(reinterpret_cast<const char*>(p + 20), size_t(userSize));
  outChanges.assign(record.payload.begin() + std::ptrdiff_t(20 + userSize), record.payload.end());
  return true;
}

namespace {
thread_local std::string tJournalProblem;
}  // namespace

std::string DBQzTakeJournalProblem() { return std::exchange(tJournalProblem, std::string()); }
void DBQzSetJournalProblem(const std::string& problem) { tJournalProblem = problem; }

std::string DBQzJournalDamage::Describe(const std::string& path) const {
  // A record found damaged once read whole has no offset of its own to give.
  return "the journal " + path + " is damaged at its record " + std::to_string(record) +
         (offset > 0 ? " (offset " + std::to_string(offset) + ")" : std::string()) + ": nothing of it was applied";
}

namespace {

// Whether the file holds only zero bytes from `at` on: what a crash can leave where an append
// had extended the file but its blocks never reached the disk.
bool ZeroFrom(int fd, sLONG8 at, sLONG8 size) {
  uBYTE buffer[4096];
  while (at < size) {
    size_t n = size_t(std::min<sLONG8>(sLONG8(sizeof buffer), size - at));
    if (::pread(fd, buffer, n, off_t(at)) != ssize_t(n)) return false;
    for (size_t i = 0; i < n; ++i)
      if (buffer[i]) return false;
    at += sLONG8(n);
  }
  return true;
}

// Whether a whole record of operation `operation` begins anywhere in [from, size): a record
// whose length seems to run past the end is a torn last record only when nothing whole follows
// it; otherwise its length was damaged, and the records after it must not be cut. A read that
// fails answers yes: damage is never taken for a torn tail on a guess.
bool WholeRecordFollows(int fd, sLONG8 from, sLONG8 size, sLONG8 operation) {
  constexpr size_t kChunk = 1 << 16;
  constexpr size_t kHead = 16;
  std::vector<uBYTE> chunk(kChunk + kHead);
  for (sLONG8 start = from; start + sLONG8(kDBQzJournalRecordOverhead) <= size; start += sLONG8(kChunk)) {
    // Each chunk holds the heads that begin in it, whole.
    const size_t n = size_t(std::min<sLONG8>(sLONG8(chunk.size()), size - start));
    if (::pread(fd, chunk.data(), n, off_t(start)) != ssize_t(n)) return true;
    for (size_t i = 0; i + kHead <= n && i < kChunk; ++i) {
      const uBYTE* head = chunk.data() + i;
      if (sLONG8(GetLittleEndian(head + 8, 8)) != operation || !DBQzIsChangesetRecord(uLONG(GetLittleEndian(head + 4, 4))))
        continue;
      const sLONG8 at = start + sLONG8(i);
      const uLONG8 length = GetLittleEndian(head, 4);
      if (sLONG8(length) > size - at - sLONG8(kDBQzJournalRecordOverhead)) continue;
      std::vector<uBYTE> record(size_t(length) + kDBQzJournalRecordOverhead);
      if (::pread(fd, record.data(), record.size(), off_t(at)) != ssize_t(record.size())) return true;
      if (DBQzCRC32C(record.data(), 16 + size_t(length)) == GetLittleEndian(record.data() + 16 + length, 4)) return true;
    }
  }
  return false;
}

}  // namespace

namespace {

// The records of the journal open on `fd` (read from its start), its header read already.
VError ReadRecords(int fd, const DBQzJournalHeader& header, const std::string& path, std::vector<DBQzJournalRecord>* outRecords,
                   sLONG8* outGoodEnd, sLONG8* outLastOperation, DBQzJournalDamage* outDamage,
                   const DBQzJournalReadProgress& progress) {
  struct stat st{};
  ::fstat(fd, &st);
  const sLONG8 size = st.st_size;
  sLONG8 at = sLONG8(header.size);
  sLONG8 last = header.operationCount;
  std::vector<DBQzJournalRecord> records;
  bool damaged = false;
  sLONG8 index = 1;
  ::lseek(fd, at, SEEK_SET);
  for (;; ++index) {
    const sLONG8 rest = size - at;
    uBYTE head[16];
    if (rest < sLONG8(kDBQzJournalRecordOverhead) || !ReadAll(fd, head, sizeof head)) break;
    uLONG length = uLONG(GetLittleEndian(head, 4));
    DBQzJournalRecord record;
    record.kind = uLONG(GetLittleEndian(head + 4, 4));
    record.operation = sLONG8(GetLittleEndian(head + 8, 8));
    // The head of the one record an append was writing when the program stopped: whole and in
    // sequence, only its tail missing or unsynced. Anything else that fails is damage.
    // No record follows the largest number (a header may claim it).
    const bool hasNext = last < std::numeric_limits<sLONG8>::max();
    const bool appended = hasNext && record.operation == last + 1 && DBQzIsChangesetRecord(record.kind);
    const bool fits = length <= kDBQzJournalMaxPayload && sLONG8(length) <= rest - sLONG8(kDBQzJournalRecordOverhead);
    bool good = false;
    if (fits) {
      // Nothing is allocated for a length past the file's end.
      record.payload.resize(length);
      uBYTE crc[4];
      if ((length && !ReadAll(fd, record.payload.data(), length)) || !ReadAll(fd, crc, 4)) break;
      uLONG sum = DBQzCRC32C(record.payload.data(), length, DBQzCRC32C(head, sizeof head));
      good = sum == GetLittleEndian(crc, 4) && hasNext && record.operation == last + 1;
    }
    if (!good) {
      const bool endsFile = fits ? at + sLONG8(kDBQzJournalRecordOverhead) + sLONG8(length) == size
                                 : !(last < std::numeric_limits<sLONG8>::max() - 1 &&
                                     WholeRecordFollows(fd, at + 16, size, last + 2));
      damaged = !(endsFile && appended) && !ZeroFrom(fd, at, size);
      break;
    }
    last = record.operation;
    at += sLONG8(kDBQzJournalRecordOverhead) + length;
    if (outRecords) records.push_back(std::move(record));
    if (progress && !progress(at, size)) return VE_USER_ABORTED;
  }
  if (damaged) {
    DBQzSetJournalProblem(DBQzJournalDamage{index, at}.Describe(path));
    if (outDamage) *outDamage = DBQzJournalDamage{index, at};
    return MakeDBError(kDBErr_JournalDamaged);
  }
  if (outRecords) *outRecords = std::move(records);
  if (outGoodEnd) *outGoodEnd = at;
  if (outLastOperation) *outLastOperation = last;
  return VE_OK;
}

}  // namespace

VError DBQzReadJournalRecords(const std::string& path, std::vector<DBQzJournalRecord>* outRecords, sLONG8* outGoodEnd,
                              sLONG8* outLastOperation, DBQzJournalDamage* outDamage, const DBQzJournalReadProgress& progress) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return MakeDBError(kDBErr_JournalNotFound);
  DBQzJournalHeader header;
  VError err = DBQzReadJournalHeader(fd, header);
  if (err == VE_OK) err = ReadRecords(fd, header, path, outRecords, outGoodEnd, outLastOperation, outDamage, progress);
  ::close(fd);
  return err;
}

namespace {

// The journals this process holds, by device and inode: their holder and lock.
struct HeldJournal {
  const void* holder = nullptr;
  std::weak_ptr<DBQzJournalLock> lock;
};
std::mutex gHeldMutex;
std::condition_variable gHeldReleased;  // a lock's last handle went and its descriptor is closed
std::map<std::pair<uLONG8, uLONG8>, HeldJournal> gHeld;

}  // namespace

VError DBQzJournalLock::Acquire(const std::string& path, const void* holder, std::shared_ptr<DBQzJournalLock>& out) {
  out.reset();
  std::unique_lock<std::mutex> guard(gHeldMutex);
  // A file renamed over the path between its opening and its locking is opened again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);  // a write lock needs the file open for writing
    if (fd < 0) return MakeDBError(errno == ENOENT ? kDBErr_JournalNotFound : kDBErr_CannotCreateFile);
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      return MakeDBError(kDBErr_JournalNotFound);
    }
    const std::pair<uLONG8, uLONG8> key{uLONG8(st.st_dev), uLONG8(st.st_ino)};
    auto it = gHeld.find(key);
    if (it != gHeld.end()) {
      std::shared_ptr<DBQzJournalLock> held = it->second.lock.lock();
      ::close(fd);
      if (held) {
        if (it->second.holder != holder) {
          // Unlocked first: this may be the last handle, whose release takes the lock.
          guard.unlock();
          return MakeDBError(kDBErr_JournalInUse);
        }
        out = std::move(held);
        return VE_OK;
      }
      // Its last handle went on another thread, whose release has yet to close the descriptor
      // that holds the lock (a lock of this process refuses another descriptor of it too): once
      // it has, the journal is free. Waiting is not an attempt.
      const std::pair<uLONG8, uLONG8> released = key;
      gHeldReleased.wait(guard, [&] {
        auto now = gHeld.find(released);
        return now == gHeld.end() || !now->second.lock.expired();
      });
      --attempt;
      continue;
    }
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
      const int error = errno;
      ::close(fd);
      return MakeDBError(error == EAGAIN || error == EACCES ? kDBErr_JournalInUse : kDBErr_CannotCreateFile);
    }
    struct stat now{};
    if (::stat(path.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
      ::close(fd);
      continue;
    }
    const int rw = fd;
    std::shared_ptr<DBQzJournalLock> made(new DBQzJournalLock);
    made->fFD = rw;
    made->fDevice = key.first;
    made->fInode = key.second;
    gHeld[key] = HeldJournal{holder, made};
    out = std::move(made);
    return VE_OK;
  }
  return MakeDBError(kDBErr_JournalInUse);
}

DBQzJournalLock::~DBQzJournalLock() {
  {
    std::lock_guard<std::mutex> guard(gHeldMutex);
    auto it = gHeld.find({fDevice, fInode});
    if (it != gHeld.end() && it->second.lock.expired()) gHeld.erase(it);
    if (fFD >= 0) ::close(fFD);  // releases the lock
  }
  gHeldReleased.notify_all();
}

DBQzJournalWriter::~DBQzJournalWriter() { Close(); }

VError DBQzJournalWriter::Open(const std::string& path, const void* holder, const std::vector<DBQzUUID>* writers) {
  Close();
  std::shared_ptr<DBQzJournalLock> lock;
  if (VError err = DBQzJournalLock::Acquire(path, holder, lock); err != VE_OK) return err;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);  // read too: the writer is checked before each append
  if (fd < 0) return MakeDBError(kDBErr_CannotCreateFile);
  struct stat st{}, locked{};
  DBQzJournalHeader header;
  sLONG8 end = 0, last = 0;
  VError err = ::fstat(fd, &st) == 0 && ::stat(path.c_str(), &locked) == 0 && st.st_ino == locked.st_ino ? VE_OK
               : MakeDBError(kDBErr_JournalInUse);
  if (err == VE_OK) err = DBQzReadJournalHeader(fd, header);
  if (err == VE_OK) err = ReadRecords(fd, header, path, nullptr, &end, &last, nullptr, {});
  // A journal another data file was made the writer of is not this one's to write.
  if (err == VE_OK && writers && !header.writer.IsNull() &&
      std::find(writers->begin(), writers->end(), header.writer) == writers->end())
    err = MakeDBError(kDBErr_JournalOfOtherData);
  // What a crash left half written after the last whole record goes.
  if (err == VE_OK && st.st_size > end && (::ftruncate(fd, end) != 0 || ::fsync(fd) != 0)) err = MakeDBError(kDBErr_CannotCreateFile);
  if (err != VE_OK) {
    ::close(fd);
    return err;
  }
  fFD = fd;
  fLock = std::move(lock);
  fNamesWriter = header.size == kDBQzJournalHeaderSize;
  std::memcpy(fWriter, header.writer.GetBytes(), sizeof fWriter);
  fPath = path;
  fEnd = end;
  fLast = last;
  fPreviousEnd = 0;
  return VE_OK;
}

void DBQzJournalWriter::Close() {
  if (fFD >= 0) ::close(fFD);
  fFD = -1;
  fLock.reset();
}

VError DBQzJournalWriter::Append(uLONG kind, sLONG8 operation, const void* payload, size_t size) {
  if (fFD < 0) return MakeDBError(kDBErr_JournalNotFound);
  if (size > kDBQzJournalMaxPayload) return MakeDBError(kDBErr_InvalidArgument);
  if (fNamesWriter) {
    uBYTE writer[sizeof fWriter];
    if (::pread(fFD, writer, sizeof writer, 32) != ssize_t(sizeof writer)) return MakeDBError(kDBErr_JournalNotFound);
    if (std::memcmp(writer, fWriter, sizeof writer) != 0) return MakeDBError(kDBErr_JournalOfOtherData);
  }
  std::vector<uBYTE> record(kDBQzJournalRecordOverhead + size);
  PutLittleEndian(record.data(), size, 4);
  PutLittleEndian(record.data() + 4, kind, 4);
  PutLittleEndian(record.data() + 8, uLONG8(operation), 8);
  if (size) std::memcpy(record.data() + 16, payload, size);
  PutLittleEndian(record.data() + 16 + size, DBQzCRC32C(record.data(), 16 + size), 4);
  size_t done = 0;
  bool ok = true;
  while (ok && done < record.size()) {
    ssize_t n = ::pwrite(fFD, record.data() + done, record.size() - done, off_t(fEnd + sLONG8(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += size_t(n);
  }
  if (ok && ::fdatasync(fFD) != 0) ok = false;
  if (!ok) {
    if (::ftruncate(fFD, fEnd) != 0) Close();  // the next open cuts what is left
    return MakeDBError(kDBErr_CannotCreateFile);
  }
  fPreviousEnd = fEnd;
  fPreviousLast = fLast;
  fEnd += sLONG8(record.size());
  fLast = operation;
  return VE_OK;
}

VError DBQzJournalWriter::DropLast() {
  if (fFD < 0 || fPreviousEnd == 0) return MakeDBError(kDBErr_InvalidArgument);
  if (::ftruncate(fFD, fPreviousEnd) != 0 || ::fsync(fFD) != 0) return MakeDBError(kDBErr_CannotCreateFile);
  fEnd = fPreviousEnd;
  fLast = fPreviousLast;
  fPreviousEnd = 0;
  return VE_OK;
}

std::unique_ptr<DBQzChangeCapture> DBQzChangeCapture::Start(sqlite3* db) {
  sqlite3_session* session = nullptr;
  if (!db || sqlite3session_create(db, "main", &session) != SQLITE_OK) return nullptr;
  if (sqlite3session_attach(session, nullptr) != SQLITE_OK) {
    sqlite3session_delete(session);
    return nullptr;
  }
  std::unique_ptr<DBQzChangeCapture> capture(new DBQzChangeCapture);
  capture->fSession = session;
  return capture;
}

DBQzChangeCapture::~DBQzChangeCapture() {
  if (fSession) sqlite3session_delete(static_cast<sqlite3_session*>(fSession));
}

bool DBQzChangeCapture::IsEmpty() const { return sqlite3session_isempty(static_cast<sqlite3_session*>(fSession)) != 0; }

VError DBQzChangeCapture::GetChanges(std::vector<uBYTE>& out) const {
  int size = 0;
  void* data = nullptr;
  int rc = sqlite3session_changeset(static_cast<sqlite3_session*>(fSession), &size, &data);
  if (rc != SQLITE_OK) return DBQzErrorFromSQLite(rc);
  const uBYTE* bytes = static_cast<const uBYTE*>(data);
  out.assign(bytes, bytes + size);
  sqlite3_free(data);
  return VE_OK;
}

namespace {

// SQLite's variable-length integer at `at` (one to nine bytes), within the bytes; false when it
// runs past them.
bool ReadChangesetVarint(const std::vector<uBYTE>& bytes, size_t& at, uLONG8& out) {
  out = 0;
  for (int i = 0; i < 9; ++i) {
    if (at >= bytes.size()) return false;
    const uBYTE b = bytes[at++];
    if (i == 8) {
      out = (out << 8) | b;
      return true;
    }
    out = (out << 7) | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return true;
}

// One record of `columns` values: each a type byte and its bytes, all within the set. `defined`
// gets whether each value is there (type 0 is "undefined").
bool ReadChangesetRecord(const std::vector<uBYTE>& bytes, size_t& at, size_t columns, std::vector<bool>& defined) {
  defined.assign(columns, false);
  for (size_t c = 0; c < columns; ++c) {
    if (at >= bytes.size()) return false;
    const uBYTE type = bytes[at++];
    uLONG8 length = 0;
    switch (type) {
      case 0: continue;
      case 5: break;
      case 1:
      case 2: length = 8; break;
      case 3:
      case 4:
        if (!ReadChangesetVarint(bytes, at, length)) return false;
        break;
      default: return false;
    }
    if (length > bytes.size() - at) return false;
    at += size_t(length);
    defined[c] = true;
  }
  return true;
}

// Whether the bytes are a changeset of the session extension's own form, every part within
// them, each change holding the values its kind needs: an insert all its new values, a delete
// all its old ones, an update the old values of its key. SQLite's iterator and apply trust the
// set they are given (a damaged one can make them loop or read a missing value through a null
// pointer), so a journal's set is read here first. Each table's header and each change go to
// `onTable` (its first byte, end, name) and `onChange` (first byte, end).
template <typename OnTable, typename OnChange>
bool WalkChangeset(const std::vector<uBYTE>& bytes, OnTable&& onTable, OnChange&& onChange) {
  constexpr uLONG8 kMaxColumns = 32767;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t tableStart = at;
    if (bytes[at++] != 'T') return false;
    uLONG8 columns = 0;
    if (!ReadChangesetVarint(bytes, at, columns) || columns == 0 || columns > kMaxColumns) return false;
    if (columns > bytes.size() - at) return false;
    const uBYTE* key = bytes.data() + at;
    at += size_t(columns);
    if (std::all_of(key, key + columns, [](uBYTE k) { return k == 0; })) return false;
    const auto nameEnd = std::find(bytes.begin() + std::ptrdiff_t(at), bytes.end(), uBYTE(0));
    if (nameEnd == bytes.end() || nameEnd == bytes.begin() + std::ptrdiff_t(at)) return false;
    const size_t nameStart = at;
    at = size_t(nameEnd - bytes.begin()) + 1;
    onTable(tableStart, at, reinterpret_cast<const char*>(bytes.data() + nameStart));
    std::vector<bool> before, after;
    while (at < bytes.size() && bytes[at] != 'T') {
      const size_t changeStart = at;
      const uBYTE op = bytes[at++];
      if (at >= bytes.size() || bytes[at++] > 1) return false;  // the indirect flag
      if (op == SQLITE_INSERT) {
        if (!ReadChangesetRecord(bytes, at, size_t(columns), after)) return false;
        if (std::find(after.begin(), after.end(), false) != after.end()) return false;
      } else if (op == SQLITE_DELETE) {
        if (!ReadChangesetRecord(bytes, at, size_t(columns), before)) return false;
        if (std::find(before.begin(), before.end(), false) != before.end()) return false;
      } else if (op == SQLITE_UPDATE) {
        if (!ReadChangesetRecord(bytes, at, size_t(columns), before) ||
            !ReadChangesetRecord(bytes, at, size_t(columns), after))
          return false;
        for (size_t c = 0; c < size_t(columns); ++c)
          if (key[c] && !before[c]) return false;
      } else {
        return false;
      }
      onChange(changeStart, at);
    }
  }
  return true;
}

}  // namespace

bool DBQzChangesetIsWhole(const std::vector<uBYTE>& bytes) {
  return WalkChangeset(bytes, [](size_t, size_t, const char*) {}, [](size_t, size_t) {});
}

bool DBQzIsListedChangeTable(const char* name, sLONG* outTable) {
  if (!name || name[0] != 't' || name[1] < '1' || name[1] > '9') return false;
  sLONG8 number = 0;
  for (const char* p = name + 1; *p; ++p) {
    if (*p < '0' || *p > '9' || number > 0x7FFFFFF) return false;
    number = number * 10 + (*p - '0');
  }
  if (outTable) *outTable = sLONG(number);
  return true;
}

namespace {

// The first values of a change's first record (the one that holds its key: the new values of an
// insert, the old ones of a deletion or update) as integers; 0 for a value that is none.
std::vector<sLONG8> LeadingIntegers(const std::vector<uBYTE>& bytes, size_t at, size_t count) {
  std::vector<sLONG8> out;
  at += 2;  // the kind and the indirect flag
  while (out.size() < count && at < bytes.size()) {
    const uBYTE type = bytes[at++];
    sLONG8 value = 0;
    uLONG8 length = 0;
    if (type == 1 || type == 2) {
      for (int i = 0; i < 8 && at < bytes.size(); ++i) value = sLONG8((uLONG8(value) << 8) | bytes[at++]);
      if (type == 2) value = 0;
    } else if (type == 3 || type == 4) {
      ReadChangesetVarint(bytes, at, length);
      at += size_t(length);
    }
    out.push_back(value);
  }
  return out;
}

}  // namespace

bool DBQzKeepFirstChanges(const std::vector<uBYTE>& changes, sLONG8 keep, std::vector<uBYTE>& out) {
  out.clear();
  size_t headerStart = 0, headerEnd = 0;
  bool listed = false, stamps = false, headerCopied = false;
  sLONG listedTable = 0;
  sLONG8 kept = 0, seen = 0;
  // The rows left out, by table and record number: their record stamps stay out with them.
  std::set<std::pair<sLONG8, sLONG8>> dropped;
  if (!WalkChangeset(
          changes, [&](size_t, size_t, const char* name) { listed = DBQzIsListedChangeTable(name, &listedTable); },
          [&](size_t start, size_t) {
            if (listed && ++seen > keep) dropped.insert({listedTable, LeadingIntegers(changes, start, 1).front()});
          }))
    return false;
  return WalkChangeset(
      changes,
      [&](size_t start, size_t end, const char* name) {
        headerStart = start;
        headerEnd = end;
        headerCopied = false;
        listed = DBQzIsListedChangeTable(name);
        stamps = std::strcmp(name, "qz_stamps") == 0;
      },
      [&](size_t start, size_t end) {
        if (listed && kept >= keep) return;
        if (listed) ++kept;
        if (stamps && !dropped.empty()) {
          const std::vector<sLONG8> key = LeadingIntegers(changes, start, 2);
          if (key.size() == 2 && dropped.count({key[0], key[1]})) return;
        }
        // A table's header goes only before a change of it that stays: no table without rows.
        if (!headerCopied) out.insert(out.end(), changes.begin() + std::ptrdiff_t(headerStart), changes.begin() + std::ptrdiff_t(headerEnd));
        headerCopied = true;
        out.insert(out.end(), changes.begin() + std::ptrdiff_t(start), changes.begin() + std::ptrdiff_t(end));
      });
}

VError DBQzApplyChanges(sqlite3* db, const std::vector<uBYTE>& changes) {
  if (!DBQzChangesetIsWhole(changes)) return MakeDBError(kDBErr_JournalDamaged);
  auto onConflict = [](void*, int conflict, sqlite3_changeset_iter*) -> int {
    if (conflict == SQLITE_CHANGESET_DATA || conflict == SQLITE_CHANGESET_CONFLICT) return SQLITE_CHANGESET_REPLACE;
    if (conflict == SQLITE_CHANGESET_NOTFOUND) return SQLITE_CHANGESET_OMIT;
    return SQLITE_CHANGESET_ABORT;
  };
  int rc = sqlite3changeset_apply(db, int(changes.size()), const_cast<uBYTE*>(changes.data()), nullptr, onConflict,
                                  nullptr);
  return rc == SQLITE_OK ? VE_OK : MakeDBError(kDBErr_JournalOfOtherData);
}

}  // namespace nexa
