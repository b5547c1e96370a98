#include "legacy/compat/VPictureCodec_Quicktime.h"

#include <cstring>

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

bool VPictureCodec_Quicktime::ValidateData(const nexa::uBYTE* data, nexa::VSize size) const {
  oldbox::QTComponentInstance importer = nullptr;
  if (GetQuickTimeVersion() <= 0 || oldbox::OpenADefaultComponent(kQTImporterType, fExporterSubType, &importer) != 0 ||
      !importer)
    return false;
  const VQTPointerDataRef reference(data, size);
  bool valid = false;
  const bool asked = reference.GetDataRef() &&
                     oldbox::GraphicsImportSetDataReference(importer, reference.GetDataRef(), reference.GetDataRefType()) == 0 &&
                     oldbox::GraphicsImportValidate(importer, &valid) == 0;
  oldbox::CloseComponent(importer);
  return asked && valid;
}

nexa::VPictureData* VPictureCodec_Quicktime::CreatePictDataFromDataProvider(nexa::VPictureDataProvider* provider) const {
  return provider ? new VPictureData_Quicktime(provider, this) : nullptr;
}

VError VPictureCodec_Quicktime::Encode(const nexa::VPictureData& data, const nexa::VValueBag*, std::vector<nexa::uBYTE>& out,
                                       const nexa::VPictureDrawSettings_Base* drawSettings) const {
  oldbox::QTComponentInstance exporter = nullptr;
  if (GetQuickTimeVersion() <= 0 || oldbox::OpenADefaultComponent(kQTExporterType, fExporterSubType, &exporter) != 0 ||
      !exporter)
    return kQuickTimeEncodeFailed;
  VError result = kQuickTimeEncodeFailed;
  oldbox::QTGWorld world = nullptr;
  oldbox::QTHandle output = nullptr;
  // The picture drawn at its size over transparent black, in the world the exporter writes.
  const nexa::VRefPtr<nexa::VDrawSurface> drawn = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(data.CreateBitmap(drawSettings));
  if (drawn && oldbox::QTNewGWorld(&world, drawn->GetPixelWidth(), drawn->GetPixelHeight()) == 0) {
    sLONG width = 0, height = 0;
    nexa::uBYTE* pixels = oldbox::GetGWorldPixels(world, &width, &height);
    const size_t row = size_t(width) * 4;
    for (sLONG y = 0; y < height; ++y)
      std::memcpy(pixels + size_t(y) * row, drawn->GetPixels() + size_t(y) * size_t(drawn->GetStride()), row);
    sLONG size = 0;
    output = oldbox::NewQuickTimeHandle(0);
    if (output && oldbox::GraphicsExportSetInputGWorld(exporter, world) == 0 &&
        oldbox::GraphicsExportSetOutputHandle(exporter, output) == 0 && oldbox::GraphicsExportDoExport(exporter, &size) == 0) {
      const auto* bytes = reinterpret_cast<const nexa::uBYTE*>(oldbox::LockQuickTimeHandle(output));
      out.assign(bytes, bytes + oldbox::GetQuickTimeHandleSize(output));
      oldbox::UnlockQuickTimeHandle(output);
      result = nexa::VE_OK;
    }
  }
  oldbox::FreeQuickTimeHandle(output);
  oldbox::DisposeGWorld(world);
  oldbox::CloseComponent(exporter);
  return result;
}

// --- the pointer data reference ---------------------------------------------------------------

VQTPointerDataRef::VQTPointerDataRef(nexa::VPictureDataProvider* provider)
    : VQTPointerDataRef(provider ? provider->GetDataPtr() : nullptr, provider ? provider->GetDataSize() : 0) {
  if (fDataRef) fProvider.Set(provider);
}

VQTPointerDataRef::VQTPointerDataRef(const nexa::uBYTE* data, nexa::VSize size) {
  if (GetQuickTimeVersion() <= 0 || (!data && size) || size > 0xFFFFFFFFu) return;
  fDataRef = oldbox::NewQuickTimeHandle(sLONG(sizeof(oldbox::QTPointerDataRefRecord)));
  if (!fDataRef) return;
  const oldbox::QTPointerDataRefRecord record{data, uLONG(size)};
  std::memcpy(oldbox::LockQuickTimeHandle(fDataRef), &record, sizeof record);
  oldbox::UnlockQuickTimeHandle(fDataRef);
}

VQTPointerDataRef::~VQTPointerDataRef() { oldbox::FreeQuickTimeHandle(fDataRef); }

OsType VQTPointerDataRef::GetDataRefType() const {
  return fDataRef ? oldbox::kQTPointerDataRefType : nexa::MakeOsType('n', 'u', 'l', 'l');
}

// --- picture data ------------------------------------------------------------------------------

VPictureData_Quicktime::VPictureData_Quicktime(nexa::VPictureDataProvider* provider, const nexa::VPictureCodec* decoder)
    : VPictureData(kBitmap, provider, decoder) {}

VPictureData_Quicktime::~VPictureData_Quicktime() = default;

namespace {

nexa::uLONG LittleAt(const nexa::uBYTE* p, int bytes) {
  nexa::uLONG value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

}  // namespace

VError VPictureData_Quicktime::DoLoad(sLONG& outWidth, sLONG& outHeight) {
  outWidth = outHeight = 0;
  if (fSurface) {
    outWidth = fSurface->GetPixelWidth();
    outHeight = fSurface->GetPixelHeight();
    return nexa::VE_OK;
  }
  if (!GetDataProvider()) return kQuickTimeEncodeFailed;
  if (GetQuickTimeVersion() <= 0) return kQuickTimeNotAvailable;
  const VQTPointerDataRef reference(GetDataProvider());
  oldbox::QTComponentInstance importer = nullptr;
  if (const nexa::sWORD error = oldbox::GetGraphicsImporterForDataRef(reference.GetDataRef(), reference.GetDataRefType(), &importer);
      error != 0)
    return VError(error);
  if (const nexa::sWORD error = oldbox::GraphicsImportSetDataReference(importer, reference.GetDataRef(), reference.GetDataRefType());
      error != 0) {
    oldbox::CloseComponent(importer);
    return VError(error);
  }
  oldbox::QTHandle picture = nullptr;
  if (oldbox::GraphicsImportGetAsPicture(importer, &picture) == 0) {
    oldbox::QTHandle dib = oldbox::QTPictureToPackedDib(picture);
    if (dib) {
      fSurface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(NewSurfaceFromPackedDib(
          reinterpret_cast<const nexa::uBYTE*>(oldbox::LockQuickTimeHandle(dib)), nexa::VSize(oldbox::GetQuickTimeHandleSize(dib))));
      oldbox::UnlockQuickTimeHandle(dib);
      oldbox::FreeQuickTimeHandle(dib);
    }
    oldbox::KillPicture(picture);
  }
  if (fSurface) {
    outWidth = fSurface->GetPixelWidth();
    outHeight = fSurface->GetPixelHeight();
  } else {
    // No pixels to draw: the size the importer describes.
    oldbox::QTHandle description = nullptr;
    if (oldbox::GraphicsImportGetImageDescription(importer, &description) == 0 &&
        oldbox::GetQuickTimeHandleSize(description) >= 36) {
      const auto* d = reinterpret_cast<const nexa::uBYTE*>(oldbox::LockQuickTimeHandle(description));
      outWidth = sLONG(nexa::sWORD(nexa::uWORD(d[32] << 8 | d[33])));
      outHeight = sLONG(nexa::sWORD(nexa::uWORD(d[34] << 8 | d[35])));
      oldbox::UnlockQuickTimeHandle(description);
    }
    oldbox::FreeQuickTimeHandle(description);
  }
  return VError(oldbox::CloseComponent(importer));
}

VError VPictureData_Quicktime::DoDraw(cairo_t* cr, bool) const {
  if (fSurface) fSurface->PaintAtOrigin(cr);
  return nexa::VE_OK;
}

nexa::VDrawSurface* NewSurfaceFromPackedDib(const nexa::uBYTE* dib, nexa::VSize size) {
  constexpr nexa::VSize kHeader = 40;
  if (!dib || size < kHeader) return nullptr;
  const nexa::uLONG headerSize = LittleAt(dib, 4);
  const sLONG width = sLONG(LittleAt(dib + 4, 4)), height = sLONG(LittleAt(dib + 8, 4));
  const nexa::uWORD bits = nexa::uWORD(LittleAt(dib + 14, 2));
  const nexa::uLONG compression = LittleAt(dib + 16, 4), used = LittleAt(dib + 32, 4);
  const nexa::sLONG8 rows8 = height < 0 ? -nexa::sLONG8(height) : nexa::sLONG8(height);
  const sLONG rows = rows8 > 0x7FFFFFFF ? 0 : sLONG(rows8);
  if (headerSize < kHeader || headerSize > size || width <= 0 || rows <= 0 || compression != 0 || (bits != 24 && bits != 32) ||
      !nexa::VDrawSurface::IsAcceptableSize(width, rows))
    return nullptr;
  const uint64_t palette = uint64_t(GetPackedDibPaletteSize(bits, used, compression));
  const uint64_t stride = (uint64_t(bits) * uint64_t(width) + 31) / 32 * 4;
  if (uint64_t(headerSize) + palette + stride * uint64_t(rows) > size) return nullptr;
  nexa::VRefPtr<nexa::VDrawSurface> surface;
  if (nexa::VPictureData_Bitmap::AllocateSurface(width, rows, surface) != nexa::VE_OK) return nullptr;
  const nexa::uBYTE* pixels = dib + headerSize + palette;
  nexa::uBYTE* to = surface->GetPixelsForWrite();
  for (sLONG y = 0; y < rows; ++y) {
    // A positive height runs bottom-up.
    const nexa::uBYTE* from = pixels + stride * uint64_t(height > 0 ? rows - 1 - y : y);
    nexa::uBYTE* line = to + size_t(y) * size_t(surface->GetStride());
    for (sLONG x = 0; x < width; ++x, from += bits / 8, line += 4) {
      line[0] = from[0];
      line[1] = from[1];
      line[2] = from[2];
      line[3] = 255;  // no alpha in a DIB's fourth byte
    }
  }
  surface->MarkDirty();
  return surface.Forget();
}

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
