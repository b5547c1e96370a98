#include "platform/storex/DBQzPageChecksum.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/storex/DBQzErrors.h"

namespace nexa {

namespace {

constexpr char kVfsName[] = "qzpage";
constexpr sqlite3_int64 kWalHeaderSize = 32;
constexpr sqlite3_int64 kWalFrameHeaderSize = 24;

uLONG GetBig32(const uBYTE* p) { return uLONG(p[0]) << 24 | uLONG(p[1]) << 16 | uLONG(p[2]) << 8 | uLONG(p[3]); }
void PutBig32(uBYTE* p, uLONG v) {
  p[0] = uBYTE(v >> 24);
  p[1] = uBYTE(v >> 16);
  p[2] = uBYTE(v >> 8);
  p[3] = uBYTE(v);
}

// The page size a database header names when it reserves our bytes, else 0.
int ChecksummedPageSize(const uBYTE* header) {
  if (std::memcmp(header, "SQLite format 3", 16) != 0 || header[20] != kDBQzPageReserve) return 0;
  int size = int(header[16]) << 8 | int(header[17]);
  return size == 1 ? 65536 : size;
}

bool AllZero(const uBYTE* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

uLONG Load32(const uBYTE* p) {
  uLONG v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

// The sums' seeds and their step over two words: the page's sums and the log frame's run the same.
constexpr uLONG kPageSeed1 = 0x51A7E5u, kPageSeed2 = 0x0C5Cu;
inline void AddToSums(uLONG& s1, uLONG& s2, uLONG a, uLONG b) {
  s1 += a + s2;
  s2 += b + s1;
}

// The sums' step is linear (mod 2^32): (s1, s2) becomes M (s1, s2) + (a, a + b) with M = [[1, 1],
// [1, 2]]. So a stretch of word pairs summed from (0, 0) and the sums before it moved on by M to
// the stretch's length give what one run over it gives, and stretches can be summed side by side
// rather than each step waiting for the one before.
struct StepPower {
  uLONG m11, m12, m21, m22;
};

StepPower StepPowerOf(size_t steps) {
  StepPower power{1, 0, 0, 1}, square{1, 1, 1, 2};
  auto times = [](const StepPower& x, const StepPower& y) {
    return StepPower{x.m11 * y.m11 + x.m12 * y.m21, x.m11 * y.m12 + x.m12 * y.m22, x.m21 * y.m11 + x.m22 * y.m21,
                     x.m21 * y.m12 + x.m22 * y.m22};
  };
  for (; steps > 0; steps >>= 1) {
    if (steps & 1) power = times(power, square);
    square = times(square, square);
  }
  return power;
}

// The sums run on over `steps` pairs of words from `p` (big-endian words with kBigEndian).
template <bool kBigEndian = false>
void RunSums(const uBYTE* p, size_t steps, uLONG& s1, uLONG& s2) {
  auto word = [](const uBYTE* at) { return kBigEndian ? __builtin_bswap32(Load32(at)) : Load32(at); };
  constexpr size_t kLanes = 4;
  const size_t stretch = steps / kLanes;
  if (stretch > 0) {
    uLONG z1[kLanes] = {}, z2[kLanes] = {};
    for (size_t i = 0; i < stretch; ++i)
      for (size_t k = 0; k < kLanes; ++k) {
        const uBYTE* at = p + (k * stretch + i) * 8;
        AddToSums(z1[k], z2[k], word(at), word(at + 4));
      }
    const StepPower m = StepPowerOf(stretch);
    for (size_t k = 0; k < kLanes; ++k) {
      const uLONG n1 = m.m11 * s1 + m.m12 * s2 + z1[k];
      const uLONG n2 = m.m21 * s1 + m.m22 * s2 + z2[k];
      s1 = n1;
      s2 = n2;
    }
  }
  for (size_t i = kLanes * stretch; i < steps; ++i) AddToSums(s1, s2, word(p + i * 8), word(p + i * 8 + 4));
}

// The pairs of words a page's sums run over: all but its last 8 bytes.
size_t PageSteps(size_t size) { return size >= 16 ? (size - 16) / 8 + 1 : 0; }

// The two sums over the page but its last 8 bytes (the first rule).
void PageSums(const uBYTE* page, size_t size, uLONG& outS1, uLONG& outS2) {
  uLONG s1 = kPageSeed1, s2 = kPageSeed2;
  RunSums(page, PageSteps(size), s1, s2);
  outS1 = s1;
  outS2 = s2;
}

void PutSums(uLONG s1, uLONG s2, uBYTE out[8]) {
  for (int k = 0; k < 4; ++k) {
    out[k] = uBYTE(s1 >> (8 * k));
    out[4 + k] = uBYTE(s2 >> (8 * k));
  }
}

// The second rule mixes the page's number in: a page written in another one's place fails. The
// number's part is a bijection of it (an odd multiplier), never 0 for a page; the constant tells
// the rules apart and differs from the second sum of a page of zeros at every page size.
constexpr uLONG kNumberMix = 0x9E3779B1u, kSecondRule = 0x2545F491u;

// The checksum of the second rule from the page's sums.
void PutNumberedSums(uLONG s1, uLONG s2, uLONG8 number, uBYTE out[8]) {
  PutSums(s1 ^ uLONG(number * kNumberMix), s2 ^ kSecondRule, out);
}

void ChecksumOfPage(const uBYTE* page, size_t size, uLONG8 number, uBYTE out[8]) {
  uLONG s1 = 0, s2 = 0;
  PageSums(page, size, s1, s2);
  PutNumberedSums(s1, s2, number, out);
}

// Pages written before the page number was part of the sum still verify by the first rule; every
// page written now carries the second. A page of zeros fails both: no page is written so, and a
// zeroed page (a lost write, a zeroed sector) taken as whole would read as the end of an overflow
// chain full of zeros, a record with other bytes.
enum Verdict { kBad, kWhole, kWholeNumbered };  // whole by the first rule, by the second
Verdict CheckPage(const uBYTE* page, size_t size, uLONG8 number) {
  uLONG s1 = 0, s2 = 0;
  PageSums(page, size, s1, s2);
  const uBYTE* stored = page + size - 8;
  const uLONG t1 = Load32(stored), t2 = Load32(stored + 4);
  if (t1 == s1 && t2 == s2) return kWhole;
  if (t2 != (s2 ^ kSecondRule)) return kBad;
  return t1 == (s1 ^ uLONG(number * kNumberMix)) ? kWholeNumbered : kBad;
}

bool PageIsWhole(const uBYTE* page, size_t size, uLONG8 number) { return CheckPage(page, size, number) != kBad; }

// The frame (header and page) of the log this thread read last, and whether its page was found
// whole by the second rule for the number its header gives. A checkpoint writes that page to
// the data file as it read it: its checksum is then already the one the write would make.
struct VerifiedFrame {
  std::vector<uBYTE> bytes;
  uLONG8 number = 0;
  bool numbered = false;
};
thread_local VerifiedFrame tVerified;

// What the data file and its write-ahead log know together: whether its pages carry checksums.
struct Shared {
  std::atomic<int> pageSize{0};  // 0: no checksums
  // The log's frame checksums: 1 big-endian words, 0 little-endian, -1 not known yet (its
  // header's magic number says; set again whenever the header is read or written).
  std::atomic<int> walBigEndian{-1};
  // Counts the ends of write transactions (the log's write lock given back) by this process's
  // connections: what a handle remembers of the log holds only within the transaction it wrote in.
  std::atomic<uLONG8> writeEnds{0};
};

std::mutex gSharedMutex;
std::map<std::string, std::weak_ptr<Shared>>& SharedByName() {
  static std::map<std::string, std::weak_ptr<Shared>> map;
  return map;
}

std::shared_ptr<Shared> RetainShared(const std::string& name) {
  std::lock_guard<std::mutex> lock(gSharedMutex);
  auto& map = SharedByName();
  for (auto it = map.begin(); it != map.end();) it = it->second.expired() ? map.erase(it) : std::next(it);
  std::shared_ptr<Shared> shared = map[name].lock();
  if (!shared) {
    shared = std::make_shared<Shared>();
    map[name] = shared;
  }
  return shared;
}

enum FileKind { kOther, kMain, kWal };

struct File {
  sqlite3_file base;
  FileKind kind;
  std::shared_ptr<Shared> shared;
  // The log: the last frame header written through this handle, which SQLite writes just before
  // the frame's page (both under the log's write lock); -1 when none. It is held back (`held`)
  // until its page comes, so that the two go out in one write with the frame's checksum in place.
  sqlite3_int64 frameHeaderAt = -1;
  uBYTE frameHeader[kWalFrameHeaderSize];
  bool held = false;
  // The log header this handle last wrote (its checksum seeds the first frame), and the last
  // frame it appended (index, salts, checksums, byte order), which seeds the next one: each
  // stands only within the write transaction that wrote it (no other writer meanwhile: `...End`)
  // and while the salts of the frame to write are theirs, and any other write to the log drops
  // the last frame (a frame or header rewritten in place changes the chain after it).
  uLONG8 walHeaderEnd = 0, lastFrameEnd = 0;
  bool walHeaderKnown = false;
  uBYTE walHeader[kWalHeaderSize];
  sqlite3_int64 lastFrame = -1;
  uBYTE lastSalts[8];
  uLONG lastSum1 = 0, lastSum2 = 0;
  int lastBigEndian = 0;
  sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(this) + RealOffset()); }
  static size_t RealOffset() { return (sizeof(File) + 15) & ~size_t(15); }
};

sqlite3_vfs* gReal = nullptr;

File* AsFile(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

// The frame header held back, written on its own: something else than its page comes next.
int WriteHeldHeader(File* file) {
  if (!file->held) return SQLITE_OK;
  file->held = false;
  file->lastFrame = -1;
  sqlite3_file* real = file->Real();
  int rc = real->pMethods->xWrite(real, file->frameHeader, int(kWalFrameHeaderSize), file->frameHeaderAt);
  if (rc != SQLITE_OK) file->frameHeaderAt = -1;
  return rc;
}

int Close(sqlite3_file* f) {
  File* file = AsFile(f);
  if (file->Real()->pMethods) WriteHeldHeader(file);
  int rc = file->Real()->pMethods ? file->Real()->pMethods->xClose(file->Real()) : SQLITE_OK;
  file->~File();
  return rc;
}

// A page of the write-ahead log: the frame it begins, when `offset` is where a frame's page lies.
bool WalPage(sqlite3_int64 offset, int amount, int pageSize, sqlite3_int64* outFrame) {
  if (pageSize == 0 || amount != pageSize || offset < kWalHeaderSize + kWalFrameHeaderSize) return false;
  const sqlite3_int64 frame = kWalFrameHeaderSize + pageSize;
  if ((offset - kWalHeaderSize - kWalFrameHeaderSize) % frame != 0) return false;
  *outFrame = (offset - kWalHeaderSize - kWalFrameHeaderSize) / frame;
  return true;
}

// A read of the log. A frame's page is read with its header, which gives the page's number.
int ReadLog(File* file, void* buffer, int amount, sqlite3_int64 offset) {
  sqlite3_file* real = file->Real();
  if (int rc = WriteHeldHeader(file); rc != SQLITE_OK) return rc;
  sqlite3_int64 frame = 0;
  if (!WalPage(offset, amount, file->shared->pageSize.load(), &frame)) {
    const int rc = real->pMethods->xRead(real, buffer, amount, offset);
    if (rc == SQLITE_OK && offset == 0 && amount >= int(kWalHeaderSize))
      file->shared->walBigEndian = int(GetBig32(static_cast<const uBYTE*>(buffer)) & 1);
    return rc;
  }
  std::vector<uBYTE>& both = tVerified.bytes;
  tVerified.numbered = false;
  both.resize(size_t(kWalFrameHeaderSize) + size_t(amount));
  const int rc = real->pMethods->xRead(real, both.data(), int(both.size()), offset - kWalFrameHeaderSize);
  // A short read gives zeros past the end, as a reader expects of its own buffer.
  if (rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ)
    std::memcpy(buffer, both.data() + kWalFrameHeaderSize, size_t(amount));
  if (rc != SQLITE_OK) return rc;
  tVerified.number = GetBig32(both.data());
  const Verdict verdict = CheckPage(static_cast<const uBYTE*>(buffer), size_t(amount), tVerified.number);
  tVerified.numbered = verdict == kWholeNumbered;
  return verdict != kBad ? SQLITE_OK : SQLITE_IOERR_DATA;
}

int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  File* file = AsFile(f);
  if (file->kind == kWal) return ReadLog(file, buffer, amount, offset);
  sqlite3_file* real = file->Real();
  const int rc = real->pMethods->xRead(real, buffer, amount, offset);
  if (rc != SQLITE_OK || file->kind == kOther) return rc;
  const uBYTE* page = static_cast<const uBYTE*>(buffer);
  if (offset == 0 && amount >= 100) file->shared->pageSize = ChecksummedPageSize(page);
  const int size = file->shared->pageSize.load();
  if (size != 0 && amount == size && offset % size == 0 &&
      !PageIsWhole(page, size_t(size), uLONG8(offset / size) + 1))
    return SQLITE_IOERR_DATA;
  return rc;
}

// The seed of a frame's checksum: the checksum of the frame before it (or the log header's), and
// the byte order the log's magic number names. What this handle wrote last serves when the salts
// say it is of the same log; else it is read from the log.
int FrameSeed(File* file, sqlite3_int64 frame, const uBYTE* frameHeader, uLONG& s1, uLONG& s2, int& bigEndian) {
  const uBYTE* salts = frameHeader + 8;
  const uLONG8 ends = file->shared->writeEnds.load();
  if (frame == 0 && file->walHeaderEnd == ends && file->walHeaderKnown && std::memcmp(file->walHeader + 16, salts, 8) == 0) {
    bigEndian = int(GetBig32(file->walHeader) & 1);
    s1 = GetBig32(file->walHeader + 24);
    s2 = GetBig32(file->walHeader + 28);
    return SQLITE_OK;
  }
  if (frame > 0 && file->lastFrameEnd == ends && frame == file->lastFrame + 1 && std::memcmp(file->lastSalts, salts, 8) == 0) {
    bigEndian = file->lastBigEndian;
    s1 = file->lastSum1;
    s2 = file->lastSum2;
    return SQLITE_OK;
  }
  sqlite3_file* real = file->Real();
  const sqlite3_int64 frameSize = kWalFrameHeaderSize + file->shared->pageSize.load();
  const sqlite3_int64 at = kWalHeaderSize + frame * frameSize;
  uBYTE header[kWalHeaderSize], seed[8];
  bigEndian = file->shared->walBigEndian.load();
  int rc = SQLITE_OK;
  if (frame == 0 || bigEndian < 0) {
    rc = real->pMethods->xRead(real, header, sizeof header, 0);
    if (rc != SQLITE_OK) return rc;
    bigEndian = int(GetBig32(header) & 1);
    file->shared->walBigEndian = bigEndian;
  }
  if (frame == 0)
    std::memcpy(seed, header + 24, 8);
  else if ((rc = real->pMethods->xRead(real, seed, 8, at - frameSize + 16)) != SQLITE_OK)
    return rc;
  s1 = GetBig32(seed);
  s2 = GetBig32(seed + 4);
  return SQLITE_OK;
}

// The page's checksum (numbered `number`) put in its last 8 bytes and the frame's checksum
// chained from `f1`, `f2` over its header and the page put in the header, in one pass over the
// page, in the byte order the log's magic number names.
template <bool kBigEndian>
void SumPageAndFrame(uBYTE* frameHeader, uBYTE* page, size_t size, uLONG8 number, uLONG& f1, uLONG& f2) {
  RunSums<kBigEndian>(frameHeader, 1, f1, f2);
  uLONG s1 = kPageSeed1, s2 = kPageSeed2;
  RunSums(page, PageSteps(size), s1, s2);
  RunSums<kBigEndian>(page, PageSteps(size), f1, f2);
  uBYTE* stored = page + size - 8;
  PutNumberedSums(s1, s2, number, stored);
  RunSums<kBigEndian>(stored, 1, f1, f2);
  PutBig32(frameHeader + 16, f1);
  PutBig32(frameHeader + 20, f2);
}

// The page written with its checksum, numbered `number`.
int WriteChecksummed(File* file, const uBYTE* data, int amount, sqlite3_int64 offset, uLONG8 number) {
  sqlite3_file* real = file->Real();
  thread_local std::vector<uBYTE> page;
  page.assign(data, data + amount);
  ChecksumOfPage(page.data(), page.size(), number, page.data() + page.size() - 8);
  return real->pMethods->xWrite(real, page.data(), amount, offset);
}

// A page of the log (frame `frame`, `frameHeader` its header) written with its checksum, and the
// frame's checksum made again. An appended frame goes out with its header in one write and seeds
// the next; a frame rewritten in place gets its page and its checksum written.
int WriteLogPage(File* file, const uBYTE* data, int amount, sqlite3_int64 offset, sqlite3_int64 frame,
                 const uBYTE* frameHeader, bool append) {
  sqlite3_file* real = file->Real();
  thread_local std::vector<uBYTE> both;
  both.resize(size_t(kWalFrameHeaderSize) + size_t(amount));
  uBYTE* header = both.data();
  uBYTE* page = header + kWalFrameHeaderSize;
  std::memcpy(header, frameHeader, size_t(kWalFrameHeaderSize));
  std::memcpy(page, data, size_t(amount));
  uLONG s1 = 0, s2 = 0;
  int bigEndian = 0;
  int rc = FrameSeed(file, frame, header, s1, s2, bigEndian);
  file->lastFrame = -1;
  if (rc != SQLITE_OK) return rc;
  if (bigEndian)
    SumPageAndFrame<true>(header, page, size_t(amount), GetBig32(header), s1, s2);
  else
    SumPageAndFrame<false>(header, page, size_t(amount), GetBig32(header), s1, s2);
  if (!append) {
    rc = real->pMethods->xWrite(real, page, amount, offset);
    return rc == SQLITE_OK ? real->pMethods->xWrite(real, header + 16, 8, offset - kWalFrameHeaderSize + 16) : rc;
  }
  rc = real->pMethods->xWrite(real, header, int(both.size()), offset - kWalFrameHeaderSize);
  if (rc == SQLITE_OK) {
    file->lastFrame = frame;
    std::memcpy(file->lastSalts, header + 8, 8);
    file->lastSum1 = s1;
    file->lastSum2 = s2;
    file->lastBigEndian = bigEndian;
    file->lastFrameEnd = file->shared->writeEnds.load();
  }
  return rc;
}

int ChecksumWrittenPages(File* file, int pageSize) {
  sqlite3_file* real = file->Real();
  sqlite3_int64 size = 0;
  int rc = real->pMethods->xFileSize(real, &size);
  std::vector<uBYTE> page(size_t(pageSize), 0);
  for (sqlite3_int64 at = pageSize; rc == SQLITE_OK && at + pageSize <= size; at += pageSize) {
    rc = real->pMethods->xRead(real, page.data(), pageSize, at);
    if (rc == SQLITE_OK && !AllZero(page.data(), page.size())) rc = WriteChecksummed(file, page.data(), pageSize, at, uLONG8(at / pageSize) + 1);
  }
  return rc;
}

int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
  File* file = AsFile(f);
  sqlite3_file* real = file->Real();
  if (file->kind == kOther) return real->pMethods->xWrite(real, buffer, amount, offset);
  const uBYTE* data = static_cast<const uBYTE*>(buffer);
  if (file->kind == kMain) {
    bool named = false;
    if (offset == 0 && amount >= 100) {
      const int size = ChecksummedPageSize(data);
      named = size != 0 && file->shared->pageSize.exchange(size) == 0;
      file->shared->pageSize = size;
    }
    const int size = file->shared->pageSize.load();
    if (size == 0 || amount != size || offset % size != 0) return real->pMethods->xWrite(real, buffer, amount, offset);
    const uLONG8 number = uLONG8(offset / size) + 1;
    const VerifiedFrame& verified = tVerified;
    if (!named && verified.numbered && verified.number == number &&
        verified.bytes.size() == size_t(kWalFrameHeaderSize) + size_t(amount) &&
        std::memcmp(verified.bytes.data() + kWalFrameHeaderSize, data, size_t(amount)) == 0)
      return real->pMethods->xWrite(real, buffer, amount, offset);
    // A new file whose first page names the checksums only now: pages spilled to it before went
    // without, and get theirs.
    int rc = WriteChecksummed(file, data, amount, offset, number);
    return rc == SQLITE_OK && named ? ChecksumWrittenPages(file, size) : rc;
  }
  // The log.
  if (amount == int(kWalFrameHeaderSize)) {
    if (int rc = WriteHeldHeader(file); rc != SQLITE_OK) return rc;
    std::memcpy(file->frameHeader, data, sizeof file->frameHeader);
    file->frameHeaderAt = offset;
    file->held = true;
    return SQLITE_OK;
  }
  const bool append = file->held && file->frameHeaderAt == offset - kWalFrameHeaderSize;
  sqlite3_int64 frame = 0;
  const bool logPage = amount >= 512 && (amount & (amount - 1)) == 0 && WalPage(offset, amount, amount, &frame);
  if (!append || !logPage) {
    if (int rc = WriteHeldHeader(file); rc != SQLITE_OK) return rc;
  }
  if (!logPage) {
    file->lastFrame = -1;
    if (offset == 0 && amount >= int(kWalHeaderSize)) {
      file->shared->walBigEndian = int(GetBig32(data) & 1);
      std::memcpy(file->walHeader, data, sizeof file->walHeader);
      file->walHeaderKnown = true;
      file->walHeaderEnd = file->shared->writeEnds.load();
    }
    return real->pMethods->xWrite(real, buffer, amount, offset);
  }
  // The frame's header (the page's number first), as this handle wrote it just before or from the log.
  uBYTE header[kWalFrameHeaderSize];
  if (file->frameHeaderAt == offset - kWalFrameHeaderSize) {
    std::memcpy(header, file->frameHeader, sizeof header);
  } else if (int rc = real->pMethods->xRead(real, header, sizeof header, offset - kWalFrameHeaderSize); rc != SQLITE_OK) {
    return rc;
  }
  file->frameHeaderAt = -1;
  file->held = false;
  const uLONG8 number = GetBig32(header);
  // Page 1 may name the checksums before the data file holds it.
  if (number == 1) file->shared->pageSize = ChecksummedPageSize(data);
  if (file->shared->pageSize.load() != amount) {
    file->lastFrame = -1;
    int rc = append ? real->pMethods->xWrite(real, header, int(kWalFrameHeaderSize), offset - kWalFrameHeaderSize) : SQLITE_OK;
    return rc == SQLITE_OK ? real->pMethods->xWrite(real, buffer, amount, offset) : rc;
  }
  return WriteLogPage(file, data, amount, offset, frame, header, append);
}

int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  File* file = AsFile(f);
  if (int rc = WriteHeldHeader(file); rc != SQLITE_OK) return rc;
  file->lastFrame = -1;
  file->walHeaderKnown = false;
  return file->Real()->pMethods->xTruncate(file->Real(), size);
}
int Sync(sqlite3_file* f, int flags) {
  if (int rc = WriteHeldHeader(AsFile(f)); rc != SQLITE_OK) return rc;
  return AsFile(f)->Real()->pMethods->xSync(AsFile(f)->Real(), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* out) {
  if (int rc = WriteHeldHeader(AsFile(f)); rc != SQLITE_OK) return rc;
  return AsFile(f)->Real()->pMethods->xFileSize(AsFile(f)->Real(), out);
}
int Lock(sqlite3_file* f, int level) { return AsFile(f)->Real()->pMethods->xLock(AsFile(f)->Real(), level); }
int Unlock(sqlite3_file* f, int level) { return AsFile(f)->Real()->pMethods->xUnlock(AsFile(f)->Real(), level); }
int CheckReservedLock(sqlite3_file* f, int* out) {
  return AsFile(f)->Real()->pMethods->xCheckReservedLock(AsFile(f)->Real(), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  File* file = AsFile(f);
  if (int rc = WriteHeldHeader(file); rc != SQLITE_OK) return rc;
  int rc = file->Real()->pMethods->xFileControl(file->Real(), op, arg);
  if (rc == SQLITE_OK && op == SQLITE_FCNTL_VFSNAME && arg && *static_cast<char**>(arg)) {
    char** name = static_cast<char**>(arg);
    *name = sqlite3_mprintf("%s/%z", kVfsName, *name);
  }
  return rc;
}
int SectorSize(sqlite3_file* f) { return AsFile(f)->Real()->pMethods->xSectorSize(AsFile(f)->Real()); }
int DeviceCharacteristics(sqlite3_file* f) {
  return AsFile(f)->Real()->pMethods->xDeviceCharacteristics(AsFile(f)->Real());
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  if (!AsFile(f)->Real()->pMethods->xShmMap) return SQLITE_IOERR_SHMMAP;
  return AsFile(f)->Real()->pMethods->xShmMap(AsFile(f)->Real(), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  File* file = AsFile(f);
  int rc = file->Real()->pMethods->xShmLock(file->Real(), offset, n, flags);
  // Slot 0 is the log's write lock.
  if (offset == 0 && (flags & SQLITE_SHM_UNLOCK) && file->shared) ++file->shared->writeEnds;
  return rc;
}
void ShmBarrier(sqlite3_file* f) { AsFile(f)->Real()->pMethods->xShmBarrier(AsFile(f)->Real()); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
  return AsFile(f)->Real()->pMethods->xShmUnmap(AsFile(f)->Real(), deleteFlag);
}
// Pages are never mapped: each goes through Read, where it is checked.
int Fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
  *out = nullptr;
  return SQLITE_OK;
}
int Unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

// Writes the volume refused for room, whatever file: SQLite itself lets some of them pass (a
// checkpoint's), so that what they stopped can still be told apart from damage.
std::atomic<uLONG8> gWritesRefusedForRoom{0};

int CountedWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
  const int rc = Write(f, buffer, amount, offset);
  if ((rc & 0xFF) == SQLITE_FULL) ++gWritesRefusedForRoom;
  return rc;
}

const sqlite3_io_methods kMethods = {3,         Close,  Read,     CountedWrite, Truncate, Sync,
                                     FileSize,  Lock,   Unlock,   CheckReservedLock,   FileControl,
                                     SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier,
                                     ShmUnmap,  Fetch,  Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  File* file = new (f) File();
  file->base.pMethods = nullptr;
  file->kind = !name ? kOther : (flags & SQLITE_OPEN_MAIN_DB) ? kMain : (flags & SQLITE_OPEN_WAL) ? kWal : kOther;
  sqlite3_file* real = file->Real();
  real->pMethods = nullptr;
  int rc = gReal->xOpen(gReal, name, real, flags, outFlags);
  if (rc != SQLITE_OK) {
    if (real->pMethods) real->pMethods->xClose(real);
    file->~File();
    return rc;
  }
  if (file->kind != kOther) {
    file->shared = RetainShared(file->kind == kMain ? std::string(name) : std::string(sqlite3_filename_database(name)));
    if (file->kind == kMain) {
      uBYTE header[100];
      sqlite3_int64 size = 0;
      if (real->pMethods->xFileSize(real, &size) == SQLITE_OK && size >= 100 &&
          real->pMethods->xRead(real, header, sizeof header, 0) == SQLITE_OK)
        file->shared->pageSize = ChecksummedPageSize(header);
    }
  }
  file->base.pMethods = &kMethods;
  return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int sync) { return gReal->xDelete(gReal, name, sync); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return gReal->xAccess(gReal, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return gReal->xFullPathname(gReal, name, n, out); }
void* DlOpen(sqlite3_vfs*, const char* name) { return gReal->xDlOpen(gReal, name); }
void DlError(sqlite3_vfs*, int n, char* out) { gReal->xDlError(gReal, n, out); }
void (*DlSym(sqlite3_vfs*, void* handle, const char* name))(void) { return gReal->xDlSym(gReal, handle, name); }
void DlClose(sqlite3_vfs*, void* handle) { gReal->xDlClose(gReal, handle); }
int Randomness(sqlite3_vfs*, int n, char* out) { return gReal->xRandomness(gReal, n, out); }
int Sleep(sqlite3_vfs*, int micro) { return gReal->xSleep(gReal, micro); }
int CurrentTime(sqlite3_vfs*, double* out) { return gReal->xCurrentTime(gReal, out); }
int GetLastError(sqlite3_vfs*, int n, char* out) { return gReal->xGetLastError ? gReal->xGetLastError(gReal, n, out) : 0; }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return gReal->xCurrentTimeInt64(gReal, out); }

}  // namespace

uLONG8 DBQzWritesRefusedForRoom() { return gWritesRefusedForRoom.load(); }

bool DBQzPageIsWhole(const uBYTE* page, size_t size, uLONG8 number) { return PageIsWhole(page, size, number); }

void DBQzComputePageChecksum(const uBYTE* page, size_t size, uLONG8 number, uBYTE out[8]) {
  ChecksumOfPage(page, size, number, out);
}

void DBQzInstallPageChecksums() {
  static std::once_flag once;
  std::call_once(once, [] {
    gReal = sqlite3_vfs_find(nullptr);
    if (!gReal) return;
    static sqlite3_vfs vfs{};
    vfs.iVersion = 2;
    vfs.szOsFile = int(File::RealOffset()) + gReal->szOsFile;
    vfs.mxPathname = gReal->mxPathname;
    vfs.zName = kVfsName;
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    vfs.xDlOpen = DlOpen;
    vfs.xDlError = DlError;
    vfs.xDlSym = DlSym;
    vfs.xDlClose = DlClose;
    vfs.xRandomness = Randomness;
    vfs.xSleep = Sleep;
    vfs.xCurrentTime = CurrentTime;
    vfs.xGetLastError = GetLastError;
    vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    sqlite3_vfs_register(&vfs, 1);
  });
}

VError DBQzReservePageChecksums(sqlite3* db) {
  int reserve = kDBQzPageReserve;
  int rc = sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
  return rc == SQLITE_OK ? VE_OK : MakeDBError(kDBErr_Internal);
}

VError DBQzCheckPageChecksums(const std::string& path, std::vector<std::string>& outProblems, bool* outChecked) {
  if (outChecked) *outChecked = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return MakeDBError(kDBErr_FileNotFound);
  uBYTE header[100];
  int pageSize = ::pread(fd, header, sizeof header, 0) == ssize_t(sizeof header) ? ChecksummedPageSize(header) : 0;
  if (pageSize == 0) {
    ::close(fd);
    return VE_OK;
  }
  if (outChecked) *outChecked = true;
  // Past the pages the header counts (when its count is valid) the file holds no page of the
  // database: zeros there are room a crash left, not damage.
  const uLONG counted = GetBig32(header + 92) == GetBig32(header + 24) ? GetBig32(header + 28) : 0;
  std::vector<uBYTE> page(size_t(pageSize), 0);
  for (sLONG8 number = 1;; ++number) {
    const off_t at = off_t(number - 1) * pageSize;
    ssize_t n = ::pread(fd, page.data(), page.size(), at);
    if (n != ssize_t(page.size())) break;
    if (counted != 0 && number > sLONG8(counted) && AllZero(page.data(), page.size())) continue;
    if (!PageIsWhole(page.data(), page.size(), uLONG8(number)))
      outProblems.push_back("page " + std::to_string(number) + " at offset " + std::to_string(sLONG8(at)) +
                            ": its checksum differs");
  }
  ::close(fd);
  return VE_OK;
}

}  // namespace nexa
