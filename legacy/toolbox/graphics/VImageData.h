#pragma once
// Pictures as legacy values (value kind 10): each kind wraps its native handle and streams as
// the kind's bytes behind a size. A QuickDraw picture keeps its 10-byte header (size and frame)
// in the machine's order in memory and big-endian everywhere else. The picture shape carries a
// value to the painter.
#include "legacy/toolbox/core/VValue.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "platform/win32/gdi/Gdi.h"

namespace oldbox {

class VFile;
class VResourceFile;
class VStream;

// The tag of a value's stream form with its kinds ('VVAL').
constexpr uLONG kValueStreamTag = 0x5656414C;

class VImageData : public VValueSingle {
 public:
  // The stream form: the size, then the kind's bytes; with 'VVAL' first the value kind and the
  // picture kind. A size past the bytes the stream holds reads nothing (end of data).
  sLONG ReadFromStream(VStream* stream, uLONG tag) override;
  sLONG WriteToStream(VStream* stream, uLONG tag) override;
  bool IsSingle() const override { return false; }
  sLONG GetValueKind() const override { return 10; }
  // Pictures do not compare.
  sLONG CompareTo(const VValue&, bool, sLONG = -1) const override { return -1000; }

  virtual sLONG GetPictureKind() const = 0;
  virtual bool HasData() const = 0;
  // Both from the size by default.
  virtual sLONG GetWidth() const;
  virtual sLONG GetHeight() const;
  virtual void GetSize(sLONG& width, sLONG& height) const = 0;
  // The kind's native handle (a memory handle, a metafile), not transferred.
  virtual void* GetHandle() const = 0;
  virtual void* DetachHandle() = 0;
  virtual void SetHandle(void* handle, bool owns) = 0;
  virtual void FromBlock(const void* data, sLONG length) = 0;
  virtual void FromPicture(const VImageData& picture) = 0;
  virtual void FromFile(VFile& file) = 0;
  virtual void WriteHex(VStream* stream) = 0;
  virtual void ReadHex(VStream* stream, UniChar terminator, sLONG headerFlag) = 0;
  virtual sLONG GetDataSize() const = 0;
  void SetError(sLONG code) {
    if (fFirstError == 0) fFirstError = code;
    if (code != 0) fLastError = code;
  }
  sLONG GetFirstError() const { return fFirstError; }
  sLONG GetLastError() const { return fLastError; }

 private:
  sLONG fFirstError = 0, fLastError = 0;
};

// A QuickDraw picture in a memory handle.
class VPictData : public VImageData {
 public:
  VPictData() = default;
  VPictData(const void* data, sLONG length) { FromBlock(data, length); }
  explicit VPictData(const VImageData& picture) { FromPicture(picture); }
  VPictData(const VPictData& other);
  VPictData(VHandle handle, bool owns) : fHandle(handle), fOwns(owns) {}
  ~VPictData() override;
  VPictData& operator=(const VPictData&) = delete;

  sLONG ReadFromStream(VStream* stream, uLONG tag) override;
  sLONG WriteToStream(VStream* stream, uLONG tag) override;
  VValue* Clone() const override { return new (std::nothrow) VPictData(*this); }
  sLONG GetPictureKind() const override { return 1; }
  bool HasData() const override { return fHandle != nullptr; }
  // From the frame in the header: 0 without a picture or with one shorter than its header.
  void GetSize(sLONG& width, sLONG& height) const override;
  void* GetHandle() const override { return fHandle; }
  void* DetachHandle() override;
  void SetHandle(void* handle, bool owns) override;
  // A copy of the bytes, whose header the caller gives in the machine's order.
  void FromBlock(const void* data, sLONG length) override;
  // Of a QuickDraw picture, a copy; of other kinds nothing (no conversion on this platform).
  void FromPicture(const VImageData& picture) override;
  // A PNG, JPEG, GIF, BMP or picture file through the picture services (ImportPictureFile):
  // error 600 for a file that cannot be read as one, 100 when memory runs out.
  void FromFile(VFile& file) override;
  void WriteHex(VStream* stream) override;
  void ReadHex(VStream* stream, UniChar terminator, sLONG headerFlag) override;
  sLONG GetDataSize() const override;

  void ReleasePicture();
  // The rendition the painter draws, owned by the picture from then on.
  void SetCachedRendition(VImageData* rendition);
  VImageData* GetCachedRendition() const { return fRendition; }
  bool OwnsHandle() const { return fOwns; }

 private:
  // The first five 16-bit words of the handle between the machine's and the big-endian order.
  void SwapHeader();

  VHandle fHandle = nullptr;
  bool fOwns = false;
  VImageData* fRendition = nullptr;
};

// An enhanced metafile.
class VEmfData : public VImageData {
 public:
  VEmfData() = default;
  VEmfData(win32::HENHMETAFILE metafile, bool owns) : fMetafile(metafile), fOwns(owns) {}
  VEmfData(const void* data, sLONG size) { FromBlock(data, size); }
  VEmfData(const VEmfData& other);
  explicit VEmfData(const VImageData& picture) { FromPicture(picture); }
  ~VEmfData() override { ReleaseMetafile(); }
  VEmfData& operator=(const VEmfData&) = delete;

  sLONG ReadFromStream(VStream* stream, uLONG tag) override;
  sLONG WriteToStream(VStream* stream, uLONG tag) override;
  VValue* Clone() const override { return new (std::nothrow) VEmfData(*this); }
  sLONG GetPictureKind() const override { return 2; }
  bool HasData() const override { return fMetafile != nullptr; }
  // The frame in screen pixels, to the next whole pixel.
  void GetSize(sLONG& width, sLONG& height) const override;
  void* GetHandle() const override { return fMetafile; }
  void* DetachHandle() override;
  void SetHandle(void* handle, bool owns) override;
  void FromBlock(const void* data, sLONG size) override;
  // Of an enhanced metafile, a copy; of other kinds nothing.
  void FromPicture(const VImageData& picture) override;
  void FromFile(VFile&) override { ReleaseMetafile(); }
  void WriteHex(VStream* stream) override;
  void ReadHex(VStream*, UniChar, sLONG) override {}
  sLONG GetDataSize() const override;

  void ReleaseMetafile();
  // The metafile as Windows metafile bits, in the hexadecimal form.
  void WriteWmfHex(VStream* stream);
  void FromWinMetafileBits(const void* bits, sLONG size, sLONG xExtent, sLONG yExtent);
  bool OwnsMetafile() const { return fOwns; }

 private:
  win32::HENHMETAFILE fMetafile = nullptr;
  bool fOwns = false;
};

// A picture value whose bytes are not its own to set: loading, hexadecimal forms and data size
// do nothing.
class VImageDataWithoutBytes : public VImageData {
 public:
  void SetHandle(void*, bool) override {}
  void FromBlock(const void*, sLONG) override {}
  void FromPicture(const VImageData&) override {}
  void FromFile(VFile&) override {}
  void WriteHex(VStream*) override {}
  void ReadHex(VStream*, UniChar, sLONG) override {}
  sLONG GetDataSize() const override { return 0; }
};

// A Windows metafile made from a QuickDraw picture by the host, for callers of the older format:
// it gives its bits in the hexadecimal form and does little else.
class VWmfData : public VImageDataWithoutBytes {
 public:
  VWmfData() = default;
  explicit VWmfData(const VImageData& picture);
  ~VWmfData() override;
  VWmfData(const VWmfData&) = delete;
  VWmfData& operator=(const VWmfData&) = delete;
  VValue* Clone() const override { return nullptr; }
  void WriteHex(VStream* stream) override;
  bool HasMetafile() const { return fMetafile != nullptr; }
  sLONG GetPictureKind() const override { return 3; }
  bool HasData() const override { return true; }
  sLONG GetWidth() const override { return 0; }
  sLONG GetHeight() const override { return 0; }
  void GetSize(sLONG& width, sLONG& height) const override { width = height = 0; }
  void* GetHandle() const override { return nullptr; }
  void* DetachHandle() override { return nullptr; }

 private:
  win32::HMETAFILE fMetafile = nullptr;
};

// A shape that carries a picture value to the painter.
class VPicture : public VShape {
 public:
  // An empty value of the kind loaded with the bytes.
  VPicture(const void* data, sLONG length, sLONG pictureKind);
  // Adopts the value (may be null).
  explicit VPicture(VImageData* picture);
  // The 'PICT' resource, by name when one is given, else by id.
  VPicture(VResourceFile* file, sWORD id, const VString* name);
  ~VPicture() override { delete fPicture; }
  VPicture(const VPicture&) = delete;
  VPicture& operator=(const VPicture&) = delete;

  VImageData* GetPictureData() const { return fPicture; }
  sWORD GetDrawMode() const { return fDrawMode; }
  void SetDrawMode(sWORD mode) { fDrawMode = mode; }
  sWORD GetDrawFlags() const { return fDrawFlags; }
  void SetDrawFlags(sWORD flags) { fDrawFlags = flags; }

 private:
  void SizeFromPicture();

  VImageData* fPicture = nullptr;
  sWORD fDrawMode = 1;
  sWORD fDrawFlags = 0;
};

}  // namespace oldbox
