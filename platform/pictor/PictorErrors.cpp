#include "platform/pictor/PictorErrors.h"

#include <string>

namespace nexa {

namespace {
thread_local std::string tLastDetail;
}

const char* GetPictorErrorText(sLONG number) {
  switch (number) {
    case kPictorErr_BadData: return "the picture data is damaged or truncated";
    case kPictorErr_TooLarge: return "the picture is too large";
    case kPictorErr_UnknownFormat: return "the picture format is not known";
    case kPictorErr_NoEncoder: return "no encoder writes that picture format";
    case kPictorErr_NoQDBridge: return "QuickDraw pictures need the legacy compatibility layer";
    case kPictorErr_Unsupported: return "this variant of the picture format is not supported";
    case kPictorErr_Encode: return "the picture could not be encoded";
    case kPictorErr_Empty: return "there is no picture";
    default: return "picture error";
  }
}

VError PictorFail(sLONG number, const char* detail) {
  tLastDetail = detail ? detail : GetPictorErrorText(number);
  return MakePictorError(number);
}

VString PictorGetLastErrorDetail() { return VString(tLastDetail.c_str()); }

}  // namespace nexa
