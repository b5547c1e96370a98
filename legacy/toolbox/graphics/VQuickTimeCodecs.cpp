#include "legacy/toolbox/graphics/VQuickTimeCodecs.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "legacy/toolbox/graphics/VPictPixels.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/graphics/VPictBytes.h"
#include "legacy/toolbox/graphics/VPictParser.h"
#include "legacy/toolbox/streams/VStream.h"
#include "legacy/toolbox/system/VQuickTimeBridge.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"

namespace oldbox {

namespace {

constexpr uLONG kQtPictType = MakeFourCharCode('P', 'I', 'C', 'T');
constexpr sLONG kQtOutOfMemory = -108;
constexpr sLONG kQtCannotImport = -8960;  // any QuickTime failure other than memory
// Opcode data past this is consumed without being kept.
constexpr sLONG kMaxKeptOpcodeData = 64 * 1024 * 1024;

// The drawing layer's bitmap codec of a Mac file type; null when none.
nexa::VRefPtr<nexa::VPictureCodec> CodecOfType(uLONG type, bool encoder) {
  std::vector<nexa::VRefPtr<nexa::VPictureCodec>> codecs;
  nexa::VPictureCodecFactoryRef()->GetCodecList(codecs);
  for (auto& codec : codecs)
    if (codec->CheckMacType(type) && (!encoder || codec->IsEncoder()) &&
        dynamic_cast<const nexa::VPictureCodec_Bitmap*>(codec.Get()))
      return codec;
  return nullptr;
}

const nexa::VPictureCodec_Bitmap* AsBitmapCodec(const nexa::VRefPtr<nexa::VPictureCodec>& codec) {
  return dynamic_cast<const nexa::VPictureCodec_Bitmap*>(codec.Get());
}

// The size word and frame between the machine's order and big-endian.
void QtSwapHeader(uBYTE* pict, size_t size) {
  if (std::endian::native == std::endian::big) return;
  for (size_t i = 0; i + 1 < std::min<size_t>(size, 10); i += 2) std::swap(pict[i], pict[i + 1]);
}

QTHandle HandleOf(const std::vector<uBYTE>& bytes) { return NewQuickTimeHandleFrom(bytes.data(), sLONG(bytes.size())); }

bool FillHandle(QTHandle h, const std::vector<uBYTE>& bytes) {
  if (!ResizeQuickTimeHandle(h, sLONG(bytes.size()))) return false;
  if (!bytes.empty()) std::memcpy(LockQuickTimeHandle(h), bytes.data(), bytes.size());
  UnlockQuickTimeHandle(h);
  return true;
}

// Pixels of a decoded surface, premultiplied, laid over white: what a picture without alpha keeps.
VPictPixels PixelsOverWhite(const nexa::VDrawSurface& surface) {
  VPictPixels p;
  p.width = surface.GetPixelWidth();
  p.height = surface.GetPixelHeight();
  p.bgra.resize(size_t(p.width) * size_t(p.height) * 4);
  const uBYTE* bits = surface.GetPixels();
  const size_t stride = size_t(surface.GetStride());
  for (sLONG y = 0; y < p.height; ++y) {
    const uBYTE* from = bits + size_t(y) * stride;
    uBYTE* to = p.bgra.data() + size_t(y) * size_t(p.width) * 4;
    for (sLONG x = 0; x < p.width; ++x, from += 4, to += 4) {
      const uBYTE white = uBYTE(255 - from[3]);
      for (int c = 0; c < 3; ++c) to[c] = uBYTE(std::min(255, from[c] + white));
      to[3] = 255;
    }
  }
  return p;
}

// The pixels as a big-endian picture.
bool PictOfPixels(const VPictPixels& p, std::vector<uBYTE>& out) {
  if (WritePictFromPixels(p, out) != 0) return false;
  QtSwapHeader(out.data(), out.size());
  return true;
}

bool DecodePixels(const nexa::VPictureCodec_Bitmap& codec, const uBYTE* data, size_t size, VPictPixels& out) {
  if (!codec.ValidateData(data, size)) return false;
  nexa::VRefPtr<nexa::VDrawSurface> surface;
  if (codec.DecodeBitmap(data, size, surface) != nexa::VE_OK || !surface) return false;
  out = PixelsOverWhite(*surface);
  return true;
}

bool EncodePixels(const nexa::VPictureCodec_Bitmap& codec, const VPictPixels& p, std::vector<uBYTE>& out) {
  nexa::VRefPtr<nexa::VDrawSurface> surface =
      nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(p.width, p.height));
  if (!surface) return false;
  uBYTE* bits = surface->GetPixelsForWrite();
  const size_t stride = size_t(surface->GetStride());
  for (sLONG y = 0; y < p.height; ++y)
    std::memcpy(bits + size_t(y) * stride, p.bgra.data() + size_t(y) * size_t(p.width) * 4, size_t(p.width) * 4);
  surface->MarkDirty();
  return codec.EncodeBitmap(*surface, nullptr, out) == nexa::VE_OK;
}

bool PixelsOfHandle(QTHandle picture, VPictPixels& out) {
  const sLONG size = GetQuickTimeHandleSize(picture);
  if (!picture || size <= 0) return false;
  std::vector<uBYTE> bytes(static_cast<size_t>(size));
  std::memcpy(bytes.data(), LockQuickTimeHandle(picture), bytes.size());
  UnlockQuickTimeHandle(picture);
  return ReadPictPixels(bytes.data(), size, out) == 0;
}

// The compressed image's description, from its opcode data: the codec, the size and the data.
struct CompressedImage {
  uLONG codec = 0;
  sLONG width = 0, height = 0;
  const uBYTE* data = nullptr;
  size_t size = 0;
};

uLONG QtBig32(const uBYTE* p) { return uLONG(p[0]) << 24 | uLONG(p[1]) << 16 | uLONG(p[2]) << 8 | p[3]; }
sLONG QtBig16(const uBYTE* p) { return sLONG(sWORD(uWORD(p[0] << 8 | p[1]))); }

// Version, matrix, matte size and rectangle, mode, source rectangle, accuracy, mask size; then the
// matte and the mask, then the image description and its data.
constexpr size_t kCompressedFixedPart = 2 + 36 + 4 + 8 + 2 + 8 + 4 + 4;
constexpr size_t kImageDescriptionSize = 86;

bool FindImage(const std::vector<uBYTE>& d, CompressedImage& out) {
  if (d.size() < kCompressedFixedPart) return false;
  const uLONG matte = QtBig32(&d[38]), mask = QtBig32(&d[64]);
  uint64_t at = kCompressedFixedPart + uint64_t(matte) + mask;
  if (at + kImageDescriptionSize > d.size()) return false;
  const uBYTE* desc = &d[size_t(at)];
  const uLONG descSize = QtBig32(desc), dataSize = QtBig32(desc + 44);
  if (descSize < kImageDescriptionSize || at + descSize > d.size()) return false;
  at += descSize;
  out.codec = QtBig32(desc + 4);
  out.width = QtBig16(desc + 32);
  out.height = QtBig16(desc + 34);
  out.data = d.data() + size_t(at);
  out.size = std::min<uint64_t>(dataSize, d.size() - at);
  return true;
}

// The whole file; false (with 100 when memory runs out) for one that cannot be read, is empty or
// is past 1 GiB (the codecs refuse pictures past 64 M pixels: such a file is not read at all).
bool ReadPictureFileBytes(const std::string& path, std::vector<uBYTE>& bytes, sLONG* outError) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size <= 0 || size > (std::streamoff(1) << 30)) return false;
  in.seekg(0);
  try {
    bytes.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    if (outError) *outError = 100;
    return false;
  }
  return bool(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

}  // namespace

bool WritePictureFileWhole(const std::string& path, const void* data, size_t size) {
  const std::string temporary = path + ".export-tmp";
  bool written = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    written = bool(out.flush());
  }
  // Written whole beside the file, then put in its place: a failure leaves the old file.
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

bool HasPictureCodec(uLONG fileType, bool encoder) { return CodecOfType(fileType, encoder) != nullptr; }

sLONG MapQuickTimeImportError(sLONG result) {
  if (result == 0) return 0;
  return result == kQtOutOfMemory ? 100 : 600;
}

QTHandle QTImportPictureFromMemory(const void* data, sLONG size, uLONG fileType, sLONG* outError) {
  auto fail = [&](sLONG result) -> QTHandle {
    if (outError) *outError = MapQuickTimeImportError(result);
    return nullptr;
  };
  if (outError) *outError = 0;
  if (fileType == 0) return nullptr;
  if (!data || size <= 0) return fail(kQtCannotImport);
  const auto* bytes = static_cast<const uBYTE*>(data);
  std::vector<uBYTE> pict;
  try {
    if (fileType == kQtPictType) {
      VPtrStream stream(bytes, size);
      VPictParser parser(&stream, false);
      const bool whole = parser.Open() == 0 && parser.ReadHeader() == 0;
      parser.Close();
      if (!whole) return fail(kQtCannotImport);
      pict.assign(bytes, bytes + size);
    } else {
      const nexa::VRefPtr<nexa::VPictureCodec> codec = CodecOfType(fileType, false);
      VPictPixels pixels;
      if (!codec || !DecodePixels(*AsBitmapCodec(codec), bytes, size_t(size), pixels) || !PictOfPixels(pixels, pict))
        return fail(kQtCannotImport);
    }
  } catch (const std::bad_alloc&) {
    return fail(kQtOutOfMemory);
  }
  QTHandle h = HandleOf(pict);
  return h ? h : fail(kQtOutOfMemory);
}

VHandle ImportPictureFile(VFile& file, sLONG* outError) {
  if (outError) *outError = 600;
  std::vector<uBYTE> bytes;
  if (!ReadPictureFileBytes(file.GetNativePath(), bytes, outError)) return nullptr;
  size_t skip = 0;
  const uLONG type = QTFormatOfData(bytes.data(), bytes.size(), &skip);
  sLONG error = 0;
  QTHandle picture = QTImportPictureFromMemory(bytes.data() + skip, sLONG(bytes.size() - skip), type, &error);
  if (!picture) {
    if (outError) *outError = error ? error : 600;
    return nullptr;
  }
  VHandle handle = HandleFromQTPicture(picture, nullptr);
  if (outError) *outError = handle ? 0 : 100;
  return handle;
}

uLONG QTFormatOfData(const uBYTE* bytes, size_t size, size_t* outSkip) {
  if (outSkip) *outSkip = 0;
  const auto starts = [&](const char* signature, size_t n) { return size >= n && std::memcmp(bytes, signature, n) == 0; };
  if (starts("\x89PNG", 4)) return MakeFourCharCode('P', 'N', 'G', 'f');
  if (starts("\xFF\xD8", 2)) return MakeFourCharCode('J', 'P', 'E', 'G');
  if (starts("GIF8", 4)) return MakeFourCharCode('G', 'I', 'F', 'f');
  if (starts("BM", 2)) return MakeFourCharCode('B', 'M', 'P', 'f');
  // A picture file: version 2 or 1 after the file header.
  if (outSkip && size > 512 + 12 && ((bytes[522] == 0x00 && bytes[523] == 0x11) || (bytes[522] == 0x11 && bytes[523] == 0x01)))
    *outSkip = 512;
  return kQtPictType;
}

bool QTPicturePixels(QTHandle picture, VPictPixels& out) { return PixelsOfHandle(picture, out); }

QTHandle QTExportPixelsToHandle(const VPictPixels& pixels, uLONG format) {
  std::vector<uBYTE> file;
  if (format == kQtPictType) return PictOfPixels(pixels, file) ? HandleOf(file) : nullptr;
  const nexa::VRefPtr<nexa::VPictureCodec> codec = CodecOfType(format, true);
  if (!codec || !EncodePixels(*AsBitmapCodec(codec), pixels, file)) return nullptr;
  return HandleOf(file);
}

QTHandle QTExportSurfaceToHandle(const nexa::VDrawSurface& surface, uLONG format) {
  return QTExportPixelsToHandle(PixelsOverWhite(surface), format);
}

QTHandle QTExportPictureToHandle(QTHandle picture, uLONG format) {
  if (format == kQtPictType) return DuplicateQuickTimeHandle(picture);
  VPictPixels pixels;
  if (!CodecOfType(format, true) || !PixelsOfHandle(picture, pixels)) return nullptr;
  return QTExportPixelsToHandle(pixels, format);
}

sWORD QTCompressPicture(QTHandle source, QTHandle destination, sLONG quality, uLONG codecType) {
  const uLONG format = codecType == MakeFourCharCode('j', 'p', 'e', 'g')   ? MakeFourCharCode('J', 'P', 'E', 'G')
                       : codecType == MakeFourCharCode('p', 'n', 'g', ' ') ? MakeFourCharCode('P', 'N', 'G', 'f')
                                                                            : 0;
  const nexa::VRefPtr<nexa::VPictureCodec> codec = format ? CodecOfType(format, true) : nullptr;
  if (!codec || !destination) return -50;
  VPictPixels pixels;
  if (!PixelsOfHandle(source, pixels)) return -1;
  std::vector<uBYTE> image;
  if (!EncodePixels(*AsBitmapCodec(codec), pixels, image)) return -1;
  const sLONG w = pixels.width, h = pixels.height;

  VPictBytes data;
  data.Word(0);  // version
  for (uLONG m : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u}) data.Long(m);
  data.Long(0);  // no matte
  data.Rect(0, 0, 0, 0);
  data.Word(0x0040);  // dither copy
  data.Rect(0, 0, h, w);
  data.Long(0);  // accuracy
  data.Long(0);  // no mask
  data.Long(kImageDescriptionSize);
  data.Long(codecType);
  data.Long(0);
  data.Word(0);
  data.Word(0);  // data reference index
  data.Word(1);  // version
  data.Word(1);  // revision
  data.Long(0);  // vendor
  data.Long(0);  // temporal quality
  data.Long(uLONG(std::clamp<sLONG>(quality, 0, 1023)));
  data.Word(uLONG(w));
  data.Word(uLONG(h));
  data.Long(kPictResolution);
  data.Long(kPictResolution);
  data.Long(uLONG(image.size()));
  data.Word(1);  // frames
  data.bytes.resize(data.bytes.size() + 32, 0);  // codec name
  data.Word(24);
  data.Word(0xFFFF);  // no colour table
  data.bytes.insert(data.bytes.end(), image.begin(), image.end());

  VPictBytes p;
  p.Word(0);
  p.Rect(0, 0, h, w);
  p.Word(0x0011);
  p.Word(0x02FF);
  p.Word(0x0C00);
  p.Long(0xFFFFFFFF);
  for (sLONG v : {sLONG(0), sLONG(0), w, h}) p.Long(uLONG(v) << 16);
  p.Long(0);
  p.Word(0x001E);
  p.Word(0x0001);
  p.Word(10);
  p.Rect(0, 0, h, w);
  p.Word(0x8200);
  p.Long(uLONG(data.bytes.size()));
  p.bytes.insert(p.bytes.end(), data.bytes.begin(), data.bytes.end());
  if (p.bytes.size() & 1) p.bytes.push_back(0);
  p.Word(0x00FF);
  const uLONG total = uLONG(p.bytes.size());
  p.bytes[0] = uBYTE(total >> 8);
  p.bytes[1] = uBYTE(total);
  return FillHandle(destination, p.bytes) ? 0 : sWORD(kQtOutOfMemory);
}

sWORD QTCompressPictureFile(const char* sourcePath, const char* destinationPath, sLONG quality, uLONG codecType) {
  constexpr size_t kFileHeader = 512;
  constexpr sWORD kCannotRead = -43, kCannotWrite = -36;
  if (!sourcePath || !sourcePath[0]) return kCannotRead;
  std::vector<uBYTE> file;
  if (!ReadPictureFileBytes(sourcePath, file, nullptr) || file.size() < kFileHeader + 10) return kCannotRead;
  // Files hold pictures big-endian, as QuickTime's handles do.
  QTHandle source = HandleOf(std::vector<uBYTE>(file.begin() + kFileHeader, file.end()));
  QTHandle compressed = NewQuickTimeHandle(0);
  sWORD result = source && compressed ? QTCompressPicture(source, compressed, quality, codecType) : sWORD(kQtOutOfMemory);
  if (result == 0) {
    std::vector<uBYTE> out(file.begin(), file.begin() + kFileHeader);
    const auto* bytes = reinterpret_cast<const uBYTE*>(LockQuickTimeHandle(compressed));
    out.insert(out.end(), bytes, bytes + GetQuickTimeHandleSize(compressed));
    UnlockQuickTimeHandle(compressed);
    const char* target = destinationPath && destinationPath[0] ? destinationPath : sourcePath;
    if (!WritePictureFileWhole(target, out.data(), out.size())) result = kCannotWrite;
  }
  FreeQuickTimeHandle(source);
  FreeQuickTimeHandle(compressed);
  return result;
}

void DrawCompressedPictureOpcode(win32::HDC dc, const QTPictureReader& read, const win32::RECT& destination,
                                 uWORD opcode) {
  uBYTE raw[4];
  if (!read || !read(raw, 4)) return;
  const uLONG length = QtBig32(raw);
  // Taken piece by piece, so that a length the picture does not hold costs only what it holds;
  // data too long to keep is consumed all the same, so that the picture goes on with its next
  // opcode.
  const bool kept = length <= uLONG(kMaxKeptOpcodeData);
  std::vector<uBYTE> data, piece;
  for (uLONG left = length; left > 0;) {
    const uLONG n = std::min<uLONG>(left, 64 * 1024);
    std::vector<uBYTE>& into = kept ? data : piece;
    if (!kept) into.clear();
    into.resize(into.size() + n);
    if (!read(into.data() + into.size() - n, sLONG(n))) return;
    left -= n;
  }
  if (!kept) return;
  CompressedImage image;
  if (opcode != 0x8200 || !dc || !FindImage(data, image)) return;
  uLONG format = 0;
  if (image.codec == MakeFourCharCode('j', 'p', 'e', 'g')) format = MakeFourCharCode('J', 'P', 'E', 'G');
  else if (image.codec == MakeFourCharCode('p', 'n', 'g', ' ')) format = MakeFourCharCode('P', 'N', 'G', 'f');
  const nexa::VRefPtr<nexa::VPictureCodec> codec = format ? CodecOfType(format, false) : nullptr;
  VPictPixels pixels;
  if (!codec || !DecodePixels(*AsBitmapCodec(codec), image.data, image.size, pixels)) return;

  win32::BITMAPINFO info;
  info.bmiHeader.biWidth = pixels.width;
  info.bmiHeader.biHeight = -pixels.height;
  info.bmiHeader.biBitCount = 32;
  const sLONG w = destination.right - destination.left, h = destination.bottom - destination.top;
  if (w == pixels.width && h == pixels.height) {
    win32::SetDIBitsToDevice(dc, destination.left, destination.top, pixels.bgra.data(), pixels.bgra.size(), &info,
                             win32::DIB_RGB_COLORS);
    return;
  }
  const int before = win32::SetStretchBltMode(dc, win32::COLORONCOLOR);
  win32::StretchDIBits(dc, destination.left, destination.top, w, h, 0, 0, pixels.width, pixels.height,
                       pixels.bgra.data(), pixels.bgra.size(), &info, win32::DIB_RGB_COLORS, win32::SRCCOPY);
  win32::SetStretchBltMode(dc, before);
}

}  // namespace oldbox
