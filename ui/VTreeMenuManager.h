#pragma once
// The one registry of the program's tree menus: every menu is known by its menu reference
// ("|MR|" and a 12-digit counter), the menus the language made are kept alive here until
// released, and each process has its main menu bar and its second bar (a form's) in slots. The
// language names a menu by reference or by number within a process's bars (ResolveMenu).
#include <functional>
#include <map>
#include <set>

#include "ui/VTreeMenu.h"

// Menu numbers from here on name the menus of a process's second bar (2048 + position).
constexpr nexa::sLONG kSecondBarMenuBase = 2048;

// A process's menu bar slot: a bar number and the menu its reference names (retained).
class VTaskTreeMenuBar {
 public:
  VTaskTreeMenuBar() = default;
  VTaskTreeMenuBar(const VTaskTreeMenuBar&) = delete;
  VTaskTreeMenuBar& operator=(const VTaskTreeMenuBar&) = delete;
  ~VTaskTreeMenuBar();
  // A different reference takes the menu it names (none for an unknown text); the same changes nothing.
  void SetMenuRef(const nexa::VString& reference);
  const nexa::VString& GetMenuRef() const { return fReference; }
  VTreeMenu* GetMenu() const { return fMenu; }
  nexa::sLONG GetBarNumber() const { return fBarNumber; }
  void SetBarNumber(nexa::sLONG number) { fBarNumber = number; }

 private:
  nexa::sLONG fBarNumber = 0;
  nexa::VString fReference;
  VTreeMenu* fMenu = nullptr;
};

// What a shown copy was made from: the installed bar (its reference) and that bar's stamp then.
// Different bars can carry equal stamps, so the copy is current only while both match.
struct VShownBarSource {
  nexa::VString bar;
  nexa::sLONG stamp = 0;
  bool Matches(const VTreeMenu& installed) const {
    return installed.GetReference() == bar && installed.GetMaxStamp() == stamp;
  }
};

// The menu bars of one process: installed and shown, main and second, with what each shown
// copy was made from.
struct VProcessMenuBars {
  VTaskTreeMenuBar main, mainShown, second, secondShown;
  VShownBarSource mainSource, secondSource;
};

class VTreeMenuManager : public nexa::VObject {
 public:
  nexa::VString NewMenuRef();
  nexa::VString RegisterMenu(VTreeMenu* menu);
  void UnregisterMenu(VTreeMenu* menu);
  // Not retained; null for an unknown reference.
  VTreeMenu* FindMenu(const nexa::VString& reference) const;
  bool HasMenu(const nexa::VString& reference) const { return FindMenu(reference) != nullptr; }
  // The first menu (in reference order) whose "DistantID" is the id, retained.
  VTreeMenu* FindMenuByDistantId(nexa::sLONG id) const;

  void KeepMenu(VTreeMenu* menu);
  void ReleaseKeptMenu(VTreeMenu* menu);
  void ReleaseMenu(const nexa::VString& reference) { ReleaseKeptMenu(FindMenu(reference)); }
  bool IsKept(const VTreeMenu* menu) const;

  // A new kept menu: empty without a source text, else a copy of the menu it names (its items
  // shared or copied, submenus copied when deep). Its reference.
  nexa::VString NewMenu(const nexa::VString& source, VQzDatabase* database, bool shareItems, bool deep);

  // Processes: -1 is the current one (the provider's answer), n the language's process n.
  void SetCurrentProcessProvider(std::function<nexa::sLONG()> provider) { fCurrentProcess = std::move(provider); }
  // The number -1 stands for (the current process); others as they are.
  nexa::sLONG ResolveProcess(nexa::sLONG process) const { return ProcessNumber(process); }
  // The slots of a process (made on first use); null for a number that names none (0, < -1).
  VProcessMenuBars* GetProcessMenuBars(nexa::sLONG process);
  void ForgetProcess(nexa::sLONG process);
  nexa::VString GetProcessMenuBarRef(nexa::sLONG process);
  nexa::VString GetProcessWindowBarRefs(nexa::sLONG process, nexa::VString* outShown = nullptr);
  // Installs a bar given by reference as a process's main bar (the shown copy made from it) or
  // second bar; false when the reference names no menu.
  bool SetMenuBar(const nexa::VString& reference, nexa::sLONG barNumber, nexa::sLONG process);
  bool SetWindowMenuBar(const nexa::VString& reference, nexa::sLONG barNumber, nexa::sLONG process);
  // The shown copies made again where the installed bar is another one, or changed since it was
  // installed or last refreshed (its stamp); the listener is told. Whether anything changed.
  bool RefreshShownBars(nexa::sLONG process);
  // Told when a process's shown bars were made again (the display builds its bar from them).
  void SetMenuBarListener(std::function<void(nexa::sLONG process)> listener) { fBarListener = std::move(listener); }

  // The menu a reference or a menu number names: a reference wins; else -1 is the main bar,
  // 1..count its menus, then the second bar's menus by count+k or 2048+k. Retained, or null.
  // outItem (retained) receives the bar's item that holds the menu.
  VTreeMenu* ResolveMenu(const nexa::VString& reference, nexa::sLONG menuNumber, nexa::sLONG process,
                         VTreeMenuItem** outItem = nullptr);
  // -1 stands for the last item (0 for none).
  static nexa::sLONG ResolveItemNumber(const VTreeMenu* menu, nexa::sLONG itemNumber);

  // A database closes: the kept menus that are its go.
  void ForgetDatabase(VQzDatabase* database);

 private:
  nexa::sLONG ProcessNumber(nexa::sLONG process) const;

  nexa::sLONG fCounter = 0;
  std::map<std::string, VTreeMenu*> fRegistry;  // not owning
  std::set<VTreeMenu*> fKept;                  // each retained
  std::map<nexa::sLONG, VProcessMenuBars> fProcesses;
  std::function<nexa::sLONG()> fCurrentProcess;
  std::function<void(nexa::sLONG)> fBarListener;
};

// The manager, made on first use.
VTreeMenuManager* GetTreeMenuManager();
