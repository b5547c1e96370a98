#include "legacy/toolbox/graphics/VQuickTime.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <new>
#include <vector>

#include "legacy/toolbox/graphics/VPictParser.h"
#include "legacy/toolbox/graphics/VPictPixels.h"
#include "legacy/toolbox/graphics/VQuickTimeCodecs.h"
#include "legacy/toolbox/streams/VStream.h"
#include "legacy/toolbox/system/VQuickTimeBridge.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/vuzorere/FileDialogs.h"
#include "platform/vuzorere/Gestalt.h"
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

// The codecs are there from the start: the session only announces their version.
sWORD InitializeQTML(sLONG) { return vuzorere::ReplaceGestaltValue(MakeFourCharCode('q', 't', 'i', 'm'), kQuickTimeCodecsVersion); }
void TerminateQTML() {}
sWORD EnterMovies() { return 0; }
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
constexpr uLONG kQTCompressionDialogType = MakeFourCharCode('s', 'c', 'd', 'i');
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
    // The standard compression settings: the settings form (RunImageSettingsDialogWithQuickTime).
    {kQTCompressionDialogType, MakeFourCharCode('i', 'm', 'a', 'g'), "Image compression", "Compression settings", "", ""},
};

bool IsRow(const VQuickTimeComponent* component) {
  for (const VQuickTimeComponent& row : gComponents)
    if (&row == component) return true;
  return false;
}

// What an instance keeps between calls. The instance is a copy of its component's row.
struct InstanceState {
  const uBYTE* data = nullptr;  // an importer's data reference (the caller's bytes)
  size_t size = 0;
  bool hasData = false;
  QTHandle inputPicture = nullptr;  // an exporter's input and output, the caller's
  QTGWorld inputWorld = nullptr;
  QTHandle output = nullptr;
};

// The codecs serve the picture library, which any task may use.
std::mutex gInstancesMutex;
std::map<const VQuickTimeComponent*, std::pair<std::unique_ptr<VQuickTimeComponent>, InstanceState>>& Instances() {
  static std::map<const VQuickTimeComponent*, std::pair<std::unique_ptr<VQuickTimeComponent>, InstanceState>> instances;
  return instances;
}

bool IsInstance(const VQuickTimeComponent* component) {
  std::lock_guard<std::mutex> lock(gInstancesMutex);
  return component && Instances().count(component) != 0;
}

// A component or an instance of one: what the catalogue calls take.
bool IsComponent(const VQuickTimeComponent* component) { return IsRow(component) || IsInstance(component); }

// A copy of the instance's state; false when it is none.
bool StateOf(QTComponentInstance instance, InstanceState& out) {
  std::lock_guard<std::mutex> lock(gInstancesMutex);
  const auto it = Instances().find(instance);
  if (!instance || it == Instances().end()) return false;
  out = it->second.second;
  return true;
}

// The state of an open instance of the kind changed in place under the lock: two setters on
// one instance never write back a copy that undoes the other's change.
template <typename Change>
sWORD ChangeState(QTComponentInstance instance, uLONG kind, Change&& change) {
  std::lock_guard<std::mutex> lock(gInstancesMutex);
  const auto it = Instances().find(instance);
  if (!instance || it == Instances().end()) return kQTBadComponent;
  if (instance->type != kind) return kQTNoSuchCall;
  change(it->second.second);
  return 0;
}

// A row is offered only while the codecs can do its work (the drawing layer has no GIF encoder).
bool IsOffered(const VQuickTimeComponent& row) {
  return row.type == kQTCompressionDialogType || row.subtype == kQTPictType ||
         HasPictureCodec(row.subtype, row.type == kQTExporterType);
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
    if (!IsRow(previous)) return nullptr;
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
  if (!IsRow(component) || !IsOffered(*component)) return kQTBadComponent;
  if (!out) return kQTParameterError;
  auto instance = std::unique_ptr<VQuickTimeComponent>(new (std::nothrow) VQuickTimeComponent(*component));
  if (!instance) return -108;
  std::lock_guard<std::mutex> lock(gInstancesMutex);
  // The key is taken before the pointer moves into the entry: arguments are evaluated in no set order.
  VQuickTimeComponent* const opened = instance.get();
  *out = opened;
  Instances().emplace(opened, std::make_pair(std::move(instance), InstanceState{}));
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

sWORD CloseComponent(QTComponentInstance instance) {
  std::lock_guard<std::mutex> lock(gInstancesMutex);
  return Instances().erase(instance) ? 0 : kQTBadComponent;
}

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

// --- importing through a data reference, exporting from a picture or a world -----------------

struct VQuickTimeGWorld {
  nexa::VRefPtr<nexa::VDrawSurface> surface;
};

namespace {

constexpr sWORD kQTCannotImport = -8960;
constexpr sWORD kQTOutOfMemory = -108;

bool ReadDataRef(QTHandle dataRef, uLONG type, QTPointerDataRefRecord& out) {
  if (type != kQTPointerDataRefType || GetQuickTimeHandleSize(dataRef) != sLONG(sizeof out)) return false;
  std::memcpy(&out, LockQuickTimeHandle(dataRef), sizeof out);
  UnlockQuickTimeHandle(dataRef);
  return out.data != nullptr || out.size == 0;
}

// An open instance of the kind, and its state.
sWORD InstanceOfKind(QTComponentInstance instance, uLONG kind, InstanceState& state) {
  if (!StateOf(instance, state)) return kQTBadComponent;
  return instance->type == kind ? sWORD(0) : kQTNoSuchCall;
}

// Whether the bytes look like the format: its signature (a picture's header for PICT).
bool FormatShows(uLONG format, const uBYTE* data, size_t size) {
  if (!data || size == 0 || size > 0x7FFFFFFF) return false;
  if (format != kQTPictType) {
    size_t skip = 0;
    return QTFormatOfData(data, size, &skip) == format && HasPictureCodec(format, false);
  }
  VPtrStream stream(data, sLONG(size));
  VPictParser parser(&stream, false);
  const bool whole = parser.Open() == 0 && parser.ReadHeader() == 0;
  parser.Close();
  return whole;
}

// Whether the format's codec reads them whole.
bool FormatReads(uLONG format, const uBYTE* data, size_t size) {
  if (!FormatShows(format, data, size)) return false;
  sLONG error = 0;
  QTHandle picture = QTImportPictureFromMemory(data, sLONG(size), format, &error);
  FreeQuickTimeHandle(picture);
  return picture != nullptr;
}

sWORD AsPicture(const VQuickTimeComponent& importer, const InstanceState& state, QTHandle* out) {
  *out = nullptr;
  if (!state.hasData) return kQTParameterError;
  sLONG error = 0;
  *out = QTImportPictureFromMemory(state.data, sLONG(state.size), importer.subtype, &error);
  if (*out) return 0;
  return error == 100 ? kQTOutOfMemory : kQTCannotImport;
}

void PutBig(uBYTE* at, uLONG value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, value >>= 8) at[i] = uBYTE(value);
}

void PutLittle(uBYTE* at, uLONG value, int bytes) {
  for (int i = 0; i < bytes; ++i, value >>= 8) at[i] = uBYTE(value);
}

// What the image description names the format's codec by.
uLONG CodecOfFormat(uLONG format) {
  switch (format) {
    case MakeFourCharCode('P', 'N', 'G', 'f'): return MakeFourCharCode('p', 'n', 'g', ' ');
    case MakeFourCharCode('J', 'P', 'E', 'G'): return MakeFourCharCode('j', 'p', 'e', 'g');
    case MakeFourCharCode('G', 'I', 'F', 'f'): return MakeFourCharCode('g', 'i', 'f', ' ');
    case MakeFourCharCode('B', 'M', 'P', 'f'): return MakeFourCharCode('W', 'R', 'L', 'E');
    default: return MakeFourCharCode('r', 'a', 'w', ' ');
  }
}

}  // namespace

sWORD GetGraphicsImporterForDataRef(QTHandle dataRef, uLONG dataRefType, QTComponentInstance* out) {
  if (!out) return kQTParameterError;
  *out = nullptr;
  QTPointerDataRefRecord record;
  if (!ReadDataRef(dataRef, dataRefType, record)) return kQTParameterError;
  const auto* bytes = static_cast<const uBYTE*>(record.data);
  size_t skip = 0;
  const uLONG format = QTFormatOfData(bytes, record.size, &skip);
  if (!FormatShows(format, bytes, record.size)) return kQTBadComponent;
  QTComponentInstance importer = nullptr;
  if (const sWORD error = OpenADefaultComponent(kQTImporterType, format, &importer); error != 0) return error;
  if (const sWORD error = GraphicsImportSetDataReference(importer, dataRef, dataRefType); error != 0) {
    CloseComponent(importer);
    return error;
  }
  *out = importer;
  return 0;
}

sWORD GraphicsImportSetDataReference(QTComponentInstance importer, QTHandle dataRef, uLONG dataRefType) {
  InstanceState state;
  if (const sWORD error = InstanceOfKind(importer, kQTImporterType, state); error != 0) return error;
  QTPointerDataRefRecord record;
  if (!ReadDataRef(dataRef, dataRefType, record)) return kQTParameterError;
  return ChangeState(importer, kQTImporterType, [&record](InstanceState& s) {
    s.data = static_cast<const uBYTE*>(record.data);
    s.size = record.size;
    s.hasData = true;
  });
}

sWORD GraphicsImportValidate(QTComponentInstance importer, bool* outValid) {
  if (outValid) *outValid = false;
  InstanceState state;
  if (const sWORD error = InstanceOfKind(importer, kQTImporterType, state); error != 0) return error;
  if (!state.hasData || !outValid) return kQTParameterError;
  *outValid = FormatReads(importer->subtype, state.data, state.size);
  return 0;
}

sWORD GraphicsImportGetImageDescription(QTComponentInstance importer, QTHandle* out) {
  if (!out) return kQTParameterError;
  *out = nullptr;
  InstanceState state;
  if (const sWORD error = InstanceOfKind(importer, kQTImporterType, state); error != 0) return error;
  QTHandle picture = nullptr;
  if (const sWORD error = AsPicture(*importer, state, &picture); error != 0) return error;
  // The picture's frame gives the size; a picture of pixels is framed at their size.
  sLONG width = 0, height = 0;
  VPictPixels pixels;
  if (QTPicturePixels(picture, pixels)) {
    width = pixels.width;
    height = pixels.height;
  } else if (GetQuickTimeHandleSize(picture) >= 10) {
    const auto* frame = reinterpret_cast<const uBYTE*>(LockQuickTimeHandle(picture)) + 2;
    const auto word = [&](int i) { return sLONG(sWORD(uWORD(frame[i] << 8 | frame[i + 1]))); };
    width = word(6) - word(2);
    height = word(4) - word(0);
    UnlockQuickTimeHandle(picture);
  }
  KillPicture(picture);
  constexpr sLONG kDescriptionSize = 86;
  *out = NewQuickTimeHandle(kDescriptionSize);
  if (!*out) return kQTOutOfMemory;
  auto* d = reinterpret_cast<uBYTE*>(LockQuickTimeHandle(*out));
  std::memset(d, 0, kDescriptionSize);
  PutBig(d, kDescriptionSize, 4);
  PutBig(d + 4, CodecOfFormat(importer->subtype), 4);
  PutBig(d + 32, uLONG(std::clamp<sLONG>(width, 0, 32767)), 2);
  PutBig(d + 34, uLONG(std::clamp<sLONG>(height, 0, 32767)), 2);
  PutBig(d + 36, 72u << 16, 4);  // resolutions, 72 dpi in 16.16
  PutBig(d + 40, 72u << 16, 4);
  PutBig(d + 44, uLONG(std::min<size_t>(state.size, 0x7FFFFFFF)), 4);
  PutBig(d + 48, 1, 2);  // frame count
  PutBig(d + 82, 32, 2);
  PutBig(d + 84, 0xFFFF, 2);  // no colour table
  UnlockQuickTimeHandle(*out);
  return 0;
}

sWORD GraphicsImportGetAsPicture(QTComponentInstance importer, QTHandle* outPicture) {
  if (!outPicture) return kQTParameterError;
  *outPicture = nullptr;
  InstanceState state;
  if (const sWORD error = InstanceOfKind(importer, kQTImporterType, state); error != 0) return error;
  return AsPicture(*importer, state, outPicture);
}

void KillPicture(QTHandle picture) { FreeQuickTimeHandle(picture); }

QTHandle QTPictureToPackedDib(QTHandle picture) {
  VPictPixels pixels;
  if (!QTPicturePixels(picture, pixels) || pixels.width <= 0 || pixels.height <= 0) return nullptr;
  constexpr size_t kHeader = 40;
  const size_t row = size_t(pixels.width) * 4, image = row * size_t(pixels.height);
  if (image > 0x7FFFFFFF - kHeader) return nullptr;
  QTHandle dib = NewQuickTimeHandle(sLONG(kHeader + image));
  if (!dib) return nullptr;
  auto* d = reinterpret_cast<uBYTE*>(LockQuickTimeHandle(dib));
  std::memset(d, 0, kHeader);
  PutLittle(d, kHeader, 4);
  PutLittle(d + 4, uLONG(pixels.width), 4);
  PutLittle(d + 8, uLONG(pixels.height), 4);  // positive: bottom-up
  PutLittle(d + 12, 1, 2);
  PutLittle(d + 14, 32, 2);
  PutLittle(d + 20, uLONG(image), 4);
  for (sLONG y = 0; y < pixels.height; ++y)
    std::memcpy(d + kHeader + size_t(pixels.height - 1 - y) * row, pixels.bgra.data() + size_t(y) * row, row);
  UnlockQuickTimeHandle(dib);
  return dib;
}

sWORD QTNewGWorld(QTGWorld* out, sLONG width, sLONG height) {
  if (!out) return kQTParameterError;
  *out = nullptr;
  if (width <= 0 || height <= 0 || !nexa::VDrawSurface::IsAcceptableSize(width, height)) return kQTParameterError;
  auto world = std::unique_ptr<VQuickTimeGWorld>(new (std::nothrow) VQuickTimeGWorld);
  if (!world) return kQTOutOfMemory;
  world->surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(width, height));
  if (!world->surface) return kQTOutOfMemory;
  *out = world.release();
  return 0;
}

void DisposeGWorld(QTGWorld world) { delete world; }

uBYTE* GetGWorldPixels(QTGWorld world, sLONG* outWidth, sLONG* outHeight) {
  if (outWidth) *outWidth = world ? world->surface->GetPixelWidth() : 0;
  if (outHeight) *outHeight = world ? world->surface->GetPixelHeight() : 0;
  if (!world) return nullptr;
  world->surface->MarkDirty();
  return world->surface->GetPixelsForWrite();
}

sWORD GraphicsExportSetInputPicture(QTComponentInstance exporter, QTHandle picture) {
  const sWORD error = ChangeState(exporter, kQTExporterType, [picture](InstanceState& s) {
    s.inputPicture = picture;
    s.inputWorld = nullptr;
  });
  return error != 0 ? error : picture ? sWORD(0) : kQTParameterError;
}

sWORD GraphicsExportSetInputGWorld(QTComponentInstance exporter, QTGWorld world) {
  const sWORD error = ChangeState(exporter, kQTExporterType, [world](InstanceState& s) {
    s.inputWorld = world;
    s.inputPicture = nullptr;
  });
  return error != 0 ? error : world ? sWORD(0) : kQTParameterError;
}

sWORD GraphicsExportSetOutputHandle(QTComponentInstance exporter, QTHandle output) {
  const sWORD error = ChangeState(exporter, kQTExporterType, [output](InstanceState& s) { s.output = output; });
  return error != 0 ? error : output ? sWORD(0) : kQTParameterError;
}

sWORD GraphicsExportDoExport(QTComponentInstance exporter, sLONG* outSize) {
  if (outSize) *outSize = 0;
  InstanceState state;
  if (const sWORD error = InstanceOfKind(exporter, kQTExporterType, state); error != 0) return error;
  if (!state.output || (!state.inputPicture && !state.inputWorld)) return kQTParameterError;
  QTHandle file = nullptr;
  if (state.inputPicture) {
    file = QTExportPictureToHandle(state.inputPicture, exporter->subtype);
  } else {
    file = QTExportSurfaceToHandle(*state.inputWorld->surface, exporter->subtype);
  }
  if (!file) return kQuickTimeCannotExport;
  const sLONG size = GetQuickTimeHandleSize(file);
  const bool filled = ResizeQuickTimeHandle(state.output, size);
  if (filled && size > 0) {
    std::memcpy(LockQuickTimeHandle(state.output), LockQuickTimeHandle(file), size_t(size));
    UnlockQuickTimeHandle(file);
    UnlockQuickTimeHandle(state.output);
  }
  FreeQuickTimeHandle(file);
  if (!filled) return kQTOutOfMemory;
  if (outSize) *outSize = size;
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
