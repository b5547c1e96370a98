#pragma once
// Data in checked records of 2048 bytes, N data records and one XOR parity record per group,
// so that a reader rebuilds one damaged record of each group.
//
// Group: 'RDCY', N records, the parity record. Record: 'SCB2', fill F (0 to 2024), 2024 payload
// bytes (data in the first F), MD5 of the payload and F's four bytes (least significant first).
// The parity record holds the XOR of the fills and of the payloads. Readers also take the older
// 'SCBK' record: a 16-bit serial and a 16-bit fill, digested after the payload.
#include <vector>

#include "legacy/toolbox/streams/VChecksumMD5.h"
#include "legacy/toolbox/streams/VLayerStream.h"

namespace oldbox {

class VSecuredBlock : public VObject {
 public:
  static constexpr uLONG kTag = 0x53434232;     // 'SCB2'
  static constexpr uLONG kOldTag = 0x5343424B;  // 'SCBK'

  explicit VSecuredBlock(sLONG recordSize = 2048);
  // Appends up to the free payload from the bytes; a block at fill 0 starts anew (serial + 1,
  // payload cleared). The bytes taken.
  sLONG Fill(const uBYTE* data, sLONG length);
  // Digests, writes the record and starts over at fill 0.
  sWORD WriteRecord(VStream* stream);
  // The digest a record of that tag carries for the payload, fill and serial.
  static void ComputeDigest(uBYTE* out16, uLONG tag, const uBYTE* payload, sLONG payloadSize, uLONG fill,
                            uWORD serial);
  void ClearPayload();
  sLONG GetFill() const { return fFill; }
  void SetFill(sLONG fill) { fFill = fill; }
  const uBYTE* GetPayload() const { return fPayload.data(); }
  sLONG GetPayloadSize() const { return fPayloadSize; }

 private:
  std::vector<uBYTE> fPayload;
  sLONG fFill = 0;
  sLONG fPayloadSize;
  sLONG fSerial = 0;
};

class VSecuredChecksumBlock : public VObject {
 public:
  explicit VSecuredChecksumBlock(sLONG recordSize = 2048);
  void Combine(const VSecuredBlock& block);
  sWORD WriteRecord(VStream* stream);
  void ClearParity();
  uLONG GetCount() const { return fCount; }

 private:
  std::vector<uBYTE> fParity;
  sLONG fPayloadSize;
  uLONG fCount = 0;
  uLONG fFillParity = 0;
};

class VRedundancyStream : public VLayerStream {
 public:
  static constexpr uLONG kGroupTag = 0x52444359;  // 'RDCY'
  static constexpr sLONG kRecordSize = 2048;
  static constexpr sLONG kPayloadSize = 2024;

  // The inner stream stays the caller's; N is at least 1.
  VRedundancyStream(VStream* inner, uLONG groupSize);
  ~VRedundancyStream() override;

  sWORD CloseReading() override;
  sWORD CloseWriting(bool setSize) override;
  sWORD DoPutData(const void* source, sLONG count) override;
  sWORD DoGetData(void* target, sLONG* inOutCount) override;

  // The bytes a group takes in the inner stream.
  static sLONG GroupLength(uLONG groupSize) { return sLONG(groupSize + 1) * kRecordSize + 4; }

 private:
  sWORD Prepare(uLONG state) override;
  sWORD WriteBlock();
  sWORD CheckAndRepair();
  void Extract();
  sWORD ReadGroup();

  std::vector<uBYTE> fAccumulation;
  std::vector<uBYTE> fDelivery;
  uLONG fDeliveryPosition = 0;
  uLONG fBufferFill = 0;
  uLONG fGroupSize;
  VSecuredBlock fBlock;
  VSecuredChecksumBlock fParity;
};

}  // namespace oldbox
