// The structure definition export: the framing lines, the index references before the field's
// extra properties, and the folder export that the structure builder takes back as the same
// tables, fields, relations and indexes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/base/VQzDialogResponder.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "design/search/StructureExport.h"
#include "forms/VFormList.h"
#include "forms/records/VFormList.h"
#include "platform/fundus/VValueBag.h"
#include "security/VSecurityManager.h"

using namespace nexa;

namespace {

const char* kFamilies = R"(<base name="Families" uuid="5A1E0C0DE0000000000000000000E137">
  <table name="Parent">
    <field name="id" type="4" unique="true"/>
    <field name="name" type="10" limiting_length="40"/>
  </table>
  <table name="Child">
    <field name="name" type="10" limiting_length="40"/>
    <field name="parent" type="4"/>
  </table>
  <relation name_Nto1="parent" name_1toN="children">
    <related_field kind="source"><field_ref name="parent"><table_ref name="Child"/></field_ref></related_field>
    <related_field kind="destination"><field_ref name="id"><table_ref name="Parent"/></field_ref></related_field>
  </relation>
  <index name="parent_id" unique_keys="true"><field_ref name="id"><table_ref name="Parent"/></field_ref></index>
  <index name="parent_id_again"><field_ref name="id"><table_ref name="Parent"/></field_ref></index>
</base>)";

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(StructureExport, TheXMLIsFramedAndIndexReferencesComeFirst) {
  DatabaseCommandRunner runner(kFamilies);
  ASSERT_TRUE(runner.IsOpen()) << runner.Problems();
  auto* database = reinterpret_cast<VQzDatabase*>(runner.Database());
  VRefPtr<DBQzBag> definition = RetainStructureDefinition(database, true);
  ASSERT_TRUE(definition);
  const std::string xml = StructureDefinitionXML(*definition);
  const std::string head = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE base SYSTEM \"") +
                           kStructureDTDSystemId + "\" >\n<base";
  EXPECT_EQ(xml.substr(0, head.size()), head);
  // The field of both indexes: two references, in the indexes' order, before its extra properties.
  DBQzBag* parent = definition->FindElement("table", 0);
  ASSERT_TRUE(parent);
  DBQzBag* id = parent->FindElement("field", 0);
  ASSERT_TRUE(id);
  ASSERT_GE(id->CountElements(), 2);
  EXPECT_EQ(id->GetElementName(0), "index_ref");
  EXPECT_EQ(id->GetElementName(1), "index_ref");
  for (sLONG i = 2; i < id->CountElements(); ++i) EXPECT_NE(id->GetElementName(i), "index_ref");
  // The base's children: the tables, then the relations, then the indexes.
  std::vector<std::string> order;
  for (sLONG i = 0; i < definition->CountElements(); ++i)
    if (order.empty() || order.back() != definition->GetElementName(i)) order.push_back(definition->GetElementName(i));
  std::vector<std::string> expected = {"table", "relation", "index"};
  order.resize(std::min(order.size(), size_t(3)));
  EXPECT_EQ(order, expected);
  // The address is a setting; one that would break the line keeps the default.
  for (const auto& [setting, named] : std::vector<std::pair<const char*, std::string>>{
           {"https://example.org/base.dtd", "https://example.org/base.dtd"},
           {"bad\" address", kStructureDTDSystemId}}) {
    setenv("QZ_STRUCTURE_DTD", setting, 1);
    const std::string framed = StructureDefinitionXML(*definition);
    unsetenv("QZ_STRUCTURE_DTD");
    EXPECT_NE(framed.find("<!DOCTYPE base SYSTEM \"" + named + "\" >\n"), std::string::npos) << setting;
  }
}

// The definition file is written through a temp file of its own: a file or a link beside it named
// like a temp file is left as it is, and the old definition is replaced whole.
TEST(StructureExport, TheDefinitionFileIsWrittenThroughATempFileOfItsOwn) {
  DatabaseCommandRunner runner(kFamilies);
  ASSERT_TRUE(runner.IsOpen()) << runner.Problems();
  auto* database = reinterpret_cast<VQzDatabase*>(runner.Database());
  const std::filesystem::path folder = std::filesystem::path(runner.Folder()) / "export";
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / "Families.xml", victim = folder / "victim.txt";
  std::ofstream(path) << "an older definition, longer than nothing at all";
  std::ofstream(victim) << "mine";
  std::filesystem::create_symlink(victim, path.string() + ".writing");
  ASSERT_TRUE(WriteStructureDefinitionFile(database, path.string(), true));
  EXPECT_EQ(ReadFile(victim), "mine");
  EXPECT_TRUE(std::filesystem::is_symlink(path.string() + ".writing"));
  VRefPtr<DBQzBag> definition = RetainStructureDefinition(database, true);
  ASSERT_TRUE(definition);
  EXPECT_EQ(ReadFile(path), StructureDefinitionXML(*definition));
}

TEST(StructureExport, TheFolderExportRebuildsTheSameStructure) {
  DatabaseCommandRunner runner(kFamilies);
  ASSERT_TRUE(runner.IsOpen()) << runner.Problems();
  const std::filesystem::path folder = std::filesystem::path(runner.Folder()) / "export";
  ASSERT_TRUE(ExportStructureDefinitionToFolder(reinterpret_cast<VQzDatabase*>(runner.Database()), folder.string()));
  const std::string exported = ReadFile(folder / "StructureDefinition.xml");
  EXPECT_EQ(exported.find("index_ref"), std::string::npos);  // the folder export writes none
  // Given back to the structure builder as its structure.xml: the same definition comes out.
  DatabaseCommandRunner rebuilt(exported);
  ASSERT_TRUE(rebuilt.IsOpen()) << rebuilt.Problems();
  const std::filesystem::path again = std::filesystem::path(rebuilt.Folder()) / "export";
  ASSERT_TRUE(ExportStructureDefinitionToFolder(reinterpret_cast<VQzDatabase*>(rebuilt.Database()), again.string()));
  EXPECT_EQ(ReadFile(again / "StructureDefinition.xml"), exported);
}

// The HTML page: the definition through the program's style sheet, a table per table with the
// indexes of each field, in its own folder; a style sheet that does not transform leaves nothing.
TEST(StructureExport, TheHTMLPageShowsTheTablesFieldsAndIndexes) {
  DatabaseCommandRunner runner(kFamilies);
  ASSERT_TRUE(runner.IsOpen()) << runner.Problems();
  auto* database = reinterpret_cast<VQzDatabase*>(runner.Database());
  const std::filesystem::path styleSheet =
      std::filesystem::path(QZ_SOURCE_DIR) / "app" / "Resources" / "en.lproj" / "structure_to_html.xsl";
  const std::filesystem::path folder = std::filesystem::path(runner.Folder()) / "html";
  std::filesystem::create_directories(folder);
  const std::filesystem::path page = WriteStructureHTMLExport(database, folder, styleSheet);
  ASSERT_FALSE(page.empty());
  VString name;
  database->GetName(name, true);
  EXPECT_EQ(page, folder / (name.ToUTF8() + " Structure Export") / (name.ToUTF8() + ".html"));
  EXPECT_TRUE(std::filesystem::is_directory(page.parent_path() / "images"));
  const std::string html = ReadFile(page);
  for (const char* text : {"<h2 id=\"table1\">Parent</h2>", "<td>parent_id, parent_id_again</td>", "images/tick.png",
                           "[Child]parent"})
    EXPECT_NE(html.find(text), std::string::npos) << text << "\n" << html;
  // A style sheet that does not read: no page, no folder.
  const std::filesystem::path broken = folder / "broken.xsl";
  std::ofstream(broken) << "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";
  const std::filesystem::path other = folder / "other";
  std::filesystem::create_directories(other);
  EXPECT_TRUE(WriteStructureHTMLExport(database, other, broken).empty());
  EXPECT_TRUE(std::filesystem::is_empty(other));
}

// The menu's HTML export that cannot write its folder or its page says so, with the path and
// the reason, and answers failure.
TEST(StructureExport, AFailedHTMLExportIsAlertedWithItsPathAndReason) {
  namespace fs = std::filesystem;
  DatabaseCommandRunner runner(kFamilies);
  ASSERT_TRUE(runner.IsOpen()) << runner.Problems();
  auto* database = reinterpret_cast<VQzDatabase*>(runner.Database());
  const fs::path data(database->GetDataFile().ToUTF8());
  fs::copy_file(fs::path(QZ_SOURCE_DIR) / "app" / "Resources" / "en.lproj" / "structure_to_html.xsl",
                data.parent_path() / "structure_to_html.xsl");
  VString name;
  database->GetName(name, true);
  const std::string exportName = name.ToUTF8() + " Structure Export";
  struct Case {
    const char* folder;
    bool pageIsFolder;  // else the export's folder is a file
    std::string failedPath;
  } cases[] = {{"file", false, exportName}, {"page", true, exportName + "/" + name.ToUTF8() + ".html"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path folder = fs::path(runner.Folder()) / c.folder;
    fs::create_directories(folder);
    if (c.pageIsFolder) fs::create_directories(folder / c.failedPath);
    else std::ofstream(folder / c.failedPath) << "in the way";
    QzDialogAnswer chosen;
    chosen.hit = "ok";
    chosen.values.emplace_back("path", VString(folder.string().c_str()));
    runner.Responder().Push(chosen);
    EXPECT_FALSE(ExportStructureDefinitionAsHTML(database));
    ASSERT_FALSE(runner.Responder().GetRequests().empty());
    const QzDialogRequest& alert = runner.Responder().GetRequests().back();
    EXPECT_EQ(alert.form, "attention");
    const std::string text = alert.Text("mess0").ToUTF8();
    EXPECT_NE(text.find("could not be exported: " + (folder / c.failedPath).string() + ": "), std::string::npos)
        << text;
  }
}

TEST(StructureExport, TheDesignMenusExportIntoTheFolderChosen) {
  DatabaseCommandRunner runner(kFamilies);
  ASSERT_TRUE(runner.IsOpen()) << runner.Problems();
  const std::filesystem::path folder = std::filesystem::path(runner.Folder()) / "chosen";
  QzDialogAnswer chosen;
  chosen.hit = "ok";
  chosen.values.emplace_back("path", VString(folder.string().c_str()));
  runner.Responder().Push(chosen);
  ExportStructureAndResources(reinterpret_cast<VQzDatabase*>(runner.Database()));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "StructureDefinition.xml"));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "AllResources.xml"));
  // Cancelled: nothing is written.
  const std::filesystem::path other = std::filesystem::path(runner.Folder()) / "other";
  QzDialogAnswer cancel;
  cancel.cancelled = true;
  runner.Responder().Push(cancel);
  ExportStructureAndResources(reinterpret_cast<VQzDatabase*>(runner.Database()));
  EXPECT_FALSE(std::filesystem::exists(other));
}

TEST(StructureExport, AUserOutsideTheDesignGroupGetsNoExport) {
  DatabaseCommandRunner runner(kFamilies);
  ASSERT_TRUE(runner.IsOpen()) << runner.Problems();
  auto* database = reinterpret_cast<VQzDatabase*>(runner.Database());
  VSecurityManager* security = database->GetSecurityManager();
  ASSERT_TRUE(security);
  const sLONG designers = security->CreateGroup(true, VString("Designers"));
  const sLONG clerk = security->CreateUser(true, VString("Clerk"));
  ASSERT_NE(designers, 0);
  ASSERT_TRUE(security->SetProcessUser(clerk));
  auto settings = VRefPtr<VValueBag>::Adopt(new VValueBag());
  settings->SetLong(VString("design_acces"), designers);
  security->ReadSettings(settings.Get());
  const std::filesystem::path folder = std::filesystem::path(runner.Folder()) / "refused";
  QzDialogAnswer chosen;
  chosen.hit = "ok";
  chosen.values.emplace_back("path", VString(folder.string().c_str()));
  runner.Responder().Push(chosen);
  ExportStructureAndResources(database);
  EXPECT_FALSE(std::filesystem::exists(folder));
  // A designer is let through with the same answer.
  security->AddUserToGroups(clerk, {designers});
  ExportStructureAndResources(database);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "StructureDefinition.xml"));
}

}  // namespace

#include "design/VMethodList.h"
#include "design/search/DialogResourcesExport.h"
#include "resources/QzResourceTypes.h"
#include "resources/VLegacyResourceFile.h"

namespace {

// The ids of one type in a written file, in order; empty when the file does not open.
std::vector<sLONG> IdsIn(const std::filesystem::path& path, OsType type) {
  VRefPtr<VLegacyResourceFile> file;
  if (VLegacyResourceFile::Open(path.string(), file) != 0 || !file) return {};
  std::vector<sLONG> ids = file->GetResourceIDs(type);
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

// Block 9: the ids run from 27000 through the project forms, each table's forms and the methods;
// the files of an earlier run are gone.
TEST(StructureExport, TheDialogResourcesRunInOneSequenceFromTheBlock) {
  InstallFormListServices();
  DatabaseCommandRunner runner(kFamilies, {{"forms/Home.json", R"({"name": "Home", "pages": [{"objects": [
                                             {"class": "button", "name": "bGo", "rect": [10, 10, 30, 80], "method": "$y:=2"}]}]})"},
                                           {"tables/Child/forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": []}]})"},
                                           {"methods/First.txt", "$x:=1"},
                                           {"methods/Second.txt", "$x:=2"}});
  ASSERT_TRUE(runner.IsOpen()) << runner.Problems();
  auto* database = reinterpret_cast<VQzDatabase*>(runner.Database());
  const std::filesystem::path folder = DialogResourcesFolder(database);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.filename(), "DialQz Resources");
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "stale.rsrc") << "old";
  ASSERT_TRUE(ExportDialogDatabaseResources(database, 9));
  EXPECT_FALSE(std::filesystem::exists(folder / "stale.rsrc"));
  // The form's layout, then its object's code; the list names the layout.
  EXPECT_EQ(IdsIn(folder / "project_forms.rsrc", kResType_Form), std::vector<sLONG>{27000});
  EXPECT_EQ(IdsIn(folder / "project_forms.rsrc", kResType_MethodCode), std::vector<sLONG>{27001});
  EXPECT_EQ(IdsIn(folder / "project_forms.rsrc", kResType_FormList), std::vector<sLONG>{9});
  EXPECT_EQ(IdsIn(folder / "Parent.rsrc", kResType_Form), std::vector<sLONG>{});
  EXPECT_EQ(IdsIn(folder / "Child.rsrc", kResType_Form), std::vector<sLONG>{27002});
  // The methods go on from where the forms left the sequence.
  const std::vector<sLONG> methods = IdsIn(folder / "project_methods.rsrc", kResType_MethodCode);
  ASSERT_GE(methods.size(), 2u);
  EXPECT_EQ(methods.front(), 27003);
  EXPECT_EQ(methods.back(), 27003 + sLONG(methods.size()) - 1);
  VRefPtr<VLegacyResourceFile> forms;
  ASSERT_EQ(VLegacyResourceFile::Open((folder / "project_forms.rsrc").string(), forms), 0);
  std::vector<uBYTE> block;
  ASSERT_TRUE(forms->GetResource(kResType_FormList, 9, block));
  std::unique_ptr<VFormList> list(VFormList::FromBlock(block));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->CountForms(), 1);
  sLONG key = 0;
  VString name;
  ASSERT_TRUE(list->GetFormAt(1, &key, &name));
  EXPECT_EQ(key, 27000);
  EXPECT_EQ(name.ToUTF8(), "Home");
}

#include "database/DatabaseFileHelpers.h"
#include "design/search/StructureOpener.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/DBQzDefinition.h"

TEST(StructureExport, TheOpenerNamesTheDataFileBelowItsFolderFromABackslash) {
  struct Case {
    const char* data;
    const char* folder;
    const char* kept;
  } cases[] = {
      {"/apps/shop/Shop.QZD", "/apps/shop", "\\Shop.QZD"},
      {"/apps/shop/data/Shop.QZD", "/apps/shop/", "\\data/Shop.QZD"},
      {"/Apps/SHOP/Shop.QZD", "/apps/shop", "\\Shop.QZD"},  // without regard to case
      {"/apps/shopping/Shop.QZD", "/apps/shop", "/apps/shopping/Shop.QZD"},
      {"/data/Shop.QZD", "/apps/shop", "/data/Shop.QZD"},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenerDataFilePath(c.data, c.folder).ToUTF8(), c.kept) << c.data;
}

// The opener holds the same tables under the same UUID, names the data file beside it and says
// it is an opener; a file that exists is never replaced.
TEST(StructureExport, TheOpenerKeepsTheDefinitionAndNamesTheDataFile) {
  DatabaseCommandRunner runner(kFamilies);
  ASSERT_TRUE(runner.IsOpen()) << runner.Problems();
  auto* database = reinterpret_cast<VQzDatabase*>(runner.Database());
  const std::filesystem::path data = database->GetDataFilePath();
  ASSERT_FALSE(data.empty());
  const std::filesystem::path opener = data.parent_path() / "Families_opener.QZB";
  std::vector<std::string> problems;
  ASSERT_TRUE(WriteStructureOpener(database, opener, &problems)) << (problems.empty() ? "" : problems[0]);
  VString remembered;
  ASSERT_EQ(ReadRememberedDataFilePath(opener.string(), remembered, nullptr), VE_OK);
  EXPECT_EQ(remembered.ToUTF8(), "\\" + data.filename().string());
  EXPECT_EQ(ResolveRelativeFilePath(opener.string(), remembered), data.lexically_normal().string());
  VRefPtr<CDBQzManager> manager = CDBQzManager::RetainManager();
  VError err = VE_OK;
  VRefPtr<DBQzBag> info = manager->ReadStructureInfo(opener.string(), err);
  ASSERT_TRUE(info);
  bool isOpener = false;
  EXPECT_TRUE(info->GetBool("structure_opener", isOpener) && isOpener);
  VRefPtr<CDBQzBase> base = manager->OpenBase(opener.string(), false, err);
  ASSERT_TRUE(base);
  VRefPtr<DBQzBag> copied = DBQzExportDefinition(*base);
  base->Close();
  VRefPtr<DBQzBag> original = RetainStructureDefinition(database, false);
  ASSERT_TRUE(copied && original);
  VString uuid, copiedUUID;
  original->GetString("uuid", uuid);
  copied->GetString("uuid", copiedUUID);
  EXPECT_EQ(copiedUUID, uuid);
  EXPECT_EQ(copied->CountElements("table"), original->CountElements("table"));
  EXPECT_EQ(copied->CountElements("relation"), original->CountElements("relation"));
  EXPECT_EQ(copied->CountElements("index"), original->CountElements("index"));
  // Written once: a second time the file is there and stays as it is.
  const auto size = std::filesystem::file_size(opener);
  EXPECT_FALSE(WriteStructureOpener(database, opener));
  EXPECT_EQ(std::filesystem::file_size(opener), size);
}

// The design command: cancelled, nothing is written or asked; chosen, the opener gets the
// structure extension and the offer to open it hands both files to the reopener.
TEST(StructureExport, TheOpenerCommandAsksForAFileThenOffersToOpenIt) {
  DatabaseCommandRunner runner(kFamilies);
  ASSERT_TRUE(runner.IsOpen()) << runner.Problems();
  auto* database = reinterpret_cast<VQzDatabase*>(runner.Database());
  const std::filesystem::path folder = database->GetDataFilePath().parent_path();
  std::vector<std::string> reopened;
  SetStructureReopener([&](const VString& structure, const VString& data) {
    reopened = {structure.ToUTF8(), data.ToUTF8()};
  });
  QzDialogAnswer cancel;
  cancel.cancelled = true;
  runner.Responder().Push(cancel);
  const size_t before = runner.Responder().GetRequests().size();
  CreateStructureOpener(database);
  ASSERT_EQ(runner.Responder().GetRequests().size(), before + 1);
  const QzDialogRequest& asked = runner.Responder().GetRequests().back();
  EXPECT_EQ(asked.form, "file_dialog");
  EXPECT_EQ(asked.Text("name").ToUTF8(), database->GetDataFilePath().stem().string() + "_opener.QZD");
  EXPECT_TRUE(reopened.empty());
  QzDialogAnswer chosen;
  chosen.hit = "ok";
  chosen.values.emplace_back("path", VString((folder / "Mine.QZD").string().c_str()));
  runner.Responder().Push(chosen);
  runner.Responder().PushHit("bOK");
  CreateStructureOpener(database);
  EXPECT_TRUE(std::filesystem::exists(folder / "Mine.QZB"));
  EXPECT_EQ(reopened, (std::vector<std::string>{(folder / "Mine.QZB").string(), database->GetDataFile().ToUTF8()}));
  SetStructureReopener(nullptr);
}
