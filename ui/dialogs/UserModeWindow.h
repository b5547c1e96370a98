#pragma once
// The user-mode window: the standard menu bar (built-in bar 1) across the top of its content and,
// under it, the current table's list, with a bar to scroll it across when its form is wider than
// the window. A choice in the bar posts its action code to the process
// as a command event; the close box hides the window (it stays while the user mode runs).
#include <memory>

#include "design/VCurrentForm.h"
#include "forms/input/saisierec_list.h"
#include "platform/fenestra/VWindow.h"

class VFormContext;
class VQzEvent;
class VUserModeContentView;
class VUserModeMenuDelegate;
namespace nexa {
class VMenuBar;
class VMouseEvent;
class VScrollBar;
}

// The list form controller of the user mode: a table's selection for modification, its rows
// chosen into the table's user set.
class VUserModeFormContext : public saisierec_list {
 public:
  VUserModeFormContext(VQzDatabase* database, VDBLanguageContext* context, VDBTableContext* table);
  ~VUserModeFormContext() override;
  nexa::VRefPtr<VCurrentForm> keptInput;  // the form a double-click opens a record in
};

class VUserModeWindow {
 public:
  explicit VUserModeWindow(nexa::sLONG process);
  ~VUserModeWindow();
  VUserModeWindow(const VUserModeWindow&) = delete;
  VUserModeWindow& operator=(const VUserModeWindow&) = delete;

  bool Open(const nexa::VString& title);
  // At that place; with closes, the close box closes the window instead of hiding it.
  bool Open(const nexa::VString& title, const nexa::VRect& bounds, bool closes);
  bool IsClosedByUser() const { return fClosedByUser; }
  void Close();
  nexa::VWindow GetWindow() const { return fWindow; }
  void SetTitle(const nexa::VString& title);
  // The list shown under the bar (null: none).
  void SetList(VUserModeFormContext* list);
  // A form drawn under the bar while no list is shown (the placeholder of a table without a
  // form; null: none).
  void SetPlaceholder(VFormContext* form);
  VFormContext* GetPlaceholder() const { return fPlaceholder; }
  // The bar again from the built-in bar's menus, as they stand.
  void RebuildMenuBar();
  nexa::VMenuBar* GetMenuBar() const;
  // The list's changes drawn.
  void Refresh();
  // An event of this window: the bar takes its presses and shortcuts, the list the rest, the close
  // box hides the window. Whether it was one.
  bool HandleEvent(VQzEvent* event);
  // Only a press on the bar (while a record shown over the window keeps the rest, its keys
  // among them): whether the bar took it.
  bool HandleBarEvent(VQzEvent* event);
  // Shows the window (and brings it to the front).
  void Select();
  void Hide();
  // The size of the content under the bar; a new size of it.
  void GetContentSize(nexa::sLONG& width, nexa::sLONG& height) const;
  void SetContentSize(nexa::sLONG width, nexa::sLONG height);

 private:
  void FitList();
  // A mouse event on the bar across the bottom (shown while the list form is wider than the
  // window), or the rest of one it took: whether it was one.
  bool HandleAcrossBarEvent(nexa::VMouseEvent* mouse);
  [[maybe_unused]] nexa::sLONG fProcess;
  nexa::VWindow fWindow;
  nexa::WindowID fNative = 0;
  nexa::VRefPtr<VUserModeContentView> fView;
  std::unique_ptr<VUserModeMenuDelegate> fDelegate;
  VUserModeFormContext* fList = nullptr;  // not owned
  VFormContext* fPlaceholder = nullptr;   // not owned
  nexa::VRefPtr<nexa::VScrollBar> fAcross;
  bool fAcrossTracked = false;  // the bar took the press: it takes the moves and the release
  bool fCloses = false;
  bool fClosedByUser = false;
};
