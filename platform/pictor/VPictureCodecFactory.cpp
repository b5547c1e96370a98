#include "platform/pictor/VPictureCodecFactory.h"

#include <algorithm>

#include "platform/fundus/VFile.h"
#include "platform/pictor/PictorCodecs.h"
#include "platform/pictor/PictorErrors.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureDataProvider.h"

namespace nexa {

namespace {
bool MatchIdentifier(const VPictureCodec& c, const VString& key) { return c.CheckIdentifier(key); }
bool MatchExtension(const VPictureCodec& c, const VString& key) { return c.CheckExtension(key); }
bool MatchMimeType(const VPictureCodec& c, const VString& key) { return c.CheckMimeType(key); }
}  // namespace

VPictureCodecFactory::VPictureCodecFactory() {
  // Order matters for detection by bytes: the formats with exact signatures first.
  fCodecs = {NewNativeCodec(), NewMetaCodec(), NewPNGCodec(), NewJPEGCodec(), NewGIFCodec(),
             NewBMPCodec(),    NewSVGCodec(),  NewPICTCodec(), NewBlobCodec()};
}

VPictureCodecFactory::~VPictureCodecFactory() {
  for (VPictureCodec* c : fCodecs) c->Release();
}

VPictureCodecFactory* VPictureCodecFactory::RetainFactory() {
  // Made once, never destroyed: codecs are referenced by picture data until the very end.
  static VPictureCodecFactory* factory = new VPictureCodecFactory;
  factory->Retain();
  return factory;
}

VPictureCodec* VPictureCodecFactory::RetainDecoder(const uBYTE* data, VSize size) const {
  if (!data || !size) return nullptr;
  std::lock_guard<std::mutex> lock(fMutex);
  for (VPictureCodec* c : fCodecs)
    if (c->CanValidateData() && c->ValidateData(data, size)) {
      c->Retain();
      return c;
    }
  return nullptr;
}

VPictureCodec* VPictureCodecFactory::RetainDecoder(const VPictureDataProvider& provider) const {
  return RetainDecoder(provider.GetDataPtr(), provider.GetDataSize());
}

VPictureCodec* VPictureCodecFactory::RetainDecoder(const VFile& file, bool checkData) const {
  VString extension;
  file.GetExtension(extension);
  if (checkData) {
    std::vector<uBYTE> bytes;
    if (file.GetContent(bytes) != VE_OK) return nullptr;
    if (VPictureCodec* c = RetainDecoder(bytes.data(), bytes.size())) return c;
    VPictureCodec* byExtension = RetainDecoderForExtension(extension);
    // An extension alone vouches only for codecs that cannot tell their data.
    if (byExtension && byExtension->CanValidateData()) {
      byExtension->Release();
      return nullptr;
    }
    return byExtension;
  }
  return RetainDecoderForExtension(extension);
}

VPictureCodec* VPictureCodecFactory::Find(bool (*match)(const VPictureCodec&, const VString&), const VString& key,
                                          bool encoderOnly) const {
  std::lock_guard<std::mutex> lock(fMutex);
  for (VPictureCodec* c : fCodecs)
    if ((!encoderOnly || c->IsEncoder()) && match(*c, key)) {
      c->Retain();
      return c;
    }
  return nullptr;
}

VPictureCodec* VPictureCodecFactory::RetainDecoderByIdentifier(const VString& id) const { return Find(MatchIdentifier, id, false); }
VPictureCodec* VPictureCodecFactory::RetainDecoderForExtension(const VString& e) const { return Find(MatchExtension, e, false); }
VPictureCodec* VPictureCodecFactory::RetainDecoderForMimeType(const VString& m) const { return Find(MatchMimeType, m, false); }
VPictureCodec* VPictureCodecFactory::RetainEncoderByIdentifier(const VString& id) const { return Find(MatchIdentifier, id, true); }
VPictureCodec* VPictureCodecFactory::RetainEncoderForExtension(const VString& e) const { return Find(MatchExtension, e, true); }

VPictureData* VPictureCodecFactory::CreatePictureData(VPictureDataProvider* provider) const {
  if (!provider || provider->GetDataSize() == 0) return nullptr;
  VRefPtr<VPictureCodec> codec = VRefPtr<VPictureCodec>::Adopt(RetainDecoder(*provider));
  if (!codec && !provider->GetFilePath().IsEmpty()) {
    VString extension;
    provider->GetFilePath().GetExtension(extension);
    codec = VRefPtr<VPictureCodec>::Adopt(RetainDecoderForExtension(extension));
    if (codec && codec->CanValidateData()) codec = nullptr;  // its bytes would have said so
  }
  return codec ? codec->CreatePictDataFromDataProvider(provider) : nullptr;
}

VPictureData* VPictureCodecFactory::CreatePictureData(std::vector<uBYTE>&& bytes) const {
  VRefPtr<VPictureDataProvider> provider = VRefPtr<VPictureDataProvider>::Adopt(VPictureDataProvider::Create(std::move(bytes)));
  return CreatePictureData(provider.Get());
}

bool VPictureCodecFactory::CheckData(const VFile& file) const {
  VRefPtr<VPictureCodec> c = VRefPtr<VPictureCodec>::Adopt(RetainDecoder(file, true));
  return c && !c->IsPrivateCodec();
}

void VPictureCodecFactory::GetCodecList(std::vector<VRefPtr<VPictureCodec>>& out, bool withPrivate) const {
  out.clear();
  std::lock_guard<std::mutex> lock(fMutex);
  for (VPictureCodec* c : fCodecs)
    if (withPrivate || !c->IsPrivateCodec()) out.emplace_back(c);
}

void VPictureCodecFactory::BuildGetFileFilter(std::vector<VString>& out) const {
  out.clear();
  std::lock_guard<std::mutex> lock(fMutex);
  for (VPictureCodec* c : fCodecs)
    if (!c->IsPrivateCodec())
      for (const VString& e : c->GetExtensions()) out.push_back(e);
}

void VPictureCodecFactory::BuildPutFileFilter(std::vector<VString>& out, const VPictureCodec* only) const {
  out.clear();
  std::lock_guard<std::mutex> lock(fMutex);
  for (VPictureCodec* c : fCodecs)
    if ((only ? c == only : c->IsEncoder() && !c->IsPrivateCodec()))
      for (const VString& e : c->GetExtensions()) out.push_back(e);
}

VError VPictureCodecFactory::Encode(const VPicture& picture, const VString& identifier, std::vector<uBYTE>& out,
                                    const VValueBag* settings) const {
  VRefPtr<VPictureCodec> encoder = VRefPtr<VPictureCodec>::Adopt(RetainEncoderByIdentifier(identifier));
  if (!encoder) return PictorFail(kPictorErr_NoEncoder, "no encoder for that identifier");
  return encoder->Encode(picture, settings, out);
}

VError VPictureCodecFactory::Encode(const VPicture& picture, const VString& identifier, const VFile& file,
                                    const VValueBag* settings) const {
  VRefPtr<VPictureCodec> encoder = VRefPtr<VPictureCodec>::Adopt(RetainEncoderByIdentifier(identifier));
  if (!encoder) return PictorFail(kPictorErr_NoEncoder, "no encoder for that identifier");
  return encoder->EncodeToFile(picture, settings, file);
}

VError VPictureCodecFactory::Encode(const VPicture& picture, const VString& identifier, VPicture& ioResult,
                                    const VValueBag* settings) const {
  VRefPtr<VPictureCodec> encoder = VRefPtr<VPictureCodec>::Adopt(RetainEncoderByIdentifier(identifier));
  if (!encoder) return PictorFail(kPictorErr_NoEncoder, "no encoder for that identifier");
  std::vector<uBYTE> bytes;
  if (VError err = encoder->Encode(picture, settings, bytes); err != VE_OK) return err;
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(encoder->CreatePictDataFromBytes(std::move(bytes)));
  if (!data) return PictorFail(kPictorErr_Encode, "the encoded data cannot be read back");
  if (&ioResult != &picture) ioResult.FromVPicture_Retain(picture);
  ioResult.AppendPictData(data.Get(), true);
  return VE_OK;
}

void VPictureCodecFactory::RegisterQuicktimeDecoder(VPictureCodec* codec) {
  if (!codec) return;
  codec->SetPlugInCodec(true);
  codec->Retain();
  std::lock_guard<std::mutex> lock(fMutex);
  // Before the BLOB codec, which claims nothing by its bytes anyway, and after the built-ins.
  fCodecs.insert(fCodecs.end() - 1, codec);
}

void VPictureCodecFactory::UnRegisterQuicktimeDecoder() {
  std::vector<VPictureCodec*> removed;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    auto it = std::stable_partition(fCodecs.begin(), fCodecs.end(), [](VPictureCodec* c) { return !c->IsPlugInCodec(); });
    removed.assign(it, fCodecs.end());
    fCodecs.erase(it, fCodecs.end());
  }
  for (VPictureCodec* c : removed) c->Release();
}

VPictureCodec* VPictureCodecFactory::RetainUnknownDataCodec(const VString& identifier) {
  if (VPictureCodec* known = RetainDecoderByIdentifier(identifier)) return known;
  VPictureCodec* codec = NewUnknownDataCodec(identifier.ToUTF8().c_str());
  std::lock_guard<std::mutex> lock(fMutex);
  fCodecs.push_back(codec);
  codec->Retain();
  return codec;
}

}  // namespace nexa
