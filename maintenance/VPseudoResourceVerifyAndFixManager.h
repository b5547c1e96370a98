#pragma once
// The tool that verifies, and in repair mode fixes, the design resources of a database: its
// progress goes into the data tools' log, texts are cleaned before they are logged, a missing
// form definition is made again, the standard actions of menu items and the users and groups
// are checked.
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class GenericDataTools;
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
  // and the item's text; repairing sets their action to 0.
  void CheckMenuActions(VTreeMenu& menu, const nexa::VString& menuName);

 private:
  VQzDatabase* fDatabase;
  GenericDataTools* fLog;
  bool fFirstOption = true;
  bool fSecondOption = true;
  bool fRepair = false;
};
