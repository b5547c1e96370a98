#pragma once
// The automatic update of a client from its server: the update description "info.json" and the
// archive it names ("winUpdate") lie in the server's client-update folder, each beside a
// signature "NAME.sig" made with the server's private key. A client takes them only when the
// signatures check against the certificate of the server it is connected to over TLS, and
// only under bare file names; nothing is run otherwise.
#include <filesystem>
#include <functional>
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
// Inside the update folder, where the archive is expanded; beside the client's folder, where the
// updater keeps the files it replaced until the next start sends them to the trash.
constexpr const char* kQzUpdateExpansion = "Client PC";
constexpr const char* kQzReplacedFiles = "$TrashQz";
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

// The version of an updater folder: Contents/Info.plist, key CFBundleShortVersionString.
bool ReadUpdaterVersion(const std::filesystem::path& updater, QzUpdaterVersion& out);

// Expands the archive into the folder, emptied first. Nothing lands outside it: a stored name
// that is absolute, climbs out with "..", or goes through a link fails the expansion (-10651).
nexa::VError ExpandClientUpdate(const std::filesystem::path& archive, const std::filesystem::path& folder);

// The updater the expansion carries (Resources/Updater) in place of the installed one when the
// version rules say so; the one replaced is kept aside as "NAME_old" (or "_old001"...). True
// when kept or installed.
bool InstallDownloadedUpdater(const std::filesystem::path& expansion, const std::filesystem::path& installedUpdater);

// What an update needs of the program around it.
struct QzClientUpdateRun {
  std::filesystem::path updateFolder;      // emptied at the start, removed when the update fails
  std::filesystem::path installedUpdater;  // the installation's updater folder
  // Starts the updater on the expanded client and the description; false when it cannot.
  std::function<bool(const std::filesystem::path& expansion, const std::filesystem::path& description)> launch;
  std::function<void(nexa::sLONG step, const std::string& text)> progress;  // may be null
};

// The whole update: download (verified), expansion, updater, launch. VE_OK once the updater runs
// (the application is to quit then); else the error, the update folder removed.
nexa::VError RunClientUpdate(IQzRequestDatabase* database, VQzConnection* connection,
                             const std::string& serverCertificatePem, const QzClientUpdateRun& run);

// The next start's clean-up: the update folder removed; a client's replaced files moved to the
// user's trash (freedesktop) as one folder named kQzReplacedFiles (or with ".2"...), its info
// saying where it came from. True when there was nothing or it moved.
void EmptyUpdateFolder(const std::filesystem::path& updateFolder);
bool RecycleFolderToTrash(const std::filesystem::path& replaced);
