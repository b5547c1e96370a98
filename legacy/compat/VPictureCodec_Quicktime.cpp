#include "legacy/compat/VPictureCodec_Quicktime.h"

#include "platform/pictor/VPictureCodecFactory.h"

using nexa::OsType;
using nexa::sLONG;
using nexa::uLONG;
using nexa::VError;
using nexa::VString;

VPictureCodec_Quicktime::VPictureCodec_Quicktime(const VQT_IEComponentInfo& importer,
                                                 const VQT_IEComponentManager* exporters)
    : VPictureCodec("", {}, {}, FindExporterSubType(importer, exporters) != 0),
      fCanValidate(importer.HasComponentFlags(kQTCanValidateData)) {
  SetDisplayName(importer.GetName());
  for (sLONG i = 0; i < importer.CountMimeTypes(); ++i) AppendMimeType(importer.GetNthMimeType(i));
  for (sLONG i = 0; i < importer.CountExtensions(); ++i) AppendExtension(importer.GetNthExtension(i));
  for (sLONG i = 0; i < importer.CountMacTypes(); ++i) AppendMacType(importer.GetNthMacType(i));
  fExporterSubType = FindExporterSubType(importer, exporters);
  if (fExporterSubType != 0) fExporterTypes.push_back(fExporterSubType);
  SetPlugInCodec(true);
}

OsType VPictureCodec_Quicktime::FindExporterSubType(const VQT_IEComponentInfo& importer,
                                                    const VQT_IEComponentManager* exporters) {
  if (!exporters) return 0;
  for (sLONG i = 0; i < importer.CountMimeTypes(); ++i)
    if (const VQT_IEComponentInfo* found = exporters->FindByMimeType(importer.GetNthMimeType(i)))
      return found->GetComponentSubType();
  for (sLONG i = 0; i < importer.CountExtensions(); ++i)
    if (const VQT_IEComponentInfo* found = exporters->FindByExtension(importer.GetNthExtension(i)))
      return found->GetComponentSubType();
  for (sLONG i = 0; i < importer.CountMacTypes(); ++i)
    if (const VQT_IEComponentInfo* found = exporters->FindByMacType(importer.GetNthMacType(i)))
      return found->GetComponentSubType();
  return 0;
}

bool VPictureCodec_Quicktime::ValidateData(const nexa::uBYTE*, nexa::VSize) const {
  oldbox::QTComponentInstance importer = nullptr;
  if (GetQuickTimeVersion() <= 0 || oldbox::OpenADefaultComponent(kQTImporterType, fExporterSubType, &importer) != 0 ||
      !importer)
    return false;
  // No importer of QuickTime's can be opened here, so no data reference is ever handed over.
  oldbox::CloseComponent(importer);
  return false;
}

nexa::VPictureData* VPictureCodec_Quicktime::CreatePictDataFromDataProvider(nexa::VPictureDataProvider* provider) const {
  return provider ? new VPictureData_Quicktime(provider, this) : nullptr;
}

VError VPictureCodec_Quicktime::Encode(const nexa::VPictureData&, const nexa::VValueBag*, std::vector<nexa::uBYTE>&,
                                       const nexa::VPictureDrawSettings_Base*) const {
  oldbox::QTComponentInstance exporter = nullptr;
  if (GetQuickTimeVersion() <= 0 || oldbox::OpenADefaultComponent(kQTExporterType, fExporterSubType, &exporter) != 0 ||
      !exporter)
    return kQuickTimeEncodeFailed;
  oldbox::CloseComponent(exporter);
  return kQuickTimeEncodeFailed;
}

VPictureData_Quicktime::VPictureData_Quicktime(nexa::VPictureDataProvider* provider, const nexa::VPictureCodec* decoder)
    : VPictureData(kBitmap, provider, decoder) {}

VError VPictureData_Quicktime::DoLoad(sLONG&, sLONG&) {
  // Finding the importer for the bytes is QuickTime's; without it the data stays undecoded.
  return GetQuickTimeVersion() > 0 ? kQuickTimeNotAvailableForData : kQuickTimeNotAvailable;
}

VError VPictureData_Quicktime::DoDraw(cairo_t*, bool) const { return nexa::VE_OK; }

std::vector<nexa::VRefPtr<VPictureCodec_Quicktime>> MakeQuickTimeCodecs(const VQT_IEComponentManager& importers,
                                                                          const VQT_IEComponentManager* exporters) {
  std::vector<nexa::VRefPtr<VPictureCodec_Quicktime>> codecs;
  for (sLONG i = 0; i < importers.GetCount(); ++i) {
    const VQT_IEComponentInfo* entry = importers.GetNthInfo(i);
    if (entry->CountExtensions() == 0 || entry->GetComponentSubType() == nexa::MakeOsType('b', 'a', 's', 'e')) continue;
    codecs.push_back(nexa::VRefPtr<VPictureCodec_Quicktime>::Adopt(new VPictureCodec_Quicktime(*entry, exporters)));
  }
  return codecs;
}

void RegisterQuickTimeCodecs() {
  if (GetQuickTimeVersion() <= 0 || !GetQuickTimeImporters()) return;
  nexa::VPictureCodecFactoryRef factory;
  for (const auto& codec : MakeQuickTimeCodecs(*GetQuickTimeImporters(), GetQuickTimeExporters()))
    factory->RegisterQuicktimeDecoder(codec.Get());
}

void UnregisterQuickTimeCodecs() { nexa::VPictureCodecFactoryRef()->UnRegisterQuicktimeDecoder(); }

sLONG GetPackedDibPaletteSize(nexa::uWORD bitCount, uLONG colorsUsed, uLONG compression) {
  if (colorsUsed != 0) return sLONG(colorsUsed * 4);
  switch (bitCount) {
    case 1: return 8;
    case 4: return 64;
    case 8: return 1024;
    case 16:
    case 32: return compression != 0 ? 12 : 0;
    default: return 0;
  }
}

uLONG GetPackedDibImageSize(nexa::uWORD bitCount, sLONG width, sLONG height) {
  if (width < 0) width = -width;
  if (height < 0) height = -height;
  return uLONG((uint64_t(bitCount) * uint64_t(width) + 31) / 32 * 4 * uint64_t(height));
}
