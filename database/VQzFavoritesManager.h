#pragma once
// The databases opened recently, kept as shortcut files (XML, root "database_shortcut", the
// start-up parameters' bag; extension "QzLink"): one a database, in the local favourites folder
// (standard folder 14) or the remote one (13). The manager lists the newest ones and deletes the
// older and the broken shortcuts.
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "platform/fundus/VString.h"

class VDatabaseStartupParameters;

class VQzFavoritesManager {
 public:
  enum EList { kLocal = 0, kRemote = 1 };
  struct Entry {
    nexa::VString name;
    std::filesystem::path shortcut;
  };

  // Folders given for tests; empty: the standard folders.
  explicit VQzFavoritesManager(std::filesystem::path localFolder = {}, std::filesystem::path remoteFolder = {});

  // Both lists read again from their folders, each cut to the maximum (the older shortcuts deleted).
  void Refresh();
  // The display names, newest first.
  void GetNames(EList list, std::vector<nexa::VString>& out) const;
  // The shortcut of the index-th entry (from 1); false, and an empty path, outside the list.
  bool GetShortcutPath(EList list, nexa::sLONG index, std::filesystem::path& out) const;
  void ClearLocal() { ClearFolder(Folder(kLocal)); }
  void ClearRemote() { ClearFolder(Folder(kRemote)); }
  void SetMaximum(nexa::sLONG maximum) { fMaximum = maximum; }

  std::filesystem::path Folder(EList list) const;

 private:
  void ScanFolder(EList list);
  void Prune(EList list);
  static void ClearFolder(const std::filesystem::path& folder);

  bool fEnabled[2] = {true, true};
  nexa::sLONG fMaximum = 15;
  std::filesystem::path fFolders[2];
  // Newest first; a second shortcut of the same time is not listed.
  std::map<std::filesystem::file_time_type, Entry, std::greater<>> fLists[2];
};

// Writes the shortcut of a database that was opened: local ones named after the structure file,
// remote ones after the server database. The clear password is never written ("password" empty).
// The folder: the standard one, else the one given. False when it could not be written.
bool SaveDatabaseShortcut(const VDatabaseStartupParameters& parameters, const std::filesystem::path& folder = {});
// The login a shortcut file holds (user name, password, digest); false when it holds none.
bool ReadShortcutLogin(const std::filesystem::path& shortcut, nexa::VString& user, nexa::VString& password,
                       nexa::VString& digest);

// The servers the shortcut files of a folder name (the remote favourites, standard folder 13, when
// none is given): their server database names and server paths, sorted by name, one path per
// name; an unreadable file is skipped. False, and the list untouched, when the folder is not there.
bool ReadShortcutServerTargets(std::vector<std::pair<nexa::VString, nexa::VString>>& outTargets,
                               const std::filesystem::path& folder = {});
