// PNG through libpng. The header is read and its size checked before any pixel is allocated;
// libpng's own limits bound chunk sizes, and every libpng error ends the decoding with an error.
#include <png.h>

#include <csetjmp>
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/fundus/VValueBag.h"
#include "platform/pictor/PictorCodecs.h"
#include "platform/pictor/PictorErrors.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureData.h"

namespace nexa {

namespace {

constexpr uBYTE kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct ReadState {
  const uBYTE* data;
  VSize size;
  VSize pos;
  std::string message;
};

void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
  if (state) state->message = message ? message : "libpng error";
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  if (length > state->size - state->pos) png_error(png, "the data ends before the picture");
  std::memcpy(out, state->data + state->pos, length);
  state->pos += length;
}

void WriteBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uBYTE>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

inline uLONG Premultiply(uLONG c, uLONG a) { return (c * a + 127) / 255; }
inline uBYTE Unpremultiply(uLONG c, uLONG a) { return uBYTE(a == 0 ? 0 : std::min<uLONG>(255, (c * 255 + a / 2) / a)); }

class VPictureCodec_PNG : public VPictureCodec_Bitmap {
 public:
  VPictureCodec_PNG() : VPictureCodec_Bitmap("PNG", {"png"}, {"image/png"}, true) { AppendMacType(MakeOsType('P', 'N', 'G', 'f')); }

  bool ValidateData(const uBYTE* data, VSize size) const override {
    return size >= 8 && std::memcmp(data, kSignature, 8) == 0;
  }

  VError DecodeBitmap(const uBYTE* data, VSize size, VRefPtr<VDrawSurface>& out) const override {
    if (!ValidateData(data, size)) return PictorFail(kPictorErr_BadData, "PNG: no PNG signature");
    Decoding d;
    d.state = ReadState{data, size, 0, {}};
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d.state, OnError, OnWarning);
    d.info = d.png ? png_create_info_struct(d.png) : nullptr;
    const bool made = d.png && d.info;
    const bool done = made && RunDecoding(&d);
    png_destroy_read_struct(d.png ? &d.png : nullptr, d.info ? &d.info : nullptr, nullptr);
    if (!made) return VE_MEMORY_FULL;
    if (d.result != VE_OK) return d.result;
    if (!done) return PictorFail(kPictorErr_BadData, ("PNG: " + d.state.message).c_str());
    out = d.surface;
    return VE_OK;
  }

  VError EncodeBitmap(const VDrawSurface& pixels, const VValueBag* settings, std::vector<uBYTE>& out) const override {
    Encoding e;
    e.pixels = &pixels;
    e.out = &out;
    if (settings) settings->GetBool(VString("fast"), e.fast);
    out.clear();
    e.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &e.state, OnError, OnWarning);
    e.info = e.png ? png_create_info_struct(e.png) : nullptr;
    const bool made = e.png && e.info;
    const bool done = made && RunEncoding(&e);
    png_destroy_write_struct(e.png ? &e.png : nullptr, e.info ? &e.info : nullptr);
    if (!made) return VE_MEMORY_FULL;
    if (!done) {
      out.clear();
      return PictorFail(kPictorErr_Encode, ("PNG: " + e.state.message).c_str());
    }
    return VE_OK;
  }

 private:
  // libpng reports errors by longjmp: everything with a destructor lives in these records,
  // outside the frames the jump leaves, and the jump lands in a frame that owns nothing.
  struct Decoding {
    ReadState state{};
    png_structp png = nullptr;
    png_infop info = nullptr;
    VRefPtr<VDrawSurface> surface;
    std::vector<png_bytep> rows;
    VError result = VE_OK;
  };
  struct Encoding {
    ReadState state{};
    png_structp png = nullptr;
    png_infop info = nullptr;
    const VDrawSurface* pixels = nullptr;
    std::vector<uBYTE>* out = nullptr;
    std::vector<uBYTE> rgba;
    std::vector<png_bytep> rows;
    bool fast = false;
  };

  static bool RunDecoding(Decoding* d) {
    if (setjmp(png_jmpbuf(d->png))) return false;
    Decode(d);
    return true;
  }

  static bool RunEncoding(Encoding* e) {
    if (setjmp(png_jmpbuf(e->png))) return false;
    Encode(e);
    return true;
  }

  static void Decode(Decoding* d) {
    png_structp png = d->png;
    png_infop info = d->info;
    png_set_read_fn(png, &d->state, ReadBytes);
    // Ancillary chunks may not make libpng allocate much either.
    png_set_chunk_malloc_max(png, 8 * 1024 * 1024);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    d->result = VPictureData_Bitmap::AllocateSurface(width, height, d->surface);
    if (d->result != VE_OK) return;
    // Everything becomes 8-bit BGRA (the surface's byte order), then is premultiplied.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row layout");
    uBYTE* pixels = d->surface->GetPixelsForWrite();
    d->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) d->rows[y] = pixels + size_t(y) * size_t(d->surface->GetStride());
    png_read_image(png, d->rows.data());
    png_read_end(png, nullptr);
    for (png_uint_32 y = 0; y < height; ++y) {
      uBYTE* p = d->rows[y];
      for (png_uint_32 x = 0; x < width; ++x, p += 4) {
        const uLONG a = p[3];
        if (a == 255) continue;
        p[0] = uBYTE(Premultiply(p[0], a));
        p[1] = uBYTE(Premultiply(p[1], a));
        p[2] = uBYTE(Premultiply(p[2], a));
      }
    }
    d->surface->MarkDirty();
  }

  static void Encode(Encoding* e) {
    const VDrawSurface& pixels = *e->pixels;
    const sLONG width = pixels.GetPixelWidth(), height = pixels.GetPixelHeight();
    // Straight (not premultiplied) RGBA rows.
    e->rgba.resize(size_t(width) * size_t(height) * 4);
    const uBYTE* src = pixels.GetPixels();
    for (sLONG y = 0; y < height; ++y) {
      const uBYTE* s = src + size_t(y) * size_t(pixels.GetStride());
      uBYTE* t = e->rgba.data() + size_t(y) * size_t(width) * 4;
      for (sLONG x = 0; x < width; ++x, s += 4, t += 4) {
        const uLONG a = s[3];
        // Most pixels of a window are opaque: nothing to divide.
        if (a == 255) {
          t[0] = s[2];
          t[1] = s[1];
          t[2] = s[0];
        } else {
          t[0] = Unpremultiply(s[2], a);
          t[1] = Unpremultiply(s[1], a);
          t[2] = Unpremultiply(s[0], a);
        }
        t[3] = uBYTE(a);
      }
    }
    png_set_write_fn(e->png, e->out, WriteBytes, FlushNothing);
    png_set_IHDR(e->png, e->info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Fast: rows unfiltered and the quickest deflate, for a larger file. libpng otherwise tries
    // each of its five filters on every row, and deflates harder.
    if (e->fast) {
      png_set_filter(e->png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
      png_set_compression_level(e->png, 1);
    }
    png_write_info(e->png, e->info);
    e->rows.resize(size_t(height));
    for (sLONG y = 0; y < height; ++y) e->rows[size_t(y)] = e->rgba.data() + size_t(y) * size_t(width) * 4;
    png_write_image(e->png, e->rows.data());
    png_write_end(e->png, nullptr);
  }
};

}  // namespace

VPictureCodec* NewPNGCodec() { return new VPictureCodec_PNG; }

}  // namespace nexa
