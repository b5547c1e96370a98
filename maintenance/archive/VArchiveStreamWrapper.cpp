#include "maintenance/archive/VArchiveStreamWrapper.h"

#include <sys/stat.h>

#include <filesystem>

#include "maintenance/archive/ArchiveFormat.h"
#include "maintenance/archive/VArchiveCutter.h"
#include "maintenance/archive/VCompressStream.h"
#include "maintenance/archive/VInterlacingStream.h"
#include "maintenance/archive/VRedundancyStream.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

// The layers above the cutter, in stacking order; each on the one before.
void StackLayers(std::vector<std::unique_ptr<VStream>>& layers, sLONG compression, sLONG redundancy, sLONG interlacing) {
  if (interlacing != 0) layers.push_back(std::make_unique<VInterlacingStream>(layers.back().get(), interlacing));
  if (redundancy != 0) layers.push_back(std::make_unique<VRedundancyStream>(layers.back().get(), redundancy));
  if (compression == 1 || compression == 2)
    layers.push_back(std::make_unique<VCompressStream>(layers.back().get(), compression, true));
}

void CloseTop(std::vector<std::unique_ptr<VStream>>& layers) {
  if (layers.empty()) return;
  VStream& top = *layers.back();
  if (top.IsWriting()) top.CloseWriting();
  if (top.IsReading()) top.CloseReading();
}

void DeleteLayers(std::vector<std::unique_ptr<VStream>>& layers) {
  CloseTop(layers);
  while (!layers.empty()) layers.pop_back();  // from the top down
}

// Counts what the layers above it would write into the archive's files.
class VByteCounter : public VStream {
 public:
  sLONG8 fCount = 0;

 protected:
  VError DoPutData(const void*, VSize count) override {
    fCount += sLONG8(count);
    return VE_OK;
  }
  VError DoGetData(void*, VSize* ioCount) override {
    *ioCount = 0;
    return archive::kErrNotReading;
  }
  sLONG8 DoGetSize() override { return fCount; }
  VError DoSetSize(sLONG8) override { return archive::kErrCannotResize; }
};

}  // namespace

VArchiveStreamWrapper::VArchiveStreamWrapper() = default;

VArchiveStreamWrapper::~VArchiveStreamWrapper() { DeleteStack(); }

void VArchiveStreamWrapper::DeleteStack() {
  if (fCutter) {
    if (fCutter->IsWriting()) {
      // Closed by the owner of the stack before the run ended: the archive is not whole.
      CloseTop(fLayers);
      fCutter->Discard();
    }
  }
  DeleteLayers(fLayers);
  fCutter = nullptr;
}

std::vector<std::string> VArchiveStreamWrapper::GetWrittenFiles() const {
  return fCutter ? fCutter->GetWrittenFiles() : std::vector<std::string>();
}

VError VArchiveStreamWrapper::Proceed() {
  DeleteStack();
  fs::path destination(GetDestinationFile());
  if (destination.filename().empty()) return archive::kErrNoStream;
  struct stat st{};
  if (::lstat(destination.c_str(), &st) == 0) return VE_FILE_ALREADY_EXISTS;
  auto cutter = std::make_unique<VArchiveCutter>(destination.parent_path().string(), destination.filename().string());
  cutter->SetCompression(fCompression == 1 || fCompression == 2 ? fCompression : 0);
  cutter->SetRedundancy(fRedundancy);
  cutter->SetInterlacing(fInterlacing);
  cutter->SetSegmentSize(fSegmentSize);
  cutter->SetFileMode(fFileMode);
  fCutter = cutter.get();
  fLayers.push_back(std::move(cutter));
  StackLayers(fLayers, fCompression, fRedundancy, fInterlacing);
  SetStreamer(fLayers.back().get());
  VError err = VArchiveStream::Proceed();  // closes the stack for writing when done
  if (err == VE_OK && ::lstat(destination.c_str(), &st) == 0) err = VE_FILE_ALREADY_EXISTS;
  if (err == VE_OK) err = fCutter->Commit();
  if (err != VE_OK) {
    CloseTop(fLayers);
    fCutter->Discard();
  }
  return err;
}

VError VArchiveStreamWrapper::MeasureSize(sLONG8& outBytes) {
  outBytes = 0;
  DeleteStack();
  auto counter = std::make_unique<VByteCounter>();
  VByteCounter* count = counter.get();
  fLayers.push_back(std::move(counter));
  StackLayers(fLayers, fCompression, fRedundancy, fInterlacing);
  SetStreamer(fLayers.back().get());
  VArchiveProgressCallBack progress = GetProgressCallBack();
  SetProgressCallBack(nullptr);
  VError err = VArchiveStream::Proceed();
  SetProgressCallBack(std::move(progress));
  // The segments carry no header of their own: the first file's is all there is besides the data.
  if (err == VE_OK) outBytes = VArchiveCutter::kHeaderSize + count->fCount;
  DeleteLayers(fLayers);
  SetStreamer(nullptr);
  return err;
}

VArchiveUnStreamWrapper::VArchiveUnStreamWrapper() = default;

VArchiveUnStreamWrapper::~VArchiveUnStreamWrapper() { DeleteStack(); }

void VArchiveUnStreamWrapper::DeleteStack() { DeleteLayers(fLayers); }

VError VArchiveUnStreamWrapper::ProceedCatalog() {
  DeleteStack();
  fs::path source(GetSourceFile());
  if (source.filename().empty() || source.parent_path().empty()) return archive::kErrNoStream;
  auto cutter = std::make_unique<VArchiveCutter>(source.parent_path().string(), source.filename().string());
  if (VError err = cutter->ReadHeader(); err != VE_OK) return err;
  sLONG compression = cutter->GetCompression(), redundancy = cutter->GetRedundancy(),
        interlacing = cutter->GetInterlacing();
  // Values no writer of ours gives would size the layers' buffers from outside data.
  if (redundancy < 0 || redundancy > 1024 || interlacing < 0 || interlacing > 1024 || compression < 0 || compression > 2)
    return archive::kErrDamaged;
  fLayers.push_back(std::move(cutter));
  StackLayers(fLayers, compression, redundancy, interlacing);
  SetStreamer(fLayers.back().get());
  if (VError err = fLayers.back()->OpenReading(); err != VE_OK) return err;
  return VArchiveUnStream::ProceedCatalog();
}

VError VArchiveUnStreamWrapper::ProceedFile() {
  if (!HasCatalog())
    if (VError err = ProceedCatalog(); err != VE_OK) return err;
  VError err = VArchiveUnStream::ProceedFile();
  if (err == VE_OK) CloseTop(fLayers);
  return err;
}

VError VArchiveUnStreamWrapper::Proceed() { return ProceedFile(); }
