#pragma once
// The web services' published methods: for each project method offered as a web service, the
// SOAP arguments it takes and gives back (published name, direction, value type, and the
// parameter or process variable each one binds to). Kept with the method as its 'PrTo'
// resource; a method without one is read from its declarations (the typing directives of its
// parameters and `Web service declaration`).
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/fundus/VString.h"

class VMethodList;
class VQzDatabase;

constexpr nexa::OsType kResType_ProcInfo = nexa::MakeOsType('P', 'r', 'T', 'o');
// Declaration types beyond the value cell types: XML as text, and a DOM element reference.
constexpr uint8_t kSOAPType_XMLText = 36;
constexpr uint8_t kSOAPType_DOMReference = 37;

class VProcInfoArgument {
 public:
  bool IsParameter() const { return fDirection == 0 && fIndex >= 0; }
  bool IsOutput() const { return fDirection != 0; }
  // "Quaz_argN" when empty and the argument is parameter N (kept).
  const nexa::VString& GetName();
  // "$N" when empty and the argument is parameter N (kept).
  const nexa::VString& GetVariableName();

  nexa::VString fName;
  nexa::VString fVariableName;
  nexa::sWORD fIndex = -1;   // 0 the result, 1 to 99 the parameters; -1 a process variable
  nexa::sLONG fDirection = 0;  // 0 input, 1 output
  uint8_t fValueType = 0;
};

class VProcInfoCell {
 public:
  VProcInfoCell(nexa::sLONG methodID, VQzDatabase* database) : fMethodID(methodID), fDatabase(database) {}

  void ClearArguments();
  VProcInfoArgument* AddArgument();
  VProcInfoArgument* FindOrAddArgumentByIndex(nexa::sWORD index);
  VProcInfoArgument* FindOrAddArgumentByName(const nexa::VString& name);
  VProcInfoArgument* FindArgumentByIndex(nexa::sWORD index) const;
  VProcInfoArgument* FindInputArgumentByName(const nexa::VString& name) const;
  nexa::sLONG MaxInputIndex() const;

  // Rebuilds the arguments from the method's statements, as printed.
  void ScanDeclarations(const std::vector<nexa::VString>& statements);
  // The 'PrTo' form: per argument "IN"/"OUT", name, variable, type, each zero-terminated, then
  // an empty text.
  std::vector<uint8_t> SaveArguments();
  void LoadArguments(const std::vector<uint8_t>& bytes);

  nexa::sLONG fMethodID;
  VQzDatabase* fDatabase;  // not retained
  nexa::VString fName;
  nexa::VString fDocumentation;
  nexa::sLONG8 fCodeStamp = 0;  // of the code the arguments were read with
  std::vector<std::unique_ptr<VProcInfoArgument>> fArguments;
};

// One project method as the walks of the registry meet it.
struct VPublishedMethod {
  nexa::sLONG id = 0;
  nexa::VString name;
};

class VProcInfoManager {
 public:
  explicit VProcInfoManager(VQzDatabase* database) : fDatabase(database) {}

  // The registry of the current host database, made and filled on first use (null without one).
  static VProcInfoManager* Get();

  VProcInfoCell* FindCell(VQzDatabase* database, nexa::sLONG methodID) const;
  void InsertCell(std::unique_ptr<VProcInfoCell> cell);
  // A cell removed or replaced while a SOAP call runs stays alive until no call runs: the call
  // may still hold it.
  void RemoveCell(VQzDatabase* database, nexa::sLONG methodID);
  void CallStarted() { ++fCallsUnderWay; }
  void CallEnded();
  size_t GetRetiredCount() const { return fRetired.size(); }
  // The cell of the method offered as a web service of that name (case ignored); null for an
  // empty name or one of more than 31 characters.
  VProcInfoCell* FindCellByName(const nexa::VString& name) const;

  // The methods offered as a web service; with `published`, only those also listed in the WSDL
  // whose names can be XML element names (the others are noted in the errors while collecting).
  std::vector<VPublishedMethod> ListMethods(bool published);
  // From the list's position on (1 for the first method): the next method both offered as a web
  // service and listed in the WSDL whose name can be an XML tag name, the position left on it; 0
  // past the end. Those refused for their names are noted in the errors while collecting.
  VPublishedMethod NextPublishableMethod(VMethodList& list, nexa::sLONG& position);
  // The method's design comment as plain text (empty when it has none); true when not empty.
  bool GetMethodDocumentation(nexa::sLONG methodID, nexa::VString& out) const;
  // Records the value types of the published methods' arguments; true when names were refused.
  bool CollectUsedTypes();
  const nexa::VString& GetErrors() const { return fErrors; }
  // The types in use, in the order first met (at most 100).
  const std::vector<uint8_t>& GetUsedTypes() const { return fUsedTypes; }

  // A cell for every method offered as a web service: from its 'PrTo' resource, else from its code.
  void LoadAllFromResources();
  // After the method was created or its text or attributes changed: its cell is read again from
  // its code (and saved as its 'PrTo' when asked), made when the method is newly offered as a web
  // service, removed when it no longer is.
  void RefreshMethod(nexa::sLONG methodID, bool save);
  // Every method whose code, name or offer changed since its cell was read, refreshed in memory;
  // the cells of methods no longer offered removed.
  void RefreshChangedMethods();
  VQzDatabase* GetDatabase() const { return fDatabase; }

 private:
  // The cell's arguments read again from its method's code.
  void ScanMethodCode(VProcInfoCell& cell);
  // Writes the cell's arguments as its method's 'PrTo'.
  void SaveCell(VProcInfoCell& cell);
  void Retire(std::unique_ptr<VProcInfoCell> cell);

  VQzDatabase* fDatabase;
  std::map<std::pair<VQzDatabase*, nexa::sLONG>, std::unique_ptr<VProcInfoCell>> fCells;
  std::vector<std::unique_ptr<VProcInfoCell>> fRetired;  // dropped while calls were under way
  int fCallsUnderWay = 0;
  nexa::uLONG8 fCheckedEpoch = 0;  // the resource count the cells were last checked at
  std::vector<uint8_t> fUsedTypes;
  nexa::VString fErrors;
  bool fCollecting = false;
};

// Whether a method name can be an XML element name: not empty, no space, not starting with a digit.
bool IsPublishableName(const nexa::VString& name);
