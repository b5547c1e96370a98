#pragma once
// The compressed BLOB container: a 12-byte header (magic, method tag, uncompressed size) and
// the data in independently compressed chunks of 32000 bytes, each with its own 16-byte header
// and two checksums, so that damage is found chunk by chunk. All numbers are big-endian.
#include "runtime/LegacyHandles.h"

// Method numbers of the container: 1 the AR method (tag 'LZSS'), 2 the LZ3A method ('LZ3a').
enum : nexa::sLONG { kBlobMethodNone = 0, kBlobMethodAR = 1, kBlobMethodLZ3A = 2 };

constexpr nexa::sLONG kBlobHeaderSize = 12;
constexpr nexa::sLONG kBlobChunkHeaderSize = 16;
constexpr nexa::sLONG kBlobChunkSize = 32000;
constexpr nexa::sLONG kBlobMinCompressibleSize = 255;

// Results of the operations.
enum : nexa::sWORD {
  kBlobErrNotCompressed = -1,
  kBlobErrUnknownMethod = -2,
  kBlobErrBadPayload = -3,   // a payload's checksum, or a record that does not fit the data
  kBlobErrBadChunk = -4,     // an expanded chunk of the wrong size or checksum
  kBlobErrTooSmall = -5,
  kBlobErrAlreadyCompressed = -6,
  kBlobErrMemory = -108,
};

// Compresses the handle in place with method 1 or 2: the new size; 0 for a null handle, or a
// negative code above.
nexa::sLONG CompressBlobHandle(nexa::sLONG method, Handle handle);
// Expands the handle in place: the uncompressed size; 0 for a null handle, or a negative code
// above, the handle then left as it was. A header whose size the data cannot hold, or that
// passes the expansion limit, is never allocated.
nexa::sLONG ExpandBlobHandle(Handle handle);
// Method 0 (not compressed), 1 or 2; the current size; the uncompressed size (the current size
// when not compressed). A header with another tag gives method 0 and the header's size.
void GetBlobCompressionInfo(Handle handle, nexa::sLONG* method, nexa::sLONG8* size, nexa::sLONG8* expandedSize);
// Method 0 when the bytes are not in the container format.
void GetBlobCompressionInfo(const void* bytes, nexa::sLONG8 length, nexa::sLONG* method, nexa::sLONG8* expandedSize);

// The largest size a compressed BLOB may expand to, whatever its header claims; an expansion
// that would pass it fails as memory would. 1 GiB by default.
nexa::sLONG8 GetBlobExpansionLimit();
void SetBlobExpansionLimit(nexa::sLONG8 bytes);
