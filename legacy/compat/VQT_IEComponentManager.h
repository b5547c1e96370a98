#pragma once
// QuickTime's graphics importers ('grip') and exporters ('grex'), for the picture kinds the
// picture library cannot read or write itself. QuickTime starts on demand and at most once a
// run; its version is one process-wide state word:
//   -1  not started (again after StopQuickTime);
//    0  a start was tried and failed: never retried in this run;
//   >0  available, QuickTime's version (major version in the top byte).
// QuickTime does not exist on this platform, so a start always fails; the catalogues, the
// lookups and the lists still behave as their callers expect. Everything runs on the main task.
#include <array>
#include <memory>
#include <vector>

#include "legacy/compat/VQuicktimeInfo.h"
#include "legacy/toolbox/graphics/VQuickTime.h"
#include "platform/fundus/IWatchable.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

constexpr nexa::OsType kQTImporterType = nexa::MakeOsType('g', 'r', 'i', 'p');
constexpr nexa::OsType kQTExporterType = nexa::MakeOsType('g', 'r', 'e', 'x');
constexpr nexa::sLONG kQuickTimeVersion4 = 0x04000000;
constexpr nexa::sLONG kQuickTimeVersion3 = 0x03000000;
// Component flags: the subtype is a file name extension; the importer can validate data.
constexpr nexa::uLONG kQTSubTypeIsFileExtension = 0x1000;
constexpr nexa::uLONG kQTCanValidateData = 0x200;
// What a QuickTime service answers while QuickTime is not available (and, for validation,
// importer data files and finding a file's importer, the second form).
constexpr nexa::VError kQuickTimeNotAvailable = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 4);
constexpr nexa::VError kQuickTimeNotAvailableForData = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 2);

// One importer or exporter, merged from the QuickTime components that share its name.
class VQT_IEComponentInfo : public nexa::VObject, public nexa::IWatchable_Base {
 public:
  using Description = std::array<nexa::uLONG, 5>;  // type, subtype, manufacturer, flags, mask

  VQT_IEComponentInfo(nexa::OsType type, nexa::OsType subtype, const nexa::VString& name, const nexa::VString& info);
  // From a QuickTime component (QuickTime 4 or later): name, info, flags, its kinds.
  explicit VQT_IEComponentInfo(oldbox::QTComponent component);
  VQT_IEComponentInfo(const VQT_IEComponentInfo& other);
  VQT_IEComponentInfo& operator=(const VQT_IEComponentInfo& other);
  ~VQT_IEComponentInfo() override;

  void Merge(const VQT_IEComponentInfo& other);
  // Comma-separated texts add each part not yet held (compared without case); empty adds nothing.
  void AddMimeTypes(const nexa::VString& text);
  void AddExtensions(const nexa::VString& text);
  void AddMacType(nexa::OsType code);
  bool HasMimeType(const nexa::VString& text) const;
  bool HasExtension(const nexa::VString& text) const;
  bool HasMacType(nexa::OsType code) const;
  void AddComponentDescription(const Description& description) { fDescriptions.push_back(description); }

  nexa::OsType GetComponentType() const { return fType; }
  nexa::OsType GetComponentSubType() const { return fSubType; }
  const nexa::VString& GetName() const { return fName; }
  const nexa::VString& GetInfo() const { return fInfo; }
  nexa::uLONG GetComponentFlags() const { return fFlags; }
  void SetComponentFlags(nexa::uLONG flags) { fFlags = flags; }
  bool HasComponentFlags(nexa::uLONG mask) const { return (fFlags & mask) == mask; }
  nexa::sLONG CountComponentDescriptions() const { return nexa::sLONG(fDescriptions.size()); }
  nexa::sLONG CountMimeTypes() const { return nexa::sLONG(fMimeTypes.size()); }
  nexa::sLONG CountExtensions() const { return nexa::sLONG(fExtensions.size()); }
  nexa::sLONG CountMacTypes() const { return nexa::sLONG(fMacTypes.size()); }
  // 0-based; empty or 0 out of range.
  nexa::VString GetNthMimeType(nexa::sLONG index) const;
  nexa::VString GetNthExtension(nexa::sLONG index) const;
  nexa::OsType GetNthMacType(nexa::sLONG index) const;

  // The trace dump: type, name, info, the count of descriptions, then each list.
  std::vector<nexa::VString> GetTraceLines() const;
  void DumpToTrace() const;

  nexa::sLONG CountWatchRows() const override { return 5; }
  void GetWatchName(nexa::sLONG row, nexa::VString& out) const override;
  void GetWatchValue(nexa::sLONG row, nexa::VString& out) const override;
  void GetWatchChild(nexa::sLONG row, bool& outEditable, nexa::IWatchable_Base*& outChild) override;

 private:
  void PointWatchesAtOwnLists();

  nexa::OsType fType = 0;
  nexa::OsType fSubType = 0;
  nexa::VString fName;
  nexa::VString fInfo;
  nexa::uLONG fFlags = 0;
  std::vector<Description> fDescriptions;
  std::vector<nexa::VString> fMimeTypes;
  std::vector<nexa::VString> fExtensions;
  std::vector<nexa::OsType> fMacTypes;
  xOsTypeVectorWatch fMacTypeWatch;
  xVStringVectorWatch fExtensionWatch;
  xVStringVectorWatch fMimeTypeWatch;
};

// The catalogue of one component type, in enumeration order.
class VQT_IEComponentManager : public nexa::VObject, public nexa::IWatchable_Base {
 public:
  VQT_IEComponentManager() : IWatchable_Base("VQT_IEComponentManager") {}
  ~VQT_IEComponentManager() override;
  VQT_IEComponentManager(const VQT_IEComponentManager&) = delete;
  VQT_IEComponentManager& operator=(const VQT_IEComponentManager&) = delete;

  // Enumerates QuickTime's components of the type (not those whose subtype is an extension),
  // merging those of one name into one entry.
  void Build(nexa::OsType type);
  // Adds an entry as Build does: merged into the entry of its name, else a copy appended.
  void AddOrMerge(const VQT_IEComponentInfo& entry);
  void SetComponentType(nexa::OsType type) { fType = type; }
  nexa::OsType GetComponentType() const { return fType; }

  VQT_IEComponentInfo* FindByName(const nexa::VString& name) const;
  VQT_IEComponentInfo* FindByMimeType(const nexa::VString& mimeType) const;
  VQT_IEComponentInfo* FindByExtension(const nexa::VString& extension) const;
  VQT_IEComponentInfo* FindByMacType(nexa::OsType code) const;
  nexa::sLONG GetCount() const { return nexa::sLONG(fEntries.size()); }
  VQT_IEComponentInfo* GetNthInfo(nexa::sLONG index) const;  // 0-based; null out of range
  void GetNthName(nexa::sLONG index, nexa::VString& out) const;

  nexa::sLONG CountWatchRows() const override { return GetCount() + 1; }
  void GetWatchName(nexa::sLONG row, nexa::VString& out) const override;
  void GetWatchValue(nexa::sLONG row, nexa::VString& out) const override;
  void GetWatchChild(nexa::sLONG row, bool& outEditable, nexa::IWatchable_Base*& outChild) override;

 private:
  nexa::OsType fType = 0;
  std::vector<std::unique_ptr<VQT_IEComponentInfo>> fEntries;
};

using VQT_IEComponentInfoList = std::vector<std::unique_ptr<VQT_IEComponentInfo>>;

// The session. Enable starts QuickTime when it has not been tried yet and registers its picture
// codecs; Disable undoes that while QuickTime runs. Answers whether QuickTime is available.
// StartQuickTimeSession starts it without the codecs, for the commands that compress through it
// whether or not a database asked for its pictures.
bool EnableQuickTimeSupport();
bool StartQuickTimeSession();
void DisableQuickTimeSupport();
bool StartQuickTime();
void StopQuickTime();
nexa::sLONG GetQuickTimeVersion();
VQT_IEComponentManager* GetQuickTimeImporters();
VQT_IEComponentManager* GetQuickTimeExporters();
nexa::sLONG CountQuickTimeImporters();
nexa::sLONG CountQuickTimeExporters();

// The components of a type for the language's picture type list, one entry each (not merged);
// null without QuickTime or below QuickTime 3. With QuickTime 3 the entries are the PICT
// importer's export types, all of type 'grip'.
std::unique_ptr<VQT_IEComponentInfoList> NewQuickTimeComponentList(nexa::OsType type);
// The same enumeration appending copies; with QuickTime 4 only components whose flag 0x1 is clear.
void AppendQuickTimeComponents(std::vector<VQT_IEComponentInfo>& ioList, nexa::OsType type);

// An extension held in a four-character code in memory order (as QuickTime keeps them): its
// characters first byte first, trailing spaces removed.
nexa::VString ExtensionFromQuickTimeCode(nexa::uLONG code);
