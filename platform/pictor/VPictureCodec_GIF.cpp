// GIF through giflib: the first frame, composed on the logical screen. Records are read one by
// one so that every size is checked before pixels are allocated; an image that lies outside the
// screen is cut to it. Encoding keeps the exact colours of pictures of at most 255 colours and
// maps others to a fixed 6 x 7 x 6 cube; alpha below one half becomes the transparent index.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/pictor/PictorCodecs.h"
#include "platform/pictor/PictorErrors.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureData.h"

namespace nexa {

namespace {

struct Reader {
  const uBYTE* data;
  VSize size;
  VSize pos;
};

int ReadBytes(GifFileType* gif, GifByteType* out, int length) {
  auto* r = static_cast<Reader*>(gif->UserData);
  if (length < 0) return 0;
  const VSize n = std::min(VSize(length), r->size - r->pos);
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
  return int(n);
}

int WriteBytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uBYTE>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

VError GifFail(int code, const char* what) {
  std::string detail = std::string("GIF: ") + what;
  if (const char* text = GifErrorString(code)) detail += std::string(" (") + text + ")";
  return PictorFail(kPictorErr_BadData, detail.c_str());
}

class GifCloser {
 public:
  explicit GifCloser(GifFileType* gif, bool decoding) : fGif(gif), fDecoding(decoding) {}
  ~GifCloser() { Close(); }
  int Close() {
    int error = 0;
    if (fGif) {
      const int rc = fDecoding ? DGifCloseFile(fGif, &error) : EGifCloseFile(fGif, &error);
      fGif = nullptr;
      if (rc == GIF_OK) error = 0;
    }
    return error;
  }

 private:
  GifFileType* fGif;
  bool fDecoding;
};

class VPictureCodec_GIF : public VPictureCodec_Bitmap {
 public:
  VPictureCodec_GIF() : VPictureCodec_Bitmap("GIF", {"gif"}, {"image/gif"}, true) { AppendMacType(MakeOsType('G', 'I', 'F', 'f')); }

  bool ValidateData(const uBYTE* data, VSize size) const override {
    return size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
  }

  VError DecodeBitmap(const uBYTE* data, VSize size, VRefPtr<VDrawSurface>& out) const override {
    if (!ValidateData(data, size)) return PictorFail(kPictorErr_BadData, "GIF: no GIF signature");
    Reader reader{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadBytes, &error);
    if (!gif) return GifFail(error, "unreadable header");
    GifCloser closer(gif, true);
    int transparent = -1;
    for (;;) {
      GifRecordType type;
      if (DGifGetRecordType(gif, &type) != GIF_OK) return GifFail(gif->Error, "damaged record");
      if (type == TERMINATE_RECORD_TYPE) return PictorFail(kPictorErr_BadData, "GIF: no image");
      if (type == EXTENSION_RECORD_TYPE) {
        int code = 0;
        GifByteType* ext = nullptr;
        if (DGifGetExtension(gif, &code, &ext) != GIF_OK) return GifFail(gif->Error, "damaged extension");
        if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) transparent = (ext[1] & 1) ? ext[4] : -1;
        while (ext) {
          if (DGifGetExtensionNext(gif, &ext) != GIF_OK) return GifFail(gif->Error, "damaged extension");
        }
        continue;
      }
      if (type != IMAGE_DESC_RECORD_TYPE) continue;
      if (DGifGetImageDesc(gif) != GIF_OK) return GifFail(gif->Error, "damaged image descriptor");
      return DecodeFirstImage(gif, transparent, out);
    }
  }

  VError EncodeBitmap(const VDrawSurface& pixels, const VValueBag*, std::vector<uBYTE>& out) const override {
    out.clear();
    const sLONG width = pixels.GetPixelWidth(), height = pixels.GetPixelHeight();
    if (width > 65535 || height > 65535) return PictorFail(kPictorErr_Encode, "GIF: too large");
    // Palette: the exact colours when they fit, else the cube.
    std::vector<uBYTE> indexes(size_t(width) * size_t(height));
    std::map<uLONG, int> exact;
    bool hasTransparent = false, fits = true;
    const uBYTE* src = pixels.GetPixels();
    for (sLONG y = 0; y < height && fits; ++y) {
      const uLONG* row = reinterpret_cast<const uLONG*>(src + size_t(y) * size_t(pixels.GetStride()));
      for (sLONG x = 0; x < width; ++x) {
        const uLONG p = row[x];
        if ((p >> 24) < 128) {
          hasTransparent = true;
          continue;
        }
        if (exact.emplace(Straight(p), 0).second && exact.size() > 255) {
          fits = false;
          break;
        }
      }
    }
    std::vector<GifColorType> colors;
    if (fits) {
      for (auto& [rgb, index] : exact) {
        index = int(colors.size());
        colors.push_back({GifByteType(rgb >> 16), GifByteType(rgb >> 8), GifByteType(rgb)});
      }
    } else {
      for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 7; ++g)
          for (int b = 0; b < 6; ++b) colors.push_back({GifByteType(r * 51), GifByteType(g * 255 / 6), GifByteType(b * 51)});
    }
    const int transparentIndex = hasTransparent ? int(colors.size()) : -1;
    if (hasTransparent) colors.push_back({0, 0, 0});
    int mapSize = 2;
    while (mapSize < int(colors.size())) mapSize *= 2;
    colors.resize(size_t(mapSize), GifColorType{0, 0, 0});
    for (sLONG y = 0; y < height; ++y) {
      const uLONG* row = reinterpret_cast<const uLONG*>(src + size_t(y) * size_t(pixels.GetStride()));
      for (sLONG x = 0; x < width; ++x) {
        const uLONG p = row[x];
        int index;
        if ((p >> 24) < 128) {
          index = transparentIndex;
        } else if (fits) {
          index = exact[Straight(p)];
        } else {
          const uLONG s = Straight(p);
          index = ((((s >> 16) & 0xFF) + 25) / 51) * 42 + ((((s >> 8) & 0xFF) * 6 + 127) / 255) * 6 + ((s & 0xFF) + 25) / 51;
        }
        indexes[size_t(y) * size_t(width) + size_t(x)] = uBYTE(index);
      }
    }

    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteBytes, &error);
    if (!gif) return PictorFail(kPictorErr_Encode, "GIF: cannot start");
    GifCloser closer(gif, false);
    ColorMapObject* map = GifMakeMapObject(mapSize, colors.data());
    if (!map) return VE_MEMORY_FULL;
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    if (ok && hasTransparent) {
      GifByteType gce[4] = {1, 0, 0, GifByteType(transparentIndex)};
      ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (sLONG y = 0; ok && y < height; ++y)
      ok = EGifPutLine(gif, indexes.data() + size_t(y) * size_t(width), width) == GIF_OK;
    if (closer.Close() != 0 || !ok) {
      out.clear();
      return PictorFail(kPictorErr_Encode, "GIF: the encoder failed");
    }
    return VE_OK;
  }

 private:
  static uLONG Straight(uLONG premultiplied) {
    const uLONG a = premultiplied >> 24;
    if (a == 255) return premultiplied & 0xFFFFFF;
    auto un = [a](uLONG c) { return std::min<uLONG>(255, (c * 255 + a / 2) / a); };
    return un((premultiplied >> 16) & 0xFF) << 16 | un((premultiplied >> 8) & 0xFF) << 8 | un(premultiplied & 0xFF);
  }

  static VError DecodeFirstImage(GifFileType* gif, int transparent, VRefPtr<VDrawSurface>& out) {
    const GifImageDesc& desc = gif->Image;
    if (desc.Width <= 0 || desc.Height <= 0) return PictorFail(kPictorErr_BadData, "GIF: an image of no size");
    sLONG8 screenW = gif->SWidth, screenH = gif->SHeight;
    if (screenW <= 0 || screenH <= 0) {
      screenW = sLONG8(desc.Left) + desc.Width;
      screenH = sLONG8(desc.Top) + desc.Height;
    }
    // The decoder reads every row of the image even where it falls off the screen: its size
    // is held to the same limit.
    if (!VDrawSurface::IsAcceptableSize(desc.Width, desc.Height))
      return PictorFail(kPictorErr_TooLarge, "GIF: the image has more pixels than allowed");
    VRefPtr<VDrawSurface> surface;
    if (VError err = VPictureData_Bitmap::AllocateSurface(screenW, screenH, surface); err != VE_OK) return err;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount <= 0 || !map->Colors) return PictorFail(kPictorErr_BadData, "GIF: no colour table");
    std::vector<GifPixelType> line(size_t(desc.Width));
    uBYTE* pixels = surface->GetPixelsForWrite();
    const sLONG stride = surface->GetStride();
    // Interlaced rows come in four passes.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      const int start = desc.Interlace ? kStart[pass] : 0, step = desc.Interlace ? kStep[pass] : 1;
      for (int row = start; row < desc.Height; row += step) {
        if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK) return GifFail(gif->Error, "damaged image data");
        const sLONG8 y = sLONG8(desc.Top) + row;
        if (y < 0 || y >= screenH) continue;
        uLONG* target = reinterpret_cast<uLONG*>(pixels + size_t(y) * size_t(stride));
        for (int x = 0; x < desc.Width; ++x) {
          const sLONG8 tx = sLONG8(desc.Left) + x;
          if (tx < 0 || tx >= screenW) continue;
          const int index = line[size_t(x)];
          if (index == transparent || index >= map->ColorCount) continue;
          const GifColorType& c = map->Colors[index];
          target[tx] = 0xFF000000u | uLONG(c.Red) << 16 | uLONG(c.Green) << 8 | c.Blue;
        }
      }
    }
    surface->MarkDirty();
    out = surface;
    return VE_OK;
  }
};

}  // namespace

VPictureCodec* NewGIFCodec() { return new VPictureCodec_GIF; }

}  // namespace nexa
