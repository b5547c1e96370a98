#include "legacy/compat/VQTSpatialSettings.h"

#include <cstring>

#include "legacy/compat/VPictureCodec_Quicktime.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/files/VPath.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VValueBag.h"

using nexa::OsType;
using nexa::sLONG;
using nexa::uLONG;
using nexa::VError;
using nexa::VString;

namespace {

const VString kQTSpatialCodecTypeKey("codec_type");
const VString kQTSpatialDepthKey("depth");
const VString kQTSpatialQualityKey("spatial_quality");

template <class T>
T QTSpatialLegacyField(const void* record, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
  return value;
}

bool QTSpatialAvailable() { return GetQuickTimeVersion() > 0; }

// The legacy toolbox's path text of a file.
oldbox::VText LegacyPathOf(const nexa::VFile& file) {
  VString path;
  file.GetPath(path);
  return oldbox::Utf8ToPathText(path.ToUTF8());
}

}  // namespace

VQTSpatialSettings::VQTSpatialSettings(const QTSpatialSettingsRecord* record) {
  if (record) fRecord = *record;
}

VQTSpatialSettings::VQTSpatialSettings(OsType codecType, uLONG codec, nexa::sWORD depth, uLONG quality) {
  SetCodecType(codecType);
  SetCodec(codec);
  SetDepth(depth);
  SetSpatialQuality(quality);
}

void VQTSpatialSettings::SetFromLegacyRecord(const void* legacyRecord) {
  fRecord = QTSpatialSettingsRecord{};
  if (!legacyRecord) return;
  SetCodecType(QTSpatialLegacyField<uLONG>(legacyRecord, 4));
  SetCodec(QTSpatialLegacyField<uLONG>(legacyRecord, 8));
  SetSpatialQuality(QTSpatialLegacyField<uLONG>(legacyRecord, 12));
  SetDepth(QTSpatialLegacyField<nexa::sWORD>(legacyRecord, 20));
}

VError VQTSpatialSettings::LoadFromBag(const nexa::VValueBag& bag) { return ReadSpatialSettingsFromBag(bag, fRecord); }

VError VQTSpatialSettings::SaveToBag(nexa::VValueBag& bag, VString& outKind) const {
  return WriteSpatialSettingsToBag(bag, fRecord, outKind);
}

VError ReadSpatialSettingsFromBag(const nexa::VValueBag& bag, QTSpatialSettingsRecord& outRecord) {
  VString codecType;
  sLONG depth = 0, quality = 0;
  const bool valid = bag.GetString(kQTSpatialCodecTypeKey, codecType) && bag.GetLong(kQTSpatialDepthKey, depth) &&
                     bag.GetLong(kQTSpatialQualityKey, quality) && codecType.GetLength() == 4 && depth >= -32768 &&
                     depth <= 32767;
  outRecord = QTSpatialSettingsRecord{};
  if (!valid) return kQTSpatialSettingsInvalid;
  outRecord.codecType = codecType.GetOsType();
  outRecord.third = nexa::sWORD(depth);
  outRecord.quality = quality;
  return nexa::VE_OK;
}

VError WriteSpatialSettingsToBag(nexa::VValueBag& bag, const QTSpatialSettingsRecord& record, VString& outKind) {
  bag.SetString(kQTSpatialCodecTypeKey, VString().FromOsType(record.codecType));
  bag.SetLong(kQTSpatialDepthKey, sLONG(record.third));
  bag.SetLong(kQTSpatialQualityKey, record.quality);
  outKind = VString(kQTSpatialSettingsKind);
  return nexa::VE_OK;
}

VError RequestSpatialSettings(VQTSpatialSettings& settings, const nexa::VPictureData*) {
  if (!QTSpatialAvailable()) return kQuickTimeNotAvailable;
  // The standard image compression component; without it the settings stay.
  oldbox::QTComponentInstance dialog =
      oldbox::OpenDefaultComponent(nexa::MakeOsType('s', 'c', 'd', 'i'), nexa::MakeOsType('i', 'm', 'a', 'g'));
  if (!dialog) return nexa::VE_OK;
  QTSpatialSettingsRecord chosen = settings.GetRecord();
  const bool accepted = oldbox::RunImageSettingsDialogWithQuickTime(&chosen);
  oldbox::CloseComponent(dialog);
  if (!accepted) return kQuickTimeEncodeFailed;
  settings.SetRecord(chosen);
  return nexa::VE_OK;
}

VError CompressPictureData(const nexa::VPictureData*, nexa::VPictureData** outPicture, const VQTSpatialSettings&) {
  if (outPicture) *outPicture = nullptr;
  if (!QTSpatialAvailable()) return kQuickTimeNotAvailableForData;
  // QuickTime's compressor never answers here: a picture that cannot be compressed.
  return kQTSpatialSettingsInvalid;
}

VError CompressPictureFile(const nexa::VFile& source, const nexa::VFile& destination,
                           const QTSpatialSettingsRecord& settings) {
  if (!QTSpatialAvailable()) return kQuickTimeNotAvailableForData;
  oldbox::VFile legacySource(LegacyPathOf(source)), legacyDestination(LegacyPathOf(destination));
  QTSpatialSettingsRecord params = settings;
  return VError(nexa::sWORD(oldbox::QTConvertPictureFile(legacySource, legacyDestination, params, false)));
}

VError ConvertPictureFileToJpeg(const nexa::VFile& source, const nexa::VFile& destination, sLONG quality) {
  if (!QTSpatialAvailable()) return kQuickTimeNotAvailableForData;
  oldbox::VFile legacySource(LegacyPathOf(source)), legacyDestination(LegacyPathOf(destination));
  return VError(nexa::sWORD(oldbox::QTExportPictureFileAsJPEG(legacySource, legacyDestination,
                                                                QuantizeSpatialQuality(quality), false)));
}

oldbox::QTHandle ExportPictureHandle(oldbox::QTHandle picture, OsType exporterSubtype) {
  if (!picture || GetQuickTimeVersion() < kQuickTimeVersion4) return nullptr;
  oldbox::QTComponentInstance exporter = nullptr;
  if (oldbox::OpenADefaultComponent(kQTExporterType, exporterSubtype, &exporter) != 0 || !exporter) return nullptr;
  oldbox::CloseComponent(exporter);
  return nullptr;
}
