#pragma once
// The windows a language process opened (its own windows and the windows opened for its forms),
// in opening order: the last is on top. Only the form shown in the top form window of a process
// takes the user's events.
#include <vector>

#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VString.h"

class VFormGeometry;

class VWindowStack {
 public:
  struct Entry {
    nexa::VWindow window;
    nexa::VString title;
    nexa::uBYTE flag = 0;                  // the form shown there closes with the stack
    VFormGeometry* geometry = nullptr;     // not owned
    nexa::VString closeBoxMethod;          // the project method the close box runs
    bool saveGeometry = false;             // the form shown there saves its window's geometry
  };

  // The stack of a process, made on first use.
  static VWindowStack& OfProcess(nexa::sLONG process);
  // A process that ends forgets its stack (its windows are closed elsewhere).
  static void ForgetProcess(nexa::sLONG process);
  // The process whose stack holds the window; 0 when none does.
  static nexa::sLONG FindProcessOfWindow(const nexa::VWindow& window);
  // How the forms layer tells which window shows a form, and ends one before its window closes.
  using ControllerFinder = nexa::VObject* (*)(nexa::WindowID window);
  using ControllerCloser = void (*)(nexa::VObject* controller);
  static void SetControllerHooks(ControllerFinder finder, ControllerCloser closer);

  void Push(const Entry& entry);
  // Takes the window off the stack (it stays open); false when it was not there.
  bool Remove(const nexa::VWindow& window);
  // The number of windows: the process's window level.
  nexa::sLONG GetLevel() const;
  const std::vector<Entry>& GetEntries() const;
  bool ContainsWindow(const nexa::VWindow& window) const;
  // Each answers for an empty stack a null window, an empty string, 0, null.
  nexa::VWindow GetTopWindow() const;
  void GetBottomWindow(nexa::VWindow& out) const;
  nexa::VString GetTopTitle() const;
  nexa::uBYTE GetTopFlag() const;
  VFormGeometry* GetTopGeometry() const;
  nexa::VString GetTopCloseBoxMethod() const;
  // The controller of the highest window that shows a form; null when none does.
  nexa::VObject* FindTopController() const;
  // Closes the windows above the level, from the top down, stopping at a window that shows a
  // form. With closeMarkedTopForm, a top form marked to close with the stack is ended first.
  void CloseWindowsAbove(nexa::sLONG level, bool closeMarkedTopForm);

 private:
  // Windows closed by other means leave the stack when it is next read.
  void Prune() const;
  mutable std::vector<Entry> fEntries;
};
