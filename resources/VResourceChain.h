#pragma once
// The ordered resource files of the application, a database, a plug-in or a component. A lookup
// walks from the file added last to the file added first and stops at the first that has the
// resource, so a file added later overrides the same type and id in earlier ones. Each lookup
// makes the file it asks current and restores the previous current file before it answers.
#include <string>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "resources/VLegacyResourceFile.h"

class VResourceChain : public VQzStringListSource {
 public:
  VResourceChain() = default;

  // Appends a file by its reference number unless it is -1 or already in the chain (then
  // nothing changes, its flag included). A file the chain closes at its end is the chain's.
  void AddResourceFile(nexa::sWORD ref, bool closesAtEnd);
  // Opens the file's reference number when it has none yet; the chain closes what it opened.
  void AddResourceFile(VLegacyResourceFile* file);
  // Writes the file's pending changes, closes it when the chain owns it and takes it out.
  // 0, or the error of writing the file's pending changes (the file then stays in the chain).
  nexa::sWORD RemoveResourceFile(nexa::sWORD ref);
  bool FindResourceFile(nexa::sWORD ref, bool* outClosesAtEnd = nullptr) const;
  nexa::sLONG CountStores() const { return nexa::sLONG(fEntries.size()); }
  // The reference number of the file added first; 0 on an empty chain.
  nexa::sWORD GetFirstFileRef() const { return fEntries.empty() ? nexa::sWORD(0) : fEntries.front().ref; }

  // Over the whole chain, last added first.
  bool GetResource(nexa::OsType type, nexa::sLONG id, std::vector<nexa::uBYTE>& out,
                   nexa::VString* outName = nullptr) const;
  bool GetNamedResource(nexa::OsType type, const nexa::VString& name, std::vector<nexa::uBYTE>& out,
                        nexa::sWORD* outID = nullptr) const;
  nexa::sWORD CountResources(nexa::OsType type) const;
  // The index runs over the files last added first; false below 1 or beyond the total.
  bool GetIndexedResource(nexa::OsType type, nexa::sLONG index, std::vector<nexa::uBYTE>& out,
                          nexa::sWORD* outID = nullptr) const;
  nexa::sWORD CountTypes() const;
  // The index runs over the files first added first; outType stays as it was out of range.
  void GetIndType(nexa::OsType& outType, nexa::sLONG index) const;
  // String index (from 1) of 'STR#' listID; empty when there is none.
  void GetIndString(nexa::VString& out, nexa::sLONG listID, nexa::sLONG index) const;
  // The string lists, for the localization of the chain's owner.
  bool GetListString(nexa::sLONG listID, nexa::sLONG index, nexa::VString& out) const override;
  bool GetListStrings(nexa::sLONG listID, std::vector<nexa::VString>& out) const override;

  // In one file of the chain; a file not in the chain asks the whole chain instead.
  bool GetResourceInFile(nexa::sWORD ref, nexa::OsType type, nexa::sLONG id, std::vector<nexa::uBYTE>& out) const;
  bool GetIndexedResourceInFile(nexa::sWORD ref, nexa::OsType type, nexa::sLONG index,
                                std::vector<nexa::uBYTE>& out, nexa::sWORD* outID = nullptr) const;
  nexa::sWORD CountResourcesInFile(nexa::sWORD ref, nexa::OsType type) const;
  nexa::sWORD CountTypesInFile(nexa::sWORD ref) const;
  void GetIndTypeInFile(nexa::sWORD ref, nexa::OsType& outType, nexa::sLONG index) const;
  // The reference numbers of the files, the one added last first (the search order).
  std::vector<nexa::sWORD> GetResourceFileRefs() const;
  // The file of the chain that holds the resource, the one added last first; -1 when none does.
  nexa::sWORD FindFileOfResource(nexa::OsType type, nexa::sLONG id) const;
  // A file of the chain (-1: the one added last); null when it is not in the chain.
  VLegacyResourceFile* GetResourceFile(nexa::sWORD ref) const { return FileOf(ref); }
  // Only that file (-1: the one added last); false when it is not in the chain.
  bool GetResourceOfFile(nexa::sWORD ref, nexa::OsType type, nexa::sLONG id, std::vector<nexa::uBYTE>& out) const;

  // Changes in one file (-1: the one added last), kept until the file is updated. A file not in
  // the chain answers -193 and nothing changes.
  nexa::sWORD AddResourceToFile(nexa::sWORD ref, const void* data, size_t size, nexa::OsType type, nexa::sWORD id,
                                const nexa::VString& name);
  nexa::sWORD RemoveResourceFromFile(nexa::sWORD ref, nexa::OsType type, nexa::sWORD id);
  // Writes a file's pending changes.
  nexa::sWORD UpdateResourceFile(nexa::sWORD ref);

 protected:
  // Updates every file, last added first, and closes those the chain owns.
  ~VResourceChain() override;

 private:
  struct Entry {
    nexa::sWORD ref;
    bool closesAtEnd;
  };
  VLegacyResourceFile* FileOf(nexa::sWORD ref) const;

  std::vector<Entry> fEntries;
};

// The string at a 1-based index of a string list resource ('STR#': a 16-bit count, then
// length-prefixed strings in the Mac character set); false past its end or when the stored count
// or a length runs past the bytes present.
bool GetIndexedStringFromList(const std::vector<nexa::uBYTE>& list, nexa::sLONG index, nexa::VString& out);
// Every string of such a list; false (and none) when a length runs past the bytes present or a
// string does not convert.
bool ReadStringList(const std::vector<nexa::uBYTE>& list, std::vector<nexa::VString>& out);
// A string list of the strings, each cut to 255 bytes of the Mac character set; the caller keeps
// the count within the list's 16 bits.
std::vector<nexa::uBYTE> MakeStringList(const std::vector<nexa::VString>& strings);

// The reference number of a file's resources: the one it already has when it is open (and
// outAlreadyOpen is set), else a new one. 0, or -199 (reference -1) when it has no resource map
// (missing, unreadable or not a resource file). A file opened read-only refuses changes.
nexa::sWORD OpenResourceFileOfFile(const std::string& path, bool readOnly, nexa::sWORD& outRef,
                                   bool* outAlreadyOpen = nullptr);
// Makes an empty resource file; 0, -48 when a file already exists there (left as it is), -36 when
// it cannot be written.
nexa::sWORD CreateLegacyResourceFile(const std::string& path);
