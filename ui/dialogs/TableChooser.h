#pragma once
// The table chooser: the floating palette of the user mode (the form "TABLES_LIST" of the
// program's dialogs) that lists the tables and the input and output forms of the table chosen,
// and makes them current. At most one is open; its window is tagged 'TABL'. The form's methods do
// the work through the commands the palette offers while it is open: "C_SET_TABLE"(table),
// "C_SET_INPUT" and "C_SET_OUTPUT"(table; form name), "C_GET_INPUT" and "C_GET_OUTPUT"(table;
// text array or pointer to one); a table number that is no table means the current one.
#include <memory>
#include <vector>

#include "platform/fundus/VString.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class StNativeMethodRegistration;
class VQzDatabase;
class VQzDialog;

struct ChooserForm {
  nexa::VString name;
  nexa::sLONG type = 0;  // the form type: 0 both, 1 and 3 input, 2 and 4 output
};
// The forms the chooser offers (type 0, the types of that kind, and the current form whatever its
// type), sorted by name, and the position from 1 of the current one among them (0: not there).
void SelectChooserForms(const std::vector<ChooserForm>& forms, const nexa::VString& current, bool output,
                        std::vector<nexa::VString>& outNames, nexa::sLONG& outSelected);

class VTableChooserDelegate : public nexa::VObject, public IQzDialogDelegate {
 public:
  VTableChooserDelegate();
  ~VTableChooserDelegate() override;
  static VTableChooserDelegate* GetCurrent();
  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  void DialogDestroyed(VQzDialog* dialog) override;
  void Idle(VQzDialog* dialog) override;
  // The palette's list of tables again ("C_Tables", their numbers in "C_TableNumbers") and the
  // current one ("C_CurrentTable"); the form method lists its forms at its next timer event.
  void Fill(VQzDialog* dialog, nexa::sLONG current);

 private:
  nexa::uLONG fStructureStamp = 0;
  std::unique_ptr<StNativeMethodRegistration> fCommands;
};

// Offers the palette's five commands to the methods of the database's forms until the holder goes.
std::unique_ptr<StNativeMethodRegistration> RegisterTableChooserCommands(VQzDatabase* database);

void OpenTableChooser(nexa::sLONG table);
void ShowTableChooser(nexa::sLONG table);
void CloseTableChooser();
bool IsTableChooserOpen();
// The chooser shows the table as current: 0 when there is no chooser.
nexa::sLONG SetChooserCurrentTable(nexa::sLONG table);
void UpdateChooserCurrentTable();
// The palette's turn in the user mode's loop: its structure watch.
void IdleTableChooser();

// What the palette's lists do: change table, make a form current, list a table's forms.
void ChooserSetTable(nexa::sLONG table);
void ChooserSetForm(nexa::sLONG table, const nexa::VString& name, bool output);
void ChooserGetForms(nexa::sLONG table, bool output, std::vector<nexa::VString>& outNames, nexa::sLONG& outSelected);
void GotoTableFromChooser(nexa::sLONG table, bool input, bool output);
