#include "design/mover/VQzPict.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "database/VQzDatabase.h"
#include "design/mover/MoverNaming.h"
#include "design/mover/VDBMover.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"
#include "platform/pictor/VPicture.h"
#include "resources/VPictureLibrary.h"
#include "resources/VQzPictureManager.h"

using namespace nexa;

namespace {
constexpr sLONG kMaxPictureName = 32000;
constexpr sWORD kLibraryPicture = 5;
}  // namespace

VPictureLibrary* GetMoverPictureLibrary(VQzDatabase* database) {
  VQzPictureManager* manager = database ? database->GetPictureLibrary() : nullptr;
  return manager ? manager->GetPictureLibrary() : nullptr;
}

VQzPict::VQzPict(VQzDatabase* database, sLONG number, sWORD pictureKind)
    : VQzObject(database, number, kMoverKindPicture), fPictureKind(pictureKind) {
  if (!database || number <= 0) return;
  if (pictureKind == kLibraryPicture) {
    if (VPictureLibrary* library = GetMoverPictureLibrary(database)) library->GetPictureName(number, fName);
  }
}

VQzPict::VQzPict(VQzDatabase* database, const VString& path)
    : VQzObject(database, -1, kMoverKindPictureFile), fPictureKind(1) {
  fName = path;
  // A picture reference names the file after its prefix.
  if (fName.GetLength() > 5 && fName.GetSubString(1, 5) == VString("file:")) fName = fName.GetSubString(6, fName.GetLength() - 5);
}

namespace {

constexpr sWORD kPictureFile = 1;
namespace fs = std::filesystem;

// The file of a relative path in the database's Resources folder; empty when it has none or the
// path would leave that folder.
std::string ResourcesFile(VQzDatabase* database, const VString& relative) {
  const std::string folder = database ? database->GetResourcesFolder() : std::string();
  if (folder.empty() || relative.IsEmpty()) return std::string();
  const fs::path rel = fs::path(relative.ToUTF8()).lexically_normal();
  if (rel.is_absolute() || rel.empty() || *rel.begin() == "..") return std::string();
  return (fs::path(folder) / rel).string();
}

// Another program's scrap names the file to copy: only a regular file, not a link, that lies in
// a Resources folder under the picture's own relative name is taken, so no other file the user
// can read ends up in the target (and on every machine it is synchronised to).
bool IsPictureSource(const std::string& source, const VString& relative) {
  const fs::path path(source);
  const fs::path rel = fs::path(relative.ToUTF8()).lexically_normal();
  if (!path.is_absolute() || path != path.lexically_normal() || rel.is_absolute() || rel.empty() ||
      *rel.begin() == "..")
    return false;
  const std::string tail = "/Resources/" + rel.string();
  if (source.size() <= tail.size() || source.compare(source.size() - tail.size(), tail.size(), tail) != 0) return false;
  struct stat info {};
  return ::lstat(source.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Puts the file at the destination unless one is there (EEXIST then): renameat2's no-replace,
// else a hard link, else, where the folder's filesystem has neither (vfat, exFAT, many network
// mounts), a look at the destination and a rename. 0 or the errno.
int PlaceWithoutReplacing(const std::string& temporary, const std::string& destination) {
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int err = errno;
  if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return err;
  if (::link(temporary.c_str(), destination.c_str()) == 0) return 0;
  err = errno;
  if (err != EPERM && err != ENOTSUP && err != ENOSYS) return err;
  struct stat there {};
  if (::lstat(destination.c_str(), &there) == 0) return EEXIST;
  return ::rename(temporary.c_str(), destination.c_str()) == 0 ? 0 : errno;
}

}  // namespace

int CopyMoverFile(const std::string& source, const std::string& destination, bool replace) {
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) return ENOENT;
  if (!replace && fs::exists(destination, ec)) return EEXIST;
  const fs::path folder = fs::path(destination).parent_path();
  fs::create_directories(folder, ec);
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  // A temporary of its own beside the destination, made here and nowhere else: a name another
  // copy or a link already holds is passed over, never truncated.
  static std::atomic<uLONG> counter{0};
  std::string temporary;
  int out = -1;
  for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
    temporary = (folder / ("." + fs::path(destination).filename().string().substr(0, 200) + "." +
                           std::to_string(::getpid()) + "." + std::to_string(++counter) + ".moving"))
                    .string();
    out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    const int err = errno ? errno : EEXIST;
    ::close(in);
    return err;
  }
  int err = 0;
  char buffer[8142];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    for (ssize_t done = 0; done < n && !err;) {
      const ssize_t w = ::write(out, buffer + done, size_t(n - done));
      if (w < 0 && errno != EINTR) err = errno;
      if (w > 0) done += w;
    }
    if (err) break;
  }
  if (!err && ::fsync(out) != 0) err = errno;
  ::close(in);
  if (::close(out) != 0 && !err) err = errno;
  if (!err) {
    fs::last_write_time(temporary, fs::last_write_time(source, ec), ec);
    // Without replace, a file made at the destination meanwhile is not written over.
    if (replace) {
      if (::rename(temporary.c_str(), destination.c_str()) != 0) err = errno;
    } else {
      err = PlaceWithoutReplacing(temporary, destination);
    }
  }
  if (err || !replace) ::unlink(temporary.c_str());
  if (!err)
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  return err;
}

VError VQzPict::SaveToBag(VValueBag& bag) {
  fAttributes = uLONG(uWORD(fPictureKind));
  return VQzObject::SaveToBag(bag);
}

void VQzPict::LoadFromBag(const VValueBag& bag) {
  VQzObject::LoadFromBag(bag);
  fPictureKind = sWORD(fAttributes & 0xFFFF);
}

// Only library pictures carry their bytes: the other kinds name what the target has.
std::unique_ptr<MoverData> VQzPict::ExportData() {
  if (fPictureKind == kPictureFile) {
    const std::string file = ResourcesFile(fDatabase, fName);
    if (file.empty()) return nullptr;
    VValueBag bag;
    bag.SetString(VString("path"), VString(file.c_str()));
    return BagToData(bag);
  }
  if (fPictureKind != kLibraryPicture) return nullptr;
  VPictureLibrary* library = GetMoverPictureLibrary(fDatabase);
  VPicture picture;
  if (!library || !library->CopyPicture(fID, picture)) return nullptr;
  auto data = std::make_unique<MoverData>();
  if (picture.SaveToBlob(*data) != VE_OK || data->empty()) return nullptr;
  return data;
}

bool VQzPict::ExistsIn(VQzDatabase* database) {
  if (!database) database = fDatabase;
  if (fPictureKind == kPictureFile) {
    const std::string file = ResourcesFile(database, fName);
    std::error_code ec;
    return !file.empty() && fs::exists(file, ec);
  }
  if (fPictureKind != kLibraryPicture) return false;
  VPictureLibrary* library = GetMoverPictureLibrary(database);
  VString name;
  return library && library->GetPictureName(fID, name) && name.EqualToString(fName, false);
}

bool VQzPict::GetUniqueName(VString& outName, VQzDatabase* database) {
  if (!database) database = fDatabase;
  if (fPictureKind == kPictureFile) {
    outName = fName;
    if (!ExistsIn(database)) return !outName.IsEmpty();
    // The file's name part counts up; the extension and the folder stay.
    const fs::path path(fName.ToUTF8());
    const VString stem(path.stem().string().c_str());
    const std::string extension = path.extension().string(), parent = path.parent_path().string();
    auto candidatePath = [&](const VString& name) {
      return (fs::path(parent) / (name.ToUTF8() + extension)).string();
    };
    const VString name = MakeUniqueObjectName(stem, kMaxPictureName, [&](const VString& candidate) {
      const std::string file = ResourcesFile(database, VString(candidatePath(candidate).c_str()));
      std::error_code ec;
      return !file.empty() && !fs::exists(file, ec);
    });
    if (!name.IsEmpty()) outName = VString(candidatePath(name).c_str());
    return !outName.IsEmpty();
  }
  VPictureLibrary* library = GetMoverPictureLibrary(database);
  if (!ExistsIn(database) || !library) {
    outName = fName;
    return !outName.IsEmpty();
  }
  outName = MakeUniqueObjectName(fName, kMaxPictureName, [library](const VString& candidate) {
    sLONG number = 0;
    return !library->FindPictureByName(candidate, number);
  });
  return !outName.IsEmpty();
}

bool VQzPict::IsDataReadable() const {
  if (!fData || fPictureKind == kPictureFile) return VQzObject::IsDataReadable();
  VPicture picture;
  return picture.ReadFromBlob(fData->data(), fData->size()) == VE_OK;
}

bool VQzPict::Withdraw(VQzDatabase* target) {
  if (!target || !fImported) return false;
  if (fPictureKind == kPictureFile) {
    const std::string file = ResourcesFile(target, fName);
    std::error_code error;
    return !file.empty() && std::filesystem::remove(file, error);
  }
  VPictureLibrary* library = GetMoverPictureLibrary(target);
  return library && fID > 0 && library->RemovePicture(fID) == VE_OK;
}

bool VQzPict::Import(VQzDatabase* target, bool, bool) {
  if (fAction == kMoverSkip) return false;
  if (!target) target = fDatabase;
  if (fImported || !target || !fData) return fImported;
  if (fPictureKind == kPictureFile) {
    if (fAction == kMoverUseExisting || fAction == kMoverUseOther) {
      if (!ExistsIn(target)) fID = -1;
      return fImported;
    }
    VValueBag bag;
    VString source;
    if (!DataToBag(*fData, bag) || !bag.GetString(VString("path"), source)) return fImported;
    if (!IsPictureSource(source.ToUTF8(), fName)) {
      ReportMoverProblem(VString(("The picture file " + fName.ToUTF8() + " is not taken: its source is not a file of the copied database's Resources folder.").c_str()));
      return fImported;
    }
    const bool replacing = fAction == kMoverReplace;
    if (!replacing) GetUniqueName(fName, target);
    const std::string destination = ResourcesFile(target, fName);
    if (destination.empty()) return fImported;
    // The file replaced is kept aside until the paste is in: a paste refused after it puts it back.
    std::error_code error;
    std::string aside;
    if (replacing && std::filesystem::is_regular_file(destination, error)) {
      const std::filesystem::path path(destination);
      aside = (path.parent_path() / ("." + path.filename().string().substr(0, 200) + "." + std::to_string(::getpid()) +
                                     ".replaced"))
                  .string();
      std::filesystem::remove(aside, error);
      if (CopyMoverFile(destination, aside, false) != 0) {
        ReportMoverProblem(VString(("The picture file " + fName.ToUTF8() + " is not replaced: it cannot be kept aside.").c_str()));
        return fImported;
      }
    }
    if (CopyMoverFile(source.ToUTF8(), destination, replacing) != 0) {
      if (!aside.empty()) std::filesystem::remove(aside, error);
      return fImported;
    }
    if (!aside.empty()) {
      RestoreReplacedOnRefusal(*this, [aside, destination] {
        std::error_code e;
        std::filesystem::rename(aside, destination, e);
        return !e;
      });
      RemoveReplacedAfterPaste(*this, [aside] {
        std::error_code e;
        std::filesystem::remove(aside, e);
        return !e;
      });
    }
    fDatabase = target;
    fID = 0;
    fImported = true;
    return fImported;
  }
  VPictureLibrary* library = GetMoverPictureLibrary(target);
  if (!library) return fImported;
  if (fAction == kMoverUseExisting || fAction == kMoverUseOther) {
    sLONG number = 0;
    fID = library->FindPictureByName(fName, number) ? number : (fPictureKind == 1 ? -1 : 0);
    return fImported;
  }
  VPicture picture;
  if (picture.ReadFromBlob(fData->data(), fData->size()) != VE_OK) return fImported;
  sLONG replaced = 0;
  const bool replacing = fAction == kMoverReplace && library->FindPictureByName(fName, replaced);
  sLONG number = fID;
  if (number <= 0 || (library->HasPicture(number) && !(replacing && number == replaced)))
    number = library->NewPictureNumber();
  if (!replacing) GetUniqueName(fName, target);
  // The replaced picture goes once the new one is stored: a failed store leaves it.
  VPicture original;
  const bool inPlace = replacing && replaced == number && library->CopyPicture(number, original);
  if (library->SetPicture(number, fName, picture, 0) != VE_OK) return fImported;
  if (inPlace)
    RestoreReplacedOnRefusal(*this, [target, number, name = fName, original] {
      VPictureLibrary* pictures = GetMoverPictureLibrary(target);
      sLONG at = number;
      return pictures && pictures->SetPicture(at, name, original, 0) == VE_OK;
    });
  if (replacing && replaced != number)
    RemoveReplacedAfterPaste(*this, [target, replaced] {
      VPictureLibrary* pictures = GetMoverPictureLibrary(target);
      return pictures && pictures->RemovePicture(replaced) == VE_OK;
    });
  fDatabase = target;
  fID = number;
  fImported = true;
  return fImported;
}
