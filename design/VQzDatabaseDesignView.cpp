#include "design/VQzDatabaseDesignView.h"

#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"
#include "design/VInMemoryDatabase.h"

using namespace nexa;

class VQzDatabaseDesignView::TableView : public IQzTableProxy {
 public:
  TableView(const VQzDatabaseDesignView* owner, const VDBQzTableProxy* proxy) : fOwner(owner), fProxy(proxy) {}

  sLONG GetTableNumber() const override { return fProxy->GetParent() ? 0 : fProxy->GetTableNumber(); }
  void GetTableName(VString& out) const override { ::GetTableName(fProxy, out); }
  sLONG CountFields() const override { return ::CountFields(fProxy); }
  bool FieldExists(sLONG field) const override { return ::FieldExists(fProxy, field); }
  void GetFieldName(sLONG field, VString& out) const override { ::GetFieldName(fProxy, field, out); }
  sLONG FindFieldNumber(const VString& name) const override {
    VString fieldName;
    for (sLONG field = 1; field <= CountFields(); ++field) {
      if (!FieldExists(field)) continue;
      GetFieldName(field, fieldName);
      if (SameStructureName(fieldName, name)) return field;
    }
    return 0;
  }
  bool IsSubtableField(sLONG field) const override { return ::IsSubtableField(fProxy, field); }
  const IQzTableProxy* GetSubtableProxy(sLONG field) const override {
    return fOwner->ViewOf(GetSubtableProxyOfField(fProxy, field));
  }

 private:
  const VQzDatabaseDesignView* fOwner;
  const VDBQzTableProxy* fProxy;
};

VQzDatabaseDesignView::VQzDatabaseDesignView(VQzDatabase* database) : fDatabase(database) {
  if (fDatabase) fDatabase->Retain();
}

VQzDatabaseDesignView::~VQzDatabaseDesignView() {
  fViews.clear();
  if (fDatabase) fDatabase->Release();
}

const IQzTableProxy* VQzDatabaseDesignView::ViewOf(const VDBQzTableProxy* proxy) const {
  if (!proxy) return nullptr;
  std::unique_ptr<TableView>& view = fViews[proxy];
  if (!view) view = std::make_unique<TableView>(this, proxy);
  return view.get();
}

sLONG VQzDatabaseDesignView::CountTables() const { return fDatabase ? fDatabase->CountTableProxies() : 0; }

const IQzTableProxy* VQzDatabaseDesignView::GetTableProxy(sLONG table) const {
  return fDatabase ? ViewOf(fDatabase->GetTableProxy(table)) : nullptr;
}

sLONG VQzDatabaseDesignView::GetTableNumber(const VString& name) const {
  VString tableName;
  for (sLONG table = 1; table <= CountTables(); ++table) {
    const VDBQzTableProxy* proxy = fDatabase->GetTableProxy(table);
    if (!proxy) continue;
    ::GetTableName(proxy, tableName);
    if (SameStructureName(tableName, name)) return table;
  }
  return 0;
}

// Formulas read at run time call the database's project methods by name.
VMethodInfo* VQzDatabaseDesignView::RetainMethodInfoByName(const VString& name) const {
  return fDatabase ? fDatabase->FindMethodInfo(name) : nullptr;
}

VMethodInfo* VQzDatabaseDesignView::RetainComponentMethodInfoByName(const VString& name) const {
  VQzDatabase* owner = nullptr;
  const nexa::sLONG id = fDatabase ? fDatabase->FindProjectMethod(name, &owner) : 0;
  return id > 0 && owner && owner != fDatabase ? owner->RetainMethodInfo(id) : nullptr;
}

bool VQzDatabaseDesignView::IsNativeMethod(const VString& name) const {
  return fDatabase && fDatabase->FindNativeMethod(name) != nullptr;
}

const IPluginCommandTable* VQzDatabaseDesignView::GetPluginCommandTable() const { return InstalledPluginCommandTable(); }
