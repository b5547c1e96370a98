#pragma once
// A design object while it travels between two databases (or inside one): on the source side it
// is made from a database and an id, describes itself and what it depends on into a value bag
// and exports its content; on the target side it is rebuilt from the bag, receives its content,
// is given an action and imports itself. VQzObjectList is an ordered list of such objects; the
// free functions walk a list and, depth first, the dependency lists of its elements.
#include <functional>
#include <memory>
#include <vector>

#include "platform/fundus/Kernel.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

namespace nexa {
class VValueBag;
class VStream;
}  // namespace nexa
class VQzDatabase;
class VQzObject;

// Exported content of an object (the memory handle of its kind's data format).
using MoverData = std::vector<nexa::uBYTE>;

// The kinds' identifiers, without the reverse-DNS prefix.
extern const char* const kMoverKindList;
extern const char* const kMoverKindStyleSheet;
extern const char* const kMoverKindFilter;
extern const char* const kMoverKindFormat;
extern const char* const kMoverKindPicture;
extern const char* const kMoverKindPictureFile;
extern const char* const kMoverKindMenuBar;
extern const char* const kMoverKindTip;
extern const char* const kMoverKindForm;
extern const char* const kMoverKindProjectMethod;
extern const char* const kMoverKindTable;
extern const char* const kMoverKindFolder;
extern const char* const kMoverKindMethod;
extern const char* const kMoverKindTrigger;
extern const char* const kMoverKindField;
extern const char* const kMoverKindStrings;
// The flavour of the transfer header.
extern const char* const kMoverBagFlavour;

// "com.qz." followed by the suffix: the identifier of a kind, also its scrap flavour.
nexa::VString MoverIdentifier(const char* suffix);

// Actions of an import.
enum : nexa::sLONG {
  kMoverSkip = 0,
  kMoverUseExisting = 1,
  kMoverCopy = 2,
  kMoverReplace = 3,
  kMoverUseOther = 5,
  kMoverUseExistingTable = 6,
};

class VQzObjectList : public nexa::VObject {
 public:
  VQzObjectList() = default;
  VQzObjectList(const VQzObjectList& other) = default;  // copies the references
  VQzObjectList& operator=(const VQzObjectList&) = delete;
  // Frees the array only: the objects belong to whoever made them.
  ~VQzObjectList() override;

  size_t GetCount() const { return fObjects.size(); }
  bool IsEmpty() const { return fObjects.empty(); }
  VQzObject* GetAt(size_t index) const { return fObjects[index]; }
  void Append(VQzObject* object) { fObjects.push_back(object); }
  void Clear() { fObjects.clear(); }
  std::vector<VQzObject*>::const_iterator begin() const { return fObjects.begin(); }
  std::vector<VQzObject*>::const_iterator end() const { return fObjects.end(); }

  // The first element IsEqual to the object; null when none.
  VQzObject* Find(const VQzObject& object) const;
  // The element kept: an equal one (the given object is deleted), else the object, appended.
  VQzObject* AddUnique(VQzObject* object);
  // Takes the element out of the list (it is not deleted); false when it is not there.
  bool Remove(const VQzObject* object);
  // Deletes every element and empties the list.
  void DeleteAll();

 private:
  std::vector<VQzObject*> fObjects;
};

// How an object of its own kind moves: its data out, into a target, out of one again, and its
// presence and free name there; declared at once in its class.
#define QZ_MOVER_OVERRIDES                                                             \
  std::unique_ptr<MoverData> ExportData() override;                                    \
  bool Import(VQzDatabase* target, bool withDependencies, bool sameDatabase) override; \
  bool Withdraw(VQzDatabase* target) override;                                         \
  bool ExistsIn(VQzDatabase* database) override;                                       \
  bool GetUniqueName(nexa::VString& outName, VQzDatabase* database) override

class VQzObject : public nexa::VObject {
 public:
  VQzObject(VQzDatabase* database, nexa::sLONG id, const char* kindSuffix);
  VQzObject(const VQzObject&) = delete;
  VQzObject& operator=(const VQzObject&) = delete;
  // Disposes the data and the dependency list (not the objects in it).
  ~VQzObject() override;

  // --- the description (the base writes and reads the common keys and the dependency tree) ---
  virtual nexa::VError SaveToBag(nexa::VValueBag& bag);
  virtual void LoadFromBag(const nexa::VValueBag& bag);

  // --- the kind's own content and import ---
  virtual std::unique_ptr<MoverData> ExportData() = 0;
  // Carries out the action in the target (null: the object's database); the imported flag.
  virtual bool Import(VQzDatabase* target, bool withDependencies, bool sameDatabase) = 0;
  // The database (null: the object's) already holds a conflicting object of this kind.
  virtual bool ExistsIn(VQzDatabase* database) = 0;
  // The name to use in that database; true when it is not empty.
  virtual bool GetUniqueName(nexa::VString& outName, VQzDatabase* database) = 0;

  // Whether the content reads as the kind's format (no content reads as nothing to import):
  // a paste checks every object before it applies any. The base reads one value bag.
  virtual bool IsDataReadable() const;
  // Takes back what the import put into the target (the copy made, the name or number taken);
  // false when there is nothing this kind can take back. Used when a paste is refused after
  // some of its objects were imported.
  virtual bool Withdraw(VQzDatabase* /*target*/) { return false; }

  virtual bool CanHaveDependencies() { return false; }
  virtual bool HasDependencies() { return false; }
  virtual void CollectDependencies() {}
  virtual void ImportDependencies(VQzDatabase* /*target*/) {}

  virtual bool IsEqual(const VQzObject& other) const;
  virtual bool IsList() const { return false; }
  virtual bool IsStyleSheet() const { return false; }
  virtual bool IsFilter() const { return false; }
  virtual bool IsFormat() const { return false; }
  virtual bool IsPicture() const { return false; }
  virtual bool IsMenuBar() const { return false; }
  virtual bool IsTip() const { return false; }
  virtual bool IsForm() const { return false; }
  virtual bool IsProjectMethod() const { return false; }
  virtual bool IsTable() const { return false; }
  virtual bool IsFolder() const { return false; }
  virtual bool IsMethod() const { return false; }
  virtual bool IsMethodOfForm() const { return false; }
  virtual bool IsTrigger() const { return false; }
  virtual bool IsField() const { return false; }
  virtual bool IsStringList() const { return false; }
  virtual bool IsFolderItem() const { return false; }

  // The display text of the action (entry action - 1 of "MoverDefaultActions").
  void GetActionName(nexa::VString& out) const;
  // The comment block of (type, id) of the object's database appended to the stream; false when
  // there is no comment.
  bool WriteComment(nexa::OsType type, nexa::sLONG id, nexa::VStream& stream) const;
  // A block written by WriteComment stored as the comment of (type, id); false when the block is
  // not of that type or holds nothing.
  bool ReadComment(nexa::VStream& stream, nexa::OsType type, nexa::sLONG id) const;
  // Shares the object through the all-objects list and appends it to the dependencies.
  void AddDependency(VQzObject*& ioObject);
  // A dependency found while collecting: one equal to a dependency already listed is deleted
  // and that one kept; else it is added as AddDependency adds it.
  VQzObject* AddCollected(VQzObject* object);
  bool IsKnownStyleSheet() const;

  VQzObjectList* GetDependencies() const { return fDependencies.get(); }
  // The dependency list, created when missing; emptied (of references only) when asked.
  VQzObjectList& MakeDependencies(bool empty);

  nexa::VString fKind;
  nexa::sLONG fID = 0;
  nexa::uLONG fAttributes = 0;
  nexa::VString fName;
  nexa::VString fParentName;
  VQzDatabase* fDatabase = nullptr;  // not owned
  std::unique_ptr<MoverData> fData;
  nexa::sLONG fAction = kMoverCopy;
  VQzObject* fOwner = nullptr;  // weak
  bool fImported = false;
  VQzObject* fFolder = nullptr;  // weak
  nexa::sLONG fSourceID = 0;
  nexa::VString fSourceName;
  // Its description in the scrap held a dependency that could not be read.
  bool fDamaged = false;
  // Set by a replace (action 3) that stored the new object beside the target's original: removes
  // that original, once the whole paste went in (a refused paste takes the new one back instead).
  std::function<bool()> fRemoveReplaced;
  // Set by a replace that wrote the new object over the original in place: puts the original
  // back, for a paste refused after it.
  std::function<bool()> fRestoreReplaced;

 protected:
  std::unique_ptr<VQzObjectList> fDependencies;

 private:
  // Dependencies made while the mover has no all-objects list (which otherwise owns them).
  std::vector<std::unique_ptr<VQzObject>> fOwned;
};

// --- tree operations ---
// A new object of the kind (null database: the host database); null for an unknown identifier.
VQzObject* CreateObject(const nexa::VString& kind, VQzDatabase* database, nexa::sLONG id);
VQzObject* FindInTree(const VQzObjectList& list, const nexa::VString& kind, const nexa::VString& name,
                      nexa::sLONG id, const VQzObject* stop = nullptr);
bool AnyExistsIn(VQzDatabase* database, const VQzObjectList& list);
nexa::sLONG CountOfKind(const VQzObjectList& list, const nexa::VString& kind, bool recursive);
nexa::sLONG CountAll(const VQzObjectList& list);
void CollectKinds(const VQzObjectList& list, std::vector<nexa::VString>& out);
void SetDropTarget(const VQzObjectList& list, VQzObject* target);
void SetDependencyActions(const VQzObjectList& list, VQzObject* parent);
void AssignDefaultActions(VQzDatabase* target, const VQzObjectList& roots, VQzObjectList& outFlat, bool defaultsOnly);
void DefaultAction(VQzObject& object);
// Whether the tree holds a folder at any depth.
bool TreeHoldsFolders(const VQzObjectList& list);

// The unique-name rule: the name when it is free, else its base and trailing number counted up
// (padded to the trailing number's width, the base cut to stay within maximum) until free.
nexa::VString MakeUniqueObjectName(const nexa::VString& name, nexa::sLONG maximum,
                                   const std::function<bool(const nexa::VString&)>& isFree);
// The same, the candidates starting from the given base and number.
nexa::VString MakeUniqueObjectName(const nexa::VString& base, nexa::sLONG number, nexa::sLONG width,
                                   nexa::sLONG maximum, const std::function<bool(const nexa::VString&)>& isFree);

// Names the transfer streams use: 32-byte length-prefixed strings in the Mac character set.
void WriteMoverName(const nexa::VString& name, nexa::uBYTE* out32);
nexa::VString ReadMoverName(const nexa::uBYTE* in32);
// A value bag written into / read from content bytes; reading checks that the bytes hold one.
std::unique_ptr<MoverData> BagToData(const nexa::VValueBag& bag);
bool DataToBag(const MoverData& data, nexa::VValueBag& out);
// Four-character tags of the data formats.
constexpr nexa::uLONG kMoverTagForm = 0x464F515A;         // 'FOQZ'
constexpr nexa::uLONG kMoverTagCode = 0x4343515A;         // 'CCQZ'
constexpr nexa::uLONG kMoverTagFormComment = 0x464F4845;  // 'FOHE'
constexpr nexa::uLONG kMoverTagCodeComment = 0x43434845;  // 'CCHE'
