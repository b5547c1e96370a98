#pragma once
// The toolbox's side of QuickTime: started and stopped with the toolbox when the host asks for
// it, the version the rest of the system sees, pictures moved between the toolbox's handles
// (the compatibility layer's) and QuickTime's, and picture conversions, which fail at once when
// QuickTime is missing (always, on this platform). The JPEG rewrite of a converted picture file
// stands on its own: it needs no QuickTime.
#include "legacy/toolbox/graphics/VQuickTime.h"

namespace oldbox {

class VFile;
class VString;

#pragma pack(push, 2)
// A conversion's parameters: the codec or file type and QuickTime's quality (0 to 1024).
struct VQTPictureParams {
  uLONG codecType = 0;
  sLONG second = 0;
  sWORD third = 0;
  sLONG quality = 0;
};
#pragma pack(pop)
static_assert(sizeof(VQTPictureParams) == 14);

// The failure of the JPEG rewrite, in the low 16 bits of a conversion's result.
constexpr sWORD kQTRewriteFailed = -43;

sLONG QTStartup();
void QTShutdown();
// 0 when QuickTime is missing or not started.
sLONG GetQTVersion();
// Progress texts 1 to 4, each replacing a default text of the progress dialog.
void SetQTProgressText(sLONG index, const VString& text);
bool HasQTProgressText(sLONG index);

// The layer handle's bytes in a QuickTime handle (the given one resized, else a new one); the
// layer handle is disposed of when asked.
QTHandle QTHandleFromHandle(VHandle handle, QTHandle into, bool dispose);
// Pictures have their first five 16-bit words (size and frame) turned around on the way.
QTHandle QTPictureFromHandle(VHandle picture);
QTHandle QTPictureFromHandle(VHandle picture, QTHandle into);  // disposes of the layer handle
QTHandle QTPictureFromBytes(const void* bytes, sLONG length);
// The QuickTime handle's bytes in a layer handle (the given one resized, else a new one); the
// QuickTime handle is freed. A refused resize copies nothing.
VHandle HandleFromQTHandle(QTHandle handle, VHandle into);
VHandle HandleFromQTPicture(QTHandle picture, VHandle into);
QTHandle NewQTHandle(sLONG size);
void DisposeQTHandle(QTHandle handle);
QTHandle DuplicateQTHandle(QTHandle handle);

// Conversions: none or an error code without QuickTime (version 4 or later for the first two,
// 3 for pictures from data).
VHandle QTConvertPictureHandle(VHandle picture, sLONG kind);
VHandle QTTransformPictureHandle(sLONG selector, VHandle picture);
QTHandle QTPictureFromData(const void* bytes, sLONG length, sLONG kind, sLONG* outExtra);
// -108 without a picture; the new file, when asked and chosen, has the type "????".
sLONG QTExportPicture(VFile* file, VHandle picture, uLONG exporterSubtype, sLONG options, bool ask,
                      VFile** outNewFile);
VFile* QTChooseFile();
bool RunQTImageSettingsDialog(void* settings);
// The low 16 bits are the error code. With `jpeg`, a successful conversion's destination is
// rewritten as a plain JPEG file (QTRewritePictureFileAsJPEG).
sLONG QTConvertPictureFile(VFile& source, VFile& destination, VQTPictureParams& params, bool progress, bool jpeg = false);
sLONG QTExportPictureFileAsJPEG(VFile& source, VFile& destination, sLONG quality, bool progress);

// QuickTime's quality levels: 1024 and above -> 1024 (lossless); 1023 stays (maximum); 768 to
// 1022 -> 768; 512 to 767 -> 512; 256 to 511 -> 256; below -> 0.
sLONG QuantizeSpatialQuality(sLONG quality);
void NormalizeQTQuality(sLONG& quality);

// A picture file whose picture holds QuickTime-compressed JPEG data (opcode 0x8200) becomes the
// JPEG file alone, named with the extension "jpg" in place of the picture file's: 0, or
// kQTRewriteFailed, or the code that made the new name fail. The JPEG is written beside the
// picture file and the picture file removed once it is complete.
sLONG QTRewritePictureFileAsJPEG(VFile& file, bool progress);

}  // namespace oldbox
