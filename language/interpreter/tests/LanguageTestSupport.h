#pragma once
// A database object with its language root, for the language context tests: methods registered
// by name, code held in memory, components on request.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/base/taskuser.h"
#include "database/VQzDatabase.h"
#include "design/VMethodInfo.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "language/interpreter/VQzTokens.h"
#include "platform/fundus/VIntlMgr.h"

namespace language_test {

// A length-prefixed name.
struct PName {
  explicit PName(const std::string& text) {
    bytes[0] = uint8_t(text.size());
    std::copy(text.begin(), text.end(), bytes + 1);
  }
  operator const uint8_t*() const { return bytes; }
  uint8_t* data() { return bytes; }
  uint8_t bytes[256] = {};
};

class TestMethodInfo : public VMethodInfo {
 public:
  TestMethodInfo(IQzLanguageDatabase* database, nexa::sLONG identifier, const std::string& name)
      : VMethodInfo(database, identifier), fName(name.c_str()) {}
  void GetName(nexa::VString& out) const override { out = fName; }
  bool IsUsable(bool) const override { return true; }
  bool IsAvailableThroughActionURL() const override { return false; }

 private:
  nexa::VString fName;
};

class TestDatabase : public VQzDatabase {
 public:
  explicit TestDatabase(TestDatabase* host = nullptr) : VQzDatabase(false), fHost(host) {
    if (host) {
      host->fComponents.push_back(this);
      fNumber = nexa::sLONG(host->fComponents.size());
    }
  }

  void GetReferenceName(nexa::VString& out) const override { out = fHost ? "component" : ""; }
  bool IsComponent() const override { return fHost != nullptr; }
  VQzDatabase* GetHostDatabase() override { return fHost ? static_cast<VQzDatabase*>(fHost) : this; }
  nexa::sLONG GetComponentNumber() const override { return fNumber; }
  nexa::sLONG CountSubDatabases() override { return nexa::sLONG(fComponents.size()); }
  VQzDatabase* GetSubDatabase(nexa::sLONG n) override {
    return n >= 1 && n <= CountSubDatabases() ? fComponents[size_t(n - 1)] : nullptr;
  }
  bool IsUnicodeMode() override { return fHost ? fHost->IsUnicodeMode() : fUnicode; }
  nexa::VIntlMgr* GetIntlMgr() override { return fIntl ? fIntl : VQzDatabase::GetIntlMgr(); }

  bool HasCodeResource(nexa::sLONG identifier) override { return fCode.count(identifier) != 0; }
  VQzTokens* LoadCodeTokens(nexa::sLONG identifier, nexa::sWORD* outError) override {
    auto it = fCode.find(identifier);
    if (it == fCode.end()) {
      *outError = -5;
      return nullptr;
    }
    *outError = 0;
    return NewTokensFromBlob(it->second.data(), it->second.size());
  }

  // A method with (or without) code.
  VMethodInfo* AddMethod(const std::string& name, nexa::sLONG identifier, bool withCode = true) {
    auto* method = new TestMethodInfo(this, identifier, name);
    RegisterMethod(nexa::VString(name.c_str()), method);
    method->Release();
    if (withCode) {
      VQzTokens* tokens = NewEmptyTokens();
      tokens->AppendLine(NewEmptyTokenLine());
      std::vector<uint8_t> bytes;
      tokens->Serialize(bytes);
      tokens->Release();
      fCode[identifier] = bytes;
    }
    return method;
  }
  // Gives a method of AddMethod the code, as its stored form.
  void SetCode(nexa::sLONG identifier, const VQzTokens& code) { code.Serialize(fCode[identifier]); }

  bool fUnicode = true;
  nexa::VIntlMgr* fIntl = nullptr;

 private:
  TestDatabase* fHost;
  nexa::sLONG fNumber = 0;
  std::vector<TestDatabase*> fComponents;  // owned by the test
  std::map<nexa::sLONG, std::vector<uint8_t>> fCode;
};

// A host database with its language root and one process record with its contexts.
class LanguageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    database = new TestDatabase;
    ASSERT_TRUE(database->Init_LanguageRuntime());
  }
  void TearDown() override {
    for (taskuser* record : records) {
      ReleaseContexts(record);
      delete record;
    }
    SetCurrentTaskUser(nullptr);
    for (TestDatabase* component : components) component->Release();
    database->Release();
  }

  // A process record numbered n with its language state; it becomes the current record.
  taskuser* NewProcess(nexa::sLONG n) {
    auto* record = new taskuser(false, nexa::VString("test"), 0, 0);
    record->SetProcessNumber(n);
    records.push_back(record);
    EXPECT_TRUE(database->InitProcessLanguage(record));
    SetCurrentTaskUser(record);
    return record;
  }
  // Components are made before the processes that use them.
  TestDatabase* AddComponent() {
    auto* component = new TestDatabase(database);
    components.push_back(component);
    EXPECT_TRUE(component->Init_LanguageRuntime());
    return component;
  }
  static void ReleaseContexts(taskuser* record) { ReleaseProcessLanguage(record); }

  TestDatabase* database = nullptr;
  std::vector<TestDatabase*> components;
  std::vector<taskuser*> records;
};

}  // namespace language_test
