#pragma once
// QuickTime's picture services, done by the drawing layer's own codecs (PNG, JPEG, GIF, BMP) and
// the toolbox's pictures: bytes of those formats become version 2 pictures of their pixels,
// pictures of one pixel map become files of those formats, and the compressed images that
// pictures may hold (opcode 0x8200 with JPEG or PNG data) are made, decoded and drawn.
// Pictures in QuickTime handles are whole big-endian pictures, header included.
#include <cstddef>
#include <functional>
#include <string>

#include "legacy/toolbox/core/OldTypes.h"
#include "legacy/toolbox/graphics/VQuickTime.h"
#include "platform/win32/gdi/Gdi.h"

namespace nexa {
class VDrawSurface;
}

namespace oldbox {

class VFile;
struct VPictPixels;

// The version the codec service answers for (7.0.8).
constexpr sLONG kQuickTimeCodecsVersion = 0x07008000;
constexpr uLONG kQTImporterType = MakeFourCharCode('g', 'r', 'i', 'p');
constexpr uLONG kQTExporterType = MakeFourCharCode('g', 'r', 'e', 'x');

// The import errors: QuickTime's 0 gives 0, -108 (out of memory) 100, anything else 600.
sLONG MapQuickTimeImportError(sLONG result);

// The bytes written beside the path, then put in its place: false, with the old file left as it
// was, when they cannot all be written.
bool WritePictureFileWhole(const std::string& path, const void* data, size_t size);

// Whether the drawing layer has a codec that reads (or, encoder, writes) the Mac file type.
bool HasPictureCodec(uLONG fileType, bool encoder);

// A new picture of the bytes, which the file type's codec reads ('PNGf', 'JPEG', 'GIFf', 'BMPf',
// or 'PICT' for a picture kept as it is); null with error 0 for file type 0, 600 for bytes the
// codec cannot read or a type without a codec, 100 when memory runs out.
QTHandle QTImportPictureFromMemory(const void* data, sLONG size, uLONG fileType, sLONG* outError);

// A file of one of those formats (told by its first bytes; a picture file may start with the
// 512 bytes of its file header) as a legacy picture handle, header in the machine's order; null
// with the import's error (600 also for a file that cannot be read).
VHandle ImportPictureFile(VFile& file, sLONG* outError);

// The file image of a picture of one pixel map in a format of the list above; null when the
// picture has none or the format no encoder.
QTHandle QTExportPictureToHandle(QTHandle picture, uLONG format);
// The same of pixels, and of a surface's pixels laid over white (as a picture without alpha
// keeps them).
QTHandle QTExportPixelsToHandle(const VPictPixels& pixels, uLONG format);
QTHandle QTExportSurfaceToHandle(const nexa::VDrawSurface& surface, uLONG format);
// The pixels of a picture of one pixel map; false when it has none.
bool QTPicturePixels(QTHandle picture, VPictPixels& out);
// The format the bytes' signature tells ('PNGf', 'JPEG', 'GIFf', 'BMPf'), else 'PICT'; for a
// picture file, outSkip is its 512-byte file header (else 0).
uLONG QTFormatOfData(const uBYTE* bytes, size_t size, size_t* outSkip);

// The source picture's pixels as one compressed-image opcode holding them in the codec's format
// ('jpeg' or 'png '), written into the destination handle. quality: QuickTime's 0 to 1023.
// 0, or -50 for a codec not offered, -1 for a source without pixels, -108 out of memory.
sWORD QTCompressPicture(QTHandle source, QTHandle destination, sLONG quality, uLONG codecType);

// The picture file (its 512-byte file header, then the picture) rewritten with its pixels as one
// compressed-image opcode of the codec: into the destination, or in place without one. The file
// is replaced whole or left as it was. 0, QTCompressPicture's error, -43 for a source that cannot
// be read, -36 for a destination that cannot be written.
sWORD QTCompressPictureFile(const char* sourcePath, const char* destinationPath, sLONG quality, uLONG codecType);

// Delivers the next count bytes of the picture being played; false when it has none left.
using QTPictureReader = std::function<bool(void* buffer, sLONG count)>;

// A compressed-image opcode (0x8200 or 0x8201) met while a picture is played: its data is read
// through the reader, always all of it (so the player goes on with the next opcode), and when it
// holds a JPEG or PNG image, the image is drawn into the destination rectangle: copied at its
// size, stretched at another. Other images are consumed and draw nothing.
void DrawCompressedPictureOpcode(win32::HDC dc, const QTPictureReader& read, const win32::RECT& destination,
                                 uWORD opcode);

}  // namespace oldbox
