#pragma once
// QuickTime's spatial settings (codec type, codec component, depth, quality), kept in value bags
// as an element of kind "qt_spatial_settings", read from the legacy settings record, and the
// compression services that take them, done by QuickTime's components (the picture codec
// service). Without QuickTime started they answer kQuickTimeNotAvailable (the settings dialog)
// or kQuickTimeNotAvailableForData (the others) and change nothing.
#include "legacy/compat/VQT_IEComponentManager.h"
#include "legacy/toolbox/system/VQuickTimeBridge.h"
#include "platform/fundus/VObject.h"

namespace nexa {
class VFile;
class VPictureData;
class VValueBag;
}  // namespace nexa

// The 14-byte record, packed, native order: codec type, codec, depth, quality.
using QTSpatialSettingsRecord = oldbox::VQTPictureParams;
using oldbox::QuantizeSpatialQuality;

constexpr const char* kQTSpatialSettingsKind = "qt_spatial_settings";
// A bag that does not hold valid settings.
constexpr nexa::VError kQTSpatialSettingsInvalid = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 3);
// The legacy settings record: codec type at 4, codec at 8, quality at 12, depth at 20.
constexpr nexa::sLONG LegacySpatialSettingsSize = 38;

class VQTSpatialSettings : public nexa::VObject {
 public:
  explicit VQTSpatialSettings(const QTSpatialSettingsRecord* record = nullptr);
  VQTSpatialSettings(nexa::OsType codecType, nexa::uLONG codec, nexa::sWORD depth, nexa::uLONG quality);
  VQTSpatialSettings(const VQTSpatialSettings& other) : VObject(other), fRecord(other.fRecord) {}
  VQTSpatialSettings& operator=(const VQTSpatialSettings& other) = default;
  ~VQTSpatialSettings() override = default;

  // Copies the four fields of a legacy record (LegacySpatialSettingsSize bytes), zeros for none.
  void SetFromLegacyRecord(const void* legacyRecord);

  const QTSpatialSettingsRecord& GetRecord() const { return fRecord; }
  QTSpatialSettingsRecord& GetRecord() { return fRecord; }
  void SetRecord(const QTSpatialSettingsRecord& record) { fRecord = record; }
  nexa::OsType GetCodecType() const { return fRecord.codecType; }
  void SetCodecType(nexa::OsType type) { fRecord.codecType = type; }
  nexa::uLONG GetCodec() const { return nexa::uLONG(fRecord.second); }
  void SetCodec(nexa::uLONG codec) { fRecord.second = nexa::sLONG(codec); }
  nexa::sWORD GetDepth() const { return fRecord.third; }
  void SetDepth(nexa::sWORD depth) { fRecord.third = depth; }
  nexa::uLONG GetSpatialQuality() const { return nexa::uLONG(fRecord.quality); }
  void SetSpatialQuality(nexa::uLONG quality) { fRecord.quality = nexa::sLONG(quality); }

  // kQTSpatialSettingsInvalid, the settings zeroed, when a key is missing, the codec type is not
  // four characters or the depth does not fit 16 bits. The codec is never stored: 0 after loading.
  nexa::VError LoadFromBag(const nexa::VValueBag& bag);
  nexa::VError SaveToBag(nexa::VValueBag& bag, nexa::VString& outKind) const;

 private:
  QTSpatialSettingsRecord fRecord;
};

nexa::VError ReadSpatialSettingsFromBag(const nexa::VValueBag& bag, QTSpatialSettingsRecord& outRecord);
nexa::VError WriteSpatialSettingsToBag(nexa::VValueBag& bag, const QTSpatialSettingsRecord& record,
                                       nexa::VString& outKind);

// QuickTime's standard compression dialog: non-zero when cancelled or failing, the settings
// then as they were.
nexa::VError RequestSpatialSettings(VQTSpatialSettings& settings, const nexa::VPictureData* picture);
// A new QuickDraw picture of the picture's pixels as one compressed image of the settings' codec
// and quality; kQTSpatialSettingsInvalid, and none, when it cannot be made.
nexa::VError CompressPictureData(const nexa::VPictureData* picture, nexa::VPictureData** outPicture,
                                 const VQTSpatialSettings& settings);
nexa::VError CompressPictureFile(const nexa::VFile& source, const nexa::VFile& destination,
                                 const QTSpatialSettingsRecord& settings);
nexa::VError ConvertPictureFileToJpeg(const nexa::VFile& source, const nexa::VFile& destination, nexa::sLONG quality);
// A new QuickTime handle holding the picture (a whole big-endian picture) exported by the
// exporter of that subtype, a PICT with its header in the machine's order; null without QuickTime
// 4 or when the export fails.
oldbox::QTHandle ExportPictureHandle(oldbox::QTHandle picture, nexa::OsType exporterSubtype);
