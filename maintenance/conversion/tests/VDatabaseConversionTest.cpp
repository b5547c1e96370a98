#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "app/base/VQzDialogResponder.h"
#include "database/VDatabaseStartupParameters.h"
#include "design/VLayoutDocument.h"
#include "database/tests/OpenTestSupport.h"
#include "legacy/compat/VSwapMgr.h"
#include "lists/VEnumManager.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"
#include "maintenance/VBackupSettings.h"
#include "maintenance/conversion/VDatabaseConversion.h"
#include "maintenance/conversion/tests/PreviousFormList.h"
#include "maintenance/conversion/wizard/VLegacyStructureConversion.h"
#include "maintenance/legacydata/LegacyDataImport.h"
#include "maintenance/legacydata/tests/LegacyDataBuilder.h"
#include "platform/fundus/VProgressIndicator.h"
#include "design/formwizard/AButtonFamily.h"
#include "design/formwizard/AFGSampleManager.h"
#include "design/formwizard/AStyleSet.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzTable.h"
#include "resources/QzResourceTypes.h"
#include "resources/VLegacyResourceFile.h"
#include "security/VSecurityLegacy.h"
#include "security/VSecurityManager.h"

namespace {

using namespace nexa;
namespace fs = std::filesystem;
using Bytes = std::vector<uBYTE>;

void Put16(Bytes& b, size_t at, sLONG v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = uBYTE(v >> 8);
  b[at + 1] = uBYTE(v);
}

// A structure of the previous format on disk: two tables (Orders: id, Lines (a subtable of qty),
// Customers: id), naming its data file "Data.dat" in 'DTPT'.
struct OldFile {
  sLONG size = 120;
  uBYTE major = 15;
  sWORD signature = 4444;
  bool modq = false;
  std::function<void(VLegacyResourceFile&, Bytes& main)> more;
  sWORD ordersTrigger = 0, ordersForms = 0;  // the code id of Orders' trigger, its 'TFQZ' id
  bool photos = false;                        // Customers with a picture field
  void Write(const fs::path& path) const {
    auto file = VRefPtr<VLegacyResourceFile>::Adopt(new VLegacyResourceFile);
    file->SetReadOnly(false);
    Bytes main(size_t(size), 0);
    Put16(main, 0, 2);
    main[4] = major;
    main[5] = 16;
    Put16(main, 10, signature);
    Put16(main, 64 + 14, 130);
    Put16(main, 64 + 28, 131);
    main.resize(size_t(size));
    if (more) more(*file, main);
    file->AddResource(MakeOsType('P', 'R', 'Q', 'Z'), 0, VString(), main.data(), main.size());
    Bytes names(64, 0);
    names[0] = 6;
    std::memcpy(&names[1], "Orders", 6);
    names[32] = 9;
    std::memcpy(&names[33], "Customers", 9);
    file->AddResource(MakeOsType('W', 'N', 'Q', 'Z'), 0, VString(), names.data(), names.size());
    auto definition = [](std::vector<std::tuple<std::string, uBYTE, sLONG>> fields) {
      Bytes def(30 + 66 * fields.size(), 0);
      Put16(def, 0, sLONG(fields.size()));
      for (size_t j = 0; j < fields.size(); ++j) {
        const auto& [name, type, subtable] = fields[j];
        def[30 + 66 * j] = uBYTE(name.size());
        std::memcpy(&def[30 + 66 * j + 1], name.data(), name.size());
        def[30 + 66 * j + 32] = type;
        Put16(def, 30 + 66 * j + 48, type == 7 ? subtable : 0);
      }
      return def;
    };
    const OsType table = MakeOsType('F', 'I', 'Q', 'Z');
    Bytes orders = definition({{"id", 9, 0}, {"Lines", 7, 200}});
    const Bytes customers = photos ? definition({{"id", 9, 0}, {"photo", 3, 0}}) : definition({{"id", 9, 0}}),
                lines = definition({{"qty", 8, 0}});
    Put16(orders, 2, ordersTrigger);
    Put16(orders, 4, ordersForms);
    file->AddResource(table, 130, VString(), orders.data(), orders.size());
    file->AddResource(table, 131, VString(), customers.data(), customers.size());
    file->AddResource(table, 200, VString(), lines.data(), lines.size());
    Bytes where;
    for (char c : std::string("Data.dat")) where.insert(where.end(), {0, uBYTE(c)});
    where.insert(where.end(), {0, 0});
    file->AddResource(MakeOsType('D', 'T', 'P', 'T'), -1, VString(), where.data(), where.size());
    if (modq) file->AddResource(MakeOsType('M', 'O', 'D', 'Q'), 1, VString(), "x", 1);
    const Bytes bytes = file->Flatten();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
};

// Converts the old structure into the folder that receives the previous files: the new file, or
// nothing when the structure is not convertible or the conversion failed.
std::string ConvertOldStructure(const fs::path& old, const std::string& working) {
  VRefPtr<VLegacyResourceFile> structure;
  sLONG major = 0, minor = 0;
  if (VLegacyResourceFile::Open(old.string(), structure) != 0 || !CheckConvertibleStructure(*structure, &major, &minor))
    return {};
  structure = nullptr;
  fs::create_directories(working);
  std::string converted;
  return ConvertDatabaseFile(major, minor, old.string(), working, converted) ? converted : std::string();
}

TEST(LegacyConversion, ACancelledWizardConvertsNothing) {
  VQzScriptedDialogResponder responder;
  QzDialogAnswer cancel;
  cancel.cancelled = true;
  responder.Push(cancel);
  StDialogResponderInstaller install(&responder);
  open_test::TempDir dir;
  const fs::path old = fs::path(dir.Path()) / "Shop.4DB";
  OldFile().Write(old);
  VRefPtr<VDatabaseStartupParameters> parameters = VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
  EXPECT_FALSE(ConvertStructureWithData(old.string(), *parameters));
  EXPECT_TRUE(fs::exists(old));
  EXPECT_FALSE(fs::exists(fs::path(dir.Path()) / "Shop.QZB"));
  EXPECT_FALSE(fs::exists(fs::path(dir.Path()) / "Previous version"));
}

TEST(LegacyConversion, OnlyConvertibleStructuresAreTaken) {
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller install(&responder);
  open_test::TempDir dir;
  struct Case {
    const char* name;
    OldFile file;
    bool convertible;
  } cases[] = {
      {"77 bytes", {77, 15, 4444, false, {}}, false},
      {"no signature", {120, 15, 4443, false, {}}, false},
      {"version 9", {120, 9, 4444, false, {}}, false},
      {"module resources", {120, 15, 4444, true, {}}, false},
      {"version 15", {120, 15, 4444, false, {}}, true},
  };
  for (const Case& c : cases) {
    const fs::path path = fs::path(dir.Path()) / (std::string(c.name) + ".4DB");
    c.file.Write(path);
    VRefPtr<VLegacyResourceFile> file;
    ASSERT_EQ(VLegacyResourceFile::Open(path.string(), file), 0) << c.name;
    sLONG major = 0, minor = 0;
    EXPECT_EQ(CheckConvertibleStructure(*file, &major, &minor), c.convertible) << c.name;
    if (c.convertible) {
      EXPECT_EQ(major, 15);
      EXPECT_EQ(minor, 16);
    }
  }
}

TEST(LegacyConversion, WorkingFoldersNeverReuseAName) {
  open_test::TempDir dir;
  std::string folder = dir.File("Previous version");
  fs::create_directories(folder);
  fs::create_directories(folder + " 1");
  MakeUniqueFolder(folder);
  EXPECT_EQ(folder, dir.File("Previous version 2"));
  EXPECT_TRUE(fs::is_directory(folder));
  // Named with a final separator, as a folder's parent path is, the folder is the same one.
  folder = dir.File("Previous version") + "/";
  EXPECT_TRUE(MakeUniqueFolder(folder));
  EXPECT_EQ(folder, dir.File("Previous version 3"));
  // In the way of a folder: a file of that name is passed over; a folder that cannot be made says why.
  std::ofstream(dir.File("Leftover")) << "x";
  folder = dir.File("Leftover");
  EXPECT_TRUE(MakeUniqueFolder(folder));
  EXPECT_EQ(folder, dir.File("Leftover 1"));
  folder = dir.File("Leftover") + "/inside";
  std::string why;
  EXPECT_FALSE(MakeUniqueFolder(folder, &why));
  EXPECT_FALSE(why.empty());
}

// The structure converted beside its previous files, which move into the working folder, and the
// first open of the new structure imports the records of the legacy data file; a second open
// converts nothing.
TEST(LegacyConversion, AStructureAndItsDataFileBecomeADatabaseOfTheCurrentFormat) {
  ASSERT_EQ(LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt"), 0);
  InstallLegacyDataServices();
  open_test::TempDir dir;
  const fs::path old = fs::path(dir.Path()) / "Shop.4DB";
  OldFile().Write(old);
  legacytest::File data;
  data.little = false;
  data.segments = 2;
  legacytest::Table orders, customers;
  orders.lastSequence = 12;
  for (int i = 1; i <= 6; ++i) {
    legacytest::Record r;
    legacytest::Body line;
    line.fields = {legacytest::Integer(int16_t(i))};
    r.body.fields = {legacytest::Long(i), legacytest::Subtable()};
    r.body.lists = {{line, line}};
    orders.slots.push_back(r);
  }
  legacytest::Record customer;
  customer.body.fields = {legacytest::Long(77)};
  customers.slots = {customer};
  data.tables = {orders, customers};
  legacytest::Write(data, dir.Path());

  VRefPtr<VDatabaseStartupParameters> parameters = VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
  // The wizard, answered: it saw the data file and both its files.
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller install(&responder);
  ASSERT_TRUE(ConvertStructureWithData(old.string(), *parameters));
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(responder.GetRequests()[0].form, "DTC_Wizard");
  EXPECT_NE(responder.GetRequests()[0].Text("DTC_C_SegmentsList").ToUTF8().find("Data.dat_2.seg"), std::string::npos);
  EXPECT_EQ(parameters->fDataFile.ToUTF8(), (fs::path(dir.Path()) / "Data.dat").string());
  const fs::path working = fs::path(dir.Path()) / "Previous version";
  EXPECT_EQ(parameters->fStructureFile.ToUTF8(), (fs::path(dir.Path()) / "Shop.QZB").string());
  EXPECT_TRUE(fs::exists(working / "Shop.4DB"));
  EXPECT_TRUE(fs::exists(working / "Data.dat"));
  EXPECT_TRUE(fs::exists(working / legacytest::SegmentName("Data.dat", 2)));
  EXPECT_FALSE(fs::exists(old));
  EXPECT_TRUE(fs::exists(fs::path(dir.Path()) / "catalog.xml"));
  std::vector<VString> listed;
  parameters->CopyLegacyDataFiles(listed);
  ASSERT_EQ(listed.size(), 2u);

  {
    open_test::StHostDatabase host(parameters.Get());
    ASSERT_TRUE(host.database);
    CDBQzBase* base = host->GetEngineDatabase();
    VRefPtr<CDBQzContext> engine = CDBQzManager::RetainManager()->NewContext();
    VRefPtr<CDBQzBaseContext> context = engine->RetainBaseContext(base);
    ASSERT_EQ(base->CountTables(), 3);
    EXPECT_EQ(base->RetainTable(3)->GetName().ToUTF8(), "Orders_Lines");
    EXPECT_EQ(base->RetainTable(1)->CountRecords(context.Get()), 6);
    EXPECT_EQ(base->RetainTable(2)->CountRecords(context.Get()), 1);
    EXPECT_EQ(base->RetainTable(3)->CountRecords(context.Get()), 12);
    EXPECT_EQ(base->RetainTable(1)->PeekNextSequenceNumber(), 13);
    // The old settings, defaults where the old structure had none.
    EXPECT_EQ(host->GetPreferences()->GetLongPref("database/cache", "size_maximum", 0), 100);
  }
  // Opened again, the database is what the first open left.
  auto again = open_test::Parameters(parameters->fStructureFile.ToUTF8(), parameters->fDataFile.ToUTF8(), false);
  open_test::StHostDatabase host(again.Get());
  ASSERT_TRUE(host.database);
  VRefPtr<CDBQzContext> engine = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> context = engine->RetainBaseContext(host->GetEngineDatabase());
  EXPECT_EQ(host->GetEngineDatabase()->RetainTable(1)->CountRecords(context.Get()), 6);
}

// Users and groups of the previous layout, as stored: big-endian, the passwords scrambled with
// one key and the whole block with the other.
struct OldUsers {
  Bytes bytes;
  void Word(sLONG v) { bytes.insert(bytes.end(), {uBYTE(v >> 8), uBYTE(v)}); }
  void Text(const std::string& text, size_t capacity, const uBYTE* key = nullptr) {
    Bytes field(capacity, 0);
    field[0] = uBYTE(text.size());
    std::copy(text.begin(), text.end(), field.begin() + 1);
    if (key) ApplyLegacyKey(key, field.data(), field.size());
    bytes.insert(bytes.end(), field.begin(), field.end());
  }
  OldUsers(std::vector<std::pair<std::string, std::string>> users, std::vector<std::string> groups) {
    Word(0xA0A0), Word(sLONG(users.size())), Word(sLONG(groups.size()));
    for (const auto& [name, password] : users) {
      Word(0), Word(0);
      Text(name, 32);
      Text(password, 16, LegacyPasswordKey());
      Text("", 32);
      bytes.insert(bytes.end(), 16, 0);
      Word(1), Word(1), Word(1), Word(2001), Word(0), Word(0);
    }
    for (const std::string& name : groups) {
      Word(0);
      Text(name, 32);
      Word(0), Word(1);
    }
    ApplyLegacyKey(LegacyBlockKey(), bytes.data(), bytes.size());
  }
};

// The old structure's own resources go into the new store: its users and groups, the access of
// its web and SQL servers by group, its design group, strings and pictures, and a main record of
// the current layout for its tables and subtables.
TEST(LegacyConversion, UsersGroupsAndResourcesComeAlong) {
  ASSERT_EQ(LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt"), 0);
  open_test::TempDir dir;
  const fs::path old = fs::path(dir.Path()) / "Shop.4DB";
  OldFile file;
  file.more = [](VLegacyResourceFile& f, Bytes& main) {
    main[48 + 3] = 3;  // the design group: the third of part 0
    // The flag word at 2: bit 9 in its high-order byte, bits 7 and 5 in its low-order byte.
    main[2] = 0x02, main[3] = 0xA0;
    main[64 + 14 + 11] = 9, main[64 + 28 + 11] = 4;
    // Earlier versions of the record, kept in the old layout: one whole, one cut short.
    const OsType parameters = MakeOsType('P', 'R', 'Q', 'Z');
    f.AddResource(parameters, 1, VString(), main.data(), main.size());
    f.AddResource(parameters, 2, VString(), main.data(), 80);
    const OldUsers users({{"Designer", ""}, {"Administrator", ""}, {"Ann", "secret"}}, {"Sales", "Stock", "Office", "Web"});
    f.AddResource(kResType_SecurityPart, 0, VString(), users.bytes.data(), users.bytes.size());
    const OsType grac = MakeOsType('g', 'r', 'a', 'c');
    const Bytes web{0, 0, 0, 2}, readOnly{0, 0, 0, 5}, readWrite{0xFF, 0xFF, 0xFF, 0xFE}, full{0, 0, 0, 4};
    f.AddResource(grac, 3000, VString(), web.data(), web.size());
    f.AddResource(grac, 3002, VString(), readOnly.data(), readOnly.size());
    f.AddResource(grac, 3003, VString(), readWrite.data(), readWrite.size());
    f.AddResource(grac, 3004, VString(), full.data(), full.size());
    const Bytes set{0, 0, 0, 12}, strings{0, 1, 5, 'H', 'e', 'l', 'l', 'o'}, picture(40, 7);
    f.AddResource(MakeOsType('c', 's', 'e', 't'), -1, VString(), set.data(), set.size());
    f.AddResource(kResType_StringList, 20, VString("Greetings"), strings.data(), strings.size());
    f.AddResource(MakeOsType('P', 'I', 'C', 'T'), 300, VString(), picture.data(), picture.size());
  };
  file.ordersTrigger = 17, file.ordersForms = 140;
  file.Write(old);
  const std::string converted = ConvertOldStructure(old, dir.File("Previous version"));
  ASSERT_FALSE(converted.empty());

  const Bytes main = open_test::ReadResource(converted, kResType_Parameters, 0);
  ASSERT_EQ(main.size(), 94u + 24 * 3);  // two tables and a subtable
  auto machine = [&](size_t at) {
    sLONG v = 0;
    std::memcpy(&v, &main[at], 4);
    return v;
  };
  EXPECT_EQ(machine(4), 20);
  EXPECT_EQ(main[2], 3);
  EXPECT_EQ((Bytes{main[64], main[65], main[66], main[67], main[68]}), (Bytes{0, 0, 1, 0, 1}));
  // Earlier versions of the old record are not taken for ones of the new layout.
  EXPECT_TRUE(open_test::ReadResource(converted, kResType_Parameters, 1).empty());
  EXPECT_TRUE(open_test::ReadResource(converted, kResType_Parameters, 2).empty());
  EXPECT_EQ(machine(94 + 12), 9);
  EXPECT_EQ(machine(94 + 24 + 12), 4);
  // The table's trigger and its form list stay the table's.
  EXPECT_EQ(machine(94 + 16), 17);
  EXPECT_EQ(machine(94 + 20), 140);
  EXPECT_EQ(machine(94 + 24 + 20), 0);
  EXPECT_EQ(open_test::ReadResource(converted, MakeOsType('c', 's', 'e', 't'), -1), (Bytes{0xF6, 0x03, 0, 0}));
  // A type without a swapping rule stays as stored.
  EXPECT_EQ(open_test::ReadResource(converted, kResType_StringList, 20), (Bytes{0, 1, 5, 'H', 'e', 'l', 'l', 'o'}));
  EXPECT_EQ(open_test::ReadResource(converted, MakeOsType('P', 'I', 'C', 'T'), 300).size(), 40u);
  EXPECT_TRUE(open_test::ReadResource(converted, MakeOsType('g', 'r', 'a', 'c'), 3000).empty());

  auto parameters = open_test::Parameters(converted, dir.File("Shop.QZD"), true);
  open_test::StHostDatabase host(parameters.Get());
  ASSERT_TRUE(host.database);
  VSecurityManager* security = host->GetSecurityManager();
  ASSERT_TRUE(security);
  sLONG status = -1;
  EXPECT_EQ(security->FindUserByNameAndPassword(VString("Ann"), VString("secret"), &status), 3);
  EXPECT_EQ(security->GetGroupIDByName(VString("Office")), 15003);
  // Group numbers of the previous format: 3 is the third group of part 0, -2 and 5 (past the
  // four of part 0) name the second group of part 1.
  EXPECT_EQ(host->GetPreferences()->GetLongPref("interface/developper", "design_acces", 0), 15003);
  const VString webName("WEB");
  EXPECT_EQ(security->GetAccessGranterGroup(3000, &webName), 15002);
  sLONG readOnlyGroup = 0, readWriteGroup = 0, fullGroup = 0;
  ASSERT_EQ(security->GetSchemaGranterGroups(1, &readOnlyGroup, &readWriteGroup, &fullGroup), 0);
  EXPECT_EQ(readOnlyGroup, -15002);
  EXPECT_EQ(readWriteGroup, -15002);
  EXPECT_EQ(fullGroup, 15004);
  // The old schema access went to the default schema, not to access granters of its own.
  EXPECT_EQ(security->GetAccessGranterGroup(3002, nullptr), 0);
}

// The choice list directory of the previous format, a big-endian table, is read through its
// swapping rule during the copy: the converted database names its lists.
TEST(LegacyConversion, TheChoiceListsKeepTheirNames) {
  ASSERT_EQ(LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt"), 0);
  InstallLegacyResourceConverters();
  open_test::TempDir dir;
  const fs::path old = fs::path(dir.Path()) / "Shop.4DB";
  OldFile file;
  file.more = [](VLegacyResourceFile& f, Bytes&) {
    Bytes directory;
    Put16(directory, 0, 2);
    directory.resize(6, 0xEE);
    for (const auto& [name, id] : {std::pair<std::string, sLONG>{"Colors", 5}, {"Sizes", 300}}) {
      const size_t at = directory.size();
      directory.resize(at + 32, 0);
      directory[at] = uBYTE(name.size());
      std::memcpy(&directory[at + 1], name.data(), name.size());
      Put16(directory, at + 32, id);
    }
    f.AddResource(MakeOsType('L', 'E', 'Q', 'Z'), 0, VString(), directory.data(), directory.size());
  };
  file.Write(old);
  const std::string converted = ConvertOldStructure(old, dir.File("Previous version"));
  ASSERT_FALSE(converted.empty());
  // The directory as the new structure keeps it: the value bag its manager loads.
  const Bytes stored = open_test::ReadResource(converted, MakeOsType('L', 'E', 'Q', 'Z'), 0);
  VConstPtrStream stream(stored.data(), stored.size());
  VValueBag bag;
  ASSERT_EQ(stream.OpenReading(), VE_OK);
  ASSERT_EQ(bag.ReadFromStream(&stream), VE_OK);
  auto lists = std::make_unique<VEnumManager_resource>(nullptr);
  lists->LoadDirectoryFromBag(bag);
  VString name;
  ASSERT_TRUE(lists->GetEnumName(300, name));
  EXPECT_EQ(name.ToUTF8(), "Sizes");
  ASSERT_TRUE(lists->GetEnumName(5, name));
  EXPECT_EQ(name.ToUTF8(), "Colors");
  sLONG id = 0;
  EXPECT_TRUE(lists->FindIdByName(VString("Sizes"), &id));
  EXPECT_EQ(id, 300);
}

// The resource files of the previous format beside a converted structure join what its backup
// saves, the entries already listed kept as they are.
TEST(LegacyConversion, TheBackupIncludesTheResourceFilesBesideTheStructure) {
  struct Case {
    const char* what;
    const char* settingsName;  // none: no settings file
    std::vector<std::string> besides, listed, expected;
  } cases[] = {
      {"one resource file", "Backup.XML", {"Sales.rsr"}, {}, {"./Sales.rsr"}},
      {"both, listed already", "Backup.xml", {"Sales.qzr", "Sales.rsr"}, {"./Sales.rsr"},
       {"./Sales.rsr", "./Sales.qzr", "./Sales.rsr"}},
      {"another case of the name", "backup.xml", {"Sales.rsr"}, {"Notes.txt"}, {"Notes.txt", "./Sales.rsr"}},
      {"none beside", "Backup.XML", {}, {"Notes.txt"}, {"Notes.txt"}},
      {"no settings file", nullptr, {"Sales.rsr"}, {}, {}},
  };
  for (const Case& c : cases) {
    open_test::TempDir dir;
    const fs::path folder(dir.Path()), settingsFolder = folder / "Preferences" / "Backup";
    fs::create_directories(settingsFolder);
    for (const std::string& name : c.besides) std::ofstream(folder / name) << "x";
    const std::string structure = (folder / "Sales.QZB").string();
    if (c.settingsName) {
      VBackupSettings settings;
      settings.SetDefaults(folder.string());
      settings.attachments = c.listed;
      ASSERT_EQ(SaveBackupSettingsFile((settingsFolder / c.settingsName).string(), dir.File("Sales.QZD"), settings), VE_OK);
    }
    auto parameters = open_test::Parameters(structure, dir.File("Sales.QZD"), false);
    EXPECT_TRUE(ConvertBackupSettings(*parameters)) << c.what;
    if (!c.settingsName) {
      EXPECT_TRUE(fs::is_empty(settingsFolder)) << c.what;
      continue;
    }
    VBackupSettings read;
    ASSERT_EQ(LoadBackupSettingsFile((settingsFolder / c.settingsName).string(), structure, dir.File("Sales.QZD"), read), VE_OK);
    EXPECT_EQ(read.attachments, c.expected) << c.what;
  }
}

// Releases before major 15 kept some settings and the group lists in the structure's own resource
// file beside it: they come along.
TEST(LegacyConversion, TheOwnResourceFileOfOlderReleasesGivesItsSettings) {
  ASSERT_EQ(LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt"), 0);
  open_test::TempDir dir;
  const fs::path old = fs::path(dir.Path()) / "Shop.4DB";
  OldFile file;
  file.major = 14;
  file.Write(old);
  auto own = VRefPtr<VLegacyResourceFile>::Adopt(new VLegacyResourceFile);
  own->SetReadOnly(false);
  Bytes custom(80, 0);
  Put16(custom, 6, 13), Put16(custom, 8, 0x0100);  // add a subform: Return with the command key
  Put16(custom, 70, 1);                            // printing shows its progress
  own->AddResource(MakeOsType('C', 'U', 'S', 'T'), 0, VString(), custom.data(), custom.size());
  const Bytes editor{3, 'W', 'e', 'b', 9, 9};
  own->AddResource(MakeOsType('W', 'E', 'D', 'D'), 0, VString(), editor.data(), editor.size());
  Bytes groups;
  Put16(groups, 0, 252), Put16(groups, 2, 1), Put16(groups, 4, 131), Put16(groups, 6, -1);
  own->AddResource(MakeOsType('#', 'G', 'R', 'P'), 1, VString("Sales"), groups.data(), groups.size());
  const Bytes bytes = own->Flatten();
  std::ofstream(fs::path(dir.Path()) / "Shop.rsr", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

  const std::string working = dir.File("Previous version");
  fs::create_directories(working);
  std::string converted;
  ASSERT_TRUE(ConvertDatabaseFile(14, 14, old.string(), working, converted));
  EXPECT_EQ(open_test::ReadResource(converted, MakeOsType('W', 'E', 'D', 'D'), -1), (Bytes{3, 'W', 'e', 'b'}));
  EXPECT_EQ(open_test::ReadResource(converted, MakeOsType('P', 'R', 'P', 'G'), -1), (Bytes{1}));
  EXPECT_EQ(open_test::ReadResource(converted, MakeOsType('w', 's', 'l', 'a'), -101).size(), 4u);
  // The group list of table 2 (resource 131) in the 32-bit form, and an empty list 0 beside it.
  const Bytes list = open_test::ReadResource(converted, MakeOsType('#', 'G', 'R', 'P'), 1);
  ASSERT_EQ(list.size(), 4u + 8 + 4);
  sLONG code = 0, table = 0;
  std::memcpy(&code, &list[4], 4);
  std::memcpy(&table, &list[8], 4);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(table, 2);
  EXPECT_EQ(open_test::ReadResource(converted, MakeOsType('#', 'G', 'R', 'P'), 0).size(), 8u);

  auto parameters = open_test::Parameters(converted, dir.File("Shop.QZD"), true);
  open_test::StHostDatabase host(parameters.Get());
  ASSERT_TRUE(host.database);
  EXPECT_FALSE(host->GetPreferences()->GetBooleanPref("interface/user", "print_progress", true));
  EXPECT_EQ(host->GetPreferences()->GetLongPref("interface/shortcuts/add_subform", "key_code", 0), 13);
  EXPECT_TRUE(host->GetPreferences()->GetBooleanPref("interface/shortcuts/add_subform", "command", false));
}

// A sample the user kept for the form wizard in the previous format, with its own style set:
// after the conversion the wizard lists it, loads it with its buttons and finds its style set.
TEST(LegacyConversion, TheWizardsOwnSamplesOfTheUserComeAlong) {
  ASSERT_EQ(LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt"), 0);
  open_test::TempDir dir;
  const fs::path old = fs::path(dir.Path()) / "Shop.4DB";
  OldFile file;
  file.more = [](VLegacyResourceFile& f, Bytes&) {
    Bytes index;
    Put16(index, 0, 1), Put16(index, 2, 1), Put16(index, 4, -2);
    index.resize(6 + 32, 0);
    index[6] = 7;
    std::memcpy(&index[7], "Invoice", 7);
    f.AddResource(MakeOsType('F', 'G', 'S', '#'), 128, VString(), index.data(), index.size());
    Bytes sample;  // a page screen sample: its words, then a bar of one button
    for (sLONG w : {0, 2, -3, 0x40, 0, 0, 500, 300, 0, 865, 1, 1, 2, 1}) Put16(sample, sample.size(), w);
    sample.resize(sample.size() + 64, 0);
    sample[28] = 2, sample[29] = 'O', sample[30] = 'K';
    f.AddResource(MakeOsType('F', 'G', 'p', 's'), 2, VString("Invoice"), sample.data(), sample.size());
    Bytes styles;  // version 1, two styles
    for (sLONG w : {1, 0, 2, 1, -1, -1, 0, 14, 0, 0, 1, 0, -10}) Put16(styles, styles.size(), w);
    styles.insert(styles.end(), {5, 'T', 'i', 'm', 'e', 's'});
    for (sLONG w : {2, 0, 0, 1, 10, 2, 0, 0, 3, 0}) Put16(styles, styles.size(), w);
    styles.insert(styles.end(), {0, 0});
    f.AddResource(MakeOsType('S', 't', 'y', 'S'), 3, VString(), styles.data(), styles.size());
  };
  file.Write(old);
  const std::string working = dir.File("Previous version");
  fs::create_directories(working);
  std::string converted;
  ASSERT_TRUE(ConvertDatabaseFile(15, 16, old.string(), working, converted));

  auto parameters = open_test::Parameters(converted, dir.File("Shop.QZD"), true);
  open_test::StHostDatabase host(parameters.Get());
  ASSERT_TRUE(host.database);
  auto samples = std::make_unique<AFGSampleManager>();
  VString name;
  bool builtIn = true;
  Bytes record;
  ASSERT_TRUE(samples->LoadSample(1, -2, name, builtIn, record));
  EXPECT_FALSE(builtIn);
  EXPECT_EQ(name.ToUTF8(), "Invoice");
  sWORD words[8] = {};
  std::memcpy(words, record.data(), sizeof words);
  EXPECT_EQ(words[1], 2);
  EXPECT_EQ(words[2], -3);
  EXPECT_EQ(words[4], -2);
  EXPECT_EQ(words[6], 500);
  const std::vector<AButtonLayoutEntry> buttons = GetButtonLayoutEntries(Bytes(record.begin() + 18, record.end()));
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].action, 2);
  EXPECT_EQ(buttons[0].title.ToUTF8(), "OK");
  const std::unique_ptr<AStyleSet> set(LoadStyleSet(words[2]));
  ASSERT_TRUE(set);
  EXPECT_EQ(set->CountStyles(), 2);
}

// A stop asked while the resources are copied: the conversion fails and every file stays.
class StopAtCopy : public VProgressIndicator {
 public:
  std::vector<sLONG8> lengths;

 protected:
  void DoBeginSession() override { lengths.push_back(GetMaximum()); }
  bool DoProgress() override { return GetValue() < 3; }
};

TEST(LegacyConversion, AStopDuringTheCopyLeavesEveryFileAsItWas) {
  ASSERT_EQ(LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt"), 0);
  open_test::TempDir dir;
  const fs::path old = fs::path(dir.Path()) / "Shop.4DB";
  OldFile().Write(old);
  const std::string before = open_test::FileBytes(old.string());
  const std::string working = dir.File("Previous version");
  fs::create_directories(working);
  std::string converted;
  StopAtCopy progress;
  EXPECT_FALSE(ConvertDatabaseFile(15, 16, old.string(), working, converted, std::string(), &progress));
  EXPECT_EQ(open_test::FileBytes(old.string()), before);
  EXPECT_FALSE(fs::exists(fs::path(dir.Path()) / "Shop.QZB"));
  EXPECT_TRUE(fs::is_empty(working));
  // Reading, the catalog, the new base, the copy of the old file's six resources, the closing.
  ASSERT_EQ(progress.lengths.size(), 5u);
  EXPECT_EQ(progress.lengths[3], 6);
  EXPECT_EQ(progress.CountSessions(), 0);
}

// The import command on an open database: the wizard, answered with a legacy data file, brings
// its records and sequence numbers in.
TEST(LegacyConversion, TheImportCommandTakesTheDataFileTheWizardNames) {
  ASSERT_EQ(LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt"), 0);
  open_test::TempDir dir;
  const std::string structure = dir.File("Now.QZB");
  open_test::MakeStructure(structure, 1);
  legacytest::File data;
  legacytest::Table table;
  table.lastSequence = 9;
  for (int i = 0; i < 4; ++i) {
    legacytest::Record r;
    r.body.fields = {legacytest::Long(i)};
    table.slots.push_back(r);
  }
  data.tables = {table};
  const fs::path legacy = legacytest::Write(data, fs::path(dir.Path()) / "old");
  auto parameters = open_test::Parameters(structure, dir.File("Now.QZD"), true);
  open_test::StHostDatabase host(parameters.Get());
  ASSERT_TRUE(host.database);
  VQzScriptedDialogResponder responder;
  QzDialogAnswer answer;
  answer.hit = "DTC_OK";
  answer.values = {{"DTC_Path", VString(legacy.string().c_str())}};
  responder.Push(answer);
  StDialogResponderInstaller install(&responder);
  EXPECT_EQ(ImportLegacyDataCommand(false), VE_OK);
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(responder.GetRequests()[0].form, "DTC_Wizard");
  CDBQzBase* base = host->GetEngineDatabase();
  VRefPtr<CDBQzContext> engine = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> context = engine->RetainBaseContext(base);
  EXPECT_EQ(base->RetainTable(1)->CountRecords(context.Get()), 4);
  EXPECT_EQ(base->RetainTable(1)->PeekNextSequenceNumber(), 10);
}

// The previous-format database of examples/legacyconversion: the structure and a data file of
// 10,000 orders with their lines in two segments, and the figures a reader should find after the
// conversion. Written only when the example's run asks for it.
// The methods and forms of a structure built from sources (examples/legacyconversion/source,
// its tables numbered as the conversion numbers the old ones) as the previous format stored
// them: big-endian method code 'CCQZ', the method list of 44-byte records, the database methods
// as 16-bit ids, chunked forms in the big-endian order and the form lists of 270-byte entries, with a
// form of object records added to Orders' list. Orders' form list id goes into its definition.
void CopyMethodsAndForms(const std::string& built, VLegacyResourceFile& f, OldFile& shop) {
  VRefPtr<CDBQzBase> base = storex_test::OpenBase(built, false);
  ASSERT_TRUE(base);
  auto add = [&](OsType type, sLONG id, const Bytes& data) {
    ASSERT_EQ(f.AddResource(type, sWORD(id), VString(), data.data(), data.size()), 0);
  };
  auto machine = [](const Bytes& b, size_t at) {
    sLONG v = 0;
    if (at + 4 <= b.size()) std::memcpy(&v, &b[at], 4);
    return v;
  };
  Bytes data;
  for (sLONG id : base->GetResourceIDs(kResType_MethodCode)) {
    ASSERT_EQ(base->GetResource(kResType_MethodCode, id, data), VE_OK);
    ASSERT_TRUE(VSwapMgr::SwapTokenBlob(data.data(), sLONG(data.size()), false));
    add(MakeOsType('C', 'C', 'Q', 'Z'), id, data);
  }
  ASSERT_EQ(base->GetResource(kResType_MethodList, 0, data), VE_OK);
  Bytes methods;
  for (size_t at = 8; at + 76 <= data.size(); at += 76) {
    Bytes record(44, 0);
    std::copy(data.begin() + long(at), data.begin() + long(at + 32), record.begin());
    Put16(record, 32, machine(data, at + 32));
    record[34] = data[at + 47] ? 0 : 0x08;  // bit 3: not offered to the web
    Put16(record, 38, machine(data, at + 36));
    Put16(record, 40, machine(data, at + 40));
    methods.insert(methods.end(), record.begin(), record.end());
  }
  add(kResType_MethodList, 0, methods);
  ASSERT_EQ(base->GetResource(kResType_DatabaseMethods, 0, data), VE_OK);
  Bytes kinds;
  for (size_t at = 0; at + 4 <= data.size(); at += 4) Put16(kinds, at / 2, machine(data, at));
  add(kResType_DatabaseMethods, 0, kinds);
  ASSERT_EQ(base->GetResource(kResType_Parameters, 0, data), VE_OK);
  shop.ordersTrigger = sWORD(machine(data, 94 + 16));
  shop.ordersForms = sWORD(machine(data, 94 + 20));
  for (sLONG id : base->GetResourceIDs(kResType_FormList)) {
    ASSERT_EQ(base->GetResource(kResType_FormList, id, data), VE_OK);
    if (id == shop.ordersForms) {
      // Orders gets a second form, "Old", of object records: a text in a frame.
      ASSERT_GE(data.size(), 12u + 282);
      Bytes entry(data.begin() + 12, data.begin() + 12 + 282);
      std::fill(entry.begin(), entry.begin() + 32, 0);
      entry[0] = 3, std::memcpy(&entry[1], "Old", 3);
      Put16(entry, 32, 0), Put16(entry, 34, 900);
      data.insert(data.begin() + 12 + 282 * (data[3] | data[2] << 8), entry.begin(), entry.end());
      ++data[3];
      Bytes layout;
      auto word = [&](sLONG v) { layout.insert(layout.end(), {uBYTE(uWORD(v) >> 8), uBYTE(v)}); };
      layout.insert(layout.end(), {2, 0});
      for (sLONG v : {10, 10, 60, 250, 1, 0}) word(v);
      layout.insert(layout.end(), {1, 0}), layout.insert(layout.end(), 16, 0xFF), word(0), word(0);
      layout.insert(layout.end(), {5, 0});
      for (sLONG v : {20, 20, 40, 200}) word(v);
      layout.insert(layout.end(), 8, 0), layout.insert(layout.end(), {1, 0});
      for (sLONG v : {3, 12, 0, 0, 0, 10}) word(v);
      for (char c : std::string("Old orders")) layout.push_back(uBYTE(c));
      layout.insert(layout.end(), {0, 0});
      add(kResType_Form, 900, layout);
    }
    add(kResType_FormList, id, previous_form_list::FromCurrent(data));
  }
  for (sLONG id : base->GetResourceIDs(kResType_Form)) {
    ASSERT_EQ(base->GetResource(kResType_Form, id, data), VE_OK);
    auto* layout = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
    Bytes stored;
    const bool read = layout->LoadFromBytes(data, -1) == 0 && layout->Save(stored, false, true);
    layout->Release();
    ASSERT_TRUE(read) << "form " << id;
    ASSERT_TRUE(stored.size() >= 4 && std::memcmp(stored.data(), "FORM", 4) == 0);
    add(kResType_Form, id, stored);
  }
  base->Close();
}

TEST(LegacyConversionExample, WritesThePreviousDatabase) {
  const char* target = std::getenv("QZ_LEGACY_EXAMPLE_DIR");
  if (!target) GTEST_SKIP() << "run by examples/legacyconversion";
  const fs::path folder(target);
  fs::create_directories(folder);
  OldFile shop;
  // Its users and groups, a menu bar with one menu, a picture and a string list.
  shop.more = [](VLegacyResourceFile& f, Bytes&) {
    const OldUsers users({{"Designer", ""}, {"Administrator", ""}, {"Clerk", "till"}}, {"Staff"});
    f.AddResource(kResType_SecurityPart, 0, VString(), users.bytes.data(), users.bytes.size());
    Bytes menu(24 + 86, 0);
    menu[1] = 1;
    menu[2] = 6;
    std::memcpy(&menu[3], "Orders", 6);
    menu[24] = 5;
    std::memcpy(&menu[25], "Count", 5);
    menu[24 + 32] = 11;
    std::memcpy(&menu[24 + 33], "CountOrders", 11);
    menu[24 + 64] = 0x01;  // enabled
    f.AddResource(MakeOsType('M', 'E', 'N', 'Q'), 1, VString(), menu.data(), menu.size());
    Bytes bar(18, 0);
    bar[1] = 1, bar[5] = 1, bar[13] = 1;  // one menu (1), its Edit menu of its own
    f.AddResource(MakeOsType('B', 'A', 'Q', 'Z'), 1, VString("Main"), bar.data(), bar.size());
    // Its picture library: the logo, a picture of the previous format (a frame of 32 by 16).
    const Bytes bars{0, 1, 0, 1}, strings{0, 1, 4, 'S', 'h', 'o', 'p'};
    const Bytes picture{0, 14, 0, 0, 0, 0, 0, 16, 0, 32, 0x11, 0x01, 0xFF, 0};
    Bytes library(2 + 34, 0);
    library[1] = 1, library[2] = 4, std::memcpy(&library[3], "Logo", 4), library[2 + 33] = 128;
    f.AddResource(MakeOsType('L', 'I', 'B', 'A'), 0, VString(), bars.data(), bars.size());
    f.AddResource(MakeOsType('P', 'I', 'C', 'T'), 128, VString("Logo"), picture.data(), picture.size());
    f.AddResource(MakeOsType('P', 'I', 'C', '#'), 128, VString(), library.data(), library.size());
    f.AddResource(kResType_StringList, 300, VString(), strings.data(), strings.size());
  };
  if (const char* built = std::getenv("QZ_LEGACY_EXAMPLE_METHODS")) {
    // Its methods and forms are read before the file is written: Orders' definition names its forms.
    auto withUsers = shop.more;
    shop.more = [withUsers, &shop, built](VLegacyResourceFile& f, Bytes& main) {
      withUsers(f, main);
      CopyMethodsAndForms(built, f, shop);
    };
  }
  shop.photos = true;
  shop.Write(folder / "Shop.4DB");
  legacytest::File data;
  data.little = false;
  data.segments = 2;
  legacytest::Table orders, customers;
  orders.lastSequence = 10000;
  long long sum = 0, lines = 0;
  for (int i = 1; i <= 10000; ++i) {
    legacytest::Record r;
    r.body.fields = {legacytest::Long(i * 3), legacytest::Subtable()};
    std::vector<legacytest::Body> list;
    for (int l = 0; l < i % 3; ++l) {
      legacytest::Body line;
      line.fields = {legacytest::Integer(int16_t(l + 1))};
      list.push_back(line);
      ++lines;
    }
    r.body.lists = {list};
    orders.slots.push_back(r);
    sum += i * 3;
  }
  // Every third customer has a picture of the previous format.
  const Bytes picture{0, 14, 0, 0, 0, 0, 0, 16, 0, 32, 0x11, 0x01, 0xFF, 0};
  int photos = 0;
  for (int c = 1; c <= 25; ++c) {
    legacytest::Record r;
    r.body.fields = {legacytest::Long(c), legacytest::Picture(c % 3 == 0 ? picture : Bytes())};
    photos += c % 3 == 0;
    customers.slots.push_back(r);
  }
  data.tables = {orders, customers};
  legacytest::Write(data, folder);
  std::ofstream(folder / "expected.txt") << "orders 10000\nsum " << sum << "\nlines " << lines << "\ncustomers 25\nphotos " << photos << "\npictures 1\noldwidth 250\noldheight 60\n";
}

}  // namespace
