#pragma once
// The tool that verifies, and in repair mode fixes, the design resources of a database: its
// progress goes into the data tools' log, texts are cleaned before they are logged, a missing
// form definition is made again, the standard actions of menu items and the users and groups
// are checked.
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class EditableObject;
class GenericDataTools;
class LayoutObject;
class VFormList;
class VDBQzTableProxy;
class VQzDatabase;
class VTreeMenu;

class VPseudoResourceVerifyAndFixManager : public nexa::VObject {
 public:
  // Neither is owned; the log may be null (nothing is written).
  VPseudoResourceVerifyAndFixManager(VQzDatabase* database, GenericDataTools* log);

  VQzDatabase* GetDatabase() const { return fDatabase; }
  GenericDataTools* GetLog() const { return fLog; }
  bool GetFirstOption() const { return fFirstOption; }
  void SetFirstOption(bool on) { fFirstOption = on; }
  bool GetSecondOption() const { return fSecondOption; }
  void SetSecondOption(bool on) { fSecondOption = on; }
  bool IsRepairMode() const { return fRepair; }
  void SetRepairMode(bool repair) { fRepair = repair; }

  // A step of the log titled with the localized string; closed with EndStep.
  void BeginLocalizedStep(nexa::sLONG listID, nexa::sLONG index);
  void EndStep();
  // Only in a database that keeps its design resources itself, and only when the form's
  // definition ('FOQZ' of that id) is missing: the data given, or a new layout of two empty
  // pages, is added under that id. True when it was written.
  bool RecreateMissingFormResource(nexa::sLONG formID, const std::vector<nexa::uBYTE>* data);
  // Every character below 32 becomes a space; false for an empty text or when nothing changed.
  static bool ReplaceControlChars(nexa::VString& text);
  // Every character below 32 becomes "%" and its code in decimal.
  static void EscapeControlChars(nexa::VString& text);
  // The users and groups checked into the log; repaired (and saved) in repair mode.
  void VerifySecurity();
  // Items whose standard action is not one there is (above 40) are logged with the menu's name
  // and the item's text; repairing sets their action to 0. How many there were.
  nexa::sLONG CheckMenuActions(VTreeMenu& menu, const nexa::VString& menuName);

  // The code of the design checked, only reported (Verify) or fixed as well (Repair): the database
  // methods, the triggers, the project methods, the methods of forms and of their objects, then
  // the code that nothing owns. Code two owners share gives the later owner a copy (project
  // methods and object methods: new code of one comment line); missing or empty code is made
  // again as one comment line; code nothing owns becomes a project method "___Orphan___" + id.
  void Verify();
  void Repair();
  // The messages of the last run's code checks, each (list, index), in the order written.
  const std::vector<std::pair<nexa::sLONG, nexa::sLONG>>& GetReportedMessages() const { return fReported; }
  // The menu bars (resource ids) whose repair could not be stored by the last run.
  const std::vector<nexa::sLONG>& GetRepairFailures() const { return fRepairFailures; }

 private:
  void RunChecks();
  // A second owner of the id is a shared code (logged when verifying). Whether it was shared.
  bool RegisterCodeId(nexa::sLONG id, const nexa::VString& owner);
  // The code loaded and registered (unless it is missing); false with its error when it cannot be
  // read. Shared tells a second owner.
  bool CheckCode(const nexa::VString& owner, nexa::sLONG id, bool& outShared, nexa::sWORD& outError);
  // The code block copied under a new id, or new code of one comment line when none is given.
  nexa::sLONG CopyCodeResource(const std::vector<nexa::uBYTE>* block);
  // A copy of the stored code under a new id; 0 when it cannot be read or written.
  nexa::sLONG CopyOfCode(nexa::sLONG id);
  // The code of a database method or a trigger; repairing points the owner at a copy of shared
  // code, or at none when its code is missing.
  void CheckOwnedCode(const nexa::VString& owner, nexa::sLONG id, const std::function<bool(nexa::sLONG)>& pointAt);
  void CheckDatabaseMethods();
  void CheckTriggers();
  void CheckProjectMethods();
  // A second owner of the id in that map is shared (logged as list 8011, that index, when verifying).
  bool RegisterOwner(std::map<nexa::sLONG, nexa::VString>& owners, nexa::sLONG sharedIndex, nexa::sLONG id,
                     const nexa::VString& owner);
  // The forms of a list: their methods, names, layouts and objects; a layout two forms share is
  // copied for the second one when repairing.
  void CheckFormsOf(VDBQzTableProxy* table, const nexa::VString& listOwner, nexa::sLONG& count, nexa::sLONG& damaged);
  void LogFormCount(nexa::sLONG count, nexa::sLONG damaged, const char* kind);
  // A name another form of the list has is reported, or made unique when repairing (name follows).
  void CheckFormName(VFormList& forms, nexa::sLONG index, std::vector<nexa::VString>& namesMet, nexa::VString& name);
  // The layout of one form and its objects; false when it is damaged, shared (outShared) or repaired.
  bool CheckOneForm(VDBQzTableProxy* table, const nexa::VString& name, nexa::sLONG id, bool& outShared);
  // One object: its name, its code, the field it shows. False when its code is damaged or a repair
  // changed it.
  bool CheckFormObject(const nexa::VString& path, LayoutObject& object);
  // The choice lists and the filter an entry object names must exist: reported, or cleared when
  // repairing (false then).
  bool CheckEntryReferences(const nexa::VString& path, EditableObject& object);
  // A copy of the layout, its objects' code copied as well, under a new id; 0 when it failed.
  nexa::sLONG CopyFormResource(VDBQzTableProxy* table, nexa::sLONG id);
  // Layouts no form list names: reported, or adopted as project forms "___Orphan___" + id.
  void CheckOrphanForms();
  void CheckOrphanMethods();
  // Tip numbers two tips share (the later tip dropped when repairing, when its lock is had).
  void CheckTips();
  // The database's menu bars; a repaired bar is stored whole.
  void CheckMenuBars();
  bool Cancelled() const;
  void Report(bool warning, nexa::sLONG list, nexa::sLONG index, const nexa::VString& name,
              const nexa::VString& name2 = nexa::VString(), const nexa::VString& name3 = nexa::VString(),
              const nexa::VString& name4 = nexa::VString());

  std::map<nexa::sLONG, nexa::VString> fCodeOwners;      // code id -> its first owner
  std::map<nexa::sLONG, nexa::VString> fFormOwners;      // layout id -> its first form
  std::map<nexa::sLONG, nexa::VString> fFormListOwners;  // form list id -> its first owner
  std::vector<const VFormList*> fListsChecked;
  std::vector<std::pair<nexa::sLONG, nexa::sLONG>> fReported;
  std::vector<nexa::sLONG> fRepairFailures;

  VQzDatabase* fDatabase;
  GenericDataTools* fLog;
  bool fFirstOption = true;
  bool fSecondOption = true;
  bool fRepair = false;
  // A form whose layout did not read hides the owners of its objects' code: none is then orphan.
  bool fUnreadForm = false;
};
