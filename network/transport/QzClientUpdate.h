#pragma once
// The automatic update of a client from its server: the update description "info.json" and the
// archive it names ("winUpdate") lie in the server's client-update folder, each beside a
// signature "NAME.sig" made with the server's private key. A client takes them only when the
// signatures check against the certificate of the server it is connected to over TLS, and
// only under bare file names; nothing is run otherwise.
#include <filesystem>
#include <string>

#include "platform/fundus/Kernel.h"

class IQzRequestDatabase;
class VQzConnection;

// Errors of the update (component 'QZRT').
enum : nexa::sLONG {
  kQzUpdate_Failed = -10650,
  kQzUpdate_NotExpanded = -10651,
  kQzUpdate_NoDescription = -10652,  // "info.json" missing, or no usable "winUpdate"
  kQzUpdate_NoArchive = -10653,
  kQzUpdate_BadDescription = -10654,  // "info.json" is not a JSON object
  kQzUpdate_NotSigned = -10655,       // a file whose signature is missing or not the server's
  kQzUpdate_UpdaterNotInstalled = -10603,
  kQzUpdate_UpdaterNotStarted = -10609,
};

constexpr const char* kQzUpdateDescription = "info.json";
constexpr const char* kQzUpdateSignatureSuffix = ".sig";

// Into the folder: "info.json" and the archive it names, both verified; outArchive its name.
// serverCertificatePem: the certificate of the TLS session with the server (empty: refused).
nexa::VError DownloadClientUpdate(IQzRequestDatabase* database, VQzConnection* connection,
                                  const std::string& serverCertificatePem, const std::filesystem::path& folder,
                                  std::string& outArchive);

// The operator's side: FILE.sig beside the file, made with the server's key.
nexa::VError SignClientUpdateFile(const std::string& keyPem, const std::filesystem::path& file);

// An updater's version text: "15.2", "15.2 (1234)", "15".
struct QzUpdaterVersion {
  nexa::sLONG major = 0;
  nexa::sLONG minor = 0;
};
bool ParseUpdaterVersion(const std::string& text, QzUpdaterVersion& out);
// Whether the new updater replaces the installed one (null: none or unreadable), and the flag
// of the installation.
bool ShouldInstallUpdater(const QzUpdaterVersion* installed, const QzUpdaterVersion& fresh, bool& outFlag);
