#pragma once
// The common base of the data tools (verification, compaction, repair): how a run is executed
// over the engine's maintenance object, the XML log written beside the structure file, the
// progress method of the application called with each event, and cancellation.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "maintenance/IDBQz_DataToolsIntf.h"
#include "platform/fundus/VString.h"

class GenericDataTools;
class VDataFileMaintenance;
class VDBLanguageContext;
class VQzDatabase;

// What the engine calls back during a run: problems go to the tool's log and progress method,
// progress to the tool, and a cancelled tool stops the engine.
class VDataToolsIntfFeedback : public IDBQz_DataToolsIntf {
 public:
  // Problems of one step written one by one; the rest are only counted.
  static constexpr nexa::sLONG kProblemsListed = 199;

  explicit VDataToolsIntfFeedback(GenericDataTools* tool) : fTool(tool) {}
  nexa::sLONG8 AddProblem(const nexa::VValueBag& problem) override;
  nexa::sLONG8 OpenProgression(const nexa::VString& title) override;
  nexa::sLONG8 CloseProgression() override;
  nexa::sLONG8 Progress(nexa::sLONG8 current, nexa::sLONG8 total) override;
  nexa::sLONG8 SetProgressionTitle(const nexa::VString& title) override;

  bool HasProblems() const { return fHasProblems; }
  void SetObjectNumbers(nexa::sLONG number, nexa::sLONG second) {
    fObjectNumber = number;
    fSecondNumber = second;
  }

 private:
  GenericDataTools* fTool;
  bool fHasProblems = false;
  nexa::sLONG fObjectNumber = 0;
  nexa::sLONG fSecondNumber = 0;
  nexa::sLONG fStepProblems = 0;
};

class GenericDataTools {
 public:
  // Progress method messages.
  enum : nexa::sLONG { kMessageProgress = 1, kMessageDone = 2, kMessageError = 3, kMessageEnd = 4, kMessageWarning = 5 };
  static constexpr nexa::sLONG kUserCancel = -128;

  // Files given: they are used. None: the database given, else the application's open database.
  GenericDataTools(const std::string& structurePath, const std::string& dataPath, VQzDatabase* database);
  virtual ~GenericDataTools();
  GenericDataTools(const GenericDataTools&) = delete;
  GenericDataTools& operator=(const GenericDataTools&) = delete;

  virtual const char* GetOperationName() const = 0;  // "Verify", "Compact" or "Repair"
  virtual nexa::sLONG GetOperationKind() const = 0;  // 1 verify, 2 compact, 3 repair
  virtual nexa::VError Run() = 0;
  virtual bool IsCompactTool() const { return false; }
  virtual bool IsRepair() const { return false; }

  nexa::VError Execute(VDBLanguageContext* context);

  void SetObjectKind(nexa::sLONG kind) { fObjectKind = kind; }
  nexa::sLONG GetObjectKind() const { return fObjectKind; }
  void SetRawMode(bool raw) { fRawMode = raw; }
  void SetWriteLog(bool write) { fWriteLog = write; }
  void SetStructureMode(bool on) { fStructureMode = on; }
  bool IsStructureMode() const { return fStructureMode; }
  void SetProgressMethod(const nexa::VString& name) { fProgressMethod = name; }
  bool IsCurrentDatabase() const { return fCurrentDatabase; }
  const std::string& GetStructurePath() const { return fStructurePath; }
  const std::string& GetDataPath() const { return fDataPath; }
  // The log of this run: "Logs" beside the structure file (empty without one).
  std::string GetLogPath() const;

  // The log (nothing is written when no log is open; the progress method is called all the same).
  void OpenLogStep(const nexa::VString& title);
  void CloseLogStep();
  void WriteInfo(const nexa::VString& text);
  // printf-style text as an `error` element; a 64-bit error passed for "%d" prints its code.
  void ReportError(const char* format, nexa::sLONG8 a = 0, nexa::sLONG8 b = 0, nexa::sLONG8 c = 0);
  // The same of a text made by the caller (which may name files).
  void ReportErrorText(const nexa::VString& text);
  // What could not be done, then the error's own words and its code: "<what>: <words> (error
  // code N)".
  void ReportFailure(const std::string& what, nexa::VError err);
  // The last error the run reported in its log, for the caller to say why it failed.
  const nexa::VString& GetLastErrorText() const { return fLastErrorText; }
  void WriteLogMessage(nexa::sLONG listID, nexa::sLONG index, const nexa::VString& name,
                       const nexa::VString& name2 = nexa::VString(), const nexa::VString& name3 = nexa::VString(),
                       const nexa::VString& name4 = nexa::VString());
  void WriteLogWarning(nexa::sLONG listID, nexa::sLONG index, const nexa::VString& name,
                       const nexa::VString& name2 = nexa::VString(), const nexa::VString& name3 = nexa::VString(),
                       const nexa::VString& name4 = nexa::VString());
  // `detail`, when given, follows the text in parentheses.
  void WriteLocalizedError(nexa::sLONG code, const char* key, const char* fallback,
                           const std::string& detail = std::string());
  // For the feedback: an element with its type and number attributes.
  void WriteProblem(bool warning, nexa::sLONG type, nexa::sLONG number, const nexa::VString& text);
  void ReportDone(nexa::sLONG number);
  bool IsCanceled();
  nexa::sLONG GetCancelCode() const { return fCancelCode; }
  // The run's error for a cancel: -128 is the user's cancel, other codes stand as they are.
  nexa::VError GetCancelError() const;
  void ReportProgress(nexa::sLONG8 current, nexa::sLONG8 total);
  nexa::sLONG CallProgressMethod(nexa::sLONG message, nexa::sLONG kind, const nexa::VString& text, nexa::sLONG n1,
                                 nexa::sLONG n2);
  const nexa::VString& GetStepTitle() const { return fStepTitle; }
  // The step also shows as the sub-operation of the run's activity.
  void SetStepTitle(const nexa::VString& title);

  // Logged moves: a `move` element, with an empty `error` inside when the move failed.
  nexa::VError MoveFileLogged(const std::string& file, const std::string& destination);
  nexa::VError MoveFolderLogged(const std::string& folder, const std::string& destination);

  // The process-wide last percentage reported, for tests.
  static void ResetLastPercentage();

 protected:
  VDataFileMaintenance* GetMaintenance() const { return fMaintenance.get(); }
  // The database the tool was given or found open; null for a run on files alone.
  VQzDatabase* GetDatabase() const { return fDatabase; }
  VDataToolsIntfFeedback* GetFeedback() const { return fFeedback.get(); }
  // The maintenance object lets go of the files (before they are moved).
  void ReleaseMaintenance();
  // A `move` element around the move made by `move`.
  nexa::VError LogMove(const std::string& from, const std::string& to, const std::function<nexa::VError()>& move);
  // Calls the application's progress method (in the language context of the run); its answer.
  virtual nexa::sLONG InvokeProgressMethod(nexa::sLONG message, nexa::sLONG kind, const nexa::VString& text,
                                           nexa::sLONG n1, nexa::sLONG n2);
  // Compaction and repair lock the data file against every other user.
  virtual bool NeedsExclusiveData() const { return false; }

 private:
  nexa::VError OpenLog();
  void CloseLog();
  void WriteLine(const std::string& line);
  void WriteElement(const char* tag, const std::string& attributes, const nexa::VString& text);
  void WriteMessage(bool warning, nexa::sLONG listID, nexa::sLONG index, const nexa::VString* names);
  nexa::VError OpenEngine();

  std::unique_ptr<VDataFileMaintenance> fMaintenance;
  std::unique_ptr<VDataToolsIntfFeedback> fFeedback;
  std::string fStructurePath;
  std::string fDataPath;
  VQzDatabase* fDatabase = nullptr;
  VDBLanguageContext* fContext = nullptr;
  nexa::VString fProgressMethod;
  std::FILE* fLog = nullptr;
  nexa::VString fStepTitle;
  nexa::VString fLastErrorText;
  nexa::sLONG fObjectKind = 0;
  bool fCanceled = false;
  bool fFailed = false;  // the run ended on an error: its log says it did not succeed
  nexa::sLONG fCancelCode = 0;
  bool fRawMode = true;
  bool fStructureMode = false;
  bool fWriteLog = true;
  bool fCurrentDatabase = false;
  nexa::sLONG fNesting = 0;
  nexa::sLONG8 fLastProgressLine = 0;
  nexa::sLONG fLastShownPercentage = -1;
  nexa::sLONG fActivity = 0;  // in the program's list of long operations while the run lasts
};

// The log of a data tool (kind 1 verify, 2 compact, 3 repair) run on files no application has
// open: "Logs" beside the structure file.
std::string GetDataToolLogOfFiles(const std::string& structurePath, nexa::sLONG kind);

// The words of an error a data tool meets, for its log and its caller: the engine's text for its
// codes, a text of the files' errors, else the component and the code.
std::string GetDataToolErrorText(nexa::VError err);

// The file's name in the folder, made unique: name_1.ext, name_2.ext ... while one exists.
std::string UniqueFileInFolder(const std::string& folder, const std::string& file);

// True when the file's folder is on a volume mounted read-only: nothing can be written beside it,
// not even the engine's lock files.
bool IsOnReadOnlyVolume(const std::string& file);
// Fills "{Name}" placeholders of the text from the bag's attributes.
nexa::VString FormatWithBag(const nexa::VString& format, const nexa::VValueBag& bag);

// Where the data tools run in this process show their progress meanwhile (a page of the
// maintenance center): each new percent of a run is handed to `shown`, which answers false to
// stop the run as the user's cancel. Only for the tools of the language process calling this;
// empty: nowhere.
void SetDataToolProgressShown(std::function<bool(nexa::sLONG percent)> shown);
