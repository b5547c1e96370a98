#pragma once
// The graphics toolbox's way to QuickTime. QuickTime is not on this platform: the picture codecs
// stand for it (VQuickTimeCodecs.h). The toolbox's start answers their version; import, export,
// compression of pictures and picture files are theirs, and their formats are its graphics
// importers ('grip') and exporters ('grex'). The media session of the compatibility layer
// (InitializeQTML, EnterMovies) still finds QuickTime missing. QuickTime's own handles are kept
// apart from the compatibility layer's, as the callers expect of them.
#include "legacy/toolbox/core/OldTypes.h"

namespace oldbox {

// What a picture service answers without QuickTime.
constexpr sWORD kQuickTimeMissing = -2020;

struct VQuickTimeBlock;
using QTHandle = VQuickTimeBlock*;

// The version word QuickTime reports (major version in the top byte): the codecs' 7.0.8.
sLONG StartQuickTime();
void StopQuickTime();

// QuickTime's handles. Null when the size is refused (negative or past 2 GiB).
QTHandle NewQuickTimeHandle(sLONG size);
// A new handle holding a copy of the bytes.
QTHandle NewQuickTimeHandleFrom(const void* bytes, sLONG size);
bool ResizeQuickTimeHandle(QTHandle handle, sLONG size);
sLONG GetQuickTimeHandleSize(QTHandle handle);
void FreeQuickTimeHandle(QTHandle handle);
char* LockQuickTimeHandle(QTHandle handle);
void UnlockQuickTimeHandle(QTHandle handle);
QTHandle DuplicateQuickTimeHandle(QTHandle handle);
// Alive now: tests check that none is left behind.
sLONG GetLiveQuickTimeHandleCount();

// (message 0 open, 1 update, 2 close; fraction 0 to 65535; reference) -> non-zero aborts.
using QTProgressProc = sWORD (*)(sWORD message, sLONG fraction, sLONG reference);

QTHandle ConvertPictureWithQuickTime(QTHandle picture, sLONG kind);
QTHandle TransformPictureWithQuickTime(sLONG selector, QTHandle picture);
QTHandle PictureFromDataWithQuickTime(const void* data, sLONG length, sLONG kind, sLONG* outExtra);
// Through the picture codecs (VQuickTimeCodecs.h): the source compressed into one image opcode.
sWORD CompressPictureWithQuickTime(QTHandle source, QTHandle destination, uLONG codecType, sLONG quality);
sWORD ConvertPictureFileWithQuickTime(const char* sourcePath, const char* destinationPath, uLONG type, sLONG reserved,
                                      sLONG quality, sLONG option1, sLONG option2, QTProgressProc progress,
                                      sLONG reference, uLONG codecOrFileType, sLONG option3);
sWORD ImportPictureFileWithQuickTime(const char* path, sLONG flags, QTHandle picture, QTProgressProc progress,
                                     sLONG reference);
// The picture written to the path in the exporter's format ('PNGf', 'JPEG', 'GIFf', 'BMPf',
// 'PICT'), whole or not at all; 0 and nothing done without a picture or a path buffer, the
// missing-QuickTime error for an empty path (no dialog chooses one here).
sWORD ExportPictureWithQuickTime(char* path255, QTHandle picture, uLONG exporterSubtype, sLONG options);
// Fills the buffer with the path of a picture file chosen in the toolkit's open dialog: empty
// when cancelled.
void ChooseFileWithQuickTime(char* buffer, sLONG capacity);
bool RunImageSettingsDialogWithQuickTime(void* settings);

// QuickTime's session, components and atom containers, as the media services call them. The
// session does not start (kQuickTimeMissing). The components are the codecs' formats: importers
// of PNG, JPEG, GIF, BMP and PICT, exporters of those the drawing layer can write; they have no
// manufacturer and no flags, and a search that asks for flags finds none. A component opened is
// its own instance. Importers list their MIME type and extension ('mime' and 'ext ' atoms at
// the root); the PICT importer's export kinds are 'expo' atoms holding 'ftyp', 'ext ' and
// 'desc'. Extension codes hold their characters in memory order, padded with spaces.
struct VQuickTimeComponent;
using QTComponent = VQuickTimeComponent*;
using QTComponentInstance = VQuickTimeComponent*;
struct QTComponentDescription {
  uLONG componentType = 0;
  uLONG componentSubType = 0;
  uLONG componentManufacturer = 0;
  uLONG componentFlags = 0;
  uLONG componentFlagsMask = 0;
};
// An atom container is a QuickTime handle; its root atom is 0.
using QTAtomContainer = QTHandle;
using QTAtom = sLONG;

sWORD InitializeQTML(sLONG flags);
void TerminateQTML();
sWORD EnterMovies();
void ExitMovies();
QTComponent FindNextComponent(QTComponent previous, const QTComponentDescription& looked);
// name and info: handles that receive Pascal strings.
sWORD GetComponentInfo(QTComponent component, QTComponentDescription* out, QTHandle name, QTHandle info);
sWORD OpenComponent(QTComponent component, QTComponentInstance* out);
sWORD OpenADefaultComponent(uLONG type, uLONG subtype, QTComponentInstance* out);
QTComponentInstance OpenDefaultComponent(uLONG type, uLONG subtype);
sWORD CloseComponent(QTComponentInstance instance);
sWORD GraphicsImportGetMIMETypeList(QTComponentInstance importer, QTAtomContainer* out);
sWORD GraphicsImportGetExportImageTypeList(QTComponentInstance importer, QTAtomContainer* out);
sWORD GraphicsExportGetMIMETypeList(QTComponentInstance exporter, QTAtomContainer* out);
sWORD GraphicsExportGetDefaultFileNameExtension(QTComponentInstance exporter, uLONG* out);
sWORD GraphicsExportGetDefaultFileTypeAndCreator(QTComponentInstance exporter, uLONG* outType, uLONG* outCreator);
sWORD QTCountChildrenOfType(QTAtomContainer container, QTAtom parent, uLONG type);
QTAtom QTFindChildByIndex(QTAtomContainer container, QTAtom parent, uLONG type, sWORD index, sLONG* outID);
// Up to maxSize bytes of the atom's data; outSize: the bytes copied.
sWORD QTCopyAtomDataToPtr(QTAtomContainer container, QTAtom atom, bool sizeOrLessOK, sLONG maxSize, void* data,
                          sLONG* outSize);

}  // namespace oldbox
