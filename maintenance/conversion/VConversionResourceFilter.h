#pragma once
// The resources of a structure of the previous format as they go into the new structure's store:
// what the new structure keeps elsewhere (catalog, settings) or no longer uses is dropped, the
// records whose layout changed are rebuilt, the rest is turned into the machine's order. Users
// and groups go to the security conversion; what must be written after the copy is collected.
#include <map>
#include <string>
#include <vector>

#include <memory>

#include "platform/fundus/VString.h"

class CPseudoResContainer;
class VDatabaseConverter2004;
namespace nexa {
class VProgressIndicator;
class VValueBag;
}
class VLegacyResourceFile;

// The conversions that need the program's upper layers (menus as tree menus, entry filters and
// lists through their managers), which the program installs at start-up: one converter per copy.
class ILegacyResourceConverter {
 public:
  virtual ~ILegacyResourceConverter() = default;
  // An old 'BAQZ', 'LIBA', 'MENQ', 'STQZ', 'LEQZ', 'List', form list 'TFQZ', method list 'TPQZ'
  // or comment (a type with "HE" at either end), as stored, into the bytes to write; false when
  // it is not kept (for a form or method list: when it cannot be read).
  virtual bool Convert(nexa::OsType type, nexa::sLONG id, std::vector<nexa::uBYTE>& data) = 0;
  // After the copy, what the converted resources still need in the store.
  virtual void Complete(CPseudoResContainer& store) = 0;
};
using LegacyResourceConverterFactory = std::unique_ptr<ILegacyResourceConverter> (*)(const VLegacyResourceFile* old,
                                                                                      nexa::sLONG major);
void SetLegacyResourceConverterFactory(LegacyResourceConverterFactory factory);
// The stream form of a value bag, as the program keeps bags in resources; false when it cannot
// be written.
bool LegacyBagToBytes(const nexa::VValueBag& bag, std::vector<nexa::uBYTE>& out);

class VConversionResourceFilter {
 public:
  // Nothing is owned; the old file and the converter may be null (then '#GRP' is copied as it is
  // and the main record cannot be rebuilt). `storage` receives the users and groups.
  VConversionResourceFilter(const VLegacyResourceFile* old, nexa::sLONG major, const VDatabaseConverter2004* converter,
                            CPseudoResContainer* storage);

  // One resource: `data` comes in the old file's (big-endian) order and leaves, when the answer
  // is true, as the bytes to write under `ioType`, in the machine's order. Clearing `ioContinue`
  // stops the whole copy.
  bool FilterResource(nexa::OsType type, nexa::sLONG id, bool skip, std::vector<nexa::uBYTE>& data,
                      nexa::OsType& ioType, bool& ioContinue);

  // After the copy: 'vhos' 1 and 101 from the remembered web folders and home pages. False when
  // one could not be written.
  bool WriteWebHosts(CPseudoResContainer& store) const;
  // The ids of forms still in the previous layout, as 'FOV5' 1; nothing when there are none.
  // False when it could not be written.
  bool WriteFormList(CPseudoResContainer& store) const;
  // After the copy: each picture of the old picture library ('PIC#' 128 naming Mac pictures
  // 'PICT' of the same numbers) stored in the current picture form as 'QPCT' of its number. A
  // picture the old file lacks or that cannot be read leaves its entry without a picture. False
  // when a write failed.
  bool ConvertPictureLibrary(CPseudoResContainer& store) const;
  // After the copy: what the installed converter adds (the Edit menu of old bars).
  void CompleteCopy(CPseudoResContainer& store) const {
    if (fConverters) fConverters->Complete(store);
  }
  // What releases before major 15 kept in the structure's own resource file (`own`, as stored):
  // the web editor text, the progress, splash and shortcut settings of its 'CUST' record, and its
  // group lists when the store has none; written into the store in the machine's order. False when
  // any write failed.
  bool CopyLegacyForkSettings(const VLegacyResourceFile& own, CPseudoResContainer& store) const;
  // Each '#GRP' of the own file in the 32-bit form, and an empty list 0 when there is none.
  bool CopyGroupLists(const VLegacyResourceFile& own, CPseudoResContainer& store) const;

  nexa::sLONG CountSkipped() const { return fSkipped; }
  // Resources whose conversion this program does not have: left out, by type and id.
  const std::vector<std::pair<nexa::OsType, nexa::sLONG>>& GetNotConverted() const { return fNotConverted; }
  // The group numbers of the old SQL schema access (3002 read-only, 3003 read-write, 3004
  // full), which go to the default schema rather than to access granters.
  const std::map<nexa::sLONG, nexa::sLONG>& GetSchemaAccess() const { return fSchemaAccess; }
  const std::vector<nexa::sLONG>& GetPreviousFormatForms() const { return fForms; }

 private:
  bool RebuildMainRecord(const std::vector<nexa::uBYTE>& old, std::vector<nexa::uBYTE>& out) const;
  bool RewriteGroups(std::vector<nexa::uBYTE>& data) const;

  const VLegacyResourceFile* fOld;
  nexa::sLONG fMajor;
  const VDatabaseConverter2004* fConverter;
  CPseudoResContainer* fStorage;
  std::unique_ptr<ILegacyResourceConverter> fConverters;
  std::vector<nexa::sLONG> fForms;
  std::map<nexa::sLONG, nexa::VString> fWebFolders, fHomePages;
  std::map<nexa::sLONG, nexa::sLONG> fSchemaAccess;
  std::vector<std::pair<nexa::OsType, nexa::sLONG>> fNotConverted;
  nexa::sLONG fSkipped = 0;
};

// Every resource of the old file through the filter into the store, type by type in the file's
// order, one step of the progress each; false when the filter or the user stopped the copy or a
// write failed.
bool CopyLegacyResources(const VLegacyResourceFile& old, VConversionResourceFilter& filter, CPseudoResContainer& store,
                         nexa::VProgressIndicator* progress = nullptr);

// The character set code of the previous format's 'cset' -1 as this one numbers it.
nexa::sLONG RenumberLegacyCharacterSet(nexa::sLONG code);
