#pragma once
// The break points and catch conditions of a database's debugger: the lists, the registry of the
// loaded method code into which break point numbers are written as line markers (the interpreter
// never searches the list), the listeners that show the lists, and the lists stored per user as
// the database's resources 'brkp' and 'atbl'.
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "design/debugger/ATraceDesc.h"

class VQzTokens;
class CPseudoResManager;

// A method as the registry knows it: its database and identifier.
struct AMethodIdentity {
  const void* database = nullptr;
  nexa::sLONG identifier = 0;
  auto operator<=>(const AMethodIdentity&) const = default;
};

class IBreakListener {
 public:
  virtual ~IBreakListener() = default;
  virtual void BreakListChanged(class ABreakManager&) {}
  virtual void CatchListChanged(class ABreakManager&) {}
};

// Errors of the stored lists (component 'nexa').
constexpr nexa::sLONG kTraceListBadMarker = 212;
constexpr nexa::sLONG kTraceListBadData = 100;

class ABreakManager {
 public:
  explicit ABreakManager(IQzLanguageDatabase* database);
  ~ABreakManager();
  ABreakManager(const ABreakManager&) = delete;
  ABreakManager& operator=(const ABreakManager&) = delete;

  // Break points. AddBreakPoint answers the new number, 0 when the method is gone or the line has
  // one already; a temporary one (run to cursor) is neither marked, stored nor shown.
  nexa::sLONG AddBreakPoint(VCodeDescriptor* descriptor, nexa::sLONG line, bool permanent);
  void RemoveBreakPoint(nexa::sLONG number);
  void RemoveBreakPointsAtLine(VCodeDescriptor* descriptor, nexa::sLONG line);
  void RemoveAllBreakPoints();
  void RemoveIfTemporary(nexa::sLONG number);
  // Break points moved to other lines of their methods (number, line), as an edit of the method
  // text moved them; one already on that line, or a line below 1, leaves the break where it is.
  // The list is stored and its listeners told once, when a break moved.
  void MoveBreakPoints(const std::vector<std::pair<nexa::sLONG, nexa::sLONG>>& moves);
  void ToggleBreakPointEnabled(nexa::sLONG number);
  bool SetBreakPointCondition(nexa::sLONG number, nexa::VString& ioText);
  bool SetBreakPointSkipCount(nexa::sLONG number, nexa::sWORD count);
  // The break point dialog accepted: the flag as given, the skip count clamped to 0..1000 (its
  // skips restart), a temporary break point made permanent (marked, listed and stored); false for
  // a number not in the list.
  bool ApplyBreakPointEdit(nexa::sLONG number, bool disabled, nexa::sLONG skipCount);
  void GetBreakPointsOfMethod(VCodeDescriptor* descriptor, std::vector<nexa::sLONG>& lines,
                              std::vector<nexa::sWORD>& numbers, std::vector<bool>& disabled) const;
  nexa::sLONG GetBreakPointNumberAt(const AMethodIdentity& method, nexa::sLONG line) const;
  ABreakDesc* FindBreakPoint(nexa::sLONG number) const;
  const std::vector<std::unique_ptr<ABreakDesc>>& GetBreakPoints() const { return fBreaks; }

  // Loaded code: registered with its method, it gets the markers of the method's break points.
  void RegisterCode(const AMethodIdentity& method, VQzTokens* code);
  void UnregisterCode(VQzTokens* code);
  void SetLineMarker(const AMethodIdentity& method, nexa::sWORD value, nexa::sLONG line);
  void ClearLineMarker(const AMethodIdentity& method, nexa::sLONG line);

  // Catch conditions, tried from the last to the first.
  ACatchDesc* AddCommandCatch(nexa::sLONG command);
  // Takes the catch; answers its number.
  nexa::sLONG AddCatch(std::unique_ptr<ACatchDesc> catchDesc);
  bool SetCatchCondition(nexa::sLONG number, nexa::VString& ioText);
  void ToggleCatchEnabled(nexa::sLONG number);
  void RemoveCatch(nexa::sLONG number);
  void RemoveAllCatches();
  void ReplaceCatch(nexa::sLONG number, std::unique_ptr<ACatchDesc> catchDesc);
  ACatchDesc* FindFiringCatch(const ATraceLevel& level);
  const std::vector<std::unique_ptr<ACatchDesc>>& GetCatches() const { return fCatches; }

  void AddListener(IBreakListener* listener) { fListeners.insert(listener); }
  void RemoveListener(IBreakListener* listener) { fListeners.erase(listener); }
  void NotifyBreakListChanged();
  void NotifyCatchListChanged();
  nexa::uLONG GetBreakListChangeCount() const { return fBreakChanges; }
  nexa::uLONG GetCatchListChangeCount() const { return fCatchChanges; }

  // The stored lists: the stream forms, and their reading (0, or the error; the list is then
  // empty). The database versions read and write the current user's resources.
  void WriteBreakList(ATraceStreamWriter& stream) const;
  void WriteCatchList(ATraceStreamWriter& stream) const;
  nexa::sLONG ReadBreakList(const uint8_t* data, size_t size);
  nexa::sLONG ReadCatchList(const uint8_t* data, size_t size);
  void SaveBreakPoints();
  void SaveCatches();
  nexa::sLONG LoadBreakPoints();
  nexa::sLONG LoadCatches();

  // The resources the lists and the debugger's settings are kept in (null: none, or a database
  // that keeps none), and the number of the user they belong to.
  CPseudoResManager* GetUserResources() const;
  nexa::sLONG GetUserNumber() const { return UserResourceID(); }

  void Reset();
  // The statements run, per minute.
  void CountStatement();
  nexa::sLONG GetStatementsLastMinute() const { return fStatementsLastMinute; }

 private:
  // After break points of a method's line were taken out of the list: the marker, the saved list
  // and the listeners follow.
  void BreakPointsRemoved(const AMethodIdentity& method, nexa::sLONG line);
  struct CodeEntry {
    AMethodIdentity method;
    nexa::sLONG count = 0;
  };
  AMethodIdentity IdentityOf(const VCodeDescriptor& descriptor) const;
  bool MethodExists(const VCodeDescriptor& descriptor) const;
  void ApplyLineMarkers(const AMethodIdentity& method, VQzTokens* code) const;
  // Markers are 16-bit: past 32767 the list takes the numbers from 1 again, rewrites every marker
  // and from then on numbers its additions itself.
  nexa::sLONG TakeBreakNumber(ABreakDesc& desc);
  void RenumberBreakPoints();
  void UpdateCatchAttention();
  nexa::sLONG UserResourceID() const;
  void SaveList(nexa::OsType type, void (ABreakManager::*write)(ATraceStreamWriter&) const);
  nexa::sLONG LoadList(nexa::OsType type, nexa::sLONG (ABreakManager::*read)(const uint8_t*, size_t));

  std::map<VQzTokens*, CodeEntry> fCode;  // each code retained while registered
  std::vector<std::unique_ptr<ABreakDesc>> fBreaks;
  std::set<AMethodIdentity> fMethodsWithBreaks;
  std::vector<std::unique_ptr<ACatchDesc>> fCatches;
  std::set<IBreakListener*> fListeners;
  IQzLanguageDatabase* fDatabase;
  nexa::uLONG fBreakChanges = 0;
  nexa::uLONG fCatchChanges = 0;
  bool fCatchAttention = false;  // holds the interpreter's attention while catches exist
  bool fLoading = false;
  bool fOwnNumbers = false;       // set by the first renumbering
  nexa::sLONG fLastNumber = 0;    // the last number handed out once fOwnNumbers
  nexa::sLONG fStatements = 0;
  nexa::sLONG fStatementsLastMinute = 0;
  nexa::uLONG fMinuteStart = 0;
};
