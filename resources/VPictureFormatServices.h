#pragma once
// Picture-level services around the codec factory: which stored encoding a picture keeps when
// the engine stores it, legacy pictures and handles, pictures from a blob's raw bytes, the
// language's display formats as scale modes, and the open and save dialogs for picture files.
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/vuzorere/MacMemory.h"

namespace nexa {
class VFile;
class VFilePath;
class VPicture;
class VValue;
struct VHandleRecord;
}  // namespace nexa

// Keeps the first listed extension the picture holds as its current data, else encodes it to the
// first one. ('nexa', 3) for a value that is not a picture or an empty list.
nexa::VError SelectPictureFormat(nexa::VValue* value, const std::vector<nexa::VString>& extensions);
bool IsLegacyPicture(const nexa::VPicture& picture);
// The stored form in a new handle; null when the picture cannot be stored or memory is short.
nexa::VHandleRecord* PictureToMemoryHandle(const nexa::VPicture& picture);
vuzorere::Handle PictureToLegacyHandle(const nexa::VPicture& picture);
// A picture of a blob's bytes when a public codec reads them; null otherwise (caller owns).
nexa::VPicture* NewPictureFromBlobValue(const nexa::VValue* value);
nexa::sWORD PictureFormatToScaleMode(nexa::sLONG displayFormat);

// A picture file to read (retained by the caller), null when none is chosen or no codec reads it.
nexa::VFile* ChoosePictureFileToOpen(const nexa::VFilePath* defaultFolder);
// A file to write the picture to (retained by the caller) and the extension chosen; null when
// cancelled. A picture whose only encoding cannot be drawn is offered only its own kinds.
nexa::VFile* ChoosePictureFileToSave(const nexa::VFilePath* defaultFolder, nexa::VString& outFileKind,
                                     const nexa::VPicture* picture);
