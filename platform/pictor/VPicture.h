#pragma once
// A picture value: one or more encodings of the same image (picture data, one per codec: a PNG
// and a JPEG of it, say), the picture's own draw settings (its matrix, opacity, transparent
// colour, the legacy end record) and the name of the file it came from. Pictures are not
// reference counted: each holder owns its own object; copies share the encodings, which are
// immutable and decoded once, when first drawn or measured.
//
// Stored form (SaveToBlob): "VPic", a kind byte, three zero bytes, a big-endian 32-bit size and
// the payload.
// - kind 1 (Native) or 2 (MacPict): one encoding, its bytes as they are, with default settings
//   and no file name. Every picture that fits this form is written in it.
// - kind 3 (Container): the program's own container: big-endian 16-bit version (1), 16-bit
//   encoding count, 32-bit settings length and the settings (VPictureDrawSettings_Base::ToBytes),
//   32-bit length and the file name in UTF-8, then each encoding: kind byte (1 or 2), identifier
//   length byte and the identifier in ASCII (".png"), 32-bit length and the bytes.
// The same bytes are the ".pic" file format.
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/fundus/VValue.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VPictureDrawSettings.h"

namespace nexa {

class VBlob;
class VColor;
class VFile;
class VGraphicContext;
class VPictureData;
class VMacHandleAllocatorBase;
class VPictureQDBridgeBase;

class VPicture : public VValue {
 public:
  enum class DataKind : uint8_t { None, Native, MacPict, Container };

  VPicture();
  VPicture(const VPicture& other);
  VPicture& operator=(const VPicture& other);
  explicit VPicture(const VPictureData* data);  // one encoding (retained)
  ~VPicture() override;

  ValueKind GetValueKind() const override { return VK_IMAGE; }
  VValue* Clone() const override { return new VPicture(*this); }
  // The stored form, preceded by nothing: the reader knows its size from the header.
  VError WriteToStream(VStream* stream, sLONG param = 0) const override;
  VError ReadFromStream(VStream* stream, sLONG param = 0) override;

  // Takes over another picture's encodings (shared), settings and file name; with
  // keepSettings the receiver keeps its own settings.
  void FromVPicture_Retain(const VPicture& source, bool keepSettings = false, bool keepCache = false);
  // A Macintosh PICT from its bytes.
  void FromPtr(const void* data, VSize size);
  // An encoding from its bytes, kept as they are (an image file's content, a PICT).
  void FromData(const void* data, VSize size, DataKind kind = DataKind::Native);
  // Legacy handles: the stored form, an image file's bytes or, failing both, a PICT.
  void FromMacHandle(const void* data, VSize size, bool ignored1 = true, bool ignored2 = false);
  void FromMacPicHandle(const void* pict, VSize size, bool ignored = true);
  void FromVPictureData(const VPictureData* data);
  // A copy of a BLOB's bytes kept as one encoding that is never decoded nor drawn (a picture
  // variable holding a BLOB); an empty BLOB gives an empty picture.
  void EncapsulateBlob(const VBlob& blob);
  // A file: the stored form of ".pic" files, else one encoding of the file's bytes; the source
  // file name becomes the file's name. An error, and an empty picture, when the file cannot be
  // read or no codec knows it.
  VError FromVFile(const VFile& file, bool keepReference = false);
  void Clear();

  bool IsEmpty() const { return fDatas.empty(); }
  bool IsPictEmpty() const { return IsEmpty(); }
  // The current encoding's kind and bytes (the first one unless another was selected).
  DataKind GetDataKind() const;
  VSize GetDataSize() const { return GetData().size(); }
  const std::vector<uint8_t>& GetData() const;
  bool IsSamePictData(const VPicture* other) const;

  // Encodings.
  sLONG CountPictData() const { return sLONG(fDatas.size()); }
  VPictureData* RetainNthPictData(sLONG index) const;  // 1-based
  VPictureData* RetainPictDataByIdentifier(const VString& identifier) const;
  // The encoding drawn on screen and on paper: the current one when it draws, else the first
  // that does; null when none does.
  VPictureData* RetainPictDataForDisplay() const;
  VPictureData* RetainPictDataForPrinting() const { return RetainPictDataForDisplay(); }
  // Adds an encoding (retained), replacing one of the same identifier when asked; it becomes
  // the current one.
  void AppendPictData(VPictureData* data, bool replaceSameIdentifier = true);
  bool SelectPictureDataByExtension(const VString& extension, bool ignored1 = true, bool ignored2 = false);
  bool HasPictDataOfExtension(const VString& extension) const;

  // Size of the display data through the picture's matrix, whole units; 0 when nothing draws.
  sLONG GetWidth(bool ignored = false) const;
  sLONG GetHeight(bool ignored = false) const;
  VRect GetBounds() const;
  void GetCoords(VRect& out) const { out = GetBounds(); }

  // The picture's own settings.
  VPictureDrawSettings_Base& GetSettings() { return fSettings; }
  const VPictureDrawSettings_Base& GetSettings() const { return fSettings; }
  void ResetMatrix() { fSettings.GetPictureMatrix().MakeIdentity(); }
  void MultiplyMatrix(const VAffineTransform& transform, sLONG order = kAffinePrepend);
  void Translate(GReal dx, GReal dy);
  sLONG GetPicEnd_PosX() const { return fSettings.GetPicEndPosX(); }
  sLONG GetPicEnd_PosY() const { return fSettings.GetPicEndPosY(); }
  sWORD GetPicEnd_TransfertMode() const { return fSettings.GetPicEndTransferMode(); }
  void SetPicEndPos(sLONG x, sLONG y) { fSettings.SetPicEndPos(x, y); }
  void OffsetPicEndPos(sLONG dx, sLONG dy) { fSettings.SetPicEndPos(GetPicEnd_PosX() + dx, GetPicEnd_PosY() + dy); }

  const VString& GetSourceFileName() const { return fSourceFileName; }
  void SetSourceFileName(const VString& name) { fSourceFileName = name; }
  // Keywords of the picture's metadata: none are read here.
  void GetKeywords(VString& out) const { out.Clear(); }

  // Drawing and derived pictures.
  VError Draw(VGraphicContext* context, const VRect& rect, const VPictureDrawSettings_Base* settings = nullptr) const;
  // A new picture of width x height pixels: the background, then this picture drawn with the
  // scale mode (PictureMosaic). Null for an empty picture or a bad size.
  VPicture* BuildThumbnail(sLONG width, sLONG height, sWORD mode, bool ignored, const VColor& background) const;
  VPicture* CreateGrayPicture() const;  // null when nothing draws

  // The legacy PICT of the picture: its own PICT encoding, else one the compatibility layer
  // makes. False when there is none.
  bool GetPicHandle(std::vector<uBYTE>& outPict) const;
  static void InitQDBridge(VPictureQDBridgeBase* bridge);  // not owned
  static VPictureQDBridgeBase* GetQDBridge();
  // The legacy layer's handle allocator, given once at start-up (not owned).
  static void Init(VMacHandleAllocatorBase* allocator);
  static VMacHandleAllocatorBase* GetMacAllocator();

  VError SaveToBlob(std::vector<uint8_t>& out) const;
  static bool IsVPictureData(const void* data, VSize size);
  VError ReadFromBlob(const void* data, VSize size);

 private:
  void SetSingle(VPictureData* data);

  std::vector<VPictureData*> fDatas;  // retained
  sLONG fCurrent = 0;                 // 0-based
  VPictureDrawSettings_Base fSettings;
  VString fSourceFileName;
};

}  // namespace nexa
