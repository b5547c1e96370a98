// SVG documents, drawn by librsvg (VPictureData_Vector). Not an encoder.
#include <cstring>
#include <string_view>

#include "platform/pictor/PictorCodecs.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureData_Vector.h"

namespace nexa {

namespace {

class VPictureCodec_SVG : public VPictureCodec {
 public:
  VPictureCodec_SVG() : VPictureCodec("SVG", {"svg"}, {"image/svg+xml"}, false) {}

  // XML (after an optional byte order mark and blanks) whose first kilobytes hold an svg element.
  bool ValidateData(const uBYTE* data, VSize size) const override {
    std::string_view text(reinterpret_cast<const char*>(data), std::min<VSize>(size, 4096));
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || text[start] != '<') return false;
    return text.find("<svg") != std::string_view::npos;
  }

  VPictureData* CreatePictDataFromDataProvider(VPictureDataProvider* provider) const override {
    return provider ? new VPictureData_Vector(provider, this) : nullptr;
  }
};

}  // namespace

VPictureCodec* NewSVGCodec() { return new VPictureCodec_SVG; }

}  // namespace nexa
