#include "network/transport/QzClientUpdate.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <iterator>
#include <vector>

#include "network/protocol/QzRequestIDs.h"
#include "network/protocol/QzServerFileTransfer.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "platform/fundus/VArchiveStream.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFileStream.h"
#include "platform/fundus/VJSONImporter.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VTask.h"
#include "platform/linkwire/VTCPEndPoint.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

VError Raise(sLONG code, const std::string& path = {}) {
  auto* error = new VErrorBase(MakeQZRTError(code));
  if (!path.empty()) error->SetParameter("path", VString(path.c_str()));
  VTask::GetCurrent()->PushRetainedError(error);
  return MakeQZRTError(code);
}

bool IsBareFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The file and its signature from the server, kept only when the signature is the server's:
// written under a temporary name and renamed.
sLONG DownloadVerified(IQzRequestDatabase* database, VQzConnection* connection, const std::string& certificatePem,
                       const fs::path& folder, const std::string& name, sLONG missingCode, std::vector<char>& outData) {
  std::vector<char> signature;
  if (DownloadServerFile(database, connection, kQzClientUpdateFolderKind, VString(name.c_str()), outData) != VE_OK)
    return missingCode;
  if (DownloadServerFile(database, connection, kQzClientUpdateFolderKind,
                         VString((name + kQzUpdateSignatureSuffix).c_str()), signature) != VE_OK ||
      certificatePem.empty() ||
      !VerifyWithCertificate(certificatePem, outData.data(), outData.size(), std::string(signature.begin(), signature.end())))
    return kQzUpdate_NotSigned;
  const VFilePath target(VString((folder / name).string().c_str()));
  return ReplaceFileContent(target, outData.data(), VSize(outData.size())) == VE_OK ? 0 : kQzUpdate_Failed;
}

}  // namespace

VError DownloadClientUpdate(IQzRequestDatabase* database, VQzConnection* connection,
                            const std::string& serverCertificatePem, const fs::path& folder, std::string& outArchive) {
  outArchive.clear();
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::vector<char> description;
  sLONG code = DownloadVerified(database, connection, serverCertificatePem, folder, kQzUpdateDescription,
                                kQzUpdate_NoDescription, description);
  if (code != 0) return Raise(code, kQzUpdateDescription);
  VJSONValue value;
  std::string text(description.begin(), description.end());
  if (VJSONImporter::ParseString(VString(text.c_str()), value) != VE_OK || !value.IsObject())
    return Raise(kQzUpdate_BadDescription, kQzUpdateDescription);
  std::string archive = value.GetObject()->GetProperty(VString("winUpdate")).GetString().ToUTF8();
  // The archive lands in the update folder and nowhere else.
  if (!IsBareFileName(archive) || archive == kQzUpdateDescription) return Raise(kQzUpdate_NoDescription, "winUpdate");
  std::vector<char> bytes;
  code = DownloadVerified(database, connection, serverCertificatePem, folder, archive, kQzUpdate_NoArchive, bytes);
  if (code != 0) {
    fs::remove(folder / archive, ec);
    return Raise(code, archive);
  }
  outArchive = archive;
  return VE_OK;
}

VError SignClientUpdateFile(const std::string& keyPem, const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return VE_FILE_NOT_FOUND;
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string signature;
  if (!SignWithKey(keyPem, bytes.data(), bytes.size(), signature)) return VE_INVALID_PARAMETER;
  fs::path target = file;
  target += kQzUpdateSignatureSuffix;
  const VFilePath path(VString(target.string().c_str()));
  return ReplaceFileContent(path, signature.data(), VSize(signature.size())) == VE_OK ? VE_OK : VE_FILE_CANNOT_WRITE;
}

bool ParseUpdaterVersion(const std::string& text, QzUpdaterVersion& out) {
  out = QzUpdaterVersion();
  size_t dot = text.find('.');
  std::string major = text.substr(0, dot), minor;
  if (dot != std::string::npos) minor = text.substr(dot + 1, text.find('(', dot) - dot - 1);
  auto number = [](const std::string& digits, sLONG& into) {
    size_t start = digits.find_first_not_of(' '), end = digits.find_last_not_of(' ');
    if (start == std::string::npos) return false;
    std::string trimmed = digits.substr(start, end - start + 1);
    if (trimmed.empty() || trimmed.find_first_not_of("0123456789") != std::string::npos || trimmed.size() > 6)
      return false;
    into = sLONG(std::stol(trimmed));
    return true;
  };
  if (!number(major, out.major)) return false;
  return dot == std::string::npos || number(minor, out.minor);
}

bool ShouldInstallUpdater(const QzUpdaterVersion* installed, const QzUpdaterVersion& fresh, bool& outFlag) {
  outFlag = false;
  if (!installed || installed->major < fresh.major) return true;
  bool same = installed->major == fresh.major && installed->minor == fresh.minor;
  if (installed->minor >= fresh.minor && !same) return false;
  if (installed->major == fresh.major) outFlag = installed->minor == fresh.minor;
  return true;
}

bool ReadUpdaterVersion(const fs::path& updater, QzUpdaterVersion& out) {
  std::ifstream in(updater / "Contents" / "Info.plist");
  if (!in) return false;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  static const std::regex key("<key>\\s*CFBundleShortVersionString\\s*</key>\\s*<string>([^<]*)</string>");
  std::smatch found;
  return std::regex_search(text, found, key) && ParseUpdaterVersion(found[1].str(), out);
}

VError ExpandClientUpdate(const fs::path& archive, const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  if (ec) return Raise(kQzUpdate_NotExpanded, folder.string());
  VFileStream stream{VFile(VString(archive.string().c_str()))};
  VArchiveUnStream reader;
  reader.SetSourceFile(archive.string());
  reader.SetDestinationFolder(folder.string());
  reader.SetStreamer(&stream);
  // The reader checks every stored name before it writes anything, and each file's digest.
  if (reader.Proceed() != VE_OK) {
    fs::remove_all(folder, ec);
    return Raise(kQzUpdate_NotExpanded, archive.filename().string());
  }
  return VE_OK;
}

bool InstallDownloadedUpdater(const fs::path& expansion, const fs::path& installedUpdater) {
  const fs::path fresh = expansion / "Resources" / "Updater";
  QzUpdaterVersion freshVersion, installedVersion;
  if (!ReadUpdaterVersion(fresh, freshVersion)) return false;
  std::error_code ec;
  const bool hasInstalled = fs::is_directory(installedUpdater, ec) && ReadUpdaterVersion(installedUpdater, installedVersion);
  bool flag = false;
  if (!ShouldInstallUpdater(hasInstalled ? &installedVersion : nullptr, freshVersion, flag)) return true;
  // The new updater is copied beside first and swapped in by renames, so that a failed copy leaves
  // the installed one in place and whole.
  fs::create_directories(installedUpdater.parent_path(), ec);
  const fs::path staged = installedUpdater.string() + "_new";
  fs::remove_all(staged, ec);
  fs::copy(fresh, staged, fs::copy_options::recursive, ec);
  if (ec) {
    fs::remove_all(staged, ec);
    return false;
  }
  fs::path aside;
  if (fs::exists(installedUpdater, ec)) {
    // The replaced updater stays beside, under the first free "_old" name.
    aside = installedUpdater.string() + "_old";
    for (int n = 1; fs::exists(aside, ec) && n < 1000; ++n) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, "_old%03d", n);
      aside = installedUpdater.string() + suffix;
    }
    fs::rename(installedUpdater, aside, ec);
    if (ec) {
      fs::remove_all(staged, ec);
      return false;
    }
  }
  fs::rename(staged, installedUpdater, ec);
  if (!ec) return true;
  if (!aside.empty()) fs::rename(aside, installedUpdater, ec);
  fs::remove_all(staged, ec);
  return false;
}

VError RunClientUpdate(IQzRequestDatabase* database, VQzConnection* connection, const std::string& serverCertificatePem,
                       const QzClientUpdateRun& run) {
  auto step = [&run](sLONG number, const char* text) {
    if (run.progress) run.progress(number, text);
  };
  std::error_code ec;
  // An expansion still there is a client the last update could not move aside at the start: it
  // is kept, and this update refused, rather than wiped with the folder.
  if (fs::exists(run.updateFolder / kQzUpdateExpansion, ec)) return Raise(kQzUpdate_Failed, run.updateFolder.string());
  fs::remove_all(run.updateFolder, ec);
  fs::create_directories(run.updateFolder, ec);
  VError err = ec ? Raise(kQzUpdate_Failed, run.updateFolder.string()) : VE_OK;
  std::string archive;
  if (err == VE_OK) {
    step(1, "FilesDownloaded");
    if (DownloadClientUpdate(database, connection, serverCertificatePem, run.updateFolder, archive) != VE_OK)
      err = Raise(kQzUpdate_Failed);
  }
  const fs::path expansion = run.updateFolder / kQzUpdateExpansion;
  if (err == VE_OK) {
    step(2, "ExpandApplication");
    if (!fs::is_regular_file(run.updateFolder / archive, ec))
      err = Raise(kQzUpdate_Failed, archive);
    else if ((err = ExpandClientUpdate(run.updateFolder / archive, expansion)) == VE_OK &&
             !InstallDownloadedUpdater(expansion, run.installedUpdater))
      err = Raise(kQzUpdate_UpdaterNotInstalled);
  }
  if (err == VE_OK) {
    step(3, "FinalizeInstallation");
    if (!run.launch || !run.launch(expansion, run.updateFolder / kQzUpdateDescription))
      err = Raise(kQzUpdate_UpdaterNotStarted);
  }
  if (err != VE_OK) fs::remove_all(run.updateFolder, ec);
  return err;
}

void EmptyUpdateFolder(const fs::path& updateFolder) {
  std::error_code ec;
  if (!updateFolder.empty()) fs::remove_all(updateFolder, ec);
}

namespace {

// The trash's info files hold paths URI-escaped, keeping what a path may hold as it is.
std::string EscapeTrashPath(const std::string& path) {
  static const char kKept[] = "-_.!~*'()/$&+,;=:@";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr(kKept, c)) {
      out += char(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

}  // namespace

bool RecycleFolderToTrash(const fs::path& replaced) {
  std::error_code ec;
  if (!fs::exists(replaced, ec)) return true;
  // The user's trash in its freedesktop layout: the files, and beside them
  // where they came from and when.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  fs::path trash = dataHome && *dataHome ? fs::path(dataHome) / "Trash"
                   : home && *home      ? fs::path(home) / ".local" / "share" / "Trash"
                                        : fs::path();
  if (trash.empty()) return false;
  fs::create_directories(trash / "files", ec);
  fs::create_directories(trash / "info", ec);
  // The info file is made exclusively: a name another start or program took meanwhile is skipped.
  std::string name;
  int info = -1;
  for (int n = 1; n < 10000; ++n) {
    name = n == 1 ? std::string(kQzReplacedFiles) : std::string(kQzReplacedFiles) + "." + std::to_string(n);
    if (fs::exists(trash / "files" / name, ec)) continue;
    info = ::open((trash / "info" / (name + ".trashinfo")).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (info >= 0 || errno != EEXIST) break;
  }
  if (info < 0) return false;
  char when[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", std::localtime(&now));
  const std::string text = "[Trash Info]\nPath=" + EscapeTrashPath(fs::absolute(replaced).string()) +
                           "\nDeletionDate=" + when + "\n";
  const bool written = ::write(info, text.data(), text.size()) == ssize_t(text.size());
  ::close(info);
  if (!written) {
    fs::remove(trash / "info" / (name + ".trashinfo"), ec);
    return false;
  }
  fs::rename(replaced, trash / "files" / name, ec);
  if (ec) fs::remove(trash / "info" / (name + ".trashinfo"), ec);
  return !fs::exists(replaced, ec);
}
