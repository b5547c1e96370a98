#include "platform/pictor/VPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/fundus/VBlob.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VStream.h"
#include "platform/pictor/PictorErrors.h"
#include "platform/pictor/VCairoGraphicContext.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureData_MacPicture.h"
#include "platform/pictor/VPictureQDBridgeBase.h"

namespace nexa {

namespace {

constexpr uint8_t kBlobMagic[4] = {'V', 'P', 'i', 'c'};
constexpr VSize kBlobHeader = 12;
constexpr uWORD kContainerVersion = 1;
constexpr uWORD kMaxEncodings = 256;

VPictureQDBridgeBase* gQDBridge = nullptr;
VMacHandleAllocatorBase* gMacAllocator = nullptr;

const std::vector<uint8_t>& EmptyBytes() {
  static const std::vector<uint8_t>* empty = new std::vector<uint8_t>;
  return *empty;
}

void PutBE(std::vector<uint8_t>& out, uLONG v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

// Reads big-endian fields from a byte range; any read past the end sets failed.
struct Cursor {
  const uint8_t* p;
  const uint8_t* end;
  bool failed = false;
  uLONG Read(int bytes) {
    if (end - p < bytes) {
      failed = true;
      p = end;
      return 0;
    }
    uLONG v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | *p++;
    return v;
  }
  const uint8_t* Take(VSize n) {
    if (VSize(end - p) < n) {
      failed = true;
      p = end;
      return nullptr;
    }
    const uint8_t* at = p;
    p += n;
    return at;
  }
};

VPictureCodec* RetainBlobCodec() {
  VPictureCodecFactoryRef factory;
  return factory->RetainDecoderByIdentifier(VString(sCodec_blob));
}

// Picture data over bytes of a given kind; the identifier helps when the bytes do not tell.
VPictureData* NewDataFromBytes(const void* data, VSize size, VPicture::DataKind kind, const VString& identifier) {
  VRefPtr<VPictureDataProvider> provider = VRefPtr<VPictureDataProvider>::Adopt(VPictureDataProvider::Create(data, size));
  VPictureCodecFactoryRef factory;
  if (kind == VPicture::DataKind::MacPict) {
    VRefPtr<VPictureCodec> pict = VRefPtr<VPictureCodec>::Adopt(factory->RetainDecoderByIdentifier(VString(sCodec_pict)));
    return new VPictureData_MacPicture(provider.Get(), pict.Get());
  }
  if (!identifier.IsEmpty()) {
    VRefPtr<VPictureCodec> named = VRefPtr<VPictureCodec>::Adopt(factory->RetainDecoderByIdentifier(identifier));
    if (named && (!named->CanValidateData() || named->ValidateData(*provider)))
      if (VPictureData* d = named->CreatePictDataFromDataProvider(provider.Get())) return d;
  }
  if (VPictureData* d = factory->CreatePictureData(provider.Get())) return d;
  VRefPtr<VPictureCodec> blob = VRefPtr<VPictureCodec>::Adopt(RetainBlobCodec());
  return new VPictureData_Opaque(provider.Get(), blob.Get());
}

// Bare bytes are read back by what they look like: bytes kept undecoded (a BLOB, data of an
// unknown identifier) that a codec would claim need the container form, which keeps the
// identifier.
bool ReadsBackAlike(const VPictureData& d) {
  if (d.GetKind() != VPictureData::kOpaque) return true;
  const std::vector<uBYTE>& bytes = d.GetData();
  VPictureCodecFactoryRef factory;
  VRefPtr<VPictureCodec> claimer = VRefPtr<VPictureCodec>::Adopt(factory->RetainDecoder(bytes.data(), bytes.size()));
  return !claimer;
}

VPicture::DataKind KindOf(const VPictureData* d) {
  return d->GetKind() == VPictureData::kMacPicture ? VPicture::DataKind::MacPict : VPicture::DataKind::Native;
}

}  // namespace

VPicture::VPicture() = default;

VPicture::VPicture(const VPicture& other) : VValue(other) { *this = other; }

VPicture::VPicture(const VPictureData* data) { FromVPictureData(data); }

VPicture& VPicture::operator=(const VPicture& other) {
  if (&other == this) return *this;
  for (VPictureData* d : other.fDatas) d->Retain();
  Clear();
  fDatas = other.fDatas;
  fCurrent = other.fCurrent;
  fSettings = other.fSettings;
  fSourceFileName = other.fSourceFileName;
  fIsNull = other.fIsNull;
  return *this;
}

VPicture::~VPicture() { Clear(); }

void VPicture::Clear() {
  for (VPictureData* d : fDatas) d->Release();
  fDatas.clear();
  fCurrent = 0;
  fSettings = VPictureDrawSettings_Base();
  fSourceFileName.Clear();
}

void VPicture::SetSingle(VPictureData* data) {
  Clear();
  if (data) {
    data->Retain();
    fDatas.push_back(data);
  }
}

void VPicture::FromVPicture_Retain(const VPicture& source, bool keepSettings, bool) {
  if (&source == this) return;
  VPictureDrawSettings_Base settings = fSettings;
  *this = source;
  // keepSettings: the receiver keeps its own settings; otherwise it takes the source's too.
  if (keepSettings) fSettings = settings;
}

void VPicture::FromPtr(const void* data, VSize size) { FromData(data, size, DataKind::MacPict); }

void VPicture::FromData(const void* data, VSize size, DataKind kind) {
  Clear();
  if (!data || !size || kind == DataKind::None) return;
  if (kind == DataKind::Container) {
    ReadFromBlob(data, size);
    return;
  }
  VRefPtr<VPictureData> d = VRefPtr<VPictureData>::Adopt(NewDataFromBytes(data, size, kind, VString()));
  SetSingle(d.Get());
}

void VPicture::FromMacHandle(const void* data, VSize size, bool, bool) {
  if (IsVPictureData(data, size)) {
    if (ReadFromBlob(data, size) == VE_OK) return;
  }
  Clear();
  if (!data || !size) return;
  VPictureCodecFactoryRef factory;
  VRefPtr<VPictureCodec> codec =
      VRefPtr<VPictureCodec>::Adopt(factory->RetainDecoder(static_cast<const uBYTE*>(data), size));
  FromData(data, size, codec && codec->GetDefaultIdentifier() != VString(sCodec_pict) ? DataKind::Native : DataKind::MacPict);
}

void VPicture::FromMacPicHandle(const void* pict, VSize size, bool) { FromData(pict, size, DataKind::MacPict); }

void VPicture::EncapsulateBlob(const VBlob& blob) {
  Clear();
  const VSize size = blob.GetSize();
  if (size == 0) return;
  std::vector<uBYTE> bytes(size);
  if (blob.GetData(bytes.data(), size) != VE_OK) return;
  VRefPtr<VPictureDataProvider> provider = VRefPtr<VPictureDataProvider>::Adopt(VPictureDataProvider::Create(std::move(bytes)));
  VRefPtr<VPictureCodec> codec = VRefPtr<VPictureCodec>::Adopt(RetainBlobCodec());
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(new VPictureData_Opaque(provider.Get(), codec.Get()));
  SetSingle(data.Get());
}

void VPicture::FromVPictureData(const VPictureData* data) { SetSingle(const_cast<VPictureData*>(data)); }

VError VPicture::FromVFile(const VFile& file, bool) {
  Clear();
  VError err = VE_OK;
  VRefPtr<VPictureDataProvider> provider = VRefPtr<VPictureDataProvider>::Adopt(VPictureDataProvider::Create(file, &err));
  if (!provider) return err;
  if (IsVPictureData(provider->GetDataPtr(), provider->GetDataSize())) {
    err = ReadFromBlob(provider->GetDataPtr(), provider->GetDataSize());
  } else {
    VPictureCodecFactoryRef factory;
    VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(factory->CreatePictureData(provider.Get()));
    if (data)
      SetSingle(data.Get());
    else
      err = PictorFail(kPictorErr_UnknownFormat, "no codec reads the file");
  }
  if (err != VE_OK) {
    Clear();
    return err;
  }
  file.GetName(fSourceFileName);
  return VE_OK;
}

VPicture::DataKind VPicture::GetDataKind() const {
  if (fDatas.empty()) return DataKind::None;
  return KindOf(fDatas[size_t(fCurrent)]);
}

const std::vector<uint8_t>& VPicture::GetData() const {
  if (fDatas.empty()) return EmptyBytes();
  return fDatas[size_t(fCurrent)]->GetData();
}

bool VPicture::IsSamePictData(const VPicture* other) const {
  if (!other) return false;
  if (other == this) return true;
  if (other->fDatas.size() != fDatas.size() || !(other->fSettings == fSettings)) return false;
  for (size_t i = 0; i < fDatas.size(); ++i) {
    if (fDatas[i] == other->fDatas[i]) continue;
    if (KindOf(fDatas[i]) != KindOf(other->fDatas[i]) || fDatas[i]->GetData() != other->fDatas[i]->GetData()) return false;
  }
  return true;
}

VPictureData* VPicture::RetainNthPictData(sLONG index) const {
  if (index < 1 || index > CountPictData()) return nullptr;
  fDatas[size_t(index - 1)]->Retain();
  return fDatas[size_t(index - 1)];
}

VPictureData* VPicture::RetainPictDataByIdentifier(const VString& identifier) const {
  for (VPictureData* d : fDatas)
    if (d->MatchesIdentifier(identifier)) {
      d->Retain();
      return d;
    }
  return nullptr;
}

VPictureData* VPicture::RetainPictDataForDisplay() const {
  if (fDatas.empty()) return nullptr;
  VPictureData* chosen = nullptr;
  if (fDatas[size_t(fCurrent)]->IsRenderable()) chosen = fDatas[size_t(fCurrent)];
  for (size_t i = 0; !chosen && i < fDatas.size(); ++i)
    if (fDatas[i]->IsRenderable()) chosen = fDatas[i];
  if (chosen) chosen->Retain();
  return chosen;
}

void VPicture::AppendPictData(VPictureData* data, bool replaceSameIdentifier) {
  if (!data) return;
  data->Retain();
  if (replaceSameIdentifier) {
    const VString id = data->GetIdentifier();
    for (size_t i = 0; i < fDatas.size(); ++i)
      if (fDatas[i]->GetIdentifier() == id) {
        fDatas[i]->Release();
        fDatas[i] = data;
        fCurrent = sLONG(i);
        return;
      }
  }
  fDatas.push_back(data);
  fCurrent = sLONG(fDatas.size() - 1);
}

bool VPicture::HasPictDataOfExtension(const VString& extension) const {
  VRefPtr<VPictureData> d = VRefPtr<VPictureData>::Adopt(RetainPictDataByIdentifier(extension));
  return bool(d);
}

bool VPicture::SelectPictureDataByExtension(const VString& extension, bool, bool) {
  for (size_t i = 0; i < fDatas.size(); ++i)
    if (fDatas[i]->MatchesIdentifier(extension)) {
      fCurrent = sLONG(i);
      return true;
    }
  return false;
}

VRect VPicture::GetBounds() const {
  VRefPtr<VPictureData> d = VRefPtr<VPictureData>::Adopt(RetainPictDataForDisplay());
  if (!d) return VRect();
  return fSettings.GetPictureMatrix().TransformRect(d->GetBounds());
}

sLONG VPicture::GetWidth(bool) const { return sLONG(std::lround(GetBounds().GetWidth())); }

sLONG VPicture::GetHeight(bool) const { return sLONG(std::lround(GetBounds().GetHeight())); }

void VPicture::MultiplyMatrix(const VAffineTransform& transform, sLONG order) {
  fSettings.GetPictureMatrix().Multiply(transform, order == kAffineAppend ? kAffineAppend : kAffinePrepend);
}

void VPicture::Translate(GReal dx, GReal dy) { fSettings.GetPictureMatrix().Translate(dx, dy, kAffineAppend); }

VError VPicture::Draw(VGraphicContext* context, const VRect& rect, const VPictureDrawSettings_Base* settings) const {
  if (!context) return VE_INVALID_PARAMETER;
  return context->DrawPicture(*this, rect, settings);
}

VPicture* VPicture::BuildThumbnail(sLONG width, sLONG height, sWORD mode, bool, const VColor& background) const {
  if (IsEmpty() || !VDrawSurface::IsAcceptableSize(width, height)) return nullptr;
  VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(width, height));
  if (!surface) return nullptr;
  surface->Clear(background);
  {
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    VPictureDrawSettings settings(this);
    settings.SetScaleMode(mode);
    gc->DrawPicture(*this, VRect(0, 0, width, height), &settings);
  }
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(surface.Get()));
  return new VPicture(data.Get());
}

VPicture* VPicture::CreateGrayPicture() const {
  VRefPtr<VPictureData> display = VRefPtr<VPictureData>::Adopt(RetainPictDataForDisplay());
  if (!display) return nullptr;
  VRefPtr<VPictureData> grey = VRefPtr<VPictureData>::Adopt(display->ConvertToGray(&fSettings));
  return grey ? new VPicture(grey.Get()) : nullptr;
}

bool VPicture::GetPicHandle(std::vector<uBYTE>& out) const {
  out.clear();
  for (VPictureData* d : fDatas)
    if (d->GetKind() == VPictureData::kMacPicture) {
      out = d->GetData();
      return true;
    }
  VRefPtr<VPictureData> display = VRefPtr<VPictureData>::Adopt(RetainPictDataForDisplay());
  return display && gQDBridge && gQDBridge->CreatePictFromPictureData(*display, &fSettings, out);
}

void VPicture::InitQDBridge(VPictureQDBridgeBase* bridge) { gQDBridge = bridge; }

VPictureQDBridgeBase* VPicture::GetQDBridge() { return gQDBridge; }

void VPicture::Init(VMacHandleAllocatorBase* allocator) { gMacAllocator = allocator; }

VMacHandleAllocatorBase* VPicture::GetMacAllocator() { return gMacAllocator; }

// ---- Stored form

VError VPicture::SaveToBlob(std::vector<uint8_t>& out) const {
  out.clear();
  std::vector<uint8_t> payload;
  uint8_t kind = uint8_t(DataKind::None);
  if (fDatas.size() == 1 && fSettings.IsDefault() && fSourceFileName.IsEmpty() && ReadsBackAlike(*fDatas[0])) {
    kind = uint8_t(KindOf(fDatas[0]));
    payload = fDatas[0]->GetData();
  } else if (!fDatas.empty() || !fSettings.IsDefault() || !fSourceFileName.IsEmpty()) {
    kind = uint8_t(DataKind::Container);
    if (fDatas.size() > kMaxEncodings) return VE_INVALID_PARAMETER;
    PutBE(payload, kContainerVersion, 2);
    PutBE(payload, uLONG(fDatas.size()), 2);
    std::vector<uBYTE> settings;
    fSettings.ToBytes(settings);
    PutBE(payload, uLONG(settings.size()), 4);
    payload.insert(payload.end(), settings.begin(), settings.end());
    const std::string name = fSourceFileName.ToUTF8();
    PutBE(payload, uLONG(name.size()), 4);
    payload.insert(payload.end(), name.begin(), name.end());
    // The current encoding goes first, so that it is current again when read.
    std::vector<VPictureData*> ordered(fDatas);
    std::rotate(ordered.begin(), ordered.begin() + fCurrent, ordered.begin() + fCurrent + 1);
    for (const VPictureData* d : ordered) {
      std::string id = d->GetIdentifier().ToUTF8();
      if (id.size() > 255) id.resize(255);
      const std::vector<uBYTE>& bytes = d->GetData();
      if (bytes.size() > 0x7FFFFFFF) return VE_INVALID_PARAMETER;
      payload.push_back(uint8_t(KindOf(d)));
      payload.push_back(uint8_t(id.size()));
      payload.insert(payload.end(), id.begin(), id.end());
      PutBE(payload, uLONG(bytes.size()), 4);
      payload.insert(payload.end(), bytes.begin(), bytes.end());
    }
  }
  if (payload.size() > 0x7FFFFFFF - kBlobHeader) return VE_INVALID_PARAMETER;
  out.resize(kBlobHeader);
  std::memcpy(out.data(), kBlobMagic, 4);
  out[4] = kind;
  out[5] = out[6] = out[7] = 0;
  const uLONG n = uLONG(payload.size());
  for (int i = 0; i < 4; ++i) out[8 + i] = uint8_t(n >> (24 - 8 * i));
  out.insert(out.end(), payload.begin(), payload.end());
  return VE_OK;
}

bool VPicture::IsVPictureData(const void* data, VSize size) {
  if (!data || size < kBlobHeader || std::memcmp(data, kBlobMagic, 4) != 0) return false;
  const auto* b = static_cast<const uint8_t*>(data);
  uint32_t n = (uint32_t(b[8]) << 24) | (uint32_t(b[9]) << 16) | (uint32_t(b[10]) << 8) | b[11];
  return b[4] <= uint8_t(DataKind::Container) && n == size - kBlobHeader;
}

VError VPicture::ReadFromBlob(const void* data, VSize size) {
  if (!IsVPictureData(data, size)) return VE_STREAM_BAD_DATA;
  const auto* b = static_cast<const uint8_t*>(data);
  const DataKind kind = DataKind(b[4]);
  if (kind != DataKind::Container) {
    FromData(b + kBlobHeader, size - kBlobHeader, kind);
    return VE_OK;
  }
  Cursor in{b + kBlobHeader, b + size};
  const uLONG version = in.Read(2), count = in.Read(2);
  if (in.failed || version != kContainerVersion || count > kMaxEncodings) return VE_STREAM_BAD_DATA;
  VPictureDrawSettings_Base settings;
  const uLONG settingsSize = in.Read(4);
  const uint8_t* settingsBytes = in.Take(settingsSize);
  if (in.failed || !settings.FromBytes(settingsBytes, settingsSize)) return VE_STREAM_BAD_DATA;
  const uLONG nameSize = in.Read(4);
  const uint8_t* name = in.Take(nameSize);
  if (in.failed) return VE_STREAM_BAD_DATA;
  VPicture result;
  for (uLONG i = 0; i < count; ++i) {
    const uLONG entryKind = in.Read(1);
    const uLONG idSize = in.Read(1);
    const uint8_t* id = in.Take(idSize);
    const uLONG dataSize = in.Read(4);
    const uint8_t* bytes = in.Take(dataSize);
    if (in.failed || (entryKind != uLONG(DataKind::Native) && entryKind != uLONG(DataKind::MacPict)) || !dataSize)
      return VE_STREAM_BAD_DATA;
    VRefPtr<VPictureData> d = VRefPtr<VPictureData>::Adopt(
        NewDataFromBytes(bytes, dataSize, DataKind(entryKind), VString(std::string_view(reinterpret_cast<const char*>(id), idSize))));
    result.fDatas.push_back(d.Forget());
  }
  if (in.p != in.end) return VE_STREAM_BAD_DATA;
  result.fSettings = settings;
  result.fSourceFileName.FromUTF8(std::string_view(reinterpret_cast<const char*>(name), nameSize));
  *this = result;
  return VE_OK;
}

VError VPicture::WriteToStream(VStream* stream, sLONG) const {
  if (!stream) return VE_INVALID_PARAMETER;
  std::vector<uint8_t> blob;
  if (VError err = SaveToBlob(blob); err != VE_OK) return err;
  return stream->PutData(blob.data(), blob.size());
}

VError VPicture::ReadFromStream(VStream* stream, sLONG) {
  if (!stream) return VE_INVALID_PARAMETER;
  std::vector<uint8_t> blob(kBlobHeader);
  if (VError err = stream->GetData(blob.data(), kBlobHeader); err != VE_OK) return err;
  if (std::memcmp(blob.data(), kBlobMagic, 4) != 0) return VE_STREAM_BAD_DATA;
  const uLONG n = uLONG(blob[8]) << 24 | uLONG(blob[9]) << 16 | uLONG(blob[10]) << 8 | blob[11];
  if (n > 0x7FFFFFFF - kBlobHeader) return VE_STREAM_BAD_DATA;
  // Read in slices, so that a size that lies costs no more memory than the stream holds.
  constexpr VSize kSlice = 1 << 20;
  for (VSize done = 0; done < n;) {
    const VSize part = std::min<VSize>(kSlice, n - done);
    blob.resize(kBlobHeader + done + part);
    if (VError err = stream->GetData(blob.data() + kBlobHeader + done, part); err != VE_OK) return err;
    done += part;
  }
  return ReadFromBlob(blob.data(), blob.size());
}

}  // namespace nexa
