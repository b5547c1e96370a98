#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/fundus/VIntlMgr.h"
#include "platform/fundus/VString.h"
#include "platform/tagwork/VXLIFFReader.h"

// Where string lists come from besides the XLIFF files: the 'STR#' resources of a resource
// chain. Strings are numbered from 1; an empty one counts as missing for a single lookup.
class VQzStringListSource : public nexa::VRefCountable {
 public:
  virtual bool GetListString(nexa::sLONG listID, nexa::sLONG index, nexa::VString& out) const = 0;
  // Every string of the list, empty ones included; false without the list or when it is damaged.
  virtual bool GetListStrings(nexa::sLONG listID, std::vector<nexa::VString>& out) const = 0;
};

// Reads the 32-bit value of the interprocess variable a reference text names, in a language
// context; false when it cannot be read. Installed by the language layer.
using LocalizedReferenceVariableReader = bool (*)(const nexa::VString& name, void* context, nexa::sLONG& out);
void SetLocalizedReferenceVariableReader(LocalizedReferenceVariableReader reader);

// The application's texts: numbered string lists (list id, index from 1) and keyed texts, read
// from the XLIFF files of a localization folder ("<language>.lproj" in a resources folder).
// String lists are the groups of restype "x-STR#" whose resname is the list id; their units, in
// order, are the strings from 1. Units with a resname outside such groups are keyed texts. A
// unit's text is its target, else its source. The application may have no manager.
class VQzLocalizationManager : public nexa::VRefCountable {
 public:
  // Loads every .xlf file of resourcesFolder/<language>.lproj, in name order; later files
  // replace the texts of earlier ones. VE_FOLDER_NOT_FOUND without the folder, the first
  // file's error when one cannot be read (the others are still loaded).
  nexa::VError LoadLocalizationFolder(const std::string& resourcesFolder, const std::string& language = "en");
  // VE_FILE_CANNOT_OPEN, or VE_XML_PARSE for a file that is not XLIFF; nothing is kept then.
  nexa::VError LoadFile(const std::string& path);

  // The XLIFF texts, then the string lists of the resource chain (last added file first).
  bool GetIndexedString(nexa::sLONG listID, nexa::sLONG index, nexa::VString& out) const;
  bool LookupIndexedString(nexa::sLONG listID, nexa::sLONG index, nexa::VString& out) const {
    return GetIndexedString(listID, index, out);
  }
  // Every string of a list, in order; false when the list has none.
  bool GetIndexedStringGroup(nexa::sLONG listID, std::vector<nexa::VString>& out) const;
  // Strings 1, 2... up to the first that is missing or empty; false when there is none.
  bool GetIndexedStrings(nexa::sLONG listID, std::vector<nexa::VString>& out) const;
  // The units of the XLIFF group of that name (its resname, else its id), in order.
  bool GetOrderedStringsOfGroup(const nexa::VString& group, std::vector<nexa::VString>& out) const;
  bool LocalizeKey(const nexa::VString& key, nexa::VString& out) const;
  // A reference text: ":" list "," index (each a number or an interprocess variable named after
  // U+25CA or "<>"), ":xliff:" and a key, or the key of a form object from its path (object
  // name, form name, table name). Unresolved, out is the text itself and the answer false.
  bool ResolveLocalizedText(const nexa::VString& text, const std::vector<nexa::VString>* path, void* context,
                            nexa::VString& out) const;
  // Reloads the texts when one of the files read changed on disk; false when that failed.
  bool UpdateIfNeeded();

  void SetResourceChain(VQzStringListSource* chain) { fChain = nexa::VRefPtr<VQzStringListSource>(chain); }
  VQzStringListSource* GetResourceChain() const { return fChain.Get(); }
  void SetIndexedString(nexa::sLONG listID, nexa::sLONG index, const nexa::VString& text);
  void SetKeyedString(const nexa::VString& key, const nexa::VString& text);

  // The resources folder whose "<language>.lproj" folders hold the texts and the localized
  // files (the last one loaded from, else the one set), and their language ("en" at first).
  void SetResourcesFolder(const std::string& folder) { fResourcesFolder = folder; }
  const std::string& GetResourcesFolder() const { return fResourcesFolder; }
  // What a text file may hold, for FindFilesHolding: string lists by id, groups by restype,
  // units by resname.
  struct TextsWanted {
    std::vector<nexa::sLONG> lists;
    std::vector<std::u16string> restypes;
    std::vector<std::u16string> keys;
  };
  // The .xlf files of resourcesFolder/<language>.lproj, in name order, whose XLIFF as read here
  // holds any of these anywhere: a reader of only these texts needs no other file of the folder.
  // False when the texts held are not those of every file of that folder as it is now.
  bool FindFilesHolding(const std::string& resourcesFolder, const std::string& language, const TextsWanted& wanted,
                        std::vector<std::string>& out) const;
  // Whether its texts were read from the localization folders of resourcesFolder.
  bool HasReadTextsOf(const std::string& resourcesFolder) const { return !fFiles.empty() && fResourcesFolder == resourcesFolder; }
  const std::string& GetLanguage() const { return fLanguage; }
  // A language (BCP 47 code) becomes current; when the resources folder has texts for it they
  // replace the texts held.
  void SetLanguage(const std::string& code);
  // The dialect whose ".lproj" folder of the resources folder holds the texts, chosen with
  // ChooseDialectForFolder; its texts replace those held. False (nothing changes) when the
  // folder has no texts for it.
  bool SetCurrentDialect(nexa::DialectCode dialect);
  nexa::DialectCode GetCurrentDialect() const { return fDialect; }
  // The file of a relative path ("/" between names) in the current language's folder, else in
  // its primary language's ("fr" for "fr-CA"); empty when neither has it.
  std::string FindLocalizedFile(const std::string& relative) const;
  // The same, then English's folder, the first recognised ".lproj" folder and the resources
  // folder itself; empty when none has it.
  std::string RetainLocalizedFile(const std::string& relative) const;

  // The application's manager (retained; null: none).
  static VQzLocalizationManager* GetApplicationManager();
  static void SetApplicationManager(VQzLocalizationManager* manager);

 protected:
  ~VQzLocalizationManager() override = default;

 private:
  // Loads a language folder's texts in place of those held, which stay when the folder has no
  // texts (and, with keepWithoutFolder, when there is no such folder); the load's error.
  nexa::VError ReplaceTexts(const std::string& folder, bool keepWithoutFolder);
  void LoadGroup(const nexa::VXLIFFElement& container);

  std::map<std::pair<nexa::sLONG, nexa::sLONG>, nexa::VString> fIndexed;
  std::map<std::u16string, nexa::VString> fKeyed;
  std::map<std::u16string, std::vector<nexa::VString>> fGroups;
  // The files read, with their modification times (for UpdateIfNeeded) and what they hold (null
  // for a file that could not be read).
  struct ReadFile {
    std::string path;
    std::int64_t time = -1;
    std::shared_ptr<const nexa::VXLIFFElement> document;
  };
  std::vector<ReadFile> fFiles;
  nexa::VRefPtr<VQzStringListSource> fChain;
  std::string fResourcesFolder;
  std::string fLanguage = "en";
  nexa::DialectCode fDialect = nexa::DC_ENGLISH_US;
};

// The dialect of a ".lproj" folder's name ("fr", "fr-CA", "French"); false when unrecognised.
bool GetDialectOfLocalizationFolder(const std::string& folderName, nexa::DialectCode& out);
// The dialect a resources folder's ".lproj" folders offer for a system whose interface dialect is
// given: that dialect itself; else its primary language (with its default sublanguage); else
// another dialect of that language; else English (United States); else the last one found.
// False and -2 when the folder holds none.
bool ChooseDialectOfFolders(const std::string& resourcesFolder, nexa::DialectCode system, nexa::DialectCode& out);
// The same for the program's resources folder and the system's interface dialect (LANG...).
bool ChooseApplicationDialect(nexa::DialectCode& out);
// The dialect for a database's resources folder: the requested one (-2: the system's) when the
// folder has no ".lproj" folders; else the first of requested, system, English (United States)
// that has texts there; else the dialect of the first folder. Always true.
bool ChooseDialectForFolder(const std::string& resourcesFolder, nexa::DialectCode requested, nexa::DialectCode& out);
// The dialect of the first recognised ".lproj" folder, in name order.
bool GetFirstLocalizationFolderDialect(nexa::DialectCode& out, const std::string& resourcesFolder);
// The name (without ".lproj") of the folder that holds the texts of a dialect: its own, else its
// primary language's; empty when none.
std::string FindLocalizationFolderOfDialect(const std::string& resourcesFolder, nexa::DialectCode dialect);

// The executable's resources folder ("Resources" beside it).
std::string GetApplicationResourcesFolder();
// The application's manager on the executable's resources; none when they cannot be read.
void LoadApplicationLocalization();

// The number a part of an indexed reference gives: an interprocess variable's value (0 without a
// context or a reader), else the text's integer value.
nexa::sLONG ResolveReferenceNumber(const nexa::VString& text, void* context);

// The text of list id, index; "STR# id,index" when there is none.
void GetIndexedStringOrRef(nexa::sLONG listID, nexa::sLONG index, nexa::VString& out);
// The text of a key; the key itself when there is none.
void GetLocalizedStringByKeyString(const nexa::VString& key, nexa::VString& out);
// Every "{name}" of the text becomes the value; a null name leaves the text alone.
void FormatWithParameter(nexa::VString& ioText, const char* name, const nexa::VString& value);
void FormatWithParameter(nexa::VString& ioText, const char* name, nexa::sLONG8 value);
