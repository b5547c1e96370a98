#pragma once
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/fundus/VString.h"

// Headless, modal dialogs do not wait for a user: they ask the installed responder, or take
// their default choice when there is none. Tests install a scripted responder.
struct QzDialogRequest {
  std::string form;  // the dialog's form name
  std::vector<std::pair<std::string, nexa::VString>> texts;  // its text variables as filled
  std::vector<std::string> choices;  // the buttons that may be hit
  std::string defaultChoice;
  nexa::VString Text(const std::string& name) const;
};

struct QzDialogAnswer {
  std::string hit;         // the button; empty: the default choice
  bool cancelled = false;
  bool altKey = false;     // the Alt key was down
  std::vector<std::pair<std::string, nexa::VString>> values;  // entered texts by variable
  bool Value(const std::string& name, nexa::VString& value) const;
};

class IQzDialogResponder {
 public:
  virtual ~IQzDialogResponder() = default;
  virtual QzDialogAnswer Answer(const QzDialogRequest& request) = 0;
};

// The responder in use (null: default choices). Not owned.
IQzDialogResponder* GetDialogResponder();
IQzDialogResponder* SetDialogResponder(IQzDialogResponder* responder);
// Runs a dialog headless: the responder's answer, or the default choice; a hit outside the
// choices becomes the default.
QzDialogAnswer RunHeadlessDialog(const QzDialogRequest& request);

// Answers from a script, in order, and keeps every request it saw. With the script used up it
// answers the default choice.
class VQzScriptedDialogResponder : public IQzDialogResponder {
 public:
  void Push(QzDialogAnswer answer) { fScript.push_back(std::move(answer)); }
  void PushHit(const std::string& hit, bool altKey = false);
  QzDialogAnswer Answer(const QzDialogRequest& request) override;
  const std::vector<QzDialogRequest>& GetRequests() const { return fRequests; }

 private:
  std::deque<QzDialogAnswer> fScript;
  std::vector<QzDialogRequest> fRequests;
};

// Installs a responder for a scope.
class StDialogResponderInstaller {
 public:
  explicit StDialogResponderInstaller(IQzDialogResponder* responder) : fPrevious(SetDialogResponder(responder)) {}
  ~StDialogResponderInstaller() { SetDialogResponder(fPrevious); }
  StDialogResponderInstaller(const StDialogResponderInstaller&) = delete;
  StDialogResponderInstaller& operator=(const StDialogResponderInstaller&) = delete;

 private:
  IQzDialogResponder* fPrevious;
};
