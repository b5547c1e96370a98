#include "platform/fundus/VString.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "platform/fundus/VMemory.h"

#if defined(__SANITIZE_ADDRESS__)
#define QZ_STRING_BLOCKS_POISONED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZ_STRING_BLOCKS_POISONED 1
#endif
#endif
#ifdef QZ_STRING_BLOCKS_POISONED
#include <sanitizer/asan_interface.h>
#endif

namespace nexa {

uLONG VInlineString::tag = 1;

namespace {

const UniChar kEmpty[1] = {0};

constexpr size_t RefCountOffset(sLONG capacity) { return (size_t(capacity + 1) * sizeof(UniChar) + 3) & ~size_t(3); }

// Appends one code point as UTF-16.
void PushCodePoint(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(char16_t(cp));
  } else {
    cp -= 0x10000;
    out.push_back(char16_t(0xD800 + (cp >> 10)));
    out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
  }
}

std::u16string DecodeUTF8(std::string_view in) {
  std::u16string out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    uint8_t c = uint8_t(in[i]);
    char32_t cp;
    int extra;
    if (c < 0x80) {
      cp = c;
      extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= in.size() || (uint8_t(in[i + k]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (uint8_t(in[i + k]) & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    i += extra + 1;
    PushCodePoint(out, cp > 0x10FFFF ? 0xFFFD : cp);
  }
  return out;
}

}  // namespace

// --- shared buffer -----------------------------------------------------------------------

namespace {

// Texts of up to nine characters (numbers, keys, short words) all take one block size, the
// allocator's smallest, and the blocks of those let go of are kept by the thread for the next
// ones: a loop making a short text a round otherwise takes a new block from the allocator at
// each, then frees them all at once. A kept block is poisoned for the address sanitizer until it
// is given out again, so a use after its release is still caught.
constexpr sLONG kMostSmallCapacity = 9;
constexpr size_t kSmallBlockSize = 24;  // RefCountOffset(9) + the count
constexpr size_t kMostKeptBlocks = 32768;

struct KeptBlocks {
  std::vector<void*> blocks;
  ~KeptBlocks();
};
// Trivially destroyed: read after the thread's KeptBlocks went (texts let go of by later
// destructors of the thread, or of the program's statics) it sends blocks to the allocator.
thread_local bool tKeptBlocksGone = false;
thread_local KeptBlocks tKeptBlocks;

void Unpoison([[maybe_unused]] void* block) {
#ifdef QZ_STRING_BLOCKS_POISONED
  ASAN_UNPOISON_MEMORY_REGION(block, kSmallBlockSize);
#endif
}

KeptBlocks::~KeptBlocks() {
  tKeptBlocksGone = true;
  for (void* block : blocks) {
    Unpoison(block);
    VMemory::Free(block);
  }
}

void* TakeSmallBlock() {
  if (!tKeptBlocksGone) {
    std::vector<void*>& kept = tKeptBlocks.blocks;
    if (!kept.empty()) {
      void* block = kept.back();
      kept.pop_back();
      Unpoison(block);
      return block;
    }
  }
  return VMemory::Malloc(kSmallBlockSize);
}

void GiveBackSmallBlock(void* block) {
  if (!tKeptBlocksGone) {
    std::vector<void*>& kept = tKeptBlocks.blocks;
    if (kept.size() < kMostKeptBlocks) {
      bool room = kept.size() < kept.capacity();
      if (!room) {
        try {
          kept.reserve(std::max<size_t>(64, kept.capacity() * 2));
          room = true;
        } catch (const std::bad_alloc&) {
        }
      }
      if (room) {
        kept.push_back(block);
#ifdef QZ_STRING_BLOCKS_POISONED
        ASAN_POISON_MEMORY_REGION(block, kSmallBlockSize);
#endif
        return;
      }
    }
  }
  VMemory::Free(block);
}

}  // namespace

UniChar* VString::AllocateBuffer(sLONG capacity) {
  if (capacity < 0) return nullptr;
  size_t off = RefCountOffset(capacity);
  static_assert(RefCountOffset(kMostSmallCapacity) + sizeof(sLONG) == kSmallBlockSize);
  auto* block = static_cast<char*>(capacity <= kMostSmallCapacity ? TakeSmallBlock()
                                                                   : VMemory::Malloc(off + sizeof(sLONG)));
  if (!block) return nullptr;
  auto* buf = reinterpret_cast<UniChar*>(block);
  buf[0] = 0;
  buf[capacity] = 0;
  *reinterpret_cast<sLONG*>(block + off) = 1;
  return buf;
}

sLONG* VString::BufferRefCount(UniChar* buffer, sLONG capacity) {
  return reinterpret_cast<sLONG*>(reinterpret_cast<char*>(buffer) + RefCountOffset(capacity));
}

// The counts are changed here rather than through VInterlocked: texts are retained and released
// more often than anything else, and a call each time shows.
void VString::RetainBuffer(UniChar* buffer, sLONG capacity) {
  if (buffer) std::atomic_ref<sLONG>(*BufferRefCount(buffer, capacity)).fetch_add(1, std::memory_order_relaxed);
}

void VString::ReleaseBuffer(UniChar* buffer, sLONG capacity) {
  if (!buffer) return;
  std::atomic_ref<sLONG> count(*BufferRefCount(buffer, capacity));
  // The last holder, the most frequent case, lets go without a locked decrement: no other holder
  // is left to retain the buffer meanwhile.
  if (count.load(std::memory_order_acquire) == 1 || count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    if (capacity <= kMostSmallCapacity) {
      GiveBackSmallBlock(buffer);
    } else {
      VMemory::Free(buffer);
    }
  }
}

UniChar* VString::RetainBuffer(sLONG* outLength, sLONG* outCapacity) const {
  RetainBuffer(fBuffer, fCapacity);
  if (outLength) *outLength = fLength;
  if (outCapacity) *outCapacity = fCapacity;
  return fBuffer;
}

void VString::ShareBuffer(UniChar* buffer, sLONG length, sLONG capacity) {
  if (buffer == fBuffer) {
    fLength = length;
    return;
  }
  RetainBuffer(buffer, capacity);
  Reset();
  fBuffer = buffer;
  fLength = buffer ? length : 0;
  fCapacity = buffer ? capacity : 0;
}

void VString::Reset() {
  ReleaseBuffer(fBuffer, fCapacity);
  fBuffer = nullptr;
  fLength = 0;
  fCapacity = 0;
}

bool VString::MakePrivate(sLONG capacity) {
  if (capacity < fLength) capacity = fLength;
  if (fBuffer && capacity <= fCapacity && *BufferRefCount(fBuffer, fCapacity) == 1) return true;
  // Grow geometrically so that appending stays linear.
  sLONG newCapacity = capacity;
  if (fBuffer && capacity > fCapacity) {
    sLONG8 grown = sLONG8(fCapacity) + fCapacity / 2;
    if (grown > capacity && grown < std::numeric_limits<sLONG>::max() / 2) newCapacity = sLONG(grown);
  }
  UniChar* buf = AllocateBuffer(newCapacity);
  if (!buf) return false;
  if (fLength) std::memcpy(buf, fBuffer, size_t(fLength) * sizeof(UniChar));
  buf[fLength] = 0;
  sLONG len = fLength;
  Reset();
  fBuffer = buf;
  fLength = len;
  fCapacity = newCapacity;
  return true;
}

// --- construction --------------------------------------------------------------------------

VString::VString() = default;
VString::VString(const VString& other) : VValueSingle(other) { ShareBuffer(other.fBuffer, other.fLength, other.fCapacity); }
VString::VString(VString&& other) noexcept
    : VValueSingle(other), fBuffer(other.fBuffer), fLength(other.fLength), fCapacity(other.fCapacity) {
  other.fBuffer = nullptr;
  other.fLength = other.fCapacity = 0;
}
VString::VString(const char* utf8) { FromUTF8(utf8 ? std::string_view(utf8) : std::string_view()); }
VString::VString(const UniChar* text) { FromUniCString(text); }
VString::VString(const UniChar* text, sLONG length) { FromBlock(text, length); }
VString::VString(std::u16string_view text) { FromBlock(text.data(), sLONG(text.size())); }
VString::VString(std::string_view utf8) { FromUTF8(utf8); }
VString::~VString() { Reset(); }

VString& VString::operator=(const VString& other) {
  if (this != &other) {
    ShareBuffer(other.fBuffer, other.fLength, other.fCapacity);
    fIsNull = other.fIsNull;
  }
  return *this;
}

VString& VString::operator=(VString&& other) noexcept {
  if (this != &other) {
    Reset();
    fBuffer = other.fBuffer;
    fLength = other.fLength;
    fCapacity = other.fCapacity;
    fIsNull = other.fIsNull;
    other.fBuffer = nullptr;
    other.fLength = other.fCapacity = 0;
  }
  return *this;
}

VString& VString::operator=(const char* utf8) { return FromUTF8(utf8 ? std::string_view(utf8) : std::string_view()); }

const UniChar* VString::GetCPointer() const { return fBuffer ? fBuffer : kEmpty; }

UniChar VString::GetUniChar(VIndex index) const {
  return (index >= 1 && index <= fLength) ? fBuffer[index - 1] : UniChar(0);
}

UniChar* VString::GetCPointerForWrite(sLONG capacity) { return MakePrivate(capacity) ? fBuffer : nullptr; }

bool VString::EnsureSize(sLONG capacity) { return MakePrivate(capacity); }

bool VString::Validate(sLONG length) {
  if (length < 0 || (length > 0 && (!fBuffer || length > fCapacity))) return false;
  fLength = length;
  if (fBuffer) fBuffer[length] = 0;
  return true;
}

void VString::Clear() {
  // Keep a private buffer for reuse; drop a shared one.
  if (fBuffer && *BufferRefCount(fBuffer, fCapacity) == 1) {
    fLength = 0;
    fBuffer[0] = 0;
  } else {
    Reset();
  }
  fIsNull = false;
}

VString& VString::FromUniCString(const UniChar* text) {
  sLONG n = 0;
  if (text)
    while (text[n]) ++n;
  return FromBlock(text, n);
}

VString& VString::FromBlock(const UniChar* text, sLONG length) {
  if (!text || length <= 0) {
    Clear();
    return *this;
  }
  // The source may be our own buffer.
  std::u16string copy(text, size_t(length));
  Clear();
  return AppendUniChars(copy.data(), sLONG(copy.size()));
}

VString& VString::FromUTF8(std::string_view utf8) {
  std::u16string u = DecodeUTF8(utf8);
  Clear();
  return AppendUniChars(u.data(), sLONG(u.size()));
}

std::string VString::ToUTF8() const {
  // Most texts are plain ASCII, or start so: that run is copied a unit a byte.
  sLONG ascii = 0;
  while (ascii < fLength && fBuffer[ascii] < 0x80) ++ascii;
  std::string out(size_t(ascii), '\0');
  for (sLONG i = 0; i < ascii; ++i) out[size_t(i)] = char(fBuffer[i]);
  if (ascii == fLength) return out;
  out.reserve(size_t(ascii) + size_t(fLength - ascii) * 3);
  for (sLONG i = ascii; i < fLength; ++i) {
    char32_t cp = fBuffer[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < fLength && fBuffer[i + 1] >= 0xDC00 && fBuffer[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (fBuffer[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      out.push_back(char(0xC0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(char(0xE0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (cp >> 18)));
      out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

VString& VString::AppendUniChars(const UniChar* text, sLONG length) {
  if (!text || length <= 0) return *this;
  if (fBuffer && text >= fBuffer && text < fBuffer + fCapacity) {
    std::u16string copy(text, size_t(length));  // appending from ourselves
    return AppendUniChars(copy.data(), length);
  }
  if (sLONG8(fLength) + length > kMaxLength) return *this;
  if (!MakePrivate(fLength + length)) return *this;
  std::memcpy(fBuffer + fLength, text, size_t(length) * sizeof(UniChar));
  fLength += length;
  fBuffer[fLength] = 0;
  return *this;
}

VString& VString::AppendString(const VString& other) {
  if (fLength == 0 && !other.IsEmpty()) {
    *this = other;
    return *this;
  }
  return AppendUniChars(other.fBuffer, other.fLength);
}
VString& VString::AppendUniChar(UniChar c) { return AppendUniChars(&c, 1); }
VString& VString::AppendCString(const char* utf8) {
  std::u16string u = DecodeUTF8(utf8 ? utf8 : "");
  return AppendUniChars(u.data(), sLONG(u.size()));
}
VString& VString::AppendLong(sLONG v) { return AppendLong8(v); }
namespace {
// Digits and signs are ASCII: they widen as they are, without the UTF-8 decoder.
template <size_t N>
VString& AppendASCII(VString& to, const char (&buf)[N], const char* end) {
  UniChar wide[N];
  sLONG n = 0;
  for (const char* p = buf; p < end; ++p) wide[n++] = UniChar(static_cast<unsigned char>(*p));
  return to.AppendUniChars(wide, n);
}
}  // namespace

VString& VString::AppendLong8(sLONG8 v) {
  char buf[32];
  return AppendASCII(*this, buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}
VString& VString::AppendReal(Real v) {
  char buf[64];
  return AppendASCII(*this, buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// --- editing ---------------------------------------------------------------------------

void VString::Insert(const VString& text, VIndex position) {
  if (position < 1) position = 1;
  if (position > fLength + 1) position = fLength + 1;
  std::u16string s(View());
  s.insert(size_t(position - 1), text.View());
  FromBlock(s.data(), sLONG(s.size()));
}

void VString::Remove(VIndex position, sLONG count) {
  if (position < 1 || position > fLength || count <= 0) return;
  if (count > fLength - position + 1) count = fLength - position + 1;
  if (!MakePrivate(fLength)) return;
  std::memmove(fBuffer + position - 1, fBuffer + position - 1 + count,
               size_t(fLength - (position - 1) - count) * sizeof(UniChar));
  fLength -= count;
  fBuffer[fLength] = 0;
}

void VString::Truncate(sLONG length) {
  if (length < 0) length = 0;
  if (length >= fLength) return;
  if (length == 0) {
    Clear();
    return;
  }
  if (!MakePrivate(fLength)) return;
  fLength = length;
  fBuffer[fLength] = 0;
}

void VString::Replace(const VString& text, VIndex position, sLONG count) {
  if (position < 1) position = 1;
  if (position > fLength + 1) position = fLength + 1;
  if (count < 0) count = 0;
  if (count > fLength - position + 1) count = fLength - position + 1;
  std::u16string s(View());
  s.replace(size_t(position - 1), size_t(count), text.View());
  FromBlock(s.data(), sLONG(s.size()));
}

void VString::GetSubString(VIndex first, sLONG count, VString& out) const {
  if (first < 1) {
    count += first - 1;
    first = 1;
  }
  if (first > fLength || count <= 0) {
    out.Clear();
    return;
  }
  if (count > fLength - first + 1) count = fLength - first + 1;
  if (first == 1 && count == fLength) {
    out = *this;
    return;
  }
  out.FromBlock(fBuffer + first - 1, count);
}

VString VString::GetSubString(VIndex first, sLONG count) const {
  VString out;
  GetSubString(first, count, out);
  return out;
}

void VString::SubString(VIndex first, sLONG count) {
  VString out;
  GetSubString(first, count, out);
  *this = std::move(out);
}

VIndex VString::FindRawString(const VString& pattern, VIndex start) const {
  if (start < 1) start = 1;
  if (pattern.IsEmpty() || start > fLength) return 0;
  size_t pos = View().find(pattern.View(), size_t(start - 1));
  return pos == std::u16string_view::npos ? 0 : VIndex(pos + 1);
}

bool VString::BeginsWith(const VString& prefix) const { return View().substr(0, prefix.fLength) == prefix.View(); }
bool VString::EndsWith(const VString& suffix) const {
  return suffix.fLength <= fLength && View().substr(size_t(fLength - suffix.fLength)) == suffix.View();
}

bool VString::EqualToStringRaw(const VString& other) const { return View() == other.View(); }

uLONG VString::GetHashValue() const {
  uLONG h = 2166136261u;  // FNV-1a over the code units
  for (sLONG i = 0; i < fLength; ++i) {
    h ^= fBuffer[i];
    h *= 16777619u;
  }
  return h;
}

// --- numbers -------------------------------------------------------------------------------

bool VString::GetBoolean() const { return GetReal() != 0; }
sLONG VString::GetLong() const {
  sLONG8 v = GetLong8();
  if (v > std::numeric_limits<sLONG>::max()) return std::numeric_limits<sLONG>::max();
  if (v < std::numeric_limits<sLONG>::min()) return std::numeric_limits<sLONG>::min();
  return sLONG(v);
}
sLONG8 VString::GetLong8() const {
  Real r = GetReal();
  if (r >= 9.2233720368547758e18) return std::numeric_limits<sLONG8>::max();
  if (r <= -9.2233720368547758e18) return std::numeric_limits<sLONG8>::min();
  return sLONG8(r);
}
Real VString::GetReal() const {
  // Plain C-locale number at the start of the text, after blanks; 0 when there is none.
  std::string s = ToUTF8();
  size_t i = s.find_first_not_of(" \t\r\n");
  if (i == std::string::npos) return 0;
  if (s[i] == '+') ++i;
  Real v = 0;
  auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
  return r.ec == std::errc() ? v : 0;
}
void VString::FromBoolean(bool v) { *this = v ? "true" : "false"; }
void VString::FromLong(sLONG v) {
  Clear();
  AppendLong(v);
}
void VString::FromLong8(sLONG8 v) {
  Clear();
  AppendLong8(v);
}
void VString::FromReal(Real v) {
  Clear();
  AppendReal(v);
}

}  // namespace nexa
