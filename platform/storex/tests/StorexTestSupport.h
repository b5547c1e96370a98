#pragma once
// Helpers shared by the engine's tests: a scratch folder and small structures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fundus/VProgressManager.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/DBQzErrors.h"

namespace storex_test {

using namespace nexa;

// Stops, as the user would, every activity under way whose outermost step's message begins with
// `message` (every activity when it is empty); how many it stopped.
inline int StopActivities(const std::string& message = std::string()) {
  int stopped = 0;
  for (const auto& activity : VProgressManager::GetAllProgressInfo())
    if (!activity.empty() && activity.front().GetMessage().ToUTF8().rfind(message, 0) == 0)
      stopped += VProgressManager::UserAbort(activity.front().GetUUID()) ? 1 : 0;
  return stopped;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qzstorexXXXXXX").string();
    fPath = ::mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(fPath); }
  std::string File(const std::string& name) const { return (std::filesystem::path(fPath) / name).string(); }
  const std::string& Path() const { return fPath; }

 private:
  std::string fPath;
};

inline DBQzFieldDefinition Field(const char* name, DBQzFieldKind kind, sLONG length = 0) {
  DBQzFieldDefinition f;
  f.name = VString(name);
  f.kind = kind;
  f.limitingLength = length;
  return f;
}

inline DBQzTableDefinition Table(const char* name, std::vector<DBQzFieldDefinition> fields) {
  DBQzTableDefinition t;
  t.name = VString(name);
  t.fields = std::move(fields);
  return t;
}

inline VRefPtr<CDBQzBase> CreateBase(const std::string& path) {
  VError err;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->CreateBase(path, DBQzBaseOptions(), err);
  EXPECT_EQ(err, VE_OK);
  return base;
}

inline VRefPtr<CDBQzBase> OpenBase(const std::string& path, bool writable = true) {
  VError err;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(path, writable, err);
  EXPECT_EQ(err, VE_OK);
  return base;
}

// Saves a new record with the given values (field 1, 2, ...); answers its record number.
inline sLONG AddRecord(CDBQzTable& table, CDBQzBaseContext* context, std::initializer_list<DBQzValue> values) {
  VError err;
  VRefPtr<CDBQzRecord> record = table.NewRecord(context, err);
  EXPECT_EQ(err, VE_OK);
  sLONG field = 1;
  for (const DBQzValue& v : values) EXPECT_EQ(record->SetFieldValue(field++, v), VE_OK);
  EXPECT_EQ(record->Save(), VE_OK);
  return record->GetRecordNumber();
}

inline DBQzValue Str(const char* utf8) { return DBQzValue::String(VString(utf8)); }
inline DBQzValue Int(sLONG8 v) { return DBQzValue::Integer(v); }

}  // namespace storex_test
