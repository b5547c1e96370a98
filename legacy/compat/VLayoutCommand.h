#pragma once
// The toolbox-side face of the legacy toolbox's numbered commands (menus, toolbars, palettes,
// the property list): each value, list and text is translated between the legacy command and
// the toolbox's values.
#include <map>
#include <memory>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/fundus/VValue.h"

namespace oldbox {
class VArrayValue;
class VCommand;
class VCommandMgr;
class VResourceFile;
}  // namespace oldbox

// A list of toolbox values of one kind: words (VK_WORD), longs (VK_LONG) or strings (VK_STRING),
// the kinds a legacy list takes; a list of another kind is never handed to a legacy command.
class VLayoutValueList : public nexa::VValue {
 public:
  explicit VLayoutValueList(nexa::ValueKind elementKind) : fElementKind(elementKind) {}
  nexa::ValueKind GetValueKind() const override { return nexa::VK_ARRAY; }
  nexa::VValue* Clone() const override { return new VLayoutValueList(*this); }
  nexa::ValueKind GetElementKind() const { return fElementKind; }
  nexa::sLONG GetCount() const {
    return nexa::sLONG(fElementKind == nexa::VK_STRING ? fStrings.size() : fNumbers.size());
  }
  // Words and longs are kept as longs; strings as strings.
  std::vector<nexa::sLONG>& Numbers() { return fNumbers; }
  const std::vector<nexa::sLONG>& Numbers() const { return fNumbers; }
  std::vector<nexa::VString>& Strings() { return fStrings; }
  const std::vector<nexa::VString>& Strings() const { return fStrings; }

 private:
  nexa::ValueKind fElementKind;
  std::vector<nexa::sLONG> fNumbers;
  std::vector<nexa::VString> fStrings;
};

class VLayoutCommand : public nexa::VObject {
 public:
  virtual nexa::sLONG GetID() const = 0;
  virtual void SetID(nexa::sLONG number) = 0;
  // Read again from the command; owned by this object.
  virtual const nexa::VValue* GetValue() = 0;
  // Always false, even when the target was filled.
  virtual bool GetValueInto(nexa::VValueSingle& target) = 0;
  // The toolbox kind of the command's value; -1 without one.
  virtual nexa::sLONG GetValueKind() const = 0;
  virtual void SetValue(const nexa::VValue* value, bool adopt, bool notify) = 0;
  virtual void SelectListElement(nexa::sLONG index, bool notify) = 0;
  // The position in the command's list (from 1), 0 when absent or for a list value.
  virtual nexa::sLONG FindValueInList(const nexa::VValue* value) = 0;
  virtual void SetLongValue(nexa::sLONG value, bool notify) = 0;
  virtual void SetStringValue(const nexa::VString& text, bool notify) = 0;
  virtual nexa::sLONG GetLongValue() const = 0;
  virtual void GetValueText(nexa::VString& out) const = 0;
  // The given list, else a copy of the command's own; null when it has none.
  virtual const VLayoutValueList* GetValueList() = 0;
  virtual void SetValueList(VLayoutValueList* list, bool keepOwnership) = 0;
  virtual bool IsEnabled() const = 0;
  virtual void SetEnabled(bool ignored, bool enabled) = 0;
  virtual void SetTitle(const nexa::VString& title, bool notify) = 0;
  virtual void GetTitle(nexa::VString& out) const = 0;
  virtual void SetNull(bool notify) = 0;
  virtual bool IsNull() const = 0;
  virtual void SyncList() = 0;
  virtual void SetSelectedIndex(nexa::sLONG index) = 0;
  virtual nexa::sLONG GetSelectedIndex() const = 0;
};

class VLayoutCommandImpl : public VLayoutCommand {
 public:
  // A new command of its own, numbered 0, or of that number and title.
  VLayoutCommandImpl();
  VLayoutCommandImpl(nexa::sLONG number, const nexa::VString& title);
  // Wraps a command it does not own; its value is read at once.
  explicit VLayoutCommandImpl(oldbox::VCommand* command);
  ~VLayoutCommandImpl() override;
  VLayoutCommandImpl(const VLayoutCommandImpl&) = delete;
  VLayoutCommandImpl& operator=(const VLayoutCommandImpl&) = delete;

  nexa::sLONG GetID() const override;
  void SetID(nexa::sLONG number) override;
  const nexa::VValue* GetValue() override;
  bool GetValueInto(nexa::VValueSingle& target) override;
  nexa::sLONG GetValueKind() const override;
  void SetValue(const nexa::VValue* value, bool adopt, bool notify) override;
  void SelectListElement(nexa::sLONG index, bool notify) override;
  nexa::sLONG FindValueInList(const nexa::VValue* value) override;
  void SetLongValue(nexa::sLONG value, bool notify) override;
  void SetStringValue(const nexa::VString& text, bool notify) override;
  nexa::sLONG GetLongValue() const override;
  void GetValueText(nexa::VString& out) const override;
  const VLayoutValueList* GetValueList() override;
  void SetValueList(VLayoutValueList* list, bool keepOwnership) override;
  bool IsEnabled() const override;
  void SetEnabled(bool ignored, bool enabled) override;
  void SetTitle(const nexa::VString& title, bool notify) override;
  void GetTitle(nexa::VString& out) const override;
  void SetNull(bool notify) override;
  bool IsNull() const override;
  void SyncList() override;
  void SetSelectedIndex(nexa::sLONG index) override;
  nexa::sLONG GetSelectedIndex() const override { return fSelected; }

  oldbox::VCommand* GetCommand() const { return fCommand; }

 private:
  void ReadValue();
  void HandListToCommand(const VLayoutValueList& list);

  bool fOwnsCommand;
  oldbox::VCommand* fCommand;
  std::unique_ptr<nexa::VValue> fValue;
  VLayoutValueList* fGiven = nullptr;
  bool fOwnsGiven = false;
  nexa::sLONG fSelected = 0;
  std::unique_ptr<VLayoutValueList> fCopy;
};

class VLayoutCommandMgr : public nexa::VObject {
 public:
  virtual VLayoutCommand* GetCommand(nexa::sLONG number) const = 0;
};

class VLayoutCommandMgrImpl : public VLayoutCommandMgr {
 public:
  // A manager of its own, filled from the 'XCOM' of that id of the file.
  VLayoutCommandMgrImpl(oldbox::VResourceFile* file, nexa::sWORD tableID);
  // The given manager, not owned; null makes an empty one of its own.
  explicit VLayoutCommandMgrImpl(oldbox::VCommandMgr* manager);
  // Deletes its wrappers, then its own manager.
  ~VLayoutCommandMgrImpl() override;
  VLayoutCommandMgrImpl(const VLayoutCommandMgrImpl&) = delete;
  VLayoutCommandMgrImpl& operator=(const VLayoutCommandMgrImpl&) = delete;

  VLayoutCommand* GetCommand(nexa::sLONG number) const override;
  // Refills the manager and makes a wrapper for each of its commands; the wrappers given out
  // before are deleted (their commands went with the refill).
  void LoadCommands(oldbox::VResourceFile* file, nexa::sWORD tableID);
  // Null when the manager refuses the number (0 or less, or taken).
  VLayoutCommandImpl* AddCommand(nexa::sLONG number, const nexa::VString& title);
  // The command goes and its wrapper is deleted.
  void RemoveCommand(nexa::sLONG number);

 private:
  // A wrapper for each command the manager holds.
  void WrapCommands();

  bool fOwnsManager;
  oldbox::VCommandMgr* fManager;
  std::map<nexa::sLONG, std::unique_ptr<VLayoutCommandImpl>> fCommands;
};
