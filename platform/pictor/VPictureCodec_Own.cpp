// The codecs of the program's own forms and of data kept without drawing it: QuickDraw
// pictures (drawn through the compatibility layer), the stored picture form (".pic"), meta
// pictures (".qzmeta"), BLOBs and data of identifiers no codec knows.
#include <cstring>

#include "platform/pictor/PictorCodecs.h"
#include "platform/pictor/PictorErrors.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureData_MacPicture.h"
#include "platform/pictor/VPictureData_Meta.h"

namespace nexa {

namespace {

class VPictureCodec_PICT : public VPictureCodec {
 public:
  VPictureCodec_PICT() : VPictureCodec("PICT", {"pict", "pct", "pic2"}, {"image/x-pict", "image/pict"}, true) {
    AppendMacType(MakeOsType('P', 'I', 'C', 'T'));
  }
  bool ValidateData(const uBYTE* data, VSize size) const override {
    return VPictureData_MacPicture::FindPictStart(data, size) >= 0;
  }
  VPictureData* CreatePictDataFromDataProvider(VPictureDataProvider* provider) const override {
    return provider ? new VPictureData_MacPicture(provider, this) : nullptr;
  }
  // The bytes of its own data only: making QuickDraw pictures is the compatibility layer's.
  VError Encode(const VPicture& picture, const VValueBag*, std::vector<uBYTE>& out) const override {
    return picture.GetPicHandle(out) ? VE_OK : PictorFail(kPictorErr_NoEncoder, "PICT: no QuickDraw data");
  }
};

// Stored pictures may hold stored pictures: a crafted file may not nest deeper than this.
constexpr int kMaxNativeDepth = 16;
thread_local int tNativeDepth = 0;

// The stored form of a whole picture; decoding answers its display data.
class VPictureCodec_Native : public VPictureCodec {
 public:
  VPictureCodec_Native() : VPictureCodec("Picture", {"pic"}, {"application/x-qz-picture"}, true, true) {}
  bool ValidateData(const uBYTE* data, VSize size) const override { return VPicture::IsVPictureData(data, size); }
  VPictureData* CreatePictDataFromDataProvider(VPictureDataProvider* provider) const override {
    if (!provider || tNativeDepth >= kMaxNativeDepth) return nullptr;
    struct DepthGuard {
      DepthGuard() { ++tNativeDepth; }
      ~DepthGuard() { --tNativeDepth; }
    } guard;
    VPicture picture;
    if (picture.ReadFromBlob(provider->GetDataPtr(), provider->GetDataSize()) != VE_OK) return nullptr;
    VPictureData* display = picture.RetainPictDataForDisplay();
    return display ? display : picture.RetainNthPictData(1);
  }
  VError Encode(const VPicture& picture, const VValueBag*, std::vector<uBYTE>& out) const override {
    return picture.SaveToBlob(out);
  }
  VError Encode(const VPictureData& data, const VValueBag*, std::vector<uBYTE>& out,
                const VPictureDrawSettings_Base*) const override {
    return VPicture(&data).SaveToBlob(out);
  }
};

class VPictureCodec_Meta : public VPictureCodec {
 public:
  VPictureCodec_Meta() : VPictureCodec("Meta picture", {"qzmeta"}, {"application/x-qz-meta-picture"}, true, true) {}
  bool ValidateData(const uBYTE* data, VSize size) const override { return VPictureData_Meta::LooksLikeMeta(data, size); }
  VPictureData* CreatePictDataFromDataProvider(VPictureDataProvider* provider) const override {
    return provider ? new VPictureData_Meta(provider, this) : nullptr;
  }
  VError Encode(const VPictureData& data, const VValueBag*, std::vector<uBYTE>& out,
                const VPictureDrawSettings_Base*) const override {
    if (data.GetKind() != VPictureData::kMeta) return PictorFail(kPictorErr_NoEncoder, "only meta pictures are meta pictures");
    out = data.GetData();
    return VE_OK;
  }
};

// Bytes kept as they are: a picture that is really a BLOB, or data of an identifier the
// program does not know. Claims nothing by its bytes; never draws.
class VPictureCodec_Opaque : public VPictureCodec {
 public:
  VPictureCodec_Opaque(const char* name, const char* extension) : VPictureCodec(name, {extension}, {}, true, true) {}
  bool CanValidateData() const override { return false; }
  bool ValidateData(const uBYTE*, VSize) const override { return false; }
  VPictureData* CreatePictDataFromDataProvider(VPictureDataProvider* provider) const override {
    return provider ? new VPictureData_Opaque(provider, this) : nullptr;
  }
  // The current encoding's bytes, whatever they are.
  VError Encode(const VPicture& picture, const VValueBag*, std::vector<uBYTE>& out) const override {
    out = picture.GetData();
    return VE_OK;
  }
  VError Encode(const VPictureData& data, const VValueBag*, std::vector<uBYTE>& out,
                const VPictureDrawSettings_Base*) const override {
    out = data.GetData();
    return VE_OK;
  }
};

}  // namespace

VPictureCodec* NewPICTCodec() { return new VPictureCodec_PICT; }
VPictureCodec* NewNativeCodec() { return new VPictureCodec_Native; }
VPictureCodec* NewMetaCodec() { return new VPictureCodec_Meta; }
VPictureCodec* NewBlobCodec() { return new VPictureCodec_Opaque("BLOB", "blob"); }
VPictureCodec* NewUnknownDataCodec(const char* identifierUTF8) {
  return new VPictureCodec_Opaque(identifierUTF8, identifierUTF8);
}

}  // namespace nexa
