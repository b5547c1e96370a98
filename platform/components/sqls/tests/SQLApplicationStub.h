#pragma once
// An application for the SQL component's tests: it grants nothing, knows no user and takes every
// schema change; a test overrides what it looks at.
#include <set>
#include <string>

#include "platform/components/sqls/ISQLApplication.h"
#include "platform/components/sqls/SQLSErrors.h"

namespace nexa {

class SQLApplicationStub : public ISQL_ApplicationIntf {
 public:
  VRefPtr<VRefCountable> RetainServerObject() override { return nullptr; }
  VError GetResourcesFolderPath(std::string&) override { return VE_OK; }
  VError GetStructureFilePath(std::string&) override { return VE_OK; }
  bool CheckSchemaPrivileges(sLONG, const std::set<sLONG>&, const std::set<sLONG>&, const std::set<sLONG>&) override {
    return false;
  }
  VError CheckUser(const VString&, const VString&, sLONG&) override { return MakeSQLSError(kSQLSErr_Authentication); }
  VError CreateSchema(const VString&, sLONG) override { return VE_OK; }
  VError DropSchema(const VString&, sLONG) override { return VE_OK; }
  VError RenameSchema(const VString&, sLONG, const VString&) override { return VE_OK; }
  VError GrantSchemaAccess(const VString&, sLONG, sLONG, const VString&) override { return VE_OK; }
  VError RevokeSchemaAccess(const VString&, sLONG, sLONG) override { return VE_OK; }
  void StructureChanged() override {}
  bool ReportSQLError(VError, const VString&, const VString*, sLONG, sLONG) override { return false; }
};

}  // namespace nexa
