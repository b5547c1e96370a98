#pragma once
// A database object seen through the parser's interface: its table proxies, their fields and
// subtables. Names compare exactly, case aside (no wildcards). Methods and plug-in commands
// join when the database object holds them.
#include <map>
#include <memory>

#include "database/IQzDatabase.h"

class VDBQzTableProxy;
class VQzDatabase;

class VQzDatabaseDesignView : public IQzDatabase {
 public:
  // The database is retained.
  explicit VQzDatabaseDesignView(VQzDatabase* database);
  ~VQzDatabaseDesignView() override;

  nexa::sLONG CountTables() const override;
  QZ_DATABASE_STRUCTURE_OVERRIDES;

  // The view of a proxy of this database; null for null.
  const IQzTableProxy* ViewOf(const VDBQzTableProxy* proxy) const;

 private:
  class TableView;

  VQzDatabase* fDatabase;
  // Proxies outlive structure changes (the database keeps removed ones aside).
  mutable std::map<const VDBQzTableProxy*, std::unique_ptr<TableView>> fViews;
};
