#include "legacy/toolbox/graphics/VQuickTime.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstring>
#include <string>
#include <new>
#include <vector>

#include "legacy/toolbox/graphics/VQuickTimeCodecs.h"
#include "legacy/toolbox/system/VQuickTimeBridge.h"
#include "platform/vuzorere/FileDialogs.h"
#include "platform/win32/Winspool.h"

namespace oldbox {

struct VQuickTimeBlock {
  std::vector<char> bytes;
  sLONG locks = 0;
};

namespace {
std::atomic<sLONG> gLiveQuickTimeHandles{0};
// QuickTime's answers for a picture no exporter takes, and for a file that cannot be written.
constexpr sWORD kQuickTimeCannotExport = -8969;
constexpr sWORD kQuickTimeCannotWrite = -36;
}

// The codec service stands for QuickTime and answers its version.
sLONG StartQuickTime() { return kQuickTimeCodecsVersion; }
void StopQuickTime() {}

QTHandle NewQuickTimeHandle(sLONG size) {
  if (size < 0) return nullptr;
  auto* block = new (std::nothrow) VQuickTimeBlock;
  if (!block) return nullptr;
  try {
    block->bytes.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    delete block;
    return nullptr;
  }
  ++gLiveQuickTimeHandles;
  return block;
}

bool ResizeQuickTimeHandle(QTHandle handle, sLONG size) {
  if (!handle || size < 0) return false;
  // A locked block keeps its address: it may shrink, not move.
  if (handle->locks > 0 && size_t(size) > handle->bytes.capacity()) return false;
  try {
    handle->bytes.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

QTHandle NewQuickTimeHandleFrom(const void* bytes, sLONG size) {
  QTHandle handle = NewQuickTimeHandle(size);
  if (handle && size > 0) {
    std::memcpy(LockQuickTimeHandle(handle), bytes, size_t(size));
    UnlockQuickTimeHandle(handle);
  }
  return handle;
}

sLONG GetQuickTimeHandleSize(QTHandle handle) { return handle ? sLONG(handle->bytes.size()) : 0; }

void FreeQuickTimeHandle(QTHandle handle) {
  if (!handle) return;
  --gLiveQuickTimeHandles;
  delete handle;
}

char* LockQuickTimeHandle(QTHandle handle) {
  if (!handle) return nullptr;
  ++handle->locks;
  return handle->bytes.data();
}

void UnlockQuickTimeHandle(QTHandle handle) {
  if (handle && handle->locks > 0) --handle->locks;
}

QTHandle DuplicateQuickTimeHandle(QTHandle handle) {
  if (!handle) return nullptr;
  QTHandle copy = NewQuickTimeHandle(sLONG(handle->bytes.size()));
  if (copy) copy->bytes = handle->bytes;
  return copy;
}

sLONG GetLiveQuickTimeHandleCount() { return gLiveQuickTimeHandles; }

QTHandle ConvertPictureWithQuickTime(QTHandle, sLONG) { return nullptr; }
QTHandle TransformPictureWithQuickTime(sLONG, QTHandle) { return nullptr; }

QTHandle PictureFromDataWithQuickTime(const void*, sLONG, sLONG, sLONG* outExtra) {
  if (outExtra) *outExtra = 0;
  return nullptr;
}

sWORD CompressPictureWithQuickTime(QTHandle source, QTHandle destination, uLONG codecType, sLONG quality) {
  return QTCompressPicture(source, destination, quality, codecType);
}

sWORD ConvertPictureFileWithQuickTime(const char* sourcePath, const char* destinationPath, uLONG, sLONG, sLONG quality,
                                      sLONG, sLONG, QTProgressProc, sLONG, uLONG codecOrFileType, sLONG) {
  return QTCompressPictureFile(sourcePath, destinationPath, quality, codecOrFileType);
}

sWORD ImportPictureFileWithQuickTime(const char*, sLONG, QTHandle, QTProgressProc, sLONG) { return kQuickTimeMissing; }
void ChooseFileWithQuickTime(char* buffer, sLONG capacity) {
  if (!buffer || capacity <= 0) return;
  buffer[0] = 0;
  // The toolkit's open dialog over the files the picture codecs read; a path longer than the
  // buffer is refused by the dialog, never cut.
  static const char kFilter[] = "Pictures\0*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.pct;*.pict\0All files\0*.*\0";
  std::vector<char> chosen(size_t(capacity), 0);
  vuzorere::OpenFileName request;
  request.filter = kFilter;
  request.file = chosen.data();
  request.maxFile = uint32_t(capacity);
  request.flags = vuzorere::kOFNHideReadOnly | vuzorere::kOFNPathMustExist | vuzorere::kOFNFileMustExist;
  if (vuzorere::GetOpenFileNameA(&request)) std::memcpy(buffer, chosen.data(), size_t(capacity));
  buffer[capacity - 1] = 0;
}

namespace {

// QuickTime's quality levels by the names the settings form shows.
constexpr struct {
  sLONG quality;
  const char* name;
} kQualityNames[] = {{0, "least"}, {256, "low"}, {512, "normal"}, {768, "high"}, {1023, "best"}, {1024, "lossless"}};

constexpr struct {
  uLONG codec;
  const char* name;
} kCodecNames[] = {{MakeFourCharCode('j', 'p', 'e', 'g'), "jpeg"}, {MakeFourCharCode('p', 'n', 'g', ' '), "png"}};

const std::string* FormText(const std::vector<win32::DialogText>& texts, const char* name) {
  for (const win32::DialogText& text : texts)
    if (text.name == name) return &text.value;
  return nullptr;
}

}  // namespace

bool RunImageSettingsDialogWithQuickTime(void* settings) {
  if (!settings) return false;
  auto* params = static_cast<VQTPictureParams*>(settings);
  // The record is packed: its fields are read and written through copies.
  uLONG codec = params->codecType;
  sLONG quality = QuantizeSpatialQuality(params->quality);
  std::vector<win32::DialogText> texts = {{"vCodec", "jpeg"}, {"vQuality", "normal"}};
  for (const auto& row : kCodecNames)
    if (row.codec == codec) texts[0].value = row.name;
  for (const auto& row : kQualityNames)
    if (row.quality == quality) texts[1].value = row.name;
  if (!win32::RunDialogForm("SpatialSettings", texts)) return false;
  // A word the form does not offer leaves that setting as it was.
  if (const std::string* chosen = FormText(texts, "vCodec"))
    for (const auto& row : kCodecNames)
      if (strcasecmp(chosen->c_str(), row.name) == 0) codec = row.codec;
  if (const std::string* chosen = FormText(texts, "vQuality"))
    for (const auto& row : kQualityNames)
      if (strcasecmp(chosen->c_str(), row.name) == 0) quality = row.quality;
  params->codecType = codec;
  params->quality = quality;
  return true;
}

sWORD InitializeQTML(sLONG) { return kQuickTimeMissing; }
void TerminateQTML() {}
sWORD EnterMovies() { return kQuickTimeMissing; }
void ExitMovies() {}

// The codec service's components: an importer for each format the codecs read, an exporter for
// each they write. A component and an instance of it are the same table row.
struct VQuickTimeComponent {
  uLONG type;
  uLONG subtype;
  const char* name;
  const char* info;
  const char* mimeType;
  const char* extension;  // also the default extension's code, padded with spaces
};

namespace {

constexpr uLONG kQTAtomMime = MakeFourCharCode('m', 'i', 'm', 'e');
constexpr uLONG kQTAtomExtension = MakeFourCharCode('e', 'x', 't', ' ');
constexpr uLONG kQTAtomExportKind = MakeFourCharCode('e', 'x', 'p', 'o');
constexpr uLONG kQTAtomFileType = MakeFourCharCode('f', 't', 'y', 'p');
constexpr uLONG kQTAtomDescription = MakeFourCharCode('d', 'e', 's', 'c');
constexpr uLONG kQTPictType = MakeFourCharCode('P', 'I', 'C', 'T');
constexpr uLONG kQTCreator = MakeFourCharCode('o', 'g', 'l', 'e');
constexpr sWORD kQTBadComponent = -2003;   // not one of the table's components
constexpr sWORD kQTNoSuchCall = -2010;     // the component kind does not answer the call
constexpr sWORD kQTParameterError = -50;
constexpr sWORD kQTAtomNotFound = -2011;
constexpr sWORD kQTAtomTooSmall = -2012;  // the atom's data is larger than the buffer

constexpr uLONG kPNGf = MakeFourCharCode('P', 'N', 'G', 'f'), kJPEG = MakeFourCharCode('J', 'P', 'E', 'G'),
                kGIFf = MakeFourCharCode('G', 'I', 'F', 'f'), kBMPf = MakeFourCharCode('B', 'M', 'P', 'f');

VQuickTimeComponent gComponents[] = {
    {kQTImporterType, kPNGf, "PNG", "Portable Network Graphics", "image/png", "png"},
    {kQTImporterType, kJPEG, "JPEG", "JPEG File Interchange Format", "image/jpeg", "jpg"},
    {kQTImporterType, kGIFf, "GIF", "Graphics Interchange Format", "image/gif", "gif"},
    {kQTImporterType, kBMPf, "BMP", "Windows bitmap", "image/bmp", "bmp"},
    {kQTImporterType, kQTPictType, "PICT", "QuickDraw picture", "image/x-pict", "pct"},
    {kQTExporterType, kPNGf, "PNG", "Portable Network Graphics", "image/png", "png"},
    {kQTExporterType, kJPEG, "JPEG", "JPEG File Interchange Format", "image/jpeg", "jpg"},
    {kQTExporterType, kGIFf, "GIF", "Graphics Interchange Format", "image/gif", "gif"},
    {kQTExporterType, kBMPf, "BMP", "Windows bitmap", "image/bmp", "bmp"},
    {kQTExporterType, kQTPictType, "PICT", "QuickDraw picture", "image/x-pict", "pct"},
};

bool IsComponent(const VQuickTimeComponent* component) {
  for (const VQuickTimeComponent& row : gComponents)
    if (&row == component) return true;
  return false;
}

// A row is offered only while the codecs can do its work (the drawing layer has no GIF encoder).
bool IsOffered(const VQuickTimeComponent& row) {
  return row.subtype == kQTPictType || HasPictureCodec(row.subtype, row.type == kQTExporterType);
}

// The extension as a four-character code whose bytes in memory are its characters.
uLONG ExtensionCode(const char* extension) {
  char bytes[4] = {' ', ' ', ' ', ' '};
  std::memcpy(bytes, extension, std::min<size_t>(4, std::strlen(extension)));
  uLONG code;
  std::memcpy(&code, bytes, 4);
  return code;
}

void SetPascalString(QTHandle handle, const char* text) {
  if (!handle) return;
  const size_t length = std::min<size_t>(255, std::strlen(text));
  if (!ResizeQuickTimeHandle(handle, sLONG(length + 1))) return;
  char* bytes = LockQuickTimeHandle(handle);
  bytes[0] = char(length);
  std::memcpy(bytes + 1, text, length);
  UnlockQuickTimeHandle(handle);
}

// An atom container: records of (type, parent atom, data size, data), atoms numbered from 1 in
// their order; the root is 0.
struct AtomRecord {
  uLONG type;
  QTAtom parent;
  sLONG at;
  sLONG size;
};

std::vector<AtomRecord> ReadAtoms(QTAtomContainer container) {
  std::vector<AtomRecord> atoms;
  const char* bytes = container ? LockQuickTimeHandle(container) : nullptr;
  const sLONG size = container ? GetQuickTimeHandleSize(container) : 0;
  for (sLONG at = 0; bytes && size - at >= 12;) {
    uLONG type, dataSize;
    sLONG parent;
    std::memcpy(&type, bytes + at, 4);
    std::memcpy(&parent, bytes + at + 4, 4);
    std::memcpy(&dataSize, bytes + at + 8, 4);
    if (dataSize > uLONG(size - at - 12)) break;
    atoms.push_back({type, parent, at + 12, sLONG(dataSize)});
    at += 12 + sLONG(dataSize);
  }
  if (container) UnlockQuickTimeHandle(container);
  return atoms;
}

QTAtom AppendAtom(std::vector<char>& out, uLONG type, QTAtom parent, const void* data, sLONG size) {
  const char* header[3] = {reinterpret_cast<const char*>(&type), reinterpret_cast<const char*>(&parent),
                           reinterpret_cast<const char*>(&size)};
  for (const char* field : header) out.insert(out.end(), field, field + 4);
  out.insert(out.end(), static_cast<const char*>(data), static_cast<const char*>(data) + size);
  QTAtom count = 0;
  for (size_t at = 0; at + 12 <= out.size(); ++count) {
    sLONG dataSize;
    std::memcpy(&dataSize, out.data() + at + 8, 4);
    at += 12 + size_t(dataSize);
  }
  return count;
}

QTAtom AppendText(std::vector<char>& out, uLONG type, QTAtom parent, const char* text) {
  return AppendAtom(out, type, parent, text, sLONG(std::strlen(text)));
}

QTAtomContainer ContainerOf(const std::vector<char>& bytes) {
  return NewQuickTimeHandleFrom(bytes.data(), sLONG(bytes.size()));
}

// The MIME type and extension of the component's format, as QuickTime's lists give them.
sWORD MimeTypeList(QTComponentInstance instance, uLONG kind, QTAtomContainer* out) {
  if (out) *out = nullptr;
  if (!out) return kQTParameterError;
  if (!IsComponent(instance)) return kQTBadComponent;
  if (instance->type != kind) return kQTNoSuchCall;
  std::vector<char> bytes;
  AppendText(bytes, kQTAtomMime, 0, instance->mimeType);
  AppendText(bytes, kQTAtomExtension, 0, instance->extension);
  *out = ContainerOf(bytes);
  return *out ? 0 : sWORD(-108);
}

}  // namespace

QTComponent FindNextComponent(QTComponent previous, const QTComponentDescription& looked) {
  size_t from = 0;
  if (previous) {
    if (!IsComponent(previous)) return nullptr;
    from = size_t(previous - gComponents) + 1;
  }
  for (size_t i = from; i < std::size(gComponents); ++i) {
    const VQuickTimeComponent& row = gComponents[i];
    // The rows have no flags and no manufacturer: a search asking for flags finds none.
    if ((looked.componentType && looked.componentType != row.type) ||
        (looked.componentSubType && looked.componentSubType != row.subtype) || looked.componentManufacturer ||
        (looked.componentFlags & looked.componentFlagsMask) || !IsOffered(row))
      continue;
    return &gComponents[i];
  }
  return nullptr;
}

sWORD GetComponentInfo(QTComponent component, QTComponentDescription* out, QTHandle name, QTHandle info) {
  if (out) *out = QTComponentDescription{};
  if (!IsComponent(component)) return kQTBadComponent;
  if (out) {
    out->componentType = component->type;
    out->componentSubType = component->subtype;
  }
  SetPascalString(name, component->name);
  SetPascalString(info, component->info);
  return 0;
}

sWORD OpenComponent(QTComponent component, QTComponentInstance* out) {
  if (out) *out = nullptr;
  if (!IsComponent(component) || !IsOffered(*component)) return kQTBadComponent;
  if (out) *out = component;
  return 0;
}

sWORD OpenADefaultComponent(uLONG type, uLONG subtype, QTComponentInstance* out) {
  QTComponentDescription looked;
  looked.componentType = type;
  looked.componentSubType = subtype;
  QTComponent found = FindNextComponent(nullptr, looked);
  if (!found) {
    if (out) *out = nullptr;
    return kQTBadComponent;
  }
  return OpenComponent(found, out);
}

QTComponentInstance OpenDefaultComponent(uLONG type, uLONG subtype) {
  QTComponentInstance instance = nullptr;
  OpenADefaultComponent(type, subtype, &instance);
  return instance;
}

sWORD CloseComponent(QTComponentInstance instance) { return IsComponent(instance) ? 0 : kQTBadComponent; }

sWORD GraphicsImportGetMIMETypeList(QTComponentInstance importer, QTAtomContainer* out) {
  return MimeTypeList(importer, kQTImporterType, out);
}

sWORD GraphicsExportGetMIMETypeList(QTComponentInstance exporter, QTAtomContainer* out) {
  return MimeTypeList(exporter, kQTExporterType, out);
}

sWORD GraphicsImportGetExportImageTypeList(QTComponentInstance importer, QTAtomContainer* out) {
  if (out) *out = nullptr;
  if (!out) return kQTParameterError;
  if (!IsComponent(importer)) return kQTBadComponent;
  if (importer->type != kQTImporterType) return kQTNoSuchCall;
  // What an imported picture can be written as: every exporter offered.
  std::vector<char> bytes;
  for (const VQuickTimeComponent& row : gComponents) {
    if (row.type != kQTExporterType || !IsOffered(row)) continue;
    const QTAtom kind = AppendAtom(bytes, kQTAtomExportKind, 0, nullptr, 0);
    AppendAtom(bytes, kQTAtomFileType, kind, &row.subtype, 4);
    const uLONG extension = ExtensionCode(row.extension);
    AppendAtom(bytes, kQTAtomExtension, kind, &extension, 4);
    AppendText(bytes, kQTAtomDescription, kind, row.info);
  }
  *out = ContainerOf(bytes);
  return *out ? 0 : sWORD(-108);
}

sWORD GraphicsExportGetDefaultFileNameExtension(QTComponentInstance exporter, uLONG* out) {
  if (out) *out = 0;
  if (!IsComponent(exporter)) return kQTBadComponent;
  if (exporter->type != kQTExporterType) return kQTNoSuchCall;
  if (out) *out = ExtensionCode(exporter->extension);
  return 0;
}

sWORD GraphicsExportGetDefaultFileTypeAndCreator(QTComponentInstance exporter, uLONG* outType, uLONG* outCreator) {
  if (outType) *outType = 0;
  if (outCreator) *outCreator = 0;
  if (!IsComponent(exporter)) return kQTBadComponent;
  if (exporter->type != kQTExporterType) return kQTNoSuchCall;
  if (outType) *outType = exporter->subtype;
  if (outCreator) *outCreator = kQTCreator;
  return 0;
}

sWORD QTCountChildrenOfType(QTAtomContainer container, QTAtom parent, uLONG type) {
  sLONG count = 0;
  for (const AtomRecord& atom : ReadAtoms(container)) count += atom.parent == parent && atom.type == type;
  return sWORD(std::min<sLONG>(count, 32767));
}

QTAtom QTFindChildByIndex(QTAtomContainer container, QTAtom parent, uLONG type, sWORD index, sLONG* outID) {
  if (outID) *outID = 0;
  const std::vector<AtomRecord> atoms = ReadAtoms(container);
  sWORD seen = 0;
  for (size_t i = 0; i < atoms.size(); ++i)
    if (atoms[i].parent == parent && atoms[i].type == type && ++seen == index) {
      if (outID) *outID = seen;
      return QTAtom(i + 1);
    }
  return 0;
}

sWORD QTCopyAtomDataToPtr(QTAtomContainer container, QTAtom atom, bool sizeOrLessOK, sLONG maxSize, void* data,
                          sLONG* outSize) {
  if (outSize) *outSize = 0;
  const std::vector<AtomRecord> atoms = ReadAtoms(container);
  if (atom < 1 || size_t(atom) > atoms.size()) return kQTAtomNotFound;
  if (!data || maxSize < 0) return kQTParameterError;
  const AtomRecord& record = atoms[size_t(atom - 1)];
  if (record.size > maxSize && !sizeOrLessOK) return kQTAtomTooSmall;
  const sLONG copied = std::min(record.size, maxSize);
  if (copied > 0) {
    std::memcpy(data, LockQuickTimeHandle(container) + record.at, size_t(copied));
    UnlockQuickTimeHandle(container);
  }
  if (outSize) *outSize = copied;
  return 0;
}

namespace {

constexpr sWORD kQuickTimeUserCancelled = -128;

// The save dialog over the exporters' formats, the one asked for first; false when cancelled.
bool ChooseExportFile(char* path255, uLONG format) {
  std::string filter, name = "picture";
  std::vector<const VQuickTimeComponent*> rows;
  for (const VQuickTimeComponent& row : gComponents) {
    if (row.type != kQTExporterType || !IsOffered(row)) continue;
    rows.insert(row.subtype == format ? rows.begin() : rows.end(), &row);
  }
  for (const VQuickTimeComponent* row : rows) filter += std::string(row->info) + '\0' + "*." + row->extension + '\0';
  filter += '\0';
  if (!rows.empty()) name += std::string(".") + rows.front()->extension;
  char chosen[256] = {};
  std::memcpy(chosen, name.c_str(), name.size() + 1);
  vuzorere::OpenFileName request;
  request.filter = filter.c_str();
  request.file = chosen;
  request.maxFile = sizeof chosen;
  request.flags = vuzorere::kOFNHideReadOnly;
  if (!vuzorere::GetSaveFileNameA(&request) || !chosen[0]) return false;
  std::memcpy(path255, chosen, 255);
  path255[255] = 0;
  return true;
}

}  // namespace

sWORD ExportPictureWithQuickTime(char* path255, QTHandle picture, uLONG exporterSubtype, sLONG) {
  if (!path255 || !picture) return 0;
  // Without a path the toolkit's save dialog chooses the file, proposed with the format's
  // extension; the picture itself is left as it is. The path chosen is the caller's to read.
  if (!path255[0] && !ChooseExportFile(path255, exporterSubtype)) return kQuickTimeUserCancelled;
  QTHandle file = QTExportPictureToHandle(picture, exporterSubtype);
  if (!file) return kQuickTimeCannotExport;
  const bool written = WritePictureFileWhole(std::string(path255, strnlen(path255, 255)), LockQuickTimeHandle(file),
                                             size_t(GetQuickTimeHandleSize(file)));
  UnlockQuickTimeHandle(file);
  FreeQuickTimeHandle(file);
  return written ? 0 : kQuickTimeCannotWrite;
}

}  // namespace oldbox
