#pragma once
// What all processes share for one database or component: the registry of the language contexts,
// the semaphores, the document file manager, the interprocess named sets and selections. Roots
// are linked by host links (a mode wrapper owns one root of each language kind) and parent links
// (a component's root points to its host database's). State kept per application lives in the
// outermost root: take the host root if there is one, else the root itself; then its parent if it
// has one; then that one's host if it has one.
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VDBBaseContext;
class VDBLanguageContext;
class VDebugger;
class VNamedSelectionList;
class VNamedSetList;
class IQzLanguageDatabase;
class VQzFileManager;
class VQzSemaphoreList;

class VDBLanguageRoot : public nexa::VRefCountable {
 public:
  // The root serial number comes from a program-wide counter (the first root gets 1).
  VDBLanguageRoot(IQzLanguageDatabase* database, VDBLanguageRoot* parentRoot, bool unicodeMode);

  virtual VDebugger* GetDebugger() const;
  virtual VDBLanguageRoot* GetInterpretedRoot();
  virtual VDBLanguageRoot* GetCompiledRoot();
  virtual VDBLanguageRoot* GetJavaScriptRoot();
  virtual void SetRealComparisonLevel(double level) = 0;
  virtual double GetRealComparisonLevel() const = 0;
  virtual bool LoadCode(IQzLanguageDatabase* database);
  // A new context of the root's kind (one reference), or null.
  virtual VDBLanguageContext* NewContext(VDBBaseContext* baseContext, VDBLanguageContext* parentContext) = 0;

  IQzLanguageDatabase* GetDatabase() const { return fDatabase; }
  VDBLanguageRoot* GetParentRoot() const { return fParentRoot; }
  VDBLanguageRoot* GetHostRoot() const { return fHostRoot; }
  void SetHostRoot(VDBLanguageRoot* host) { fHostRoot = host; }
  nexa::sLONG GetSerial() const { return fSerial; }
  bool IsUnicodeMode() const { return fUnicodeMode; }
  VDBLanguageRoot* GetOutermostRoot();
  // The database is the client of a remote server: global semaphores and interprocess sets and
  // selections then belong to the server.
  bool IsRemoteDatabase() const;

  // The list of the first root along the host links that has one (a wrapper's).
  VQzSemaphoreList* GetSemaphoreList();
  void CreateSemaphoreList();
  // The application's document file manager, made on first use.
  VQzFileManager* GetFileManager();
  // The application's interprocess lists; null when missing and not to be created.
  VNamedSetList* GetNamedSetList(bool create);
  VNamedSelectionList* GetNamedSelectionList(bool create);
  void GetAboutMethodName(nexa::VString& out);
  void SetAboutMethodName(const nexa::VString& name);
  // Whether contexts check assertions: every existing context of the application, and the
  // default of those made later.
  void SetProcessOption(bool flag);
  bool GetProcessOptionDefault();
  // The real comparison level of this root, given at once to the contexts it made (their
  // comparisons read it from their own view).
  void ApplyRealComparisonLevel(double level);

  // The context of an identifier; with interprocess, the first context of the root whose serial
  // number is the identifier's low 10 bits. Null when there is none.
  VDBLanguageContext* FindContextById(nexa::sLONG identifier, bool interprocess);

  // Main contexts of ended processes, reset, for the next processes of the thread that ended them
  // (its international settings and collators are its own): making and destroying a context and
  // its tables costs a short web request a good part of its time. KeepContext takes the caller's
  // reference when it answers true.
  bool KeepContext(VDBLanguageContext* context);
  // One reference, or null when none is kept for this thread.
  VDBLanguageContext* TakeKeptContext();
  void ReleaseKeptContexts();
  // How many kept contexts were taken again. With QZ_REPORT_CONTEXT_REUSE set in the environment,
  // the root says so on standard error when it goes, for the checks of a whole program's run.
  nexa::sLONG8 GetReusedContextCount() const;

 protected:
  ~VDBLanguageRoot() override;

 private:
  friend class VDBLanguageContext;
  void RegisterContext(VDBLanguageContext* context);
  void UnregisterContext(VDBLanguageContext* context);

  IQzLanguageDatabase* fDatabase;
  VDBLanguageRoot* fParentRoot;
  VDBLanguageRoot* fHostRoot = nullptr;
  nexa::VRefPtr<VNamedSetList> fNamedSets;
  nexa::VRefPtr<VNamedSelectionList> fNamedSelections;
  nexa::VRefPtr<VQzSemaphoreList> fSemaphores;
  nexa::VRefPtr<VQzFileManager> fFileManager;
  std::unordered_map<nexa::sLONG, VDBLanguageContext*> fContexts;
  // By root serial (low 10 bits), each list in the order of registration: a process's end finds
  // its context among the live ones by a walk of contiguous pointers.
  std::map<nexa::sLONG, std::vector<VDBLanguageContext*>> fContextsByRoot;
  nexa::VString fAboutMethodName;
  struct KeptContext {
    VDBLanguageContext* context;
    const void* thread;
  };
  mutable std::mutex fKeptLock;
  std::vector<KeptContext> fKept;
  nexa::sLONG8 fReusedContexts = 0;  // under fKeptLock
  nexa::sLONG fSerial;
  bool fUnicodeMode;
  bool fProcessOptionDefault = true;
};
