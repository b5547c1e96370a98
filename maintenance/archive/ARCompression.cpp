#include "maintenance/archive/ARCompression.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

using nexa::sLONG;

namespace {

constexpr int kDictionaryBits = 13;
constexpr int kDictionarySize = 1 << kDictionaryBits;
constexpr int kMaxMatch = 256;
constexpr int kThreshold = 3;
constexpr int kSymbolCount = 256 + kMaxMatch + 1 - kThreshold + 1;  // 510: bytes, then lengths 3..256
constexpr int kPositionCount = kDictionaryBits + 1;                // 14 distance bit lengths
constexpr int kCodeLengthCount = 16 + 3;                            // 19
constexpr int kSymbolBits = 9;
constexpr int kCodeLengthBits = 5;
constexpr int kPositionBits = 4;
constexpr int kCodeLengthSpecial = 3;
constexpr int kMaxCodeLength = 16;
constexpr int kCodeBufferSize = 16384;
constexpr int kLengthSymbolBase = 256 - kThreshold;  // symbol = length + 253
// Candidates tried per position: past 256 the matches found grow by a fraction of a percent while
// the time keeps growing with the chain.
constexpr int kMatchChainLimit = 256;
constexpr int kGoodMatch = 32;
constexpr sLONG kErrMemFull = -108;

// ---------------------------------------------------------------------------------------------
// Writing

class BitWriter {
 public:
  BitWriter(uint8_t* out, size_t capacity) : fOut(out), fCapacity(capacity) {}
  // n bits of x, most significant first; n <= 16.
  void Put(int n, unsigned x) {
    if (n == 0) return;
    fBits = (fBits << n) | (x & ((1u << n) - 1));
    fCount += n;
    while (fCount >= 8) {
      fCount -= 8;
      if (fPos < fCapacity)
        fOut[fPos] = uint8_t(fBits >> fCount);
      else
        fOverflow = true;
      ++fPos;
    }
  }
  size_t Length() const { return fPos; }
  bool Overflowed() const { return fOverflow; }

 private:
  uint8_t* fOut;
  size_t fCapacity;
  size_t fPos = 0;
  uint32_t fBits = 0;
  int fCount = 0;
  bool fOverflow = false;
};

// Canonical Huffman codes from frequencies, at most 16 bits long. `freq` has room for the
// internal nodes (2n - 1 entries).
class HuffmanBuilder {
 public:
  // The root: an internal node (>= n) for two symbols or more, else the single symbol (0 when
  // none), whose length and code are 0.
  int MakeTree(int n, uint32_t* freq, uint8_t* len, uint16_t* code) {
    fN = n;
    fFreq = freq;
    fHeap.assign(size_t(n) + 1, 0);
    fLeft.assign(size_t(2 * n), 0);
    fRight.assign(size_t(2 * n), 0);
    fHeapSize = 0;
    for (int i = 0; i < n; ++i) {
      len[i] = 0;
      code[i] = 0;
      if (freq[i]) fHeap[size_t(++fHeapSize)] = i;
    }
    if (fHeapSize < 2) return fHeap[1];
    for (int i = fHeapSize / 2; i >= 1; --i) DownHeap(i);
    std::vector<int> sorted;  // leaves by increasing frequency
    sorted.reserve(size_t(n));
    int avail = n, k = 0;
    do {
      int i = fHeap[1];
      if (i < n) sorted.push_back(i);
      fHeap[1] = fHeap[size_t(fHeapSize--)];
      DownHeap(1);
      int j = fHeap[1];
      if (j < n) sorted.push_back(j);
      k = avail++;
      freq[k] = freq[i] + freq[j];
      fHeap[1] = k;
      DownHeap(1);
      fLeft[size_t(k)] = i;
      fRight[size_t(k)] = j;
    } while (fHeapSize > 1);
    MakeLengths(k, sorted, len);
    MakeCodes(n, len, code);
    return k;
  }

  static void MakeCodes(int n, const uint8_t* len, uint16_t* code) {
    unsigned count[kMaxCodeLength + 2] = {};
    unsigned start[kMaxCodeLength + 2] = {};
    for (int i = 0; i < n; ++i) ++count[len[i]];
    for (int i = 1; i <= kMaxCodeLength; ++i) start[i + 1] = (start[i] + count[i]) << 1;
    for (int i = 0; i < n; ++i)
      if (len[i]) code[i] = uint16_t(start[len[i]]++);
  }

 private:
  void DownHeap(int i) {
    int k = fHeap[size_t(i)];
    int j;
    while ((j = 2 * i) <= fHeapSize) {
      if (j < fHeapSize && fFreq[fHeap[size_t(j)]] > fFreq[fHeap[size_t(j) + 1]]) ++j;
      if (fFreq[k] <= fFreq[fHeap[size_t(j)]]) break;
      fHeap[size_t(i)] = fHeap[size_t(j)];
      i = j;
    }
    fHeap[size_t(i)] = k;
  }

  void CountLengths(int node, int depth, unsigned* lengthCount) {
    if (node < fN) {
      ++lengthCount[std::min(depth, kMaxCodeLength)];
      return;
    }
    CountLengths(fLeft[size_t(node)], depth + 1, lengthCount);
    CountLengths(fRight[size_t(node)], depth + 1, lengthCount);
  }

  // Depths deeper than 16 count as 16; then codes move down until the Kraft sum is exact.
  void MakeLengths(int root, const std::vector<int>& sorted, uint8_t* len) {
    unsigned lengthCount[kMaxCodeLength + 1] = {};
    CountLengths(root, 0, lengthCount);
    unsigned cum = 0;
    for (int i = kMaxCodeLength; i > 0; --i) cum += lengthCount[i] << (kMaxCodeLength - i);
    while (cum != (1u << kMaxCodeLength)) {
      --lengthCount[kMaxCodeLength];
      for (int i = kMaxCodeLength - 1; i > 0; --i) {
        if (lengthCount[i] != 0) {
          --lengthCount[i];
          lengthCount[i + 1] += 2;
          break;
        }
      }
      --cum;
    }
    size_t next = 0;
    for (int i = kMaxCodeLength; i > 0; --i)
      for (unsigned k = lengthCount[i]; k > 0; --k) len[sorted[next++]] = uint8_t(i);
  }

  int fN = 0;
  uint32_t* fFreq = nullptr;
  int fHeapSize = 0;
  std::vector<int> fHeap, fLeft, fRight;
};

class AREncoder {
 public:
  AREncoder(uint8_t* out, size_t capacity) : fWriter(out, capacity), fBuffer(kCodeBufferSize, 0) {}

  // A literal (c < 256) or a match symbol with its distance value.
  void Output(unsigned c, unsigned p) {
    if ((fMask >>= 1) == 0) {
      fMask = 0x80;
      if (fPos >= kCodeBufferSize - 24) {
        SendBlock();
        fPos = 0;
      }
      fFlagsPos = fPos++;
      fBuffer[fFlagsPos] = 0;
    }
    fBuffer[fPos++] = uint8_t(c);
    ++fSymbolFreq[c];
    if (c >= 256) {
      fBuffer[fFlagsPos] |= uint8_t(fMask);
      fBuffer[fPos++] = uint8_t(p >> 8);
      fBuffer[fPos++] = uint8_t(p);
      ++fPositionFreq[BitLength(p)];
    }
  }

  void Finish() {
    SendBlock();
    fWriter.Put(7, 0);
  }

  const BitWriter& Writer() const { return fWriter; }

 private:
  static int BitLength(unsigned p) {
    int c = 0;
    while (p) {
      p >>= 1;
      ++c;
    }
    return c;
  }

  void PutSymbol(unsigned c) { fWriter.Put(fSymbolLen[c], fSymbolCode[c]); }
  void PutPosition(unsigned p) {
    int c = BitLength(p);
    fWriter.Put(fPtLen[c], fPtCode[c]);
    if (c > 1) fWriter.Put(c - 1, p & (0xFFFFu >> (17 - c)));
  }

  // The symbol lengths up to the last one used, as the code-length code writes them: each
  // length k > 0 as symbol k + 2, each run of zeros as symbols 0, 1 or 2 (with its count).
  template <class Visit>
  int VisitSymbolLengths(Visit visit) const {
    int n = kSymbolCount;
    while (n > 0 && fSymbolLen[n - 1] == 0) --n;
    int i = 0;
    while (i < n) {
      int k = fSymbolLen[i++];
      if (k != 0) {
        visit(k, 1);
        continue;
      }
      int count = 1;
      while (i < n && fSymbolLen[i] == 0) {
        ++i;
        ++count;
      }
      visit(0, count);
    }
    return n;
  }

  void CountCodeLengthFreq() {
    std::fill(std::begin(fCodeLengthFreq), std::end(fCodeLengthFreq), 0u);
    VisitSymbolLengths([&](int k, int count) {
      if (k != 0)
        ++fCodeLengthFreq[k + 2];
      else if (count <= 2)
        fCodeLengthFreq[0] += unsigned(count);
      else if (count <= 18)
        ++fCodeLengthFreq[1];
      else if (count == 19) {
        ++fCodeLengthFreq[0];
        ++fCodeLengthFreq[1];
      } else
        ++fCodeLengthFreq[2];
    });
  }

  void WritePtLen(int n, int nbit, int special) {
    while (n > 0 && fPtLen[n - 1] == 0) --n;
    fWriter.Put(nbit, unsigned(n));
    int i = 0;
    while (i < n) {
      int k = fPtLen[i++];
      if (k <= 6)
        fWriter.Put(3, unsigned(k));
      else
        fWriter.Put(k - 3, (1u << (k - 3)) - 2);
      if (i == special) {
        while (i < 6 && fPtLen[i] == 0) ++i;
        fWriter.Put(2, unsigned(i - 3) & 3);
      }
    }
  }

  void WriteSymbolLen() {
    int n = kSymbolCount;
    while (n > 0 && fSymbolLen[n - 1] == 0) --n;
    fWriter.Put(kSymbolBits, unsigned(n));
    VisitSymbolLengths([&](int k, int count) {
      if (k != 0) {
        fWriter.Put(fPtLen[k + 2], fPtCode[k + 2]);
      } else if (count <= 2) {
        for (int j = 0; j < count; ++j) fWriter.Put(fPtLen[0], fPtCode[0]);
      } else if (count <= 18) {
        fWriter.Put(fPtLen[1], fPtCode[1]);
        fWriter.Put(4, unsigned(count - 3));
      } else if (count == 19) {
        fWriter.Put(fPtLen[0], fPtCode[0]);
        fWriter.Put(fPtLen[1], fPtCode[1]);
        fWriter.Put(4, 15);
      } else {
        fWriter.Put(fPtLen[2], fPtCode[2]);
        fWriter.Put(kSymbolBits, unsigned(count - 20));
      }
    });
  }

  void SendBlock() {
    int root = fBuilder.MakeTree(kSymbolCount, fSymbolFreq, fSymbolLen, fSymbolCode);
    unsigned size = fSymbolFreq[root];
    fWriter.Put(16, size);
    if (root >= kSymbolCount) {
      CountCodeLengthFreq();
      int tRoot = fBuilder.MakeTree(kCodeLengthCount, fCodeLengthFreq, fPtLen, fPtCode);
      if (tRoot >= kCodeLengthCount) {
        WritePtLen(kCodeLengthCount, kCodeLengthBits, kCodeLengthSpecial);
      } else {
        fWriter.Put(kCodeLengthBits, 0);
        fWriter.Put(kCodeLengthBits, unsigned(tRoot));
      }
      WriteSymbolLen();
    } else {
      fWriter.Put(kCodeLengthBits, 0);
      fWriter.Put(kCodeLengthBits, 0);
      fWriter.Put(kSymbolBits, 0);
      fWriter.Put(kSymbolBits, unsigned(root));
    }
    int pRoot = fBuilder.MakeTree(kPositionCount, fPositionFreq, fPtLen, fPtCode);
    if (pRoot >= kPositionCount) {
      WritePtLen(kPositionCount, kPositionBits, -1);
    } else {
      fWriter.Put(kPositionBits, 0);
      fWriter.Put(kPositionBits, unsigned(pRoot));
    }
    size_t pos = 0;
    unsigned flags = 0;
    for (unsigned i = 0; i < size; ++i) {
      if (i % 8 == 0)
        flags = fBuffer[pos++];
      else
        flags <<= 1;
      if (flags & 0x80) {
        PutSymbol(fBuffer[pos++] + 256u);
        unsigned k = unsigned(fBuffer[pos]) << 8 | fBuffer[pos + 1];
        pos += 2;
        PutPosition(k);
      } else {
        PutSymbol(fBuffer[pos++]);
      }
    }
    std::fill(std::begin(fSymbolFreq), std::end(fSymbolFreq), 0u);
    std::fill(std::begin(fPositionFreq), std::end(fPositionFreq), 0u);
  }

  BitWriter fWriter;
  HuffmanBuilder fBuilder;
  std::vector<uint8_t> fBuffer;
  size_t fPos = 0, fFlagsPos = 0;
  unsigned fMask = 0;
  uint32_t fSymbolFreq[2 * kSymbolCount] = {};
  uint32_t fPositionFreq[2 * kPositionCount] = {};
  uint32_t fCodeLengthFreq[2 * kCodeLengthCount] = {};
  uint8_t fSymbolLen[kSymbolCount] = {};
  uint16_t fSymbolCode[kSymbolCount] = {};
  uint8_t fPtLen[kCodeLengthCount] = {};  // the code-length code, then the position code
  uint16_t fPtCode[kCodeLengthCount] = {};
};

// Hash chains over the window: the longest earlier match up to 256 bytes, the nearest of equals.
class MatchFinder {
 public:
  MatchFinder(const uint8_t* data, int length) : fData(data), fLength(length), fHead(1 << 15, -1), fPrev(size_t(length), -1) {}

  void Insert(int p) {
    if (p + 2 >= fLength) return;
    unsigned h = Hash(p);
    fPrev[size_t(p)] = fHead[h];
    fHead[h] = p;
  }

  // `chain`: how many earlier positions to try at most.
  int Find(int p, int* matchPos, int chain) const {
    int maxLength = std::min(kMaxMatch, fLength - p);
    if (maxLength < kThreshold) return 0;
    int best = 0;
    for (int q = fHead[Hash(p)]; q >= 0 && p - q < kDictionarySize && chain-- > 0; q = fPrev[size_t(q)]) {
      // A longer match must also hold the last bytes of the best so far: four compared at once.
      bool cannotBeLonger = best >= 3 ? Load32(q + best - 3) != Load32(p + best - 3)
                                      : fData[q + best] != fData[p + best] || fData[q] != fData[p];
      if (cannotBeLonger) continue;
      int l = CommonLength(q, p, maxLength);
      if (l > best) {
        best = l;
        *matchPos = q;
        if (best == maxLength) break;
      }
    }
    return best >= kThreshold ? best : 0;
  }

 private:
  // How many bytes from q and p are equal, at most maxLength; eight at a time.
  int CommonLength(int q, int p, int maxLength) const {
    int l = 0;
    while (l + 8 <= maxLength) {
      uint64_t a, b;
      std::memcpy(&a, fData + q + l, 8);
      std::memcpy(&b, fData + p + l, 8);
      if (uint64_t x = a ^ b) return l + (__builtin_ctzll(x) >> 3);
      l += 8;
    }
    while (l < maxLength && fData[q + l] == fData[p + l]) ++l;
    return l;
  }

  uint32_t Load32(int at) const {
    uint32_t value;
    std::memcpy(&value, fData + at, 4);
    return value;
  }

  unsigned Hash(int p) const {
    return ((unsigned(fData[p]) << 10) ^ (unsigned(fData[p + 1]) << 5) ^ fData[p + 2]) & 0x7FFF;
  }

  const uint8_t* fData;
  int fLength;
  std::vector<int> fHead, fPrev;
};

// ---------------------------------------------------------------------------------------------
// Reading

class BitReader {
 public:
  BitReader(const uint8_t* in, size_t length) : fIn(in), fLength(length) { Fill(); }
  unsigned Peek(int n) const { return n == 0 ? 0 : unsigned(fBits >> (64 - n)); }
  void Skip(int n) {
    fBits <<= n;
    fAvail -= n;
    Fill();
  }
  unsigned Get(int n) {
    unsigned x = Peek(n);
    Skip(n);
    return x;
  }

 private:
  // Zero bits once the source is used up.
  void Fill() {
    while (fAvail <= 56) {
      uint64_t byte = fPos < fLength ? fIn[fPos] : 0;
      ++fPos;
      fBits |= byte << (56 - fAvail);
      fAvail += 8;
    }
  }

  const uint8_t* fIn;
  size_t fLength;
  size_t fPos = 0;
  uint64_t fBits = 0;
  int fAvail = 0;
};

// Canonical decoding by counts per length.
class HuffmanDecoder {
 public:
  void SetSingle(int symbol) {
    fSingle = symbol;
  }
  // False for an over-subscribed set of lengths.
  bool Build(const uint8_t* len, int n) {
    fSingle = -1;
    std::fill(std::begin(fCount), std::end(fCount), 0);
    for (int i = 0; i < n; ++i) ++fCount[len[i]];
    int left = 1;
    for (int i = 1; i <= kMaxCodeLength; ++i) {
      left <<= 1;
      left -= fCount[i];
      if (left < 0) return false;
    }
    int offsets[kMaxCodeLength + 2] = {};
    for (int i = 1; i <= kMaxCodeLength; ++i) offsets[i + 1] = offsets[i] + fCount[i];
    for (int i = 0; i < n; ++i)
      if (len[i]) fSymbols[offsets[len[i]]++] = uint16_t(i);
    return true;
  }
  // -1 for a code the table does not hold.
  int Decode(BitReader& reader) const {
    if (fSingle >= 0) return fSingle;
    unsigned bits = reader.Peek(kMaxCodeLength);
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxCodeLength; ++len) {
      code |= int(bits >> (kMaxCodeLength - len)) & 1;
      int count = fCount[len];
      if (code - first < count) {
        reader.Skip(len);
        return fSymbols[index + code - first];
      }
      index += count;
      first += count;
      first <<= 1;
      code <<= 1;
    }
    return -1;
  }

 private:
  int fSingle = -1;
  int fCount[kMaxCodeLength + 1] = {};
  uint16_t fSymbols[kSymbolCount] = {};
};

class ARDecoder {
 public:
  ARDecoder(const uint8_t* in, size_t length) : fReader(in, length) {}

  sLONG Expand(uint8_t* out, sLONG expected) {
    sLONG produced = 0;
    unsigned blockLeft = 0;
    while (produced < expected) {
      if (blockLeft == 0) {
        blockLeft = fReader.Get(16);
        if (blockLeft == 0 || !ReadHeader()) break;
      }
      --blockLeft;
      int c = fSymbols.Decode(fReader);
      if (c < 0) break;
      if (c < 256) {
        out[produced++] = uint8_t(c);
        continue;
      }
      int length = c - kLengthSymbolBase;
      int j = fPositions.Decode(fReader);
      if (j < 0) break;
      sLONG distance = j == 0 ? 0 : sLONG((1u << (j - 1)) + fReader.Get(j - 1));
      sLONG from = produced - distance - 1;
      // Before the start lies the window's initial content, zero here.
      for (; length > 0 && produced < expected; --length, ++from) out[produced++] = from >= 0 ? out[from] : 0;
    }
    return produced;
  }

 private:
  // The number of lengths that follow; 0 after a code of one symbol, which it sets; -1 when
  // damaged.
  int ReadLengthCount(int count, int bits, HuffmanDecoder& decoder) {
    int n = int(fReader.Get(bits));
    if (n == 0) {
      int c = int(fReader.Get(bits));
      if (c >= count) return -1;
      decoder.SetSingle(c);
      return 0;
    }
    return n > count ? -1 : n;
  }

  bool ReadPtLen(int nn, int nbit, int special, HuffmanDecoder& decoder) {
    uint8_t len[kCodeLengthCount] = {};
    int n = ReadLengthCount(nn, nbit, decoder);
    if (n <= 0) return n == 0;
    int i = 0;
    while (i < n) {
      int c = int(fReader.Get(3));
      if (c == 7) {
        while (fReader.Get(1) == 1) {
          if (++c > kMaxCodeLength) return false;
        }
      }
      len[i++] = uint8_t(c);
      if (i == special) {
        int zeros = int(fReader.Get(2));
        while (zeros-- > 0 && i < nn) len[i++] = 0;
      }
    }
    return decoder.Build(len, nn);
  }

  bool ReadSymbolLen() {
    uint8_t len[kSymbolCount] = {};
    int n = ReadLengthCount(kSymbolCount, kSymbolBits, fSymbols);
    if (n <= 0) return n == 0;
    int i = 0;
    while (i < n) {
      int c = fCodeLengths.Decode(fReader);
      if (c < 0) return false;
      if (c <= 2) {
        int count = c == 0 ? 1 : c == 1 ? int(fReader.Get(4)) + 3 : int(fReader.Get(kSymbolBits)) + 20;
        if (i + count > kSymbolCount) return false;
        i += count;  // already zero
      } else {
        len[i++] = uint8_t(c - 2);
      }
    }
    return fSymbols.Build(len, kSymbolCount);
  }

  bool ReadHeader() {
    return ReadPtLen(kCodeLengthCount, kCodeLengthBits, kCodeLengthSpecial, fCodeLengths) && ReadSymbolLen() &&
           ReadPtLen(kPositionCount, kPositionBits, -1, fPositions);
  }

  BitReader fReader;
  HuffmanDecoder fCodeLengths, fSymbols, fPositions;
};

}  // namespace

sLONG ARCompressBlock(const void* source, sLONG sourceLength, void* destination) {
  if (sourceLength < 0) return kErrMemFull;
  try {
    const auto* data = static_cast<const uint8_t*>(source);
    auto encoder = std::make_unique<AREncoder>(static_cast<uint8_t*>(destination), size_t(sourceLength) * 2);
    MatchFinder finder(data, sourceLength);
    int pos = 0, remainder = sourceLength;
    int matchLength = 0, matchPos = 0;
    finder.Insert(0);
    auto nextMatch = [&] {
      ++pos;
      --remainder;
      // After a long match a longer one is unlikely: a shorter search will do (as deflate does).
      const int chain = matchLength >= kGoodMatch ? kMatchChainLimit / 4 : kMatchChainLimit;
      matchLength = remainder > 0 ? finder.Find(pos, &matchPos, chain) : 0;
      finder.Insert(pos);
    };
    // Inside a match only the position after it needs a search: the others are only recorded.
    auto skip = [&] {
      ++pos;
      --remainder;
      finder.Insert(pos);
    };
    while (remainder > 0) {
      int lastLength = matchLength, lastPos = matchPos;
      nextMatch();
      if (matchLength > lastLength || lastLength < kThreshold) {
        encoder->Output(data[pos - 1], 0);
      } else {
        encoder->Output(unsigned(lastLength + kLengthSymbolBase), unsigned(pos - lastPos - 2));
        while (--lastLength > 1) skip();
        nextMatch();
      }
    }
    encoder->Finish();
    if (encoder->Writer().Overflowed()) return kErrMemFull;
    return sLONG(encoder->Writer().Length());
  } catch (const std::bad_alloc&) {
    return kErrMemFull;
  }
}

sLONG ARExpandBlock(const void* source, sLONG sourceLength, void* destination, sLONG expectedLength) {
  if (sourceLength < 0 || expectedLength <= 0) return 0;
  try {
    auto decoder = std::make_unique<ARDecoder>(static_cast<const uint8_t*>(source), size_t(sourceLength));
    return decoder->Expand(static_cast<uint8_t*>(destination), expectedLength);
  } catch (const std::bad_alloc&) {
    return kErrMemFull;
  }
}
