#pragma once
// The mover's settings (the default action of each kind, whether the dialog is always shown,
// whether moves are logged) under "general/mover" of the application's preferences, their
// conversion from the 'MovR' resource of the previous format, and the move log "DBMoverLog.txt"
// in the "Logs" folder beside the target's structure file.
#include <cstdio>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

namespace nexa {
class VPreferences;
}
class VQzDatabase;
class VQzObject;

extern const char* const kMoverSettingsPath;

class VDBMoverPrefs : public nexa::VObject {
 public:
  explicit VDBMoverPrefs(VQzDatabase* application);
  ~VDBMoverPrefs() override;

  // Each key from the level, else its parent, else its default; nothing for null.
  void Load(const nexa::VPreferences* preferences);
  void Reload();
  void ReloadFrom(nexa::VPreferences* preferences);

  VQzDatabase* fApplication = nullptr;
  nexa::sLONG fLists = 2;
  nexa::sLONG fStyleSheets = 2;
  nexa::sLONG fFilters = 2;
  nexa::sLONG fPictures = 2;
  nexa::sLONG fTips = 2;
  nexa::sLONG fMenuBars = 2;
  nexa::sLONG fTables = 1;
  nexa::sLONG fForms = 2;
  bool fShowDialog = false;
  bool fLog = false;
};

// The one settings object of the process (made by InitMover).
VDBMoverPrefs* CreateMoverPrefs(VQzDatabase* application);
VDBMoverPrefs* GetMoverPrefs();
void DeleteMoverPrefs();

// The previous format's 'MovR' bag (structure versions 16 to 18) into the preferences, each key
// stored only where it changes something. The bytes are the resource's content.
bool ConvertLegacyMoverSettings(const std::vector<nexa::uBYTE>* resource, nexa::sLONG structureVersion,
                                nexa::VPreferences* preferences);

// The display text of an action: entry action - 1 of "MoverDefaultActions".
void GetMoverActionName(nexa::sLONG action, nexa::VString& out);

// --- the move log ---
bool OpenMoveLog(VQzDatabase* target);
bool WriteMoveLogLine(const VQzObject& object, const nexa::sLONG* idBefore, const nexa::VString* nameBefore);
bool CloseMoveLog();
// A line of its own appended to the target's log (opened and closed for it): a paste refused
// after some objects were logged says so, since they are no longer there.
bool AppendMoveLogNote(VQzDatabase* target, const std::string& note);
bool IsMoveLogOpen();
// The log's path for a target (empty when it has no structure file).
std::string GetMoveLogPath(VQzDatabase* target);
