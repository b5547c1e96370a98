#pragma once
// The picture codec factory: every codec the program knows, found by the bytes of a picture,
// by identifier, extension or MIME type. Built-in: PNG, JPEG, GIF, BMP, SVG, QuickDraw pictures
// (kept, drawn through the compatibility layer), the program's own picture form (".pic"), meta
// pictures (".qzmeta") and BLOBs. One factory for the process, reached through
// VPictureCodecFactoryRef.
#include <mutex>
#include <vector>

#include "platform/pictor/VPictureCodec.h"

namespace nexa {

class VFile;
class VPicture;

class VPictureCodecFactory : public VRefCountable {
 public:
  static VPictureCodecFactory* RetainFactory();

  // Retained codecs, or null.
  VPictureCodec* RetainDecoder(const uBYTE* data, VSize size) const;  // by the bytes
  VPictureCodec* RetainDecoder(const VPictureDataProvider& provider) const;
  // By the file's bytes when checkData (its extension when they say nothing), else by its
  // extension.
  VPictureCodec* RetainDecoder(const VFile& file, bool checkData = true) const;
  VPictureCodec* RetainDecoderByIdentifier(const VString& identifier) const;
  VPictureCodec* RetainDecoderForExtension(const VString& extension) const;
  VPictureCodec* RetainDecoderForMimeType(const VString& mimeType) const;
  VPictureCodec* RetainEncoderByIdentifier(const VString& identifier) const;
  VPictureCodec* RetainEncoderForExtension(const VString& extension) const;

  // Picture data over the bytes (decoded when first used): the codec the bytes show, else the
  // one of the provider's file extension; null when none claims them.
  VPictureData* CreatePictureData(VPictureDataProvider* provider) const;
  VPictureData* CreatePictureData(std::vector<uBYTE>&& bytes) const;
  bool CheckData(const VFile& file) const;  // some decoder reads the file

  // The codecs in their order; withPrivate adds the program's private codecs.
  void GetCodecList(std::vector<VRefPtr<VPictureCodec>>& out, bool withPrivate = false) const;
  // The extensions the open and save dialogs offer (readable / writable kinds).
  void BuildGetFileFilter(std::vector<VString>& outExtensions) const;
  void BuildPutFileFilter(std::vector<VString>& outExtensions, const VPictureCodec* only = nullptr) const;

  // Encodes a picture with the encoder of an identifier: into bytes, into a file (replaced
  // atomically), or as a new encoding of a picture (replacing one of the same identifier).
  VError Encode(const VPicture& picture, const VString& identifier, std::vector<uBYTE>& out,
                const VValueBag* settings = nullptr) const;
  VError Encode(const VPicture& picture, const VString& identifier, const VFile& file,
                const VValueBag* settings = nullptr) const;
  VError Encode(const VPicture& picture, const VString& identifier, VPicture& ioResult,
                const VValueBag* settings = nullptr) const;

  // Codecs added at run time: a plug-in decoder (retained), removed all at once; a codec that
  // keeps data of an identifier no codec knows, as BLOBs are kept.
  void RegisterQuicktimeDecoder(VPictureCodec* codec);
  void UnRegisterQuicktimeDecoder();
  VPictureCodec* RetainUnknownDataCodec(const VString& identifier);

 private:
  VPictureCodecFactory();
  ~VPictureCodecFactory() override;
  VPictureCodec* Find(bool (*match)(const VPictureCodec&, const VString&), const VString& key, bool encoderOnly) const;

  mutable std::mutex fMutex;
  std::vector<VPictureCodec*> fCodecs;  // retained
};

// Access to the factory for the life of a scope: VPictureCodecFactoryRef f; f->Retain...
class VPictureCodecFactoryRef {
 public:
  VPictureCodecFactoryRef() : fFactory(VRefPtr<VPictureCodecFactory>::Adopt(VPictureCodecFactory::RetainFactory())) {}
  VPictureCodecFactory* operator->() const { return fFactory.Get(); }
  VPictureCodecFactory& operator*() const { return *fFactory; }

 private:
  VRefPtr<VPictureCodecFactory> fFactory;
};

}  // namespace nexa
