#pragma once
// What every layer of a backup archive shares: the tags, little-endian integers and the error
// numbers (component 'nexa') the layers answer.
#include "platform/fundus/Kernel.h"

namespace archive {

using nexa::sLONG;
using nexa::uBYTE;
using nexa::uLONG;
using nexa::VError;

// A tag is the 32-bit value whose high byte is its first character; written little-endian, its
// bytes appear reversed on disk.
constexpr uLONG kTagHeader = 0x424B3037;      // 'BK07'
constexpr uLONG kTagMatrix = 0x494E5452;      // 'INTR'
constexpr uLONG kTagGroup = 0x52444359;       // 'RDCY'
constexpr uLONG kTagBlock = 0x53434232;       // 'SCB2'
constexpr uLONG kTagOldBlock = 0x5343424B;    // 'SCBK', read only
constexpr uLONG kTagCompressed = 0x436F6D70;  // 'Comp'

constexpr VError ArchiveError(sLONG code) { return nexa::MakeVError(nexa::kCOMPONENT_NEXA, code); }
constexpr VError kErrUnsupported = ArchiveError(2);
constexpr VError kErrMemory = ArchiveError(100);
constexpr VError kErrHeaderIncomplete = ArchiveError(200);
constexpr VError kErrNoStream = ArchiveError(201);
constexpr VError kErrAlreadyOpen = ArchiveError(202);
constexpr VError kErrNotReading = ArchiveError(203);
constexpr VError kErrNotWriting = ArchiveError(204);
constexpr VError kErrBlockNoStream = ArchiveError(205);
constexpr VError kErrStopped = ArchiveError(206);  // the progress callback asked to stop
constexpr VError kErrDamaged = ArchiveError(207);
constexpr VError kErrCannotResize = ArchiveError(214);

inline void PutLE32(uBYTE* p, uLONG v) {
  p[0] = uBYTE(v);
  p[1] = uBYTE(v >> 8);
  p[2] = uBYTE(v >> 16);
  p[3] = uBYTE(v >> 24);
}
inline uLONG GetLE32(const uBYTE* p) { return uLONG(p[0]) | uLONG(p[1]) << 8 | uLONG(p[2]) << 16 | uLONG(p[3]) << 24; }
inline nexa::uWORD GetLE16(const uBYTE* p) { return nexa::uWORD(p[0] | p[1] << 8); }

// Readers take the inner tags in either byte order.
inline bool IsTag(uLONG value, uLONG tag) { return value == tag || value == __builtin_bswap32(tag); }

}  // namespace archive
