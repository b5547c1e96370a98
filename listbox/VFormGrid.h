#pragma once
// The list box of a form at run time: the owner and controller of a grid view. It makes the
// data sources the columns, headers and footers bind to, in the language context of the form's
// process. The selection kind (VFormGrid_Field) derives from it; the form-object side (events,
// drawing in a form, commands) joins through the same operations.
#include <functional>
#include <memory>

#include "listbox/IGridViewController.h"
#include "platform/fundus/VObject.h"

class IQzDatabase;
class VDataSource;
class VDBLanguageContext;
class VGridView;
class VQzTokens;

class VFormGrid : public IGridViewController {
 public:
  // Retains the language context; structure (the database as the method parser sees it) is
  // used to read formulas, and when null the current database's is taken.
  VFormGrid(VDBLanguageContext* context, IQzDatabase* structure);
  virtual ~VFormGrid();
  VFormGrid(const VFormGrid&) = delete;
  VFormGrid& operator=(const VFormGrid&) = delete;

  VGridView* GetGridView() const { return fView.Get(); }
  VGridView* CreateGridView(const nexa::VRect& bounds);
  VDBLanguageContext* GetLanguageContext() const { return fContext; }
  IQzDatabase* GetStructure();

  // ---- Data sources for the columns (retained for the caller; null when none can be made).
  VDataSource* NewVariableDataSource(uint8_t scope, const nexa::VString& name);
  VDataSource* NewDynamicVariable(uint8_t valueType, bool asArray);
  VDataSource* NewDynamicArray(uint8_t valueType, nexa::sLONG count);
  VDataSource* NewExpressionDataSource(const VQzTokens* tokens);
  VDataSource* NewFieldDataSource(nexa::sLONG table, nexa::sLONG field);

  // Binds every column's data, the row style data and the header and footer variables.
  virtual void Prepare();

  // ---- The rows, as each kind keeps them.
  virtual nexa::sLONG GetRowCount() const = 0;
  // Mode 0 replaces the highlighted rows, 1 adds, 2 removes; false when the rows are not there.
  virtual bool SelectRows(nexa::sLONG first, nexa::sLONG count, nexa::sLONG mode, bool notify) = 0;
  virtual bool IsRowSelected(nexa::sLONG row) const = 0;
  virtual nexa::sLONG GetSelectedCount() const = 0;
  virtual void DeselectAll(bool notify) = 0;
  // Brings the list box in line with its source; true when something must be drawn again.
  virtual bool SynchronizeWithArrays(bool* outRedrawn) = 0;

  // Form events of the list box go here until it is a form object (event, row).
  using EventHandler = std::function<void(nexa::sLONG, nexa::sLONG)>;
  void SetEventHandler(EventHandler handler) { fEventHandler = std::move(handler); }
  // The row a row event concerns, 0 outside one.
  nexa::sLONG GetDisplayedRow() const { return fDisplayedRow; }

  // ---- Controller answers.
  sLONG TransparencyChanged(bool transparent) override;
  sLONG GetLanguageContext(VDBLanguageContext** out) override;
  sLONG ColumnsInserted(sLONG position, sLONG count) override;
  sLONG ColumnsDeleted(sLONG position, sLONG count) override;

 protected:
  void RaiseEvent(nexa::sLONG event, nexa::sLONG row);
  virtual void ColumnsInsertedHook(nexa::sLONG, nexa::sLONG) {}
  virtual void ColumnsDeletedHook(nexa::sLONG, nexa::sLONG) {}

  // The sort column, which follows inserted and deleted columns (0 none).
  nexa::sLONG fSortColumn = 0;
  bool fTransparent = false;

 private:
  VDBLanguageContext* fContext;  // retained
  IQzDatabase* fStructure;
  std::unique_ptr<IQzDatabase> fOwnStructure;
  nexa::VRefPtr<VGridView> fView;
  EventHandler fEventHandler;
  nexa::sLONG fDisplayedRow = 0;
};
