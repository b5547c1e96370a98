#pragma once
// Picture codecs for the kinds QuickTime imports and the picture library cannot: one codec per
// importer of QuickTime's catalogue, registered with the codec factory while QuickTime runs and
// removed before it stops. A codec keeps the subtype of the first exporter found for one of its
// kinds; it encodes only then. Validating, decoding and encoding go through QuickTime's
// components, which the picture codec service stands for (legacy/toolbox VQuickTime.h): the
// importer reads the picture's bytes in place through a pointer data reference, the picture it
// gives becomes a packed DIB and then the pixels drawn; encoding draws the picture into an
// off-screen world that the exporter writes.
#include "legacy/compat/VQT_IEComponentManager.h"
#include "legacy/toolbox/graphics/VQuickTime.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureData.h"

// What encoding through QuickTime answers when it fails.
constexpr nexa::VError kQuickTimeEncodeFailed = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 1);

class VPictureCodec_Quicktime : public nexa::VPictureCodec {
 public:
  // From an importer entry, looking its kinds up among the exporters (none: no encoder).
  explicit VPictureCodec_Quicktime(const VQT_IEComponentInfo& importer,
                                   const VQT_IEComponentManager* exporters = GetQuickTimeExporters());

  nexa::OsType GetExporterSubType() const { return fExporterSubType; }
  const std::vector<nexa::OsType>& GetQTExporterComponentTypes() const { return fExporterTypes; }

  bool CanValidateData() const override { return fCanValidate; }
  // QuickTime's importer of the codec's kind accepts the bytes.
  bool ValidateData(const nexa::uBYTE* data, nexa::VSize size) const override;
  nexa::VPictureData* CreatePictDataFromDataProvider(nexa::VPictureDataProvider* provider) const override;
  // Through QuickTime's exporter of the codec's kind; kQuickTimeEncodeFailed on any failure.
  nexa::VError Encode(const nexa::VPictureData& data, const nexa::VValueBag* settings, std::vector<nexa::uBYTE>& out,
                      const nexa::VPictureDrawSettings_Base* drawSettings = nullptr) const override;

  // The first exporter subtype found for the entry's MIME types, then extensions, then Mac
  // types; 0 when none.
  static nexa::OsType FindExporterSubType(const VQT_IEComponentInfo& importer, const VQT_IEComponentManager* exporters);

 private:
  ~VPictureCodec_Quicktime() override = default;

  nexa::OsType fExporterSubType = 0;
  std::vector<nexa::OsType> fExporterTypes;
  bool fCanValidate = false;
};

// QuickTime's pointer data reference over a data provider's bytes, which it keeps (retained) for
// its life; no reference without QuickTime.
class VQTPointerDataRef {
 public:
  explicit VQTPointerDataRef(nexa::VPictureDataProvider* provider);
  // The bytes given, the caller's for the reference's life.
  VQTPointerDataRef(const nexa::uBYTE* data, nexa::VSize size);
  ~VQTPointerDataRef();
  VQTPointerDataRef(const VQTPointerDataRef&) = delete;
  VQTPointerDataRef& operator=(const VQTPointerDataRef&) = delete;

  oldbox::QTHandle GetDataRef() const { return fDataRef; }
  // 'ptr ' with a reference, else 'null'.
  nexa::OsType GetDataRefType() const;

 private:
  nexa::VRefPtr<nexa::VPictureDataProvider> fProvider;
  oldbox::QTHandle fDataRef = nullptr;
};

// Picture data decoded by QuickTime's importer, once, on first use: a picture whose importer
// gives no pixels keeps its size and draws nothing.
class VPictureData_Quicktime : public nexa::VPictureData {
 public:
  VPictureData_Quicktime(nexa::VPictureDataProvider* provider, const nexa::VPictureCodec* decoder);
  // The decoded pixels; null before a load or when there are none.
  nexa::VDrawSurface* GetSurface() const { return fSurface.Get(); }

 protected:
  ~VPictureData_Quicktime() override;
  nexa::VError DoLoad(nexa::sLONG& outWidth, nexa::sLONG& outHeight) override;
  nexa::VError DoDraw(cairo_t* cr, bool printing) const override;

 private:
  nexa::VRefPtr<nexa::VDrawSurface> fSurface;
};

// A packed DIB (header, palette or masks, pixels) of 24 or 32 bits a pixel as drawing-layer
// pixels; null for another depth, a compressed one, or sizes its bytes do not back.
nexa::VDrawSurface* NewSurfaceFromPackedDib(const nexa::uBYTE* dib, nexa::VSize size);

// A codec for each importer of the catalogue that has an extension and is not the 'base'
// importer; nothing unless QuickTime runs. Unregistering removes them all at once.
void RegisterQuickTimeCodecs();
void UnregisterQuickTimeCodecs();
// The codecs RegisterQuickTimeCodecs would make of a catalogue, in its order.
std::vector<nexa::VRefPtr<VPictureCodec_Quicktime>> MakeQuickTimeCodecs(const VQT_IEComponentManager& importers,
                                                                          const VQT_IEComponentManager* exporters);

// The bytes of a packed DIB's palette (or bit-field masks) between its header and its pixels.
nexa::sLONG GetPackedDibPaletteSize(nexa::uWORD bitCount, nexa::uLONG colorsUsed, nexa::uLONG compression);
// biSizeImage when the header leaves it 0: rows of 32-bit words.
nexa::uLONG GetPackedDibImageSize(nexa::uWORD bitCount, nexa::sLONG width, nexa::sLONG height);
