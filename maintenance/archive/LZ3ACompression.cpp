#include "maintenance/archive/LZ3ACompression.h"

#include <cstring>
#include <memory>
#include <new>

using nexa::sLONG;

namespace {

constexpr uint8_t kFlagCompressed = 0;
constexpr uint8_t kFlagCopied = 1;
constexpr int kMinCopy = 3;
constexpr int kMaxCopy = 18;
constexpr int kItemsPerGroup = 16;
constexpr sLONG kGroupRawBytes = kItemsPerGroup * kMaxCopy;      // 288: a pass of 16 items needs them
constexpr sLONG kGroupCodedBytes = kItemsPerGroup * 2;           // 32: a group of 16 items holds at most this
constexpr int kSlotCount = 4096;
constexpr int kPartitionDepth = 8;
constexpr sLONG kErrLZ3ADamaged = -1;
constexpr sLONG kErrLZ3AMemFull = -108;

// Where every slot points before anything was inserted.
constexpr uint8_t kStartString[kMaxCopy] = {'1', '2', '3', '4', '5', '6', '7', '8', '9',
                                            '0', '1', '2', '3', '4', '5', '6', '7', '8'};

unsigned Partition(const uint8_t* p) {
  uint32_t v = (uint32_t(p[0]) << 8) ^ (uint32_t(p[1]) << 4) ^ p[2];
  return ((v * 40543u) >> 4) & 511u;
}

// The slots hold positions of earlier bytes; one cycle counter picks the slot a partition
// replaces next.
struct HashTable {
  HashTable() {
    for (const uint8_t*& slot : slots) slot = kStartString;
  }
  void Insert(unsigned partition, const uint8_t* position) {
    slots[partition * kPartitionDepth + cycle] = position;
    cycle = (cycle + 1) % kPartitionDepth;
  }
  const uint8_t* slots[kSlotCount];
  unsigned cycle = 0;
};

sLONG CopyVerbatim(const uint8_t* source, sLONG length, uint8_t* destination) {
  destination[0] = kFlagCopied;
  destination[1] = destination[2] = destination[3] = 0;
  if (length > 0) std::memcpy(destination + kLZ3AFlagBytes, source, size_t(length));
  return length + kLZ3AFlagBytes;
}

}  // namespace

sLONG LZ3ACompressBlock(const void* sourceBytes, sLONG sourceLength, void* destinationBytes) {
  const auto* source = static_cast<const uint8_t*>(sourceBytes);
  auto* destination = static_cast<uint8_t*>(destinationBytes);
  std::unique_ptr<HashTable> table(new (std::nothrow) HashTable);
  if (!table) return kErrLZ3AMemFull;
  if (sourceLength < 0) return kErrLZ3AMemFull;

  std::memset(destination, 0, kLZ3AFlagBytes);
  destination[0] = kFlagCompressed;
  uint8_t* out = destination + kLZ3AFlagBytes;
  uint8_t* control = out;
  out += 2;
  unsigned controlBits = 0;
  int items = 0;
  // Literals are inserted two items late; at most two wait, the older first.
  int pending = 0;
  unsigned olderPartition = 0, youngerPartition = 0;

  auto literal = [&](const uint8_t* p, unsigned partition) {
    *out++ = *p;
    if (pending == 2) table->Insert(olderPartition, p - 2);
    olderPartition = youngerPartition;
    youngerPartition = partition;
    if (pending < 2) ++pending;
  };

  const uint8_t* p = source;
  const uint8_t* end = source + sourceLength;
  while (p < end) {
    if (out - destination > sourceLength) return CopyVerbatim(source, sourceLength, destination);
    int passItems = end - p >= kGroupRawBytes ? kItemsPerGroup : 1;
    for (int pass = 0; pass < passItems; ++pass) {
      if (end - p >= kMaxCopy) {
        unsigned partition = Partition(p);
        const uint8_t* const* slots = &table->slots[partition * kPartitionDepth];
        int bestLength = 0, bestIndex = 0;
        for (int d = 0; d < kPartitionDepth && bestLength < kMaxCopy; ++d) {
          const uint8_t* q = slots[d];
          if (q[bestLength] != p[bestLength]) continue;
          int length = 0;
          while (length < kMaxCopy && q[length] == p[length]) ++length;
          if (length > bestLength) {
            bestLength = length;
            bestIndex = d;
          }
        }
        if (bestLength >= kMinCopy) {
          unsigned slot = partition * kPartitionDepth + unsigned(bestIndex);
          *out++ = uint8_t(((slot >> 8) << 4) | unsigned(bestLength - kMinCopy));
          *out++ = uint8_t(slot & 0xFF);
          controlBits |= 1u << items;
          if (pending == 2) table->Insert(olderPartition, p - 2);
          if (pending >= 1) table->Insert(youngerPartition, p - 1);
          table->Insert(partition, p);
          pending = 0;
          p += bestLength;
        } else {
          literal(p++, partition);
        }
      } else {
        literal(p++, 0);
      }
      if (++items == kItemsPerGroup) {
        control[0] = uint8_t(controlBits);
        control[1] = uint8_t(controlBits >> 8);
        control = out;
        out += 2;
        controlBits = 0;
        items = 0;
      }
    }
  }
  if (items == 0) {
    out -= 2;  // the reserved word of a group that holds nothing
  } else {
    controlBits |= 0xFFFFu << items;
    control[0] = uint8_t(controlBits);
    control[1] = uint8_t(controlBits >> 8);
  }
  // The verbatim form bounds the growth of data that does not compress.
  if (out - destination > sourceLength + kLZ3AFlagBytes) return CopyVerbatim(source, sourceLength, destination);
  return sLONG(out - destination);
}

sLONG LZ3AExpandBlock(const void* sourceBytes, sLONG sourceLength, void* destinationBytes, sLONG destinationSize) {
  const auto* source = static_cast<const uint8_t*>(sourceBytes);
  auto* destination = static_cast<uint8_t*>(destinationBytes);
  if (sourceLength < kLZ3AFlagBytes || destinationSize < 0) return kErrLZ3ADamaged;
  if (source[0] == kFlagCopied) {
    sLONG length = sourceLength - kLZ3AFlagBytes;
    if (length > destinationSize) return kErrLZ3ADamaged;
    if (length > 0) std::memcpy(destination, source + kLZ3AFlagBytes, size_t(length));
    return length;
  }
  std::unique_ptr<HashTable> table(new (std::nothrow) HashTable);
  if (!table) return kErrLZ3AMemFull;

  const uint8_t* in = source + kLZ3AFlagBytes;
  const uint8_t* end = source + sourceLength;
  uint8_t* out = destination;
  uint8_t* outEnd = destination + destinationSize;
  int pending = 0;  // literals not inserted yet: the last `pending` bytes written
  uint32_t control = 1;
  while (in != end) {
    if (control == 1) {
      if (end - in < 2) return kErrLZ3ADamaged;
      control = 0x10000u | in[0] | uint32_t(in[1]) << 8;
      in += 2;
    }
    int passItems = end - in >= kGroupCodedBytes ? kItemsPerGroup : 1;
    for (int pass = 0; pass < passItems && in != end; ++pass) {
      if (control & 1) {
        if (end - in < 2) return kErrLZ3ADamaged;
        unsigned slot = ((unsigned(in[0]) >> 4) << 8) | in[1];
        int length = (in[0] & 15) + kMinCopy;
        in += 2;
        if (outEnd - out < length) return kErrLZ3ADamaged;
        const uint8_t* from = table->slots[slot];
        for (int k = 0; k < length; ++k) out[k] = from[k];
        for (int k = pending; k > 0; --k) table->Insert(Partition(out - k), out - k);
        table->Insert(slot / kPartitionDepth, out);
        pending = 0;
        out += length;
      } else {
        if (out == outEnd) return kErrLZ3ADamaged;
        *out++ = *in++;
        if (++pending == 3) {
          table->Insert(Partition(out - 3), out - 3);
          pending = 2;
        }
      }
      control >>= 1;
    }
  }
  return sLONG(out - destination);
}
