#include "legacy/compat/VQTSpatialSettings.h"

#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "legacy/compat/VPictureCodec_Quicktime.h"
#include "legacy/toolbox/engine/VLegacyToolbox.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/files/VPath.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VValueBag.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData_MacPicture.h"
#include "platform/pictor/VPictureDataProvider.h"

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

// The file conversions go through the legacy toolbox's files, whose paths live in its memory.
bool QTSpatialFilesAvailable() { return QTSpatialAvailable() && oldbox::IsLegacyToolboxStarted(); }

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

VError CompressPictureData(const nexa::VPictureData* picture, nexa::VPictureData** outPicture,
                           const VQTSpatialSettings& settings) {
  if (outPicture) *outPicture = nullptr;
  if (!QTSpatialAvailable()) return kQuickTimeNotAvailableForData;
  if (!picture || !outPicture) return kQTSpatialSettingsInvalid;
  // The picture's QuickDraw form, big-endian as QuickTime's handles hold it, without a file header.
  std::vector<nexa::uBYTE> pict;
  if (!nexa::VPicture(picture).GetPicHandle(pict)) return kQTSpatialSettingsInvalid;
  const sLONG start = nexa::VPictureData_MacPicture::FindPictStart(pict.data(), pict.size());
  if (start < 0 || pict.size() - size_t(start) > 0x7FFFFFFF) return kQTSpatialSettingsInvalid;
  oldbox::QTHandle source = oldbox::NewQuickTimeHandleFrom(pict.data() + start, sLONG(pict.size() - size_t(start)));
  oldbox::QTHandle result = oldbox::NewQuickTimeHandle(0);
  VError error = kQTSpatialSettingsInvalid;
  if (source && result &&
      oldbox::CompressPictureWithQuickTime(source, result, settings.GetCodecType(), sLONG(settings.GetSpatialQuality())) == 0 &&
      oldbox::GetQuickTimeHandleSize(result) > 0) {
    const auto* bytes = reinterpret_cast<const nexa::uBYTE*>(oldbox::LockQuickTimeHandle(result));
    nexa::VRefPtr<nexa::VPictureDataProvider> provider = nexa::VRefPtr<nexa::VPictureDataProvider>::Adopt(
        nexa::VPictureDataProvider::Create(bytes, nexa::VSize(oldbox::GetQuickTimeHandleSize(result))));
    oldbox::UnlockQuickTimeHandle(result);
    *outPicture = new nexa::VPictureData_MacPicture(provider.Get(), nullptr);
    error = nexa::VE_OK;
  }
  oldbox::FreeQuickTimeHandle(source);
  oldbox::FreeQuickTimeHandle(result);
  return error;
}

VError CompressPictureFile(const nexa::VFile& source, const nexa::VFile& destination,
                           const QTSpatialSettingsRecord& settings) {
  if (!QTSpatialFilesAvailable()) return kQuickTimeNotAvailableForData;
  oldbox::VFile legacySource(LegacyPathOf(source)), legacyDestination(LegacyPathOf(destination));
  QTSpatialSettingsRecord params = settings;
  return VError(nexa::sWORD(oldbox::QTConvertPictureFile(legacySource, legacyDestination, params, false)));
}

VError ConvertPictureFileToJpeg(const nexa::VFile& source, const nexa::VFile& destination, sLONG quality) {
  if (!QTSpatialFilesAvailable()) return kQuickTimeNotAvailableForData;
  oldbox::VFile legacySource(LegacyPathOf(source)), legacyDestination(LegacyPathOf(destination));
  return VError(nexa::sWORD(oldbox::QTExportPictureFileAsJPEG(legacySource, legacyDestination,
                                                                QuantizeSpatialQuality(quality), false)));
}

oldbox::QTHandle ExportPictureHandle(oldbox::QTHandle picture, OsType exporterSubtype) {
  if (!picture || GetQuickTimeVersion() < kQuickTimeVersion4) return nullptr;
  oldbox::QTHandle input = oldbox::DuplicateQuickTimeHandle(picture);
  oldbox::QTComponentInstance exporter = nullptr;
  oldbox::QTHandle output = nullptr;
  if (input && oldbox::OpenADefaultComponent(kQTExporterType, exporterSubtype, &exporter) == 0 && exporter) {
    output = oldbox::NewQuickTimeHandle(0);
    sLONG size = 0;
    if (!output || oldbox::GraphicsExportSetInputPicture(exporter, input) != 0 ||
        oldbox::GraphicsExportSetOutputHandle(exporter, output) != 0 || oldbox::GraphicsExportDoExport(exporter, &size) != 0) {
      oldbox::FreeQuickTimeHandle(output);
      output = nullptr;
    }
    oldbox::CloseComponent(exporter);
  }
  oldbox::FreeQuickTimeHandle(input);
  // A picture goes back with its size and frame in the machine's order, as the toolbox keeps
  // them; the files of other formats stay as written (turning their first words would spoil them).
  if (output && exporterSubtype == nexa::MakeOsType('P', 'I', 'C', 'T') && oldbox::GetQuickTimeHandleSize(output) >= 10) {
    char* bytes = oldbox::LockQuickTimeHandle(output);
    if (std::endian::native == std::endian::little)
      for (int i = 0; i < 10; i += 2) std::swap(bytes[i], bytes[i + 1]);
    oldbox::UnlockQuickTimeHandle(output);
  }
  return output;
}
