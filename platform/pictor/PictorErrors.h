#pragma once
// The drawing layer's errors: component 'nexa', numbers 1500 and up. Decoders say more about a
// failure in a detail text, kept per thread until the next failure (PictorGetLastErrorDetail).
#include "platform/fundus/VString.h"

namespace nexa {

enum PictorErrorNumber : sLONG {
  kPictorErr_BadData = 1501,        // the picture data is damaged, truncated or lies about itself
  kPictorErr_TooLarge = 1502,       // the picture has more pixels than the layer accepts
  kPictorErr_UnknownFormat = 1503,  // no codec reads the data
  kPictorErr_NoEncoder = 1504,      // no codec writes the requested format
  kPictorErr_NoQDBridge = 1505,     // a QuickDraw picture and no compatibility layer to draw it
  kPictorErr_Unsupported = 1506,    // a variant of the format this codec does not read
  kPictorErr_Encode = 1507,         // the encoder failed
  kPictorErr_Empty = 1508,          // there is no picture to work on
};

constexpr VError MakePictorError(sLONG number) { return MakeVError(kCOMPONENT_NEXA, number); }
constexpr bool IsPictorError(VError err, sLONG number) { return err == MakePictorError(number); }

// English text of an error number.
const char* GetPictorErrorText(sLONG number);

// Records a detail ("PNG: width 100000 over the limit") and answers the error.
VError PictorFail(sLONG number, const char* detail);
VString PictorGetLastErrorDetail();

}  // namespace nexa
