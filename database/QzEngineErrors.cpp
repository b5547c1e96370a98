#include "database/QzEngineErrors.h"

#include <mutex>
#include <utility>

#include "platform/fundus/ILocalizer.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VRefCountedImpl.h"
#include "platform/fundus/VTask.h"
#include "platform/storex/DBQzErrors.h"

using namespace nexa;

namespace {

class VEngineErrorLocalizer : public VRefCountedImpl<ILocalizer> {
 public:
  bool LocalizeErrorCode(VError error, VString& out) const override {
    if (ErrorComponent(error) != kCOMPONENT_DBMG) return false;
    std::string text = GetDBErrorText(ErrorCode(error));
    if (!text.empty()) text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    out = VString((text + ".").c_str());
    return true;
  }
  bool LocalizeStringWithKey(const VString&, VString&) const override { return false; }
  bool LocalizeStringWithIndex(sLONG, sLONG, VString&) const override { return false; }
  sLONG GetLocalizationLanguage() const override { return 0; }
};

}  // namespace

void RegisterEngineErrorLocalizer() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto localizer = VRefPtr<VEngineErrorLocalizer>::Adopt(new VEngineErrorLocalizer);
    VErrorBase::RegisterLocalizer(kCOMPONENT_DBMG, localizer.Get());
  });
}

VEngineFileError::VEngineFileError(VError error, const VString& path, const VString& description)
    : VErrorBase(error), fPath(path), fDescription(description) {}

void VEngineFileError::GetErrorDescription(VString& out) const {
  if (fDescription.IsEmpty())
    VErrorBase::GetErrorDescription(out);
  else
    out = fDescription;
}

void VEngineFileError::GetActionDescription(VString& out) const {
  out = "File: ";
  out.AppendString(fPath);
}

void PushEngineError(VError error, const VString& path, const VString& description) {
  if (error == VE_OK) return;
  RegisterEngineErrorLocalizer();
  auto e = VRefPtr<VEngineFileError>::Adopt(new VEngineFileError(error, path, description));
  VTask::GetCurrent()->GetErrorContext(true)->PushError(e.Get());
}

namespace {
std::mutex gPreviousDataVolumeMutex;
std::string gPreviousDataVolumeFull;
}  // namespace

std::string TakePreviousDataVolumeFull() {
  std::lock_guard<std::mutex> lock(gPreviousDataVolumeMutex);
  return std::exchange(gPreviousDataVolumeFull, std::string());
}

namespace {
std::mutex gInUseMutex;
std::string gDataFileInUse;
}  // namespace

void NoteDataFileInUse(const std::string& path) {
  std::lock_guard<std::mutex> lock(gInUseMutex);
  gDataFileInUse = path;
}

std::string TakeDataFileInUse() {
  std::lock_guard<std::mutex> lock(gInUseMutex);
  return std::exchange(gDataFileInUse, std::string());
}

void PushPreviousDataVolumeFull(const std::string& path, const std::string& detail) {
  const std::string where = DescribeFullVolume(path) + (detail.empty() ? "" : ": " + detail);
  {
    std::lock_guard<std::mutex> lock(gPreviousDataVolumeMutex);
    gPreviousDataVolumeFull = where;
  }
  const std::string text = "The previous data cannot be converted: " + where + ".";
  PushEngineError(MakeDBError(kDBErr_DiskFull), VString(path.c_str()), VString(text.c_str()));
}
