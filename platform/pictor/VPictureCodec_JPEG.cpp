// JPEG through libjpeg(-turbo). The header's size is checked before any pixel is allocated,
// libjpeg's working memory is bounded, and a progressive file may not have more scans than a
// sane encoder writes, so that a crafted file neither exhausts memory nor spins.
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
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

constexpr long kMaxWorkingMemory = 256L * 1024 * 1024;
constexpr int kMaxScans = 1000;

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool truncated;
};

void OnErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  longjmp(err->jump, 1);
}

void OnOutputMessage(j_common_ptr) {}

// libjpeg finishes a truncated file with grey and a warning; here it is an error.
void OnEmitMessage(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) err->truncated = true;
}

struct ScanLimit {
  jpeg_progress_mgr base;
  j_decompress_ptr cinfo;
};

void OnProgress(j_common_ptr common) {
  auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
  if (cinfo->is_decompressor && cinfo->input_scan_number > kMaxScans) {
    auto* err = reinterpret_cast<ErrorManager*>(common->err);
    std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxScans);
    longjmp(err->jump, 1);
  }
}

class VPictureCodec_JPEG : public VPictureCodec_Bitmap {
 public:
  VPictureCodec_JPEG()
      : VPictureCodec_Bitmap("JPEG", {"jpg", "jpeg", "jpe", "jfif"}, {"image/jpeg", "image/jpg", "image/pjpeg"}, true) {
    AppendMacType(MakeOsType('J', 'P', 'E', 'G'));
  }

  bool ValidateData(const uBYTE* data, VSize size) const override {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
  }

  VError DecodeBitmap(const uBYTE* data, VSize size, VRefPtr<VDrawSurface>& out) const override {
    if (!ValidateData(data, size)) return PictorFail(kPictorErr_BadData, "JPEG: no JPEG start marker");
    Decoding d;
    d.data = data;
    d.size = size;
    const bool done = RunDecoding(&d);
    jpeg_destroy_decompress(&d.cinfo);
    if (d.result != VE_OK) return d.result;
    if (!done) return PictorFail(kPictorErr_BadData, (std::string("JPEG: ") + d.err.message).c_str());
    out = d.surface;
    return VE_OK;
  }

  VError EncodeBitmap(const VDrawSurface& pixels, const VValueBag* settings, std::vector<uBYTE>& out) const override {
    Encoding e;
    e.pixels = &pixels;
    e.quality = 85;
    Real q = 0;
    if (settings && settings->GetReal(VString("quality"), q)) e.quality = int(std::clamp(q, 0.0, 1.0) * 100 + 0.5);
    e.quality = std::clamp(e.quality, 1, 100);
    const bool done = RunEncoding(&e);
    jpeg_destroy_compress(&e.cinfo);
    out.clear();
    if (e.buffer) {
      if (done) out.assign(e.buffer, e.buffer + e.bufferSize);
      std::free(e.buffer);
    }
    if (!done) return PictorFail(kPictorErr_Encode, (std::string("JPEG: ") + e.err.message).c_str());
    return VE_OK;
  }

 private:
  // libjpeg reports errors by longjmp: everything with a destructor lives in these records,
  // and the jump lands in a frame that owns nothing.
  struct Decoding {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    ScanLimit progress{};
    const uBYTE* data = nullptr;
    VSize size = 0;
    VRefPtr<VDrawSurface> surface;
    std::vector<uBYTE> row;
    VError result = VE_OK;
  };
  struct Encoding {
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    const VDrawSurface* pixels = nullptr;
    int quality = 85;
    unsigned char* buffer = nullptr;
    unsigned long bufferSize = 0;
    std::vector<uBYTE> row;
  };

  static jpeg_error_mgr* SetUpErrors(ErrorManager& err) {
    jpeg_error_mgr* base = jpeg_std_error(&err.base);
    err.base.error_exit = OnErrorExit;
    err.base.output_message = OnOutputMessage;
    err.base.emit_message = OnEmitMessage;
    err.message[0] = 0;
    return base;
  }

  static bool RunDecoding(Decoding* d) {
    d->cinfo.err = SetUpErrors(d->err);
    jpeg_create_decompress(&d->cinfo);
    if (setjmp(d->err.jump)) return false;
    Decode(d);
    return true;
  }

  static bool RunEncoding(Encoding* e) {
    e->cinfo.err = SetUpErrors(e->err);
    jpeg_create_compress(&e->cinfo);
    if (setjmp(e->err.jump)) return false;
    Encode(e);
    return true;
  }

  static void Decode(Decoding* d) {
    j_decompress_ptr cinfo = &d->cinfo;
    cinfo->mem->max_memory_to_use = kMaxWorkingMemory;
    d->progress.base.progress_monitor = OnProgress;
    cinfo->progress = &d->progress.base;
    jpeg_mem_src(cinfo, d->data, static_cast<unsigned long>(d->size));
    jpeg_read_header(cinfo, TRUE);
    d->result = VPictureData_Bitmap::AllocateSurface(cinfo->image_width, cinfo->image_height, d->surface);
    if (d->result != VE_OK) return;
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(cinfo);
    if (cinfo->output_width != cinfo->image_width || cinfo->output_height != cinfo->image_height ||
        cinfo->output_components != 4) {
      std::snprintf(d->err.message, sizeof d->err.message, "unexpected output layout");
      longjmp(d->err.jump, 1);
    }
    uBYTE* pixels = d->surface->GetPixelsForWrite();
    const sLONG stride = d->surface->GetStride();
    d->row.resize(size_t(cinfo->output_width) * 4);
    // Adobe writes CMYK inverted; others plain.
    const bool inverted = cinfo->saw_Adobe_marker;
    while (cinfo->output_scanline < cinfo->output_height) {
      uBYTE* target = pixels + size_t(cinfo->output_scanline) * size_t(stride);
      JSAMPROW row = cmyk ? d->row.data() : target;
      jpeg_read_scanlines(cinfo, &row, 1);
      if (!cmyk) continue;
      for (JDIMENSION x = 0; x < cinfo->output_width; ++x) {
        uLONG c = row[x * 4], m = row[x * 4 + 1], y = row[x * 4 + 2], k = row[x * 4 + 3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        target[x * 4 + 0] = uBYTE(y * k / 255);
        target[x * 4 + 1] = uBYTE(m * k / 255);
        target[x * 4 + 2] = uBYTE(c * k / 255);
        target[x * 4 + 3] = 255;
      }
    }
    if (d->err.truncated) {
      std::snprintf(d->err.message, sizeof d->err.message, "the data ends before the picture");
      longjmp(d->err.jump, 1);
    }
    jpeg_finish_decompress(cinfo);
    d->surface->MarkDirty();
  }

  static void Encode(Encoding* e) {
    const VDrawSurface& pixels = *e->pixels;
    j_compress_ptr cinfo = &e->cinfo;
    jpeg_mem_dest(cinfo, &e->buffer, &e->bufferSize);
    cinfo->image_width = JDIMENSION(pixels.GetPixelWidth());
    cinfo->image_height = JDIMENSION(pixels.GetPixelHeight());
    cinfo->input_components = 4;
    cinfo->in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, e->quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    e->row.resize(size_t(pixels.GetPixelWidth()) * 4);
    const uBYTE* src = pixels.GetPixels();
    while (cinfo->next_scanline < cinfo->image_height) {
      const uBYTE* s = src + size_t(cinfo->next_scanline) * size_t(pixels.GetStride());
      // No alpha in JPEG: transparent parts come out white (premultiplied over white).
      for (size_t i = 0; i < e->row.size(); i += 4) {
        const uBYTE fill = uBYTE(255 - s[i + 3]);
        e->row[i] = uBYTE(s[i] + fill);
        e->row[i + 1] = uBYTE(s[i + 1] + fill);
        e->row[i + 2] = uBYTE(s[i + 2] + fill);
        e->row[i + 3] = 255;
      }
      JSAMPROW row = e->row.data();
      jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
  }
};

}  // namespace

VPictureCodec* NewJPEGCodec() { return new VPictureCodec_JPEG; }

}  // namespace nexa
