#pragma once
// A picture codec: the kinds of data it claims (file extensions, MIME types, Mac file types),
// how it recognises its data, how it makes picture data from bytes and, for encoders, bytes
// from a picture. Codecs live in the codec factory (VPictureCodecFactory).
//
// Identifiers: a codec answers to each of its extensions (with or without the dot, any case),
// its MIME types and its display name. Its default identifier is its first extension with a
// dot (".png"), the name the language lists and picture data report.
//
// Decoders never trust a size in the data: dimensions are checked against the layer's limit
// before any pixel is allocated, lengths against the bytes there are, and every failure is an
// error (PictorErrors.h), never a crash.
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/PictorTypes.h"

namespace nexa {

class VDrawSurface;
class VFile;
class VPicture;
class VPictureData;
class VPictureDataProvider;
class VPictureDrawSettings_Base;
class VValueBag;

// Default identifiers of the built-in codecs.
constexpr const char* sCodec_png = ".png";
constexpr const char* sCodec_jpg = ".jpg";
constexpr const char* sCodec_gif = ".gif";
constexpr const char* sCodec_bmp = ".bmp";
constexpr const char* sCodec_svg = ".svg";
constexpr const char* sCodec_pict = ".pict";   // QuickDraw pictures
constexpr const char* sCodec_qpct = ".pic";    // the program's own picture form (VPicture's blob)
constexpr const char* sCodec_qzmeta = ".qzmeta";  // pictures combined side by side or stacked
constexpr const char* sCodec_blob = ".blob";   // bytes kept as they are, never drawn

class VPictureCodec : public VRefCountable {
 public:
  const VString& GetDisplayName() const { return fDisplayName; }
  void SetDisplayName(const VString& name) { fDisplayName = name; }
  void AppendExtension(const VString& extension);  // with or without the dot
  void AppendMimeType(const VString& mimeType);
  void AppendMacType(OsType type);
  const std::vector<VString>& GetExtensions() const { return fExtensions; }  // without dots, lower case
  const std::vector<VString>& GetMimeTypes() const { return fMimeTypes; }
  const std::vector<OsType>& GetMacTypes() const { return fMacTypes; }
  sLONG CountExtensions() const { return sLONG(fExtensions.size()); }
  sLONG CountMimeTypes() const { return sLONG(fMimeTypes.size()); }

  VString GetDefaultIdentifier() const;
  bool CheckIdentifier(const VString& identifier) const;
  bool CheckExtension(const VString& extension) const;
  bool CheckMimeType(const VString& mimeType) const;
  bool CheckMacType(OsType type) const;

  // Whether the codec can tell its data from the bytes alone, and whether these are.
  virtual bool CanValidateData() const { return true; }
  virtual bool ValidateData(const uBYTE* data, VSize size) const = 0;
  bool ValidateData(const VPictureDataProvider& provider) const;

  bool IsEncoder() const { return fEncoder; }
  // Private codecs hold data the program keeps for itself; they are not offered to the user.
  bool IsPrivateCodec() const { return fPrivate; }
  // Codecs added from outside at run time (the legacy media services' decoders).
  bool IsPlugInCodec() const { return fPlugIn; }
  void SetPlugInCodec(bool plugIn) { fPlugIn = plugIn; }

  // New picture data over the bytes, decoded when first used; null when the codec cannot.
  virtual VPictureData* CreatePictDataFromDataProvider(VPictureDataProvider* provider) const = 0;
  // The same over bytes held in memory (taken).
  VPictureData* CreatePictDataFromBytes(std::vector<uBYTE>&& bytes) const;

  // Encodes picture data (drawn through the draw settings' matrix when given). Settings bag
  // attribute "quality": a real from 0 to 1 (JPEG); "fast": a boolean, quicker to make and larger
  // (PNG).
  virtual VError Encode(const VPictureData& data, const VValueBag* settings, std::vector<uBYTE>& out,
                        const VPictureDrawSettings_Base* drawSettings = nullptr) const;
  // A picture: its own bytes when it holds data of this codec and no matrix, else its display
  // data encoded.
  virtual VError Encode(const VPicture& picture, const VValueBag* settings, std::vector<uBYTE>& out) const;
  // Into a file, replaced atomically.
  VError EncodeToFile(const VPicture& picture, const VValueBag* settings, const VFile& file) const;

 protected:
  VPictureCodec(const char* displayName, std::initializer_list<const char*> extensions,
                std::initializer_list<const char*> mimeTypes, bool encoder, bool isPrivate = false);
  ~VPictureCodec() override = default;

 private:
  VString fDisplayName;
  std::vector<VString> fExtensions;
  std::vector<VString> fMimeTypes;
  std::vector<OsType> fMacTypes;
  bool fEncoder;
  bool fPrivate;
  bool fPlugIn = false;
};

// Codecs of pixel formats: they decode into a surface and encode a surface.
class VPictureCodec_Bitmap : public VPictureCodec {
 public:
  VPictureData* CreatePictDataFromDataProvider(VPictureDataProvider* provider) const override;
  VError Encode(const VPictureData& data, const VValueBag* settings, std::vector<uBYTE>& out,
                const VPictureDrawSettings_Base* drawSettings = nullptr) const override;

  // The pixels of the bytes, through VPictureData_Bitmap::AllocateSurface.
  virtual VError DecodeBitmap(const uBYTE* data, VSize size, VRefPtr<VDrawSurface>& out) const = 0;
  virtual VError EncodeBitmap(const VDrawSurface& pixels, const VValueBag* settings, std::vector<uBYTE>& out) const = 0;

 protected:
  using VPictureCodec::VPictureCodec;
};

}  // namespace nexa
