#include <gtest/gtest.h>

#include "language/interpreter/VCompilerLinkInfo.h"
#include "language/interpreter/VCompilerRuntimeError.h"
#include "language/interpreter/VDBLanguageContext_compiled.h"
#include "language/interpreter/VDBLanguageRoot_compiled.h"
#include "language/interpreter/tests/CompiledTestSupport.h"

using nexa::sLONG;

namespace {

constexpr uint16_t kLong = 0x0900;
constexpr uint16_t kReal = 0x0100;

// A host database and its components, each with its code loaded.
class Application {
 public:
  Application() : fHost("Base") {}
  ~Application() {
    for (auto* root : fRoots) root->Release();
    for (auto* component : fComponents) delete component;
  }

  TestDatabase& Host() { return fHost; }
  TestDatabase& AddComponent(const std::string& name) {
    auto* component = new TestDatabase(name);
    component->fComponentNumber = sLONG(fComponents.size()) + 1;
    fComponents.push_back(component);
    fHost.fComponents.push_back(component);
    return *component;
  }
  bool LoadAll() {
    for (TestDatabase* database : Databases()) {
      database->fRoot = NewCompiledLanguageRoot(database, nullptr);
      if (!database->fRoot) return false;
      fRoots.push_back(database->fRoot);
    }
    return true;
  }
  // Links the host; the result and the 'qzcm' codes pushed.
  bool Link(std::vector<sLONG>& codes) {
    ErrorCapture errors;
    bool linked = fHost.fRoot->LinkCode(&fHost);
    codes = errors.CodesOf(kCompiledCodeComponent);
    return linked;
  }

 private:
  std::vector<TestDatabase*> Databases() {
    std::vector<TestDatabase*> all{&fHost};
    all.insert(all.end(), fComponents.begin(), fComponents.end());
    return all;
  }
  TestDatabase fHost;
  std::vector<TestDatabase*> fComponents;
  std::vector<VDBLanguageRoot_compiled*> fRoots;
};

void Requires(TestDatabase& database, const std::vector<ComponentLink>& components, const std::vector<MethodLink>& methods,
              bool format38 = true) {
  database.Set(kCompiledTablesType, kRequiredComponentsId, ComponentLinkTable(components, format38));
  database.Set(kCompiledTablesType, kRequiredMethodsId, MethodLinkTable(methods));
}

void Exports(TestDatabase& database, const std::vector<MethodLink>& methods) {
  database.Set(kCompiledTablesType, kExportedMethodsId, MethodLinkTable(methods));
}

}  // namespace

TEST(CompiledComponentLink, ParameterListsOfRequiredMethods) {
  struct Case {
    const char* what;
    std::vector<uint16_t> required;
    std::vector<uint16_t> exported;
    std::vector<sLONG> codes;
  } cases[] = {
      {"same list", {kLong, kReal}, {kLong, kReal}, {}},
      {"fewer declared parameters", {kLong, kReal}, {kLong}, {}},
      {"more declared parameters", {kLong}, {kLong, kReal}, {kCompiledErrParameterMismatch}},
      {"another type", {kLong}, {kReal}, {kCompiledErrParameterMismatch}},
  };
  for (const Case& c : cases) {
    Application app;
    InstallProgram(app.Host(), ProgramTables());
    TestDatabase& lib = app.AddComponent("Lib");
    InstallProgram(lib, ProgramTables());
    Requires(app.Host(), {{1, "Lib"}}, {{1, 3, "compute", c.required}});
    Exports(lib, {{0, 0, "Area", {}}, {0, 77, "Compute", c.exported}, {0, 0, "Total", {}}});
    ASSERT_TRUE(app.LoadAll()) << c.what;
    std::vector<sLONG> codes;
    bool linked = app.Link(codes);
    EXPECT_EQ(linked, c.codes.empty()) << c.what;
    EXPECT_EQ(codes, c.codes) << c.what;
    CompiledCodeHeader* header = app.Host().fRoot->GetHeader();
    if (!linked) {
      EXPECT_EQ(header->componentHeaders, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(header->componentHeaders, nullptr);
    EXPECT_EQ(header->componentHeaders[0], header);
    EXPECT_EQ(header->componentHeaders[1], lib.fRoot->GetHeader());
    ASSERT_NE(header->resolvedSlots, nullptr);
    EXPECT_EQ(header->resolvedSlots[3], 77);
    EXPECT_EQ(header->resolvedSlots[0], 0);
    EXPECT_EQ(app.Host().fRoot->GetComponentNumbers(), (std::vector<sLONG>{0, 1}));
  }
}

TEST(CompiledComponentLink, EveryMissingComponentIsReported) {
  Application app;
  InstallProgram(app.Host(), ProgramTables());
  Requires(app.Host(), {{1, "Charts"}, {2, "Mail"}}, {{1, 0, "Draw", {}}, {2, 1, "Send", {}}});
  ASSERT_TRUE(app.LoadAll());
  std::vector<sLONG> codes;
  EXPECT_FALSE(app.Link(codes));
  EXPECT_EQ(codes, (std::vector<sLONG>{kCompiledErrMissingComponent, kCompiledErrMissingComponent}));
}

TEST(CompiledComponentLink, MissingMethodNamesComponentAndMethod) {
  Application app;
  InstallProgram(app.Host(), ProgramTables());
  TestDatabase& lib = app.AddComponent("Lib");
  InstallProgram(lib, ProgramTables());
  Requires(app.Host(), {{1, "Lib"}}, {{1, 0, "Gone", {}}});
  ASSERT_TRUE(app.LoadAll());
  ErrorCapture errors;
  EXPECT_FALSE(app.Host().fRoot->LinkCode(&app.Host()));
  ASSERT_EQ(errors.CodesOf(kCompiledCodeComponent), std::vector<sLONG>{kCompiledErrMissingMethod});
  nexa::VString component, method, database;
  ASSERT_TRUE(errors.Last()->GetParameter("required_component_name", component));
  ASSERT_TRUE(errors.Last()->GetParameter("required_method_name", method));
  ASSERT_TRUE(errors.Last()->GetParameter("db_name", database));
  EXPECT_EQ(component, nexa::VString("Lib"));
  EXPECT_EQ(method, nexa::VString("Gone"));
  EXPECT_EQ(database, nexa::VString("Base"));
}

TEST(CompiledComponentLink, ComponentNamedLikeTheDatabaseIsItself) {
  Application app;
  InstallProgram(app.Host(), ProgramTables());
  Requires(app.Host(), {{1, "Base"}}, {{1, 0, "Helper", {}}});
  Exports(app.Host(), {{0, 12, "Helper", {}}});
  ASSERT_TRUE(app.LoadAll());
  std::vector<sLONG> codes;
  EXPECT_TRUE(app.Link(codes));
  CompiledCodeHeader* header = app.Host().fRoot->GetHeader();
  EXPECT_EQ(header->componentHeaders[1], header);
  EXPECT_EQ(header->resolvedSlots[0], 12);
  EXPECT_EQ(app.Host().fRoot->GetComponentNumbers()[1], 0);
}

TEST(CompiledComponentLink, ServiceSlotCountOfTheComponent) {
  struct Case {
    nexa::uLONG format;
    uint8_t recorded;
    std::vector<sLONG> codes;
  } cases[] = {{38, 55, {}}, {38, 60, {kCompiledErrServiceCountMismatch}}, {37, 60, {}}};
  for (const Case& c : cases) {
    Application app;
    ProgramTables tables;
    tables.format = c.format;
    InstallProgram(app.Host(), tables);
    TestDatabase& lib = app.AddComponent("Lib");
    InstallProgram(lib, ProgramTables());
    Requires(app.Host(), {{1, "Lib", c.recorded}}, {}, c.format == 38);
    ASSERT_TRUE(app.LoadAll());
    std::vector<sLONG> codes;
    EXPECT_EQ(app.Link(codes), c.codes.empty()) << c.format << " " << int(c.recorded);
    EXPECT_EQ(codes, c.codes) << c.format << " " << int(c.recorded);
  }
}

TEST(CompiledComponentLink, ComponentWithoutCompiledCode) {
  Application app;
  InstallProgram(app.Host(), ProgramTables());
  Requires(app.Host(), {{1, "Lib"}}, {});
  ASSERT_TRUE(app.LoadAll());
  app.AddComponent("Lib");  // opened, but interpreted
  std::vector<sLONG> codes;
  EXPECT_FALSE(app.Link(codes));
  EXPECT_EQ(codes, std::vector<sLONG>{kCompiledErrComponentNotCompiled});
}

TEST(CompiledComponentLink, ComponentFramesOfAProcess) {
  Application app;
  InstallProgram(app.Host(), ProgramTables());
  TestDatabase& lib = app.AddComponent("Lib");
  InstallProgram(lib, ProgramTables());
  Requires(app.Host(), {{1, "Lib"}}, {});
  ASSERT_TRUE(app.LoadAll());
  std::vector<sLONG> codes;
  ASSERT_TRUE(app.Link(codes));
  VDBLanguageContext* host = app.Host().fRoot->NewContext(nullptr, nullptr);
  VDBLanguageContext* component = lib.fRoot->NewContext(nullptr, host);
  std::vector<VDBLanguageContext*> contexts = {host, component};
  EXPECT_TRUE(host->LinkComponentContexts(nullptr, contexts));
  CompiledProcessFrame* frame = AsCompiledContext(host)->GetFrame();
  ASSERT_NE(frame->componentFrames, nullptr);
  EXPECT_EQ(frame->componentFrames[0], frame);
  EXPECT_EQ(frame->componentFrames[1], AsCompiledContext(component)->GetFrame());
  component->Release();
  host->Release();
}

TEST(CompiledComponentLink, PluginList) {
  Application app;
  InstallProgram(app.Host(), ProgramTables());
  auto* charts = reinterpret_cast<VQzPlugin*>(uintptr_t(0x1000));
  auto* mail = reinterpret_cast<VQzPlugin*>(uintptr_t(0x2000));
  app.Host().fPluginsByName["Charts"] = charts;
  app.Host().fPluginsById[14999] = mail;
  CodeBytes list;
  Append32(list, 3);
  Append32(list, 15000);
  Append32(list, 14999);
  Append32(list, 15001);
  list.insert(list.end(), {0, 0, 0});  // not read
  for (std::u16string name : {u"Charts", u"Mail", u"Gone"}) {
    Append16(list, uint16_t(name.size()));
    for (char16_t c : name) Append16(list, c);
  }
  app.Host().Set(kCompiledTablesType, kPluginListId, list);
  ASSERT_TRUE(app.LoadAll());
  std::vector<sLONG> codes;
  ASSERT_TRUE(app.Link(codes));
  VDBLanguageRoot_compiled* root = app.Host().fRoot;
  EXPECT_EQ(root->CountCompiledPlugins(), 3);
  EXPECT_EQ(root->GetCompiledPlugin(1), charts);  // 15000 and above: by name
  EXPECT_EQ(root->GetCompiledPlugin(2), mail);    // below: by identifier
  EXPECT_EQ(root->GetCompiledPlugin(3), nullptr);
  EXPECT_EQ(root->GetCompiledPlugin(4), nullptr);
  nexa::VString name;
  EXPECT_TRUE(root->GetCompiledPluginName(3, name));
  EXPECT_EQ(name, nexa::VString("Gone"));
  EXPECT_FALSE(root->GetCompiledPluginName(0, name));
  EXPECT_TRUE(name.IsEmpty());
}

TEST(CompiledComponentLink, TruncatedPluginListKeepsWhatWasWhole) {
  Application app;
  InstallProgram(app.Host(), ProgramTables());
  CodeBytes list;
  Append32(list, 2);
  Append32(list, 1);
  Append32(list, 2);
  list.insert(list.end(), {0, 0});
  Append16(list, 1);
  Append16(list, 'A');
  Append16(list, 40);  // runs past the end
  app.Host().Set(kCompiledTablesType, kPluginListId, list);
  ASSERT_TRUE(app.LoadAll());
  std::vector<sLONG> codes;
  EXPECT_TRUE(app.Link(codes));
  EXPECT_EQ(codes, std::vector<sLONG>{kCompiledErrBadResource});
  EXPECT_EQ(app.Host().fRoot->CountCompiledPlugins(), 1);
}
