#include "network/transport/QzClientUpdate.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "network/protocol/QzRequestIDs.h"
#include "network/protocol/QzServerFileTransfer.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VFile.h"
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
