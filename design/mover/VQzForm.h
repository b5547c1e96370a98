#pragma once
// A form moving with its form list entry, its layout, its form method and comment; after the
// import the layout's references to what it depends on (object methods, choice lists) are
// rewritten to the copies.
#include "design/mover/VQzObject.h"

class LayoutObject;
class VDBQzTableProxy;
class VFormList;

class VQzForm : public VQzObject {
 public:
  VQzForm(VQzDatabase* database, nexa::sLONG formNumber);
  nexa::VError SaveToBag(nexa::VValueBag& bag) override;
  void LoadFromBag(const nexa::VValueBag& bag) override;
  QZ_MOVER_OVERRIDES;
  bool IsDataReadable() const override;
  bool CanHaveDependencies() override { return true; }
  bool HasDependencies() override;
  void CollectDependencies() override;
  void ImportDependencies(VQzDatabase* target) override;
  bool IsForm() const override { return true; }
  bool IsFolderItem() const override { return true; }

  // The name of the form's table in its database (empty for a project form).
  nexa::VString GetTableName() const;
  VQzObject* GetTableDependency() const;
  // The menu bar dependency of a source bar number (its sign ignored).
  VQzObject* GetMenuBarDependency(nexa::sLONG number) const;
  // A source menu bar number in the target: the target's bar of the source bar's name, with its
  // sign; 0 when the bar is left out or the target has none of that name.
  nexa::sLONG TargetMenuBar(VQzDatabase* target, nexa::sLONG number);
  // The form list the form goes to in the database: its table's, or the project forms.
  VFormList* GetTargetFormList(VQzDatabase* database) const;

  // The target's number of a table of the source: the table dependency of that number (found
  // by its name in the target, which is the copy's when it was copied), the form's own table, or
  // the table named so; 0 when none is known.
  nexa::sLONG TargetTableOf(VQzDatabase* target, nexa::sLONG source, nexa::sLONG sourceFormTable,
                            const nexa::VString& name) const;

  nexa::sLONG fTableNumber = 0;
  nexa::sLONG fSourceTableNumber = 0;  // the table's number in the source
  nexa::sLONG fFormMethodID = 0;
  nexa::sLONG fMenuBar = 0;

 private:
  // The layout's table and field numbers (field objects, subforms, list boxes, the inherited
  // form), which are the source's, turned into the target's; true when the bytes changed.
  bool RewriteTableReferences(VQzDatabase* target, nexa::sLONG sourceFormTable, std::vector<nexa::uBYTE>& layout);
  // Whether the target has the form of that name in that table (0: the project forms), or this
  // paste brings one of that name.
  bool IsFormThere(VQzDatabase* target, nexa::sLONG table, const nexa::VString& name) const;
};

// What one layout object depends on (object method; with the with-dependencies switch on its
// choice list, filter, format, tip, style sheet and library picture, and with tables also the
// tables and fields it names by number), each handed to add.
void CollectObjectDependencies(LayoutObject& object, VQzDatabase* database, nexa::sLONG formTable, bool withTables,
                               const std::function<void(VQzObject*)>& add);
// The object's references to the moved objects (whose new id or name differs from the source's)
// rewritten, each once, from what the source had; true when one changed.
bool RewriteObjectReferences(LayoutObject& object, const std::vector<VQzObject*>& moved);
