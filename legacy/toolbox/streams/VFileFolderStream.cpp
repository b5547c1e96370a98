#include "legacy/toolbox/streams/VFileFolderStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/files/VFileIterator.h"
#include "legacy/toolbox/files/VFolder.h"
#include "legacy/toolbox/streams/VCompressStream.h"
#include "legacy/toolbox/streams/VInterlacingStream.h"
#include "legacy/toolbox/streams/VRedundancyStream.h"

namespace oldbox {

namespace {

constexpr sLONG kArchiveWriteChunk = 65536;
constexpr sLONG kArchiveReadChunk = 32768;
// Longer names are damage: no path of this system is that long.
constexpr sLONG kArchiveLongestName = 65535;

std::string ArchiveFullPath(const VPath& path) {
  VText full;
  path.GetFullPath(full);
  return PathTextToUtf8(full);
}

bool ArchiveIsTag(uLONG value, uLONG tag) { return value == tag || value == __builtin_bswap32(tag); }

// A name in the legacy strings' stream form: its length in characters, then, when not 0, the
// character set (2, UTF-16) and the characters with a zero.
void ArchivePutName(VStream& stream, const std::string& name) {
  VText text = Utf8ToPathText(name);
  const sLONG length = text.GetLength();
  stream.PutLong(length);
  if (length == 0) return;
  stream.PutLong(kCharSetUTF16);
  std::vector<sWORD> units(size_t(length) + 1, 0);
  text.ToUniCString(reinterpret_cast<UniChar*>(units.data()), length + 1);
  stream.PutWords(units.data(), length + 1);
}

bool ArchiveGetName(VStream& stream, std::string& out) {
  out.clear();
  const sLONG length = stream.GetLong();
  if (stream.GetError() != kStreamOK) return false;
  if (length == 0) return true;
  if (length < 0 || length > kArchiveLongestName) return false;
  const sLONG charSet = stream.GetLong();
  if (stream.GetError() != kStreamOK) return false;
  if (charSet == kCharSetUTF16) {
    std::vector<sWORD> units(size_t(length) + 1, 0);
    sLONG count = length + 1;
    stream.GetWords(units.data(), &count);
    if (stream.GetError() != kStreamOK) return false;
    VText text;
    text.FromUniBlock(reinterpret_cast<const UniChar*>(units.data()), 0, length);
    out = PathTextToUtf8(text);
    // A NUL inside the name's length stays in it, for the name to be refused, not cut there.
    if (std::find(units.begin(), units.begin() + length, 0) != units.begin() + length && out.find('\0') == std::string::npos)
      out += '\0';
    return true;
  }
  std::string bytes(size_t(length) + 1, '\0');
  sLONG count = length + 1;
  stream.GetData(bytes.data(), &count);
  if (stream.GetError() != kStreamOK) return false;
  VText text;
  text.SetCString(bytes.c_str(), charSet == kCharSetAnsi ? kCharSetAnsi : kCharSetMac);
  out = PathTextToUtf8(text);
  // A NUL inside the name's length stays in it, for the name to be refused, not cut there.
  if (bytes.find('\0') < size_t(length)) out += '\0';
  return true;
}

// The name of a path that no root or base path covers: "./" and the part from the file's own
// name on.
std::string ArchiveRelativeName(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return path;
  const std::string name = path.substr(slash + 1);
  const size_t at = path.find(name);
  return at != std::string::npos && at > 0 ? "./" + path.substr(at) : path;
}

// The layers of the data section over the segments, the first the data enters at the front.
struct ArchiveLayers {
  std::unique_ptr<VInterlacingStream> interlacing;
  std::unique_ptr<VRedundancyStream> redundancy;
  std::unique_ptr<VCompressStream> compression;
  VStream* top = nullptr;

  ArchiveLayers(VStream& segments, sLONG step, sLONG group, bool compressed, sLONG method, bool checksums) {
    top = &segments;
    if (step > 0) {
      interlacing = std::make_unique<VInterlacingStream>(top, step);
      top = interlacing.get();
    }
    if (group > 0) {
      redundancy = std::make_unique<VRedundancyStream>(top, uLONG(group));
      top = redundancy.get();
    }
    if (compressed) {
      compression = std::make_unique<VCompressStream>(top, method, checksums);
      top = compression.get();
    }
  }
};

// Phases 0 and 2 are told zeros. False when the callback asks to stop.
bool ArchiveReport(VFolderArchiveProgress callback, void* data, sLONG phase, uLONG8 done, uLONG8 all) {
  if (!callback) return true;
  uBYTE stop = 0;
  if (phase != 1) done = all = 0;
  callback(data, phase, uLONG(done), uLONG(done >> 32), uLONG(all), uLONG(all >> 32), &stop);
  return stop == 0;
}

void ArchiveCopyLastError(VFileErrorStack& from, VFileErrorStack& to) {
  if (from.GetCount() > 0) to.PushCopy(*from.GetError(from.GetCount()));
}

void ArchivePushError(VFileErrorStack& to, const std::string& path, sWORD code, const char* message) {
  VFileError error;
  error.SetPath(Utf8ToPathText(path));
  error.SetErrorCode(code);
  error.SetMessage(Utf8ToPathText(message));
  to.PushCopy(error);
}

}  // namespace

VFileFolderStream::~VFileFolderStream() {
  for (Pair& pair : fPairs) {
    if (pair.data && pair.data->IsOpen()) pair.data->DetachRefNum();
    if (pair.resource && pair.resource->IsOpen()) pair.resource->DetachRefNum();
  }
}

bool VFileFolderStream::Progress(sLONG phase) {
  return ArchiveReport(fProgress, fProgressData, phase, fBytesDone, fBytesInAll);
}

sWORD VFileFolderStream::SetDestination(const VString& path) {
  fArchive.reset();
  VText folderPath;
  VPath::ExtractFolderPart(path, folderPath);
  if (folderPath.GetLength() > 0) {
    std::unique_ptr<VFolder> folder(VFolder::CreateFolderPath(folderPath));
    if (!folder) return kStreamNoMemory;
  }
  fArchive = std::make_unique<VFile>(path, 0, 0, 0);
  return kStreamOK;
}

sWORD VFileFolderStream::SetBasePath(const VString& path) {
  fBasePath = PathTextToUtf8(path);
  if (!fBasePath.empty() && fBasePath.back() != '/') fBasePath += '/';
  return kStreamOK;
}

sWORD VFileFolderStream::AddFile(const VString& path) {
  VFile file(path, 0, 0, 0);
  if (!file.Exists()) return kStreamNoMedium;
  fFilePaths.push_back(ArchiveFullPath(file));
  return kStreamOK;
}

sWORD VFileFolderStream::AddFolder(const VString& path) {
  VFolder folder(path);
  if (!folder.Exists()) return kStreamNoMedium;
  VArrayString fullPaths;
  VArrayString builtPaths;
  folder.ListFiles(kIterateAll, true, fullPaths, builtPaths);
  std::string root = ArchiveFullPath(folder);
  if (root.empty() || root.back() != '/') root += '/';
  fFolderRoots.push_back(root);
  // The listing spells paths as the folder was given ("./tree/", a link): put the resolved root in
  // front, or the entries' names miss it and files of two subfolders come out with one name.
  std::string given = PathTextToUtf8(path);
  if (given.empty() || given.back() != '/') given += '/';
  for (sLONG i = 1; i <= fullPaths.GetCount(); ++i) {
    std::string file = PathTextToUtf8(*fullPaths.GetStringPtr(i));
    if (file.compare(0, given.size(), given) == 0) file = root + file.substr(given.size());
    if (file.find(".DS_Store") == std::string::npos) fFilePaths.push_back(file);
  }
  return kStreamOK;
}

sWORD VFileFolderStream::AddFileAs(const VString& path, const VString& folderName) {
  VFile file(path, 0, 0, 0);
  if (!file.Exists()) return kStreamNoMedium;
  std::string name = PathTextToUtf8(folderName);
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty() || name.back() != '/') name += '/';
  VText own;
  file.GetNameWithExtension(own);
  fNamedFiles.emplace_back(ArchiveFullPath(file), name + PathTextToUtf8(own));
  return kStreamOK;
}

sWORD VFileFolderStream::AddFilePair(VFile* dataFile, VFile* resourceFile, const VString& alternateName) {
  if (!dataFile) {
    delete resourceFile;
    return kStreamNoMedium;
  }
  fPairs.push_back(Pair{std::unique_ptr<VFile>(dataFile), std::unique_ptr<VFile>(resourceFile),
                        PathTextToUtf8(alternateName)});
  return kStreamOK;
}

std::string VFileFolderStream::NameOfPath(const std::string& path) const {
  if (!fBasePath.empty()) {
    const size_t at = path.find(fBasePath);
    if (at != std::string::npos) return path.substr(0, at) + "./" + path.substr(at + fBasePath.size());
  }
  for (auto root = fFolderRoots.rbegin(); root != fFolderRoots.rend(); ++root) {
    const size_t at = path.find(*root);
    if (at == std::string::npos) continue;
    // The root's own folder name stays: /A/Folder/ gives ./Folder/...
    const std::string& r = *root;
    const size_t last = r.size() >= 2 ? r.rfind('/', r.size() - 2) : std::string::npos;
    if (last == std::string::npos) return path;
    return "./" + path.substr(at + last + 1);
  }
  return ArchiveRelativeName(path);
}

sWORD VFileFolderStream::WriteEntry(VStream& header, const std::string& name, VFile& data, VFile* resource,
                                    sLONG8 resourceSize, sLONG8* outDataSize) {
  const sLONG8 dataSize = data.GetSize(0);
  *outDataSize = dataSize;
  if (dataSize < 0) return kStreamNoMedium;
  // The entry record keeps 32-bit sizes.
  if (dataSize > sLONG8(0xFFFFFFFFu) || resourceSize > sLONG8(0xFFFFFFFFu)) return kStreamCannotGrow;
  // The unpacking refuses such names, so that an archive holding one could never be given back.
  if (std::any_of(name.begin(), name.end(), [](char c) { return uBYTE(c) < 0x20 || uBYTE(c) == 0x7F; })) {
    ArchivePushError(fErrors, name, kStreamBadFormat, "the file's name holds a control character");
    return kStreamBadFormat;
  }
  ArchivePutName(header, name);
  header.PutLong(sLONG(data.GetType()));
  header.PutLong(sLONG(data.GetCreator()));
  header.PutLong(sLONG(uLONG(dataSize)));
  header.PutLong(resource ? sLONG(uLONG(resourceSize)) : 0);
  fBytesInAll += uLONG8(dataSize) + (resource ? uLONG8(resourceSize) : 0);
  return header.GetError();
}

sWORD VFileFolderStream::WriteFork(VStream& top, VFile& file, sLONG8 size, std::vector<uBYTE>& buffer) {
  const bool wasOpen = file.IsOpen();
  sLONG8 kept = 0;
  if (wasOpen) {
    kept = file.GetPosition();
    file.SetPosition(0);
  } else if (file.Open(1, 0) != kFileOK) {
    ArchiveCopyLastError(file.GetErrors(), fErrors);
    return kStreamCannotOpenFile;
  }
  sWORD status = top.PutLong(sLONG(kFileTag));
  sLONG8 done = 0;
  while (status == kStreamOK && done < size) {
    sLONG count = sLONG(std::min<sLONG8>(size - done, kArchiveWriteChunk));
    const sLONG read = file.ReadAt(buffer.data(), &count, done);
    if (read != kFileOK || count <= 0) {
      // A file shorter than its entry says cannot make its bytes.
      ArchiveCopyLastError(file.GetErrors(), fErrors);
      status = read != kFileOK && read != kFileEndOfFile ? sWORD(read) : sWORD(kStreamEndOfData);
      break;
    }
    status = top.PutData(buffer.data(), count);
    done += count;
    fBytesDone += uLONG8(count);
    if (status == kStreamOK && !Progress(1)) status = kStreamStopped;
  }
  if (status != kStreamOK && status != kStreamStopped) ArchiveCopyLastError(top.GetErrorStack(), fErrors);
  if (wasOpen) {
    file.SetPosition(kept);
    file.DetachRefNum();
  } else {
    file.Close(false);
  }
  return status;
}

sWORD VFileFolderStream::Write() {
  fBytesDone = 0;
  fBytesInAll = 0;
  if (!Progress(0)) return kStreamStopped;
  if (!fArchive) return kStreamNoMedium;
  VFileStreamCutter segments(fArchive.get(), fSegmentSize);
  segments.SetSegmentType(fArchiveType);
  segments.SetSegmentCreator(fArchiveCreator);
  if (fNamer) segments.SetSegmentNamer(fNamer);
  struct Data {
    VFile* file;
    VFile* resource;
    sLONG8 resourceSize;
    sLONG8 dataSize;  // as the entry says: a file that grew since gives only that many bytes
  };
  std::vector<Data> data;
  std::vector<std::unique_ptr<VFile>> made;
  sWORD status;
  {
    VCompressStream header(&segments, 0, true);
    status = header.OpenWriting();
    if (status != kStreamOK) return status;
    header.PutLong(sLONG(kHeaderTag));
    header.PutLong(fVersion);
    header.PutByte(fCompressionMode != 0 ? 1 : 0);
    header.PutLong(fRedundancy);
    header.PutLong(fInterlacing);
    header.PutLong(sLONG(fPairs.size() + fNamedFiles.size() + fFilePaths.size()));
    status = header.GetError();
    for (Pair& pair : fPairs) {
      if (status != kStreamOK) break;
      std::string name = NameOfPath(ArchiveFullPath(*pair.data));
      if (!pair.alternateName.empty()) name += "::" + pair.alternateName + "::";
      const sLONG8 resourceSize = pair.resource ? std::max<sLONG8>(pair.resource->GetSize(0), 0) : 0;
      sLONG8 dataSize = 0;
      status = WriteEntry(header, name, *pair.data, pair.resource.get(), resourceSize, &dataSize);
      data.push_back({pair.data.get(), pair.resource.get(), resourceSize, dataSize});
    }
    for (const auto& [path, name] : fNamedFiles) {
      if (status != kStreamOK) break;
      made.push_back(std::make_unique<VFile>(Utf8ToPathText(path), 0, 0, 0));
      if (!made.back()->Exists()) {
        status = kStreamNoMedium;
        break;
      }
      sLONG8 dataSize = 0;
      status = WriteEntry(header, name, *made.back(), nullptr, 0, &dataSize);
      data.push_back({made.back().get(), nullptr, 0, dataSize});
    }
    for (const std::string& path : fFilePaths) {
      if (status != kStreamOK) break;
      made.push_back(std::make_unique<VFile>(Utf8ToPathText(path), 0, 0, 0));
      if (!made.back()->Exists()) {
        status = kStreamNoMedium;
        break;
      }
      // The file's own type and creator, where its attributes keep them.
      uLONG type = 0, creator = 0;
      if (VFile::ReadTypeAndCreator(path, &type, &creator)) {
        made.back()->SetType(type);
        made.back()->SetCreator(creator);
      }
      sLONG8 dataSize = 0;
      status = WriteEntry(header, NameOfPath(path), *made.back(), nullptr, 0, &dataSize);
      data.push_back({made.back().get(), nullptr, 0, dataSize});
    }
    const sWORD closed = header.CloseWriting(true);
    if (status == kStreamOK) status = closed;
    if (status != kStreamOK) ArchiveCopyLastError(segments.GetErrorStack(), fErrors);
  }
  if (status == kStreamOK) {
    std::vector<uBYTE> buffer(size_t(kArchiveWriteChunk), 0);
    ArchiveLayers layers(segments, fInterlacing, fRedundancy, fCompressionMode != 0, fCompressionMode == 1 ? 1 : 0,
                         fDataChecksums);
    status = layers.top->OpenWriting();
    for (const Data& item : data) {
      if (status != kStreamOK) break;
      status = WriteFork(*layers.top, *item.file, item.dataSize, buffer);
      if (status == kStreamOK && item.resource) status = WriteFork(*layers.top, *item.resource, item.resourceSize, buffer);
    }
    const sWORD closed = layers.top->CloseWriting(true);
    if (status == kStreamOK) status = closed;
  }
  fArchivePath.AssignValue(segments.GetFirstSegmentPath());
  Progress(2);
  return status;
}

void VFileFolderStream::GetArchivePath(VString& out) const { out.AssignValue(fArchivePath); }

VFileFolderUnStream::~VFileFolderUnStream() {
  if (fOwnsArchive) delete fArchive;
}

bool VFileFolderUnStream::Progress(sLONG phase) {
  return ArchiveReport(fProgress, fProgressData, phase, fBytesDone, fBytesInAll);
}

sWORD VFileFolderUnStream::SetDestinationFolder(const VString& path) {
  fDestination = PathTextToUtf8(path);
  if (fDestination.empty()) return kStreamOK;
  if (fDestination.back() != '/') fDestination += '/';
  std::unique_ptr<VFolder> folder(VFolder::CreateFolderPath(Utf8ToPathText(fDestination)));
  if (!folder) return kStreamNoMedium;
  // Names are checked against where the destination really is.
  fDestination = ArchiveFullPath(*folder);
  if (fDestination.back() != '/') fDestination += '/';
  return kStreamOK;
}

sWORD VFileFolderUnStream::SetArchiveFile(VFile* file, bool mustExist) {
  if (fOwnsArchive) delete fArchive;
  fArchive = nullptr;
  fOwnsArchive = false;
  if (!file) return kStreamNoMedium;
  fArchive = file;
  if (mustExist && !file->Exists()) return kStreamNoMedium;
  return kStreamOK;
}

sWORD VFileFolderUnStream::SetArchivePath(const VString& path, bool mustExist) {
  const sWORD status = SetArchiveFile(new VFile(path, 0, 0, 0), mustExist);
  if (fArchive) fOwnsArchive = true;
  return status;
}

bool VFileFolderUnStream::InsideDestination(const std::string& folder) const {
  // Every part that exists below the destination must be a folder, not a link: folders are
  // made only where no link can lead them out.
  if (folder.compare(0, fDestination.size(), fDestination) != 0) return false;
  for (size_t at = fDestination.size(); at < folder.size();) {
    const size_t slash = folder.find('/', at);
    const std::string part = folder.substr(0, slash == std::string::npos ? folder.size() : slash);
    struct stat info;
    if (lstat(part.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) return false;
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  char resolved[PATH_MAX];
  if (access(folder.c_str(), F_OK) != 0) return true;  // made below folders just checked
  if (!realpath(folder.c_str(), resolved)) return false;
  std::string where = resolved;
  if (where.back() != '/') where += '/';
  return where.compare(0, fDestination.size(), fDestination) == 0;
}

sWORD VFileFolderUnStream::ReadHeader(VFileStreamCutter& segments) {
  VCompressStream header(&segments, 0, true);
  sWORD status = header.OpenReading();
  if (status != kStreamOK) return status;
  const uLONG tag = uLONG(header.GetLong());
  if (tag == __builtin_bswap32(VFileFolderStream::kHeaderTag)) header.SetPlatforms(-2, -3);
  const sLONG version = header.GetLong();
  fCompressed = header.GetByte() != 0;
  fRedundancy = header.GetLong();
  fInterlacing = header.GetLong();
  const sLONG count = header.GetLong();
  status = header.GetError();
  if (status == kStreamOK && (!ArchiveIsTag(tag, VFileFolderStream::kHeaderTag) || version != 2)) status = kStreamBadFormat;
  if (status == kStreamOK && (fRedundancy < 0 || fInterlacing < 0 || fRedundancy > 4096 || fInterlacing > 4096 || count < 0))
    status = kStreamBadFormat;
  for (sLONG i = 0; status == kStreamOK && i < count; ++i) {
    std::string name;
    if (!ArchiveGetName(header, name)) {
      status = header.GetError() != kStreamOK ? header.GetError() : sWORD(kStreamBadFormat);
      break;
    }
    if (name.empty()) continue;
    fEntryNames.push_back(name);
    std::string target = name;
    size_t marker = target.find(":::");
    if (marker == std::string::npos) marker = target.find("::");
    if (marker != std::string::npos) {
      fMarkedNames.push_back(name);
      target.resize(marker);
    }
    for (char& c : target)
      if (c == '\\') c = '/';
    // Only names below the destination: "./" and components that are neither empty nor "..".
    bool inside = target.compare(0, 2, "./") == 0;
    if (inside) {
      size_t start = 2;
      while (start < target.size() && target[start] == '/') ++start;
      target = target.substr(start);
      size_t from = 0;
      while (inside && from <= target.size()) {
        const size_t slash = target.find('/', from);
        const std::string part = target.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        if (part == ".." || part == "." || (part.empty() && slash != std::string::npos)) inside = false;
        if (slash == std::string::npos) break;
        from = slash + 1;
      }
      inside = inside && !target.empty() && target.back() != '/';
    }
    // A NUL would cut the name where the system reads it, so that the entry lands on another
    // file; other control characters name nothing a person could find again.
    const bool controls =
        std::any_of(target.begin(), target.end(), [](char c) { return uBYTE(c) < 0x20 || uBYTE(c) == 0x7F; });
    if (!inside) ArchivePushError(fErrors, name, kStreamBadFormat, "the entry's name leads out of the destination folder");
    if (inside && controls) {
      inside = false;
      ArchivePushError(fErrors, name, kStreamBadFormat, "the entry's name holds a control character");
    }
    fTargetPaths.push_back(inside && !fDestination.empty() ? fDestination + target : std::string());
    fTypes.push_back(uLONG(header.GetLong()));
    fCreators.push_back(uLONG(header.GetLong()));
    fDataSizes.push_back(sLONG8(uLONG(header.GetLong())));
    fResourceSizes.push_back(sLONG8(uLONG(header.GetLong())));
    fBytesInAll += uLONG8(fDataSizes.back());
    status = header.GetError();
  }
  if (status == kStreamOK) status = header.CloseReading();
  if (status != kStreamOK) {
    ArchiveCopyLastError(segments.GetErrorStack(), fErrors);
    ArchiveCopyLastError(fArchive->GetErrors(), fErrors);
  }
  return status;
}

sWORD VFileFolderUnStream::DropBytes(VStream& top, sLONG8 count, std::vector<uBYTE>& buffer) {
  while (count > 0) {
    sLONG n = sLONG(std::min<sLONG8>(count, kArchiveReadChunk));
    const sWORD status = top.GetData(buffer.data(), &n);
    if (status != kStreamOK) return status;
    count -= n;
    fBytesDone += uLONG8(n);
    if (!Progress(1)) return kStreamStopped;
  }
  return kStreamOK;
}

sWORD VFileFolderUnStream::ExtractFork(VStream& top, const std::string& path, uLONG type, uLONG creator,
                                       sLONG8 count, std::vector<uBYTE>& buffer) {
  VFile file(Utf8ToPathText(path), type, creator, 0);
  file.SetType(type);
  file.SetCreator(creator);
  if (file.Create(true) != kFileOK) {
    // Left out, its bytes dropped so the entries after it still come out; the run fails.
    ArchiveCopyLastError(file.GetErrors(), fErrors);
    ArchivePushError(fErrors, path, kStreamCannotOpenFile, "the file could not be made");
    const sWORD dropped = DropBytes(top, count, buffer);
    return dropped != kStreamOK ? dropped : sWORD(kStreamCannotOpenFile);
  }
  sWORD status = kStreamOK;
  while (status == kStreamOK && count > 0) {
    sLONG n = sLONG(std::min<sLONG8>(count, kArchiveReadChunk));
    status = top.GetData(buffer.data(), &n);
    if (status != kStreamOK) break;
    const sLONG written = file.Write(buffer.data(), n);
    if (written != kFileOK) status = sWORD(written);
    count -= n;
    fBytesDone += uLONG8(n);
    if (status == kStreamOK && !Progress(1)) status = kStreamStopped;
  }
  if (status != kStreamOK) {
    // Nothing half written stays: a file that replaced another leaves the old one.
    ArchiveCopyLastError(top.GetErrorStack(), fErrors);
    ArchiveCopyLastError(file.GetErrors(), fErrors);
    file.AbandonCreate();
    return status;
  }
  const sLONG closed = file.Close(false);
  return closed == kFileOK ? sWORD(kStreamOK) : sWORD(closed);
}

sWORD VFileFolderUnStream::ReadData(VFileStreamCutter& segments, bool createOnly) {
  ArchiveLayers layers(segments, fInterlacing, fRedundancy, fCompressed, 0, true);
  if (!Progress(0)) return kStreamStopped;
  sWORD status = layers.top->OpenReading();
  std::vector<uBYTE> buffer(size_t(kArchiveReadChunk), 0);
  sWORD last = kStreamOK;
  const bool skipAll = fDestination.empty();
  for (size_t i = 0; i < fTargetPaths.size(); ++i) {
    const uLONG tag = uLONG(layers.top->GetLong());
    if (layers.top->GetError() != kStreamOK) {
      last = layers.top->GetError();
      break;
    }
    if (!ArchiveIsTag(tag, VFileFolderStream::kFileTag)) {
      last = kStreamBadFormat;
      continue;
    }
    const std::string& target = fTargetPaths[i];
    std::string folder = target.substr(0, target.rfind('/') + 1);
    bool write = !skipAll && !target.empty() && !createOnly;
    if (write) {
      if (!InsideDestination(folder)) {
        // A link inside the destination leads elsewhere: nothing is made or written through it.
        write = false;
        last = kStreamBadFormat;
      } else {
        std::unique_ptr<VFolder> made(VFolder::CreateFolderPath(Utf8ToPathText(folder)));
        write = made && InsideDestination(folder);
        if (!write) {
          ArchivePushError(fErrors, folder, kStreamCannotOpenFile, "the entry's folder could not be made");
          last = kStreamCannotOpenFile;
        }
      }
    } else if (createOnly && !skipAll && !target.empty()) {
      std::unique_ptr<VFolder> made(VFolder::CreateFolderPath(Utf8ToPathText(folder)));
      VFile empty(Utf8ToPathText(target), fTypes[i], fCreators[i], 0);
      if (!made || !InsideDestination(folder)) {
        ArchivePushError(fErrors, folder, kStreamCannotOpenFile, "the entry's folder could not be made");
        last = kStreamCannotOpenFile;
      } else if (empty.Create(true) != kFileOK || empty.Close(false) != kFileOK) {
        ArchiveCopyLastError(empty.GetErrors(), fErrors);
        last = kStreamCannotOpenFile;
      }
    }
    status = write ? ExtractFork(*layers.top, target, fTypes[i], fCreators[i], fDataSizes[i], buffer)
                   : DropBytes(*layers.top, fDataSizes[i], buffer);
    if (status != kStreamOK) {
      last = status;
      if (layers.top->GetError() != kStreamOK || status == kStreamStopped) break;
    }
    if (fResourceSizes[i] == 0) continue;
    const uLONG forkTag = uLONG(layers.top->GetLong());
    if (layers.top->GetError() != kStreamOK) {
      last = layers.top->GetError();
      break;
    }
    if (!ArchiveIsTag(forkTag, VFileFolderStream::kFileTag)) {
      last = kStreamBadFormat;
      continue;
    }
    if (write && fSeparateResourceFiles) {
      std::string resource = target;
      const bool structure = fEntryNames[i].find("::StructFile::") != std::string::npos;
      const size_t dot = resource.rfind('.');
      if (structure && dot != std::string::npos && dot > resource.rfind('/'))
        resource = resource.substr(0, dot) + ".RSR";
      else
        resource += structure ? ".RSR" : ".rsr";
      status = ExtractFork(*layers.top, resource, 0, 0, fResourceSizes[i], buffer);
    } else {
      status = DropBytes(*layers.top, fResourceSizes[i], buffer);
    }
    if (status != kStreamOK) {
      last = status;
      if (layers.top->GetError() != kStreamOK || status == kStreamStopped) break;
    }
  }
  layers.top->CloseReading();
  Progress(2);
  return last;
}

sWORD VFileFolderUnStream::Extract(bool createOnly) {
  if (!fArchive || !fArchive->Exists()) return kStreamNoMedium;
  fTargetPaths.clear();
  fEntryNames.clear();
  fMarkedNames.clear();
  fTypes.clear();
  fCreators.clear();
  fDataSizes.clear();
  fResourceSizes.clear();
  fBytesDone = 0;
  fBytesInAll = 0;
  VFileStreamCutter segments(fArchive, 0x80000000u);
  segments.SetNoSegmentDialog(fNoSegmentDialog);
  if (fNamer) segments.SetSegmentNamer(fNamer);
  sWORD status = ReadHeader(segments);
  if (status != kStreamOK) return status;
  // A refused name is the run's answer unless the data pass finds worse.
  const bool refused = std::any_of(fTargetPaths.begin(), fTargetPaths.end(), [this](const std::string& t) {
    return t.empty() && !fDestination.empty();
  });
  status = ReadData(segments, createOnly);
  if (status == kStreamOK && refused) status = kStreamBadFormat;
  return status;
}

}  // namespace oldbox
