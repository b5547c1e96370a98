#include "legacy/toolbox/streams/VFileStreamCutter.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>

#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/files/VFolder.h"
#include "legacy/toolbox/streams/VFileStream.h"
#include "legacy/toolbox/system/VSystem.h"

namespace oldbox {

namespace {

std::mutex gCutterLocatorLock;
VSegmentLocator gCutterLocator;

std::string CutterUtf8(const VString& text) { return PathTextToUtf8(text); }

std::string CutterFullPath(const VFile& file) {
  VText full;
  file.GetFullPath(full);
  return CutterUtf8(full);
}

// The text without the first occurrence of the part, compared without regard to case when asked.
std::string CutterRemoveFirst(const std::string& text, const std::string& part, bool anyCase) {
  if (part.empty() || text.size() < part.size()) return text;
  for (size_t i = 0; i + part.size() <= text.size(); ++i) {
    const bool same = anyCase ? strncasecmp(text.c_str() + i, part.c_str(), part.size()) == 0
                              : text.compare(i, part.size(), part) == 0;
    if (same) return text.substr(0, i) + text.substr(i + part.size());
  }
  return text;
}

std::string CutterPartName(uLONG number) {
  char part[32];
  std::snprintf(part, sizeof part, ".part%03u", unsigned(number));
  return part;
}

}  // namespace

void VFileStreamCutter::SetSegmentLocator(VSegmentLocator locator) {
  std::lock_guard<std::mutex> lock(gCutterLocatorLock);
  gCutterLocator = std::move(locator);
}

VFileStreamCutter::VFileStreamCutter(VFile* firstSegment, uLONG segmentSize)
    : fSegmentFile(firstSegment),
      fArchiveId(uLONG(VSystem::Random(sLONG(0x80000000u), 0x7FFFFFFF))),
      fSegmentSize(segmentSize == 0 ? sLONG8(0x80000000u) : sLONG8(segmentSize)) {
  if (!firstSegment) return;
  firstSegment->GetExtension(fExtension);
  const std::string extension = CutterUtf8(fExtension);
  const std::string full = CutterFullPath(*firstSegment);
  fFirstSegmentPath.AssignValue(Utf8ToPathText(full));
  fBasePath.AssignValue(Utf8ToPathText(CutterRemoveFirst(full, extension, false)));
  VText name;
  firstSegment->GetNameWithExtension(name);
  fBaseName.AssignValue(Utf8ToPathText(CutterRemoveFirst(CutterUtf8(name), extension, false)));
}

VFileStreamCutter::~VFileStreamCutter() {
  fSegmentStream.reset();
  if (fOwnsSegmentFile) delete fSegmentFile;
}

sWORD VFileStreamCutter::GetSegmentName(VString& outPath, bool renameFirst) {
  if (fNamer) return fNamer(fBasePath, fBaseName, fExtension, outPath, sLONG(fSegmentNumber), renameFirst);
  const std::string extension = CutterUtf8(fExtension);
  std::string path;
  if (fSegmentNumber != 1)
    path = CutterUtf8(fBasePath) + CutterPartName(fSegmentNumber) + extension;
  else if (renameFirst)
    path = CutterUtf8(fBaseName) + CutterPartName(1) + extension;
  else
    path = CutterUtf8(fBasePath) + extension;
  Utf8ToPathText(path, outPath);
  return kStreamOK;
}

sWORD VFileStreamCutter::Fail(sWORD status) {
  if (fSegmentStream) {
    VFileErrorStack& errors = fSegmentStream->GetErrorStack();
    if (errors.GetCount() > 0) fErrors.PushCopy(*errors.GetError(errors.GetCount()));
  }
  return status;
}

void VFileStreamCutter::DropSegment() {
  fSegmentStream.reset();
  if (fOwnsSegmentFile) delete fSegmentFile;
  fSegmentFile = nullptr;
  fOwnsSegmentFile = false;
}

sWORD VFileStreamCutter::OpenWriting() {
  if (fState != 0) return kStreamAlreadyOpen;
  if (fBasePath.GetLength() == 0) return kStreamNoMedium;
  if (!fSegmentFile) return kStreamNoMemory;
  const bool resume = fLastClose == 2 && CutterFullPath(*fSegmentFile) == CutterUtf8(fLastPath);
  if (!resume) {
    fSegmentFile->SetType(fSegmentType);
    fSegmentFile->SetCreator(fSegmentCreator);
    sLONG code = fSegmentFile->Create(true);
    if (code == kFileOK) code = fSegmentFile->Close(false);
    if (code != kFileOK) return sWORD(code);
    fSegmentFill = 0;
  }
  fSegmentStream = std::make_unique<VFileStream>(fSegmentFile, 0);
  sWORD status = fSegmentStream->OpenWriting();
  if (status == kStreamOK && resume) status = fSegmentStream->SetPos8(fSegmentStream->GetSize8());
  if (status != kStreamOK) {
    Fail(status);
    fSegmentStream.reset();
    return status;
  }
  fState = 2;
  return fStatus = kStreamOK;
}

sWORD VFileStreamCutter::NextSegmentForWriting() {
  sWORD status = fSegmentStream->CloseWriting(true);
  if (status != kStreamOK) return Fail(status);
  if (fSegmentNumber == 1) {
    // The first segment takes the numbered name once a second one follows it.
    VText name;
    status = GetSegmentName(name, true);
    if (status != kStreamOK) return status;
    std::unique_ptr<VFolder> folder(fSegmentFile->GetParentFolder());
    if (!folder) return kStreamNoMemory;
    VText numbered(folder->GetPath());
    numbered.Insert(name, numbered.GetLength() + 1);
    VFile old(numbered, 0, 0, 0);
    if (old.Exists()) old.Delete();
    const sLONG renamed = fSegmentFile->Rename(name);
    if (renamed != kFileOK) return sWORD(renamed);
    VText full;
    fSegmentFile->GetFullPath(full);
    fFirstSegmentPath.AssignValue(full);
  }
  fSegmentStream.reset();
  if (fOwnsSegmentFile) delete fSegmentFile;
  fSegmentFile = nullptr;
  ++fSegmentNumber;
  VText path;
  status = GetSegmentName(path, false);
  if (status != kStreamOK) return status;
  fSegmentFile = new VFile(path, fSegmentType, fSegmentCreator, 0);
  fOwnsSegmentFile = true;
  sLONG code = fSegmentFile->Create(true);
  if (code != kFileOK) {
    --fSegmentNumber;
    return sWORD(code);
  }
  code = fSegmentFile->Close(false);
  if (code != kFileOK) return sWORD(code);
  fSegmentStream = std::make_unique<VFileStream>(fSegmentFile, 0);
  status = fSegmentStream->OpenWriting();
  if (status != kStreamOK) return Fail(status);
  fSegmentFill = 0;
  return kStreamOK;
}

sWORD VFileStreamCutter::DoPutData(const void* source, sLONG count) {
  if (fState != 2) return kStreamOK;
  const auto* bytes = static_cast<const uBYTE*>(source);
  sLONG done = 0;
  while (done < count) {
    if (fSegmentFill == 0) {
      fSegmentStream->PutLong(sLONG(kTag));
      fSegmentStream->PutLong(sLONG(fArchiveId));
      fSegmentStream->PutLong(sLONG(fSegmentNumber));
      if (fSegmentStream->GetError() != kStreamOK) return Fail(fSegmentStream->GetError());
      fSegmentFill = 12;
    }
    const sLONG left = count - done;
    if (left + fSegmentFill < fSegmentSize) {
      const sWORD status = fSegmentStream->PutData(bytes + done, left);
      if (status != kStreamOK) return Fail(status);
      fSegmentFill += left;
      return kStreamOK;
    }
    const sLONG room = sLONG(fSegmentSize - fSegmentFill);
    sWORD status = fSegmentStream->PutData(bytes + done, room);
    if (status != kStreamOK) return Fail(status);
    done += room;
    status = NextSegmentForWriting();
    if (status != kStreamOK) {
      DropSegment();
      fState = 0;
      return status;
    }
  }
  return kStreamOK;
}

sWORD VFileStreamCutter::CloseWriting(bool) {
  if (fState != 2) return fState == 1 ? kStreamNotWriting : kStreamNotOpen;
  VText full;
  fSegmentFile->GetFullPath(full);
  fLastPath.AssignValue(full);
  fLastClose = 2;
  const sWORD status = fSegmentStream->CloseWriting(true);
  if (status != kStreamOK) Fail(status);
  fSegmentStream.reset();
  fState = 0;
  fStatus = kStreamNotOpen;
  return status;
}

sWORD VFileStreamCutter::OpenReading() {
  if (fState != 0) return kStreamAlreadyOpen;
  if (fBasePath.GetLength() == 0) return kStreamNoMedium;
  if (!fSegmentFile) return kStreamNoMemory;
  fSegmentFile->ResetState();
  if (!fSegmentFile->Exists()) return kStreamNoMedium;
  fSegmentStream = std::make_unique<VFileStream>(fSegmentFile, 0);
  sWORD status = fSegmentStream->OpenReading();
  if (status == kStreamOK && fLastClose == 1 && CutterFullPath(*fSegmentFile) == CutterUtf8(fLastPath))
    status = fSegmentStream->SetPos8(fSavedPosition);
  if (status != kStreamOK) {
    Fail(status);
    fSegmentStream.reset();
    return status;
  }
  fState = 1;
  if (fSegmentNumber == 1) {
    fFirstSegmentSize = fSegmentStream->GetSize8();
    std::string name = CutterFullPath(*fSegmentFile);
    name.erase(0, name.rfind('/') + 1);
    for (char& c : name) c = char(std::tolower(uBYTE(c)));
    fFirstSegmentNumbered = name.find(".part001") != std::string::npos;
  }
  if (fNamer) {
    VText path;
    fSegmentFile->GetFullPath(path);
    fNamer(fBasePath, fBaseName, fExtension, path, 0, false);
  } else {
    fBasePath.AssignValue(Utf8ToPathText(CutterRemoveFirst(CutterUtf8(fBasePath), ".part001", true)));
    fBaseName.AssignValue(Utf8ToPathText(CutterRemoveFirst(CutterUtf8(fBaseName), ".part001", true)));
  }
  return fStatus = kStreamOK;
}

sWORD VFileStreamCutter::NextSegmentForReading() {
  const sLONG8 endedSize = fSegmentStream->GetSize8();
  const uLONG ended = fSegmentNumber;
  fSegmentStream->CloseReading();
  fSegmentStream.reset();
  if (fOwnsSegmentFile) delete fSegmentFile;
  fSegmentFile = nullptr;
  ++fSegmentNumber;
  VText path;
  sWORD status = GetSegmentName(path, false);
  if (status != kStreamOK) return status;
  fSegmentFile = new VFile(path, 0, 0, 0);
  fOwnsSegmentFile = true;
  if (!fSegmentFile->Exists()) {
    // A segment shorter than the first, or the only one of an archive never split, was the last:
    // the data ended early, no segment is missing.
    if ((fFirstSegmentSize >= 0 && endedSize < fFirstSegmentSize) || (ended == 1 && !fFirstSegmentNumbered))
      return kStreamEndOfData;
    VSegmentLocator locator;
    if (!fNoSegmentDialog) {
      std::lock_guard<std::mutex> lock(gCutterLocatorLock);
      locator = gCutterLocator;
    }
    VText chosen;
    if (!locator || !locator(path, chosen)) return kStreamNoMedium;
    delete fSegmentFile;
    fSegmentFile = new VFile(chosen, 0, 0, 0);
    if (!fSegmentFile->Exists()) return kStreamNoMedium;
  }
  fSegmentStream = std::make_unique<VFileStream>(fSegmentFile, 0);
  status = fSegmentStream->OpenReading();
  if (status != kStreamOK) return Fail(status);
  fSegmentFill = 0;
  return kStreamOK;
}

sWORD VFileStreamCutter::DoGetData(void* target, sLONG* inOutCount) {
  if (fState != 1) return kStreamOK;
  const sLONG wanted = std::max<sLONG>(*inOutCount, 0);
  *inOutCount = 0;
  auto* bytes = static_cast<uBYTE*>(target);
  while (*inOutCount < wanted) {
    if (!fSegmentStream) return kStreamNoMedium;
    if (fSegmentFill == 0) {
      uLONG tag = uLONG(fSegmentStream->GetLong());
      if (tag == __builtin_bswap32(kTag)) {
        fSegmentStream->SetPlatforms(-2, -3);
        tag = kTag;
      }
      const uLONG id = uLONG(fSegmentStream->GetLong());
      const uLONG number = uLONG(fSegmentStream->GetLong());
      if (fSegmentStream->GetError() != kStreamOK) return Fail(fSegmentStream->GetError());
      if (tag != kTag) return kStreamBadFormat;
      if (fSegmentNumber == 1)
        fArchiveId = id;
      else if (id != fArchiveId)
        return kStreamBadFormat;
      if (number != fSegmentNumber) return kStreamBadFormat;
      fSegmentFill = 12;
    }
    const sLONG left = wanted - *inOutCount;
    const sLONG8 held = std::max<sLONG8>(fSegmentStream->GetSize8() - fSegmentFill, 0);
    if (held < left) {
      sLONG got = sLONG(held);
      if (got > 0) {
        const sWORD status = fSegmentStream->GetData(bytes + *inOutCount, &got);
        *inOutCount += got;
        if (status != kStreamOK) return Fail(status);
      }
      const sWORD status = NextSegmentForReading();
      if (status != kStreamOK) return status;
      continue;
    }
    sLONG got = left;
    const sWORD status = fSegmentStream->GetData(bytes + *inOutCount, &got);
    *inOutCount += got;
    fSegmentFill += got;
    if (status != kStreamOK) return Fail(status);
  }
  return kStreamOK;
}

sWORD VFileStreamCutter::CloseReading() {
  if (fState != 1) return fState == 2 ? kStreamNotReading : kStreamNotOpen;
  sWORD status = kStreamOK;
  if (fSegmentFile && fSegmentStream) {
    VText full;
    fSegmentFile->GetFullPath(full);
    fLastPath.AssignValue(full);
    fLastClose = 1;
    fSavedPosition = fSegmentStream->GetPos8();
    status = fSegmentStream->CloseReading();
  }
  fSegmentStream.reset();
  fState = 0;
  fStatus = kStreamNotOpen;
  return status;
}

}  // namespace oldbox
