#pragma once
// The graphics toolbox's way to QuickTime. QuickTime is not on this platform: the picture codecs
// stand for it (VQuickTimeCodecs.h). The toolbox's start answers their version; import, export,
// compression of pictures and picture files are theirs, and their formats are its graphics
// importers ('grip') and exporters ('grex'). The media session of the compatibility layer
// (InitializeQTML, EnterMovies, Gestalt 'qtim') finds them as QuickTime, and its codecs import and
// export through their components. QuickTime's own handles are kept apart from the compatibility
// layer's, as the callers expect of them.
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
// session starts at once and announces the codecs' version under Gestalt 'qtim'. The components
// are the codecs' formats: importers of PNG, JPEG, GIF, BMP and PICT, exporters of those the
// drawing layer can write, and the standard compression settings ('scdi' 'imag', the settings
// form); they have no manufacturer and no flags, and a search that asks for flags finds none. Opening a component makes an instance of it, which holds an importer's data
// reference or an exporter's input and output until it is closed. Importers list their MIME type
// and extension ('mime' and 'ext ' atoms at the root); the PICT importer's export kinds are
// 'expo' atoms holding 'ftyp', 'ext ' and 'desc'. Extension codes hold their characters in
// memory order, padded with spaces.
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

// A pointer data reference ('ptr '): a handle holding this record. The bytes stay the caller's
// and must outlive the importer that reads them.
constexpr uLONG kQTPointerDataRefType = MakeFourCharCode('p', 't', 'r', ' ');
struct QTPointerDataRefRecord {
  const void* data = nullptr;
  uLONG size = 0;
};
// The importer of the format the bytes show (their signature; a picture without one), opened
// and given the reference; -2003 when no importer takes them, -50 for a bad reference.
sWORD GetGraphicsImporterForDataRef(QTHandle dataRef, uLONG dataRefType, QTComponentInstance* out);
sWORD GraphicsImportSetDataReference(QTComponentInstance importer, QTHandle dataRef, uLONG dataRefType);
// Whether the importer's format reads its data.
sWORD GraphicsImportValidate(QTComponentInstance importer, bool* outValid);
// A new handle of QuickTime's 86-byte image description of the data (big-endian: its size at 0,
// the codec at 4, width at 32, height at 34, depth at 82); -8960 for data that does not read.
sWORD GraphicsImportGetImageDescription(QTComponentInstance importer, QTHandle* out);
// The data as a new picture handle (a picture of its pixels; a picture as it is).
sWORD GraphicsImportGetAsPicture(QTComponentInstance importer, QTHandle* outPicture);
void KillPicture(QTHandle picture);
// A packed DIB of a picture of one pixel map: a 40-byte header (little-endian), then 32-bit
// pixels, rows bottom-up; null for a picture without one.
QTHandle QTPictureToPackedDib(QTHandle picture);

// An off-screen world of 32-bit pixels, transparent black when made: rows top-down, 4 bytes a
// pixel in the drawing layer's order (blue, green, red, alpha; premultiplied). -50 for a size
// past the codecs' limits, -108 when memory runs out.
struct VQuickTimeGWorld;
using QTGWorld = VQuickTimeGWorld*;
sWORD QTNewGWorld(QTGWorld* out, sLONG width, sLONG height);
void DisposeGWorld(QTGWorld world);
uBYTE* GetGWorldPixels(QTGWorld world, sLONG* outWidth, sLONG* outHeight);
// An exporter's input (a picture or a world, the caller's), its output (a handle the export
// fills), and the export: the file image of its format, its size in outSize. The exporter reads
// the input only while it exports.
sWORD GraphicsExportSetInputPicture(QTComponentInstance exporter, QTHandle picture);
sWORD GraphicsExportSetInputGWorld(QTComponentInstance exporter, QTGWorld world);
sWORD GraphicsExportSetOutputHandle(QTComponentInstance exporter, QTHandle output);
sWORD GraphicsExportDoExport(QTComponentInstance exporter, sLONG* outSize);

}  // namespace oldbox
