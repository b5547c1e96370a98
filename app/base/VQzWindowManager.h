#pragma once
#include <memory>
#include <vector>

#include "platform/fundus/VString.h"

// A window of the program. Headless, windows are records of the window manager; 0 is no window.
using QzWindowRef = nexa::sLONG;

struct QzRect {
  nexa::sLONG left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(nexa::sLONG h, nexa::sLONG v) const { return h >= left && h < right && v >= top && v < bottom; }
};

// What the window manager keeps of a managed window.
class VQzWindowState {
 public:
  QzWindowRef window = 0;
  nexa::sLONG number = 0;        // the window manager's number of the window
  nexa::sLONG ownerProcess = -1;
  nexa::sLONG kind = 0;          // window kind (4 debugger, 6 runtime error dialog, 8 document...)
  QzRect bounds;
  nexa::VString title;
  bool visible = true;
  bool keptHidden = false;       // not shown again with the windows of its process
  bool floating = false;
  bool closing = false;
  bool needsUpdate = false;
  nexa::sLONG disableCount = 0;
  nexa::sLONG updateDepth = 0;
  nexa::sLONG drawingDepth = 0;
  void* formController = nullptr;  // the form shown in the window, when there is one
};

// The managed windows in their front-to-back order.
class VQzWindowManager {
 public:
  static VQzWindowManager& Get();

  QzWindowRef NewWindow(nexa::sLONG ownerProcess, nexa::sLONG kind, const QzRect& bounds, bool visible = true);
  void DisposeWindow(QzWindowRef window);
  void DisposeAll();

  VQzWindowState* FindWindowState(QzWindowRef window) const;
  nexa::sLONG GetWindowProcess(QzWindowRef window) const;  // -1 when unknown
  nexa::sLONG GetWindowKind(QzWindowRef window) const;     // 0 when unknown
  QzWindowRef GetNthManagedWindow(nexa::sLONG number) const;
  QzWindowRef GetFrontWindow() const;          // front-most visible window
  QzWindowRef GetFrontDocumentWindow() const;  // front-most visible window that is not floating
  QzWindowRef GetActiveWindow() const { return fActive; }
  // The process that owns the front window; -1 when none.
  nexa::sLONG GetFrontProcess() const;
  // Front-most visible window at a global position, with its part (3 content, 5 grow box).
  QzWindowRef FindWindowByHit(nexa::sLONG h, nexa::sLONG v, nexa::sLONG& part) const;
  // Whether a visible window of that kind lies in front of the window.
  bool IsBehindWindowOfKind(QzWindowRef window, nexa::sLONG kind) const;

  void SelectWindow(QzWindowRef window);  // brings it to the front
  void ActivateManagedWindow(QzWindowRef window) { fActive = window; }
  void SelectWindowAndActivate(QzWindowRef window);
  void SetVisible(QzWindowRef window, bool visible);

  nexa::sLONG HideWindowsOfProcess(nexa::sLONG process);
  void ShowWindowsOfProcess(nexa::sLONG process);
  void SelectWindowsOfProcess(nexa::sLONG process);
  void CloseWindowsOfProcess(nexa::sLONG process);
  std::vector<QzWindowRef> GetWindowsOfProcess(nexa::sLONG process) const;

  // Windows recorded by mouse tracking and keyboard focus.
  QzWindowRef GetMouseWindow() const { return fMouseWindow; }
  void SetMouseWindow(QzWindowRef window) { fMouseWindow = window; }
  QzWindowRef GetFocusWindow() const { return fFocusWindow; }
  void SetFocusWindow(QzWindowRef window) { fFocusWindow = window; }

  // The kind and parent window of the next dialog window.
  nexa::sLONG TakePendingWindowKind();
  void SetPendingWindowKind(nexa::sLONG kind) { fPendingKind = kind; }
  // Whether the next dialog window floats; it stays as set until set again.
  void SetPendingWindowFloating(bool floating) { fPendingFloating = floating; }
  bool IsPendingWindowFloating() const { return fPendingFloating; }
  void SetPendingParentWindow(QzWindowRef window) { fPendingParent = window; }
  QzWindowRef GetPendingParentWindow() const { return fPendingParent; }

 private:
  std::vector<std::unique_ptr<VQzWindowState>> fWindows;  // front first
  QzWindowRef fNextWindow = 1;
  nexa::sLONG fNextNumber = 1;
  QzWindowRef fActive = 0;
  QzWindowRef fMouseWindow = 0;
  QzWindowRef fFocusWindow = 0;
  nexa::sLONG fPendingKind = 0;
  bool fPendingFloating = false;
  QzWindowRef fPendingParent = 0;
};

// The window operations by process number.
nexa::sLONG HideWindowsOfProcess(nexa::sLONG process);  // 0: the last memory error it leaves
void ShowWindowsOfProcess(nexa::sLONG process);
void SelectWindowsOfProcess(nexa::sLONG process);
void CloseWindowsOfProcess(nexa::sLONG process);
void SetPendingWindowKind(nexa::sLONG kind);
void SetPendingParentWindow(QzWindowRef window);
// Lowers (lower true) or raises the disable count of a managed window.
void AdjustWindowDisableCount(QzWindowRef window, bool lower);
