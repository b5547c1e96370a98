#include "tools/QzStructureBuilder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "database/DatabaseFileHelpers.h"
#include "database/VParameterResource.h"
#include "database/VQzDatabase.h"
#include "design/VInMemoryDatabase.h"
#include "plugins/host/VQzPluginHost.h"
#include "design/VMethodList.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/tagwork/VPreferences.h"
#include "resources/PseudoResourceFolder.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/QzResourceTypes.h"
#include "security/VPasswordStore.h"
#include "security/VSecurityManager.h"
#include "sql/SQLAdministrator.h"
#include "tools/ChoiceListSources.h"
#include "tools/FormSources.h"
#include "tools/MenuSources.h"
#include "tools/MethodSourceTokens.h"
#include "tools/SourceFileNames.h"
#include "tools/StructureNumbering.h"
#include "tools/StructureSourceCheck.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

constexpr sLONG kTriggerKind = -1;

struct MethodSource {
  fs::path file;
  std::string name;
  sLONG kind = 0;  // database method kind; 0 for a project method, kTriggerKind for a table's trigger
  VString text;
  VRefPtr<VQzTokens> tokens;
  bool publishedWeb = false;  // from the attributes line "//%attributes = {...}"
  bool publishedSoap = false;
  bool publishedWsdl = false;
  bool publishedSql = false;
  bool executedOnServer = false;
  bool shared = false;  // a component's method that the application using it may call
  sLONG restScope = 0;    // "restScope": offered through REST in that scope (1 to 255)
  std::string restTable;  // "restTable": the name of the table it belongs to
};

// The text of an XML attribute with its entities resolved.
std::string XMLAttribute(const std::string& element, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(element, m, std::regex("\\b" + name + "=\"([^\"]*)\""))) return {};
  std::string v = m[1].str(), out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '&') {
      out += v[i];
      continue;
    }
    size_t semi = v.find(';', i);
    std::string entity = semi == std::string::npos ? std::string() : v.substr(i, semi - i + 1);
    const char* text = entity == "&amp;" ? "&" : entity == "&quot;" ? "\"" : entity == "&lt;" ? "<" : entity == "&gt;" ? ">" : entity == "&apos;" ? "'" : nullptr;
    if (!text) {
      out += v[i];
      continue;
    }
    out += text;
    i = semi;
  }
  return out;
}

std::string Where(const fs::path& file, sLONG line) {
  return line > 0 ? file.string() + ":" + std::to_string(line) : file.string();
}

// The text of a method file, UTF-8 with an optional byte order mark, and its attributes line.
bool ReadMethodText(const fs::path& file, MethodSource& method, std::vector<std::string>& problems) {
  std::string bytes;
  if (!ReadSourceBytes(file, bytes)) {
    problems.push_back(file.string() + ": cannot be read");
    return false;
  }
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  if (sLONG bad = FirstBadUTF8Line(bytes)) {
    problems.push_back(Where(file, bad) + ": the text is not UTF-8");
    return false;
  }
  method.text = VString(bytes.c_str());
  if (bytes.rfind("//%attributes = ", 0) == 0) {
    std::string first = bytes.substr(0, bytes.find('\n'));
    method.publishedWeb = std::regex_search(first, std::regex("\"publishedWeb\"\\s*:\\s*true"));
    method.publishedSoap = std::regex_search(first, std::regex("\"publishedSoap\"\\s*:\\s*true"));
    method.publishedWsdl = std::regex_search(first, std::regex("\"publishedWsdl\"\\s*:\\s*true"));
    method.publishedSql = std::regex_search(first, std::regex("\"publishedSql\"\\s*:\\s*true"));
    method.executedOnServer = std::regex_search(first, std::regex("\"executedOnServer\"\\s*:\\s*true"));
    method.shared = std::regex_search(first, std::regex("\"shared\"\\s*:\\s*true"));
    std::smatch m;
    if (std::regex_search(first, m, std::regex("\"restScope\"\\s*:\\s*([0-9]+)"))) {
      method.restScope = m[1].length() <= 3 ? std::stoi(m[1].str()) : 0;
      if (method.restScope < 1 || method.restScope > 255) {
        problems.push_back(Where(file, 1) + ": \"restScope\" is a number from 1 to 255");
        return false;
      }
    }
    if (std::regex_search(first, m, std::regex("\"restTable\"\\s*:\\s*\"([^\"]*)\""))) method.restTable = m[1].str();
    if ((method.restScope != 0) != !method.restTable.empty()) {
      problems.push_back(Where(file, 1) + ": \"restScope\" and \"restTable\" go together");
      return false;
    }
  }
  return true;
}

// The methods of one folder; false when one of them is bad (problems say why).
bool ReadMethods(const fs::path& folder, bool databaseMethods, std::vector<MethodSource>& out,
                 std::vector<std::string>& problems) {
  std::vector<fs::path> files;
  if (!ListSourceFiles(folder, ".txt", files, problems)) return false;
  bool ok = true;
  std::map<std::u16string, fs::path> names;
  for (const fs::path& file : files) {
    MethodSource method;
    method.file = file;
    method.name = file.stem().string();
    VString name(method.name.c_str());
    if (databaseMethods) {
      method.kind = FindDatabaseMethodKind(method.name);
      if (method.kind == 0) {
        problems.push_back(file.string() + ": \"" + method.name + "\" is not the name of a database method");
        ok = false;
        continue;
      }
    } else if (name.IsEmpty() || name.GetLength() > 31) {
      problems.push_back(file.string() + ": a method name has 1 to 31 characters");
      ok = false;
      continue;
    } else {
      std::u16string key = name.ToU16();
      std::transform(key.begin(), key.end(), key.begin(), [](char16_t c) { return c < 128 ? char16_t(std::tolower(c)) : c; });
      if (auto [it, added] = names.emplace(key, file); !added) {
        problems.push_back(file.string() + ": the method name is the name of " + it->second.filename().string());
        ok = false;
        continue;
      }
    }
    if (!ReadMethodText(file, method, problems)) {
      ok = false;
      continue;
    }
    out.push_back(std::move(method));
  }
  return ok;
}

// The triggers of the tables: tables/TABLE/trigger.txt, its table named by the folder.
bool ReadTriggers(const fs::path& folder, std::vector<MethodSource>& out, std::vector<std::string>& problems) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return true;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_directory() && fs::is_regular_file(entry.path() / "trigger.txt", ec))
      files.push_back(entry.path() / "trigger.txt");
  std::sort(files.begin(), files.end());
  bool ok = true;
  for (const fs::path& file : files) {
    MethodSource method;
    method.file = file;
    method.kind = kTriggerKind;
    method.name = file.parent_path().filename().string();
    if (ReadMethodText(file, method, problems))
      out.push_back(std::move(method));
    else
      ok = false;
  }
  return ok;
}

std::vector<uBYTE> LittleEndianLongs(const std::vector<sLONG>& values) {
  std::vector<uBYTE> bytes;
  for (sLONG v : values)
    for (int i = 0; i < 4; ++i) bytes.push_back(uBYTE(uLONG(v) >> (8 * i)));
  return bytes;
}

// The structure as the parser sees it: its tables and fields, and the project methods.
void DescribeStructure(const CDBQzBase& base, const std::vector<MethodSource>& methods, VInMemoryDatabase& out) {
  DescribeTables(base, out);
  for (const MethodSource& method : methods) {
    VInMemoryDatabase::MethodOptions options;
    options.actionURL = method.publishedWeb;
    options.sql = method.publishedSql;
    if (method.kind == 0) out.AddMethod(VString(method.name.c_str()), options);
  }
  // The commands of the plug-ins the program will load, known by name to the parser.
  std::vector<std::string> manifestProblems;
  for (const DescribedPluginCommand& command : DescribeConfiguredPluginCommands(&manifestProblems))
    out.AddPluginCommand(command.pluginID, command.number, command.name, command.parameterKinds);
  for (const std::string& problem : manifestProblems)
    std::cerr << "qzbuild: plug-in manifest " << problem << "; the methods do not know its commands\n";
}

// The methods that the components of the "Components" folder beside the structure share, the
// folder listed as the application lists its own Components folder. A component that cannot be
// read shares nothing.
void DescribeComponentMethods(const fs::path& structureFile, VInMemoryDatabase& out) {
  // The structure is opened interpreted.
  const std::vector<fs::path> files = ListComponentFiles(structureFile.parent_path() / "Components", false);
  for (const fs::path& file : files) {
    VError err = VE_OK;
    VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(file.string(), false, err);
    if (!base) continue;
    auto container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), true));
    std::vector<uBYTE> block;
    if (container->GetResource(kResType_MethodList, 0, block) == 0) {
      std::unique_ptr<VMethodList> methods(VMethodList::FromBlock(block));
      for (sLONG i = 1; methods && i <= methods->CountMethods(); ++i) {
        const uBYTE* record = methods->GetRecordAt(i);
        if (!record[kMethodRecordShared] || record[kMethodRecordTrashed]) continue;
        VString name;
        methods->GetMethodNameById(methods->GetIdAt(i), name);
        VInMemoryDatabase::MethodOptions options;
        options.actionURL = record[kMethodRecordPublishedWeb] != 0;
        options.sql = record[kMethodRecordPublishedSQL] != 0;
        out.AddComponentMethod(name, options);
      }
    }
    container->Close(true);
    base->Close();
  }
}

// The routines the program registers on this database at run time (native-methods.txt: one name
// a line, "//" comments): its forms' methods call them by name as they call project methods.
bool DescribeNativeMethods(const fs::path& sourceFolder, VInMemoryDatabase& out, std::vector<std::string>& problems) {
  const fs::path file = sourceFolder / "native-methods.txt";
  std::error_code ec;
  if (!fs::exists(file, ec)) return true;
  std::string text;
  if (!ReadSourceBytes(file, text)) {
    problems.push_back(file.string() + ": cannot be read");
    return false;
  }
  std::istringstream lines(text);
  std::string line;
  for (sLONG number = 1; std::getline(lines, line); ++number) {
    if (const size_t comment = line.find("//"); comment != std::string::npos) line.erase(comment);
    const size_t first = line.find_first_not_of(" \t\r"), last = line.find_last_not_of(" \t\r");
    if (first == std::string::npos) continue;
    const std::string name = line.substr(first, last - first + 1);
    if (name.size() > 31 || name.find_first_of(" \t();:\"") != std::string::npos) {
      problems.push_back(Where(file, number) + ": \"" + name + "\" is not a method name");
      return false;
    }
    out.AddNativeMethod(VString(name.c_str()));
  }
  return true;
}

// The methods' tokens; false when one of them has lines that are not code.
bool TokeniseMethods(const CDBQzBase& base, std::vector<MethodSource>& methods, VInMemoryDatabase& structure,
                     std::vector<std::string>& problems) {
  DescribeStructure(base, methods, structure);
  bool ok = true;
  for (MethodSource& method : methods) {
    std::vector<MethodSourceError> errors;
    if (!TokeniseMethodSource(method.text, &structure, method.tokens, errors)) {
      for (const MethodSourceError& e : errors) problems.push_back(Where(method.file, e.line) + ": " + e.message);
      ok = false;
    }
  }
  return ok;
}

// The group a schema's access goes to: a group of the structure by name, or everybody or nobody;
// false for a name that is none of these.
bool SchemaAccessGroup(VSecurityManager& security, const std::string& name, sLONG& out) {
  if (name == "<EVERYBODY>") {
    out = 0;
  } else if (name == "<NOBODY>") {
    out = 1;
  } else {
    out = security.GetGroupIDByName(VString(name.c_str()));
    return out != 0;
  }
  return true;
}

// The users, groups and SQL schemas of "users.xml":
//   <user name="..." password="..."/>, a name of an existing user (the Designer, the Administrator)
//     setting its password; passwords are stored as digests only;
//   <group name="..."><member name="..."/>...</group>, a member being a user or a group declared
//     before it;
//   <schema name="..." read_only="GROUP" read_write="GROUP" all="GROUP"><table name="..."/></schema>,
//     a group being a group's name, "<EVERYBODY>" or "<NOBODY>"; an access not given is that of a
//     schema made by SQL (reading and writing for everybody, all access for nobody), and the tables
//     listed belong to the schema. "DEFAULT_SCHEMA", every table's until then, may be given too.
// What the settings give the passwords file: the HTTP Digest realm when the web server takes
// Digest logins (its hashes are kept then only), the SQL Administrator's verifier.
struct PasswordSettings {
  std::string digestRealm;
  std::string sqlAdministrator;
};

// The users' passwords go to the passwords file beside the structure (its passing name while
// the structure has its own), as verifiers: the structure only says which users have one.
bool StoreUsers(CDBQzBase& base, CPseudoResContainer* container, const fs::path& usersFile, const PasswordSettings& passwords,
                const std::string& passwordsFile, std::vector<std::string>& problems) {
  std::error_code ec;
  const bool hasUsers = fs::exists(usersFile, ec);
  if (!hasUsers && passwords.sqlAdministrator.empty()) return true;
  auto security = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(container));
  std::string problem;
  fs::remove(passwordsFile, ec);
  if (!security->AttachPasswordStore(passwordsFile, &problem)) {
    problems.push_back(problem);
    return false;
  }
  security->SetDigestRealm(passwords.digestRealm);
  if (!passwords.sqlAdministrator.empty()) security->GetPasswordStore().SetSQLAdministrator(passwords.sqlAdministrator);
  auto save = [&](bool parts) {
    if ((!parts || security->SaveModifiedParts()) && security->SavePasswordStore(&problem)) return true;
    problems.push_back(problem.empty() ? usersFile.string() + ": the users cannot be stored" : problem);
    return false;
  };
  if (!hasUsers) return save(false);
  std::string xml;
  if (!ReadSourceBytes(usersFile, xml)) {
    problems.push_back(usersFile.string() + ": cannot be read");
    return false;
  }
  security->LoadAll();
  // A new structure's default schema grants what the SQL access settings give by default
  // (reading and writing for everybody, all access for nobody), as a schema made by SQL does.
  constexpr sLONG kDefaultSchema = 1;
  for (sLONG kind = 1; kind <= 3; ++kind) security->SetSchemaGranterGroup(kind, kDefaultSchema, kind == 3 ? 1 : 0);
  const std::string where = usersFile.string() + ": ";
  auto refuse = [&](const std::string& problem) {
    problems.push_back(where + problem);
    return false;
  };
  // Each element with what it holds; comments are no elements.
  std::string text = std::regex_replace(xml, std::regex("<!--[\\s\\S]*?-->"), " ");
  std::regex element("<(user|group|schema)\\b([^>]*?)(/>|>([\\s\\S]*?)</\\1\\s*>)");
  std::regex inner("<(member|table)\\b[^>]*>");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), element); it != std::sregex_iterator(); ++it) {
    const std::string kind = (*it)[1].str(), head = "<" + kind + (*it)[2].str() + ">", body = (*it)[4].str();
    const std::string name = XMLAttribute(head, "name");
    if (name.empty()) return refuse("a " + kind + " without a name");
    const VString vName(name.c_str());
    if (kind == "user") {
      const std::string password = XMLAttribute(head, "password");
      sLONG id = security->FindUserID(1, vName);
      if (id != 0)
        security->SetUserPassword(id, VString(password.c_str()), VString());
      else if (security->GetGroupIDByName(vName) != 0 || security->AddUser(vName, VString(password.c_str()), VString()) == 0)
        return refuse("the user \"" + name + "\" cannot be made");
      continue;
    }
    std::vector<std::string> inside;
    for (auto m = std::sregex_iterator(body.begin(), body.end(), inner); m != std::sregex_iterator(); ++m) {
      if ((*m)[1].str() != (kind == "group" ? "member" : "table"))
        return refuse("a " + kind + " holds no " + (*m)[1].str() + " (\"" + name + "\")");
      const std::string innerName = XMLAttribute(m->str(), "name");
      if (innerName.empty()) return refuse("a " + (*m)[1].str() + " without a name in \"" + name + "\"");
      inside.push_back(innerName);
    }
    if (kind == "group") {
      if (security->GetUserIDByName(vName) != 0) return refuse("\"" + name + "\" is a user's name");
      sLONG id = security->GetGroupIDByName(vName);
      if (id == 0 && (id = security->CreateGroup(false, vName)) == 0) return refuse("the group \"" + name + "\" cannot be made");
      std::vector<sLONG> members;
      for (const std::string& member : inside) {
        const VString vMember(member.c_str());
        sLONG memberID = security->GetUserIDByName(vMember);
        if (memberID == 0) memberID = security->GetGroupIDByName(vMember);
        if (memberID == 0 || memberID == id)
          return refuse("the group \"" + name + "\" names \"" + member + "\", which is no user or group before it");
        members.push_back(memberID);
      }
      if (!security->SetGroupProperties(id, vName, security->GetGroupOwner(id), &members))
        return refuse("the group \"" + name + "\" cannot be stored");
      continue;
    }
    // A schema: found by its name, else made with the first free id.
    sLONG id = security->GetSchemaGranterIDByName(vName);
    if (id == 0) {
      for (id = 2; security->SchemaGranterExistsByID(id); ++id) {}
      if (security->AddSchemaGranter(id, vName) != 0 || security->SetSchemaGranterGroup(1, id, 0) != 0 ||
          security->SetSchemaGranterGroup(2, id, 0) != 0 || security->SetSchemaGranterGroup(3, id, 1) != 0)
        return refuse("the schema \"" + name + "\" cannot be made");
    }
    const struct {
      const char* attribute;
      sLONG kind;
    } accesses[] = {{"read_only", 1}, {"read_write", 2}, {"all", 3}};
    for (const auto& access : accesses) {
      std::smatch given;
      if (!std::regex_search(head, given, std::regex(std::string("\\b") + access.attribute + "=\""))) continue;
      const std::string groupName = XMLAttribute(head, access.attribute);
      sLONG group = 0;
      if (!SchemaAccessGroup(*security, groupName, group))
        return refuse("the schema \"" + name + "\" grants " + access.attribute + " to \"" + groupName +
                      "\", which is no group");
      security->SetSchemaGranterGroup(access.kind, id, group);
    }
    for (const std::string& tableName : inside) {
      const sLONG number = base.FindTable(VString(tableName.c_str()));
      VRefPtr<CDBQzTable> table = number ? base.RetainTable(number) : nullptr;
      if (!table) return refuse("the schema \"" + name + "\" names the table \"" + tableName + "\", which the structure has not");
      VRefPtr<DBQzBag> extra = table->RetainExtraProperties();
      if (!extra) extra = DBQzBag::New();
      extra->SetLong("schema_id", id);
      if (table->SetExtraProperties(extra.Get(), nullptr) != VE_OK)
        return refuse("the table \"" + tableName + "\" cannot be given its schema");
    }
  }
  return save(true);
}

// Stores the methods, the settings and the resources into the new structure.
bool KeepLastDataFile(const std::string& path, const VString& dataFile) {
  VError err = VE_OK;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(path, true, err);
  if (!base) return false;
  VRefPtr<DBQzBag> info = base->RetainStructureInfo();
  bool kept = info != nullptr;
  if (kept) {
    info->SetString("data_file_path", dataFile);
    kept = base->SetStructureInfo(*info) == VE_OK;
  }
  return base->Close() == VE_OK && kept;
}

bool FillStructure(const std::string& path, std::vector<MethodSource>& methods, const fs::path& sourceFolder,
                   const fs::path& settingsFile,
                   const fs::path& resourcesIndex, const fs::path& usersFile, const VString& realm,
                   const RetiredStructureNumbers& retired, const std::string& passwordsFile,
                   std::vector<std::string>& problems) {
  VError err = VE_OK;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(path, true, err);
  // The file is renamed into place once whole, and synced once before that (BuildStructure).
  if (base && (err = base->SetStructureUnsynced()) != VE_OK) {
    base->Close();
    base = nullptr;
  }
  if (!base) {
    problems.push_back(path + ": " + GetDBErrorText(ErrorCode(err)));
    return false;
  }
  if (!KeepRetiredNumbers(*base, retired)) {
    problems.push_back(path + ": the numbers of the removed tables and fields cannot be kept");
    base->Close();
    return false;
  }
  VInMemoryDatabase structure;
  DescribeComponentMethods(fs::path(path), structure);
  if (!DescribeNativeMethods(sourceFolder, structure, problems) || !TokeniseMethods(*base, methods, structure, problems)) {
    base->Close();
    return false;
  }
  auto container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
  bool ok = true;
  PasswordSettings passwords;
  std::vector<uBYTE> listBlock;
  container->GetResource(kResType_MethodList, 0, listBlock);
  std::unique_ptr<VMethodList> list(VMethodList::FromBlock(listBlock.empty() ? VMethodList::NewEmptyBlock() : listBlock));
  std::vector<sLONG> databaseMethods;
  std::map<sLONG, sLONG> triggers;  // table number -> method id
  for (const MethodSource& method : methods) {
    const sLONG triggerTable = method.kind == kTriggerKind ? structure.GetTableNumber(VString(method.name.c_str())) : 0;
    if (method.kind == kTriggerKind && triggerTable == 0) {
      problems.push_back(method.file.string() + ": the structure has no table \"" + method.name + "\"");
      ok = false;
      continue;
    }
    std::vector<uint8_t> code;
    sLONG id = container->UniqueID(kResType_MethodCode);
    if (!method.tokens->Serialize(code) ||
        container->WriteResource(kResType_MethodCode, id, code.data(), code.size()) != 0) {
      problems.push_back(method.file.string() + ": the method's code cannot be stored");
      ok = false;
      continue;
    }
    if (method.kind == 0) {
      list->AddMethod(id, VString(method.name.c_str()), method.shared);
      if (method.publishedWeb) list->SetAvailableThroughActionURL(id, true);
      if (method.publishedSoap) list->SetPublishedAsWebService(id, true, method.publishedWsdl);
      if (method.publishedSql) list->SetAvailableThroughSQL(id, true);
      if (method.executedOnServer) list->SetExecutedOnServer(id, true);
      if (method.restScope != 0) {
        const sLONG table = structure.GetTableNumber(VString(method.restTable.c_str()));
        if (table <= 0) {
          problems.push_back(method.file.string() + ": the REST table \"" + method.restTable + "\" is not a table");
          ok = false;
          continue;
        }
        list->SetRestExposure(id, uBYTE(method.restScope), sWORD(table));
      }
    } else if (method.kind == kTriggerKind) {
      triggers[triggerTable] = id;
    } else {
      if (databaseMethods.size() < size_t(method.kind)) databaseMethods.resize(size_t(method.kind), 0);
      databaseMethods[size_t(method.kind - 1)] = id;
    }
  }
  const std::vector<uBYTE>& block = list->GetBlock();
  if (ok && container->WriteResource(kResType_MethodList, 0, block.data(), block.size()) != 0) ok = false;
  if (ok && !databaseMethods.empty()) {
    std::vector<uBYTE> ids = LittleEndianLongs(databaseMethods);
    ok = container->WriteResource(kResType_DatabaseMethods, 0, ids.data(), ids.size()) == 0;
  }
  // Forms name the lists their objects use: the lists go first.
  if (ok) ok = StoreChoiceListSources(sourceFolder, *container, problems);
  if (ok) ok = StoreFormSources(sourceFolder, *container, structure, problems);
  if (ok) ok = StoreMenuSources(sourceFolder, *container, problems);
  if (ok && !triggers.empty()) {
    // The trigger of a table is found through its entry of the parameter resource.
    std::vector<uBYTE> parameters;
    container->GetResource(kResType_Parameters, 0, parameters);
    if (!HasParameterSignature(parameters)) parameters = MakeDefaultParameterResource();
    GrowParameterResource(parameters, structure.CountTables());
    for (const auto& [table, id] : triggers) SetParameterEntryLong(parameters, table, kEntryTriggerMethod, id);
    ok = container->WriteResource(kResType_Parameters, 0, parameters.data(), parameters.size()) == 0;
    if (!ok) problems.push_back(sourceFolder.string() + ": the triggers cannot be stored");
  }
  std::error_code ec;
  if (ok && fs::exists(settingsFile, ec)) {
    std::string xml;
    auto settings = VRefPtr<VPreferences>::Adopt(new VPreferences);
    if (!ReadSourceBytes(settingsFile, xml) || settings->LoadFromXML(VString(xml.c_str())) != VE_OK) {
      problems.push_back(settingsFile.string() + ": not a settings document (root \"preferences\")");
      ok = false;
    } else {
      const sLONG webPasswords = settings->GetLongPref("web/standalone_server/options/web_passwords", "kind", 0);
      if (webPasswords == 2 || webPasswords == 3) passwords.digestRealm = realm.ToUTF8();
      // The SQL Administrator's digest goes to the passwords file: the settings the structure
      // keeps have none.
      const VString hash = GetSQLAdministratorHash(settings.Get());
      if (!hash.IsEmpty()) {
        passwords.sqlAdministrator = hash.ToUTF8();
        if (!IsSQLPasswordHash(hash)) {
          problems.push_back(settingsFile.string() + ": administrator_password_hash is neither a scram-sha-256 nor a "
                             "pbkdf2-sha256 digest (see MakeSQLPasswordHash)");
          ok = false;
        }
        xml = std::regex_replace(xml, std::regex("\\s*\\badministrator_password_hash\\s*=\\s*(\"[^\"]*\"|'[^']*')"), "");
      }
      container->WriteResource(kResType_Settings, 0, xml.data(), xml.size());
    }
  }
  if (ok && fs::exists(resourcesIndex.parent_path(), ec)) {
    std::string why;
    // The index may hold lists of its own, and a directory that would hide those of choicelists/.
    const StoredChoiceLists lists = KeepStoredChoiceLists(*container);
    if (ImportAllResources(resourcesIndex, *container, &why)) {
      ok = JoinImportedChoiceLists(*container, lists, resourcesIndex, problems);
    } else {
      std::string line;
      for (char c : why) {
        if (c != '\n') {
          line += c;
        } else if (!line.empty()) {
          problems.push_back(line);
          line.clear();
        }
      }
      ok = false;
    }
  }
  if (ok && !StoreUsers(*base, container.Get(), usersFile, passwords, passwordsFile, problems)) ok = false;
  container->Close(true);
  base->Close();
  return ok;
}

void RemoveWithCompanions(const std::string& path) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::remove((path + suffix).c_str());
  std::remove(VPasswordStore::PathBeside(path).c_str());
}

// The file's bytes on the disk, before its rename gives it its name: a crash then leaves the old
// structure or the whole new one.
bool SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

}  // namespace

void DescribeTables(const CDBQzBase& base, VInMemoryDatabase& out) {
  std::function<void(const CDBQzTable&, VInMemoryTable&)> addFields = [&](const CDBQzTable& table, VInMemoryTable& into) {
    for (sLONG n = 1; n <= table.CountFields(); ++n) {
      VRefPtr<CDBQzField> field = table.RetainField(n);
      if (!field) continue;
      bool subtable = field->GetKind() == DB_SUBTABLE;
      VInMemoryTable* sub = into.AddField(n, field->GetName(), subtable);
      VRefPtr<CDBQzTable> subTable = subtable ? base.RetainTable(field->GetSubtableTableNumber()) : nullptr;
      if (sub && subTable) addFields(*subTable, *sub);
    }
  };
  for (sLONG n = 1; n <= base.CountTables(); ++n) {
    VRefPtr<CDBQzTable> table = base.RetainTable(n);
    if (table && !table->IsDeleted()) addFields(*table, *out.AddTable(n, table->GetName()));
  }
}

namespace {

// The line of the table or field a numbering message begins with.
int NumberingLine(const std::string& definitionText, const std::string& message) {
  std::smatch m;
  if (std::regex_search(message, m, std::regex("^the field \"([^\"]*)\" of the table \"([^\"]*)\"")))
    return FindStructureFieldLine(definitionText, m[2].str(), m[1].str());
  if (std::regex_search(message, m, std::regex("^the table \"([^\"]*)\"")))
    return FindStructureElementLine(definitionText, "table", m[1].str());
  return 0;
}

}  // namespace

bool BuildStructure(const std::string& sourceFolder, const std::string& structureFile, std::vector<std::string>& problems,
                    const std::string& earlierStructure) {
  const fs::path source(sourceFolder);
  std::error_code ec;
  if (!fs::is_directory(source, ec)) {
    problems.push_back(sourceFolder + ": not a folder");
    return false;
  }
  const fs::path definitionFile = source / "structure.xml";
  if (!fs::is_regular_file(definitionFile, ec)) {
    problems.push_back(definitionFile.string() + ": missing");
    return false;
  }
  std::string problem;
  VRefPtr<DBQzBag> definition = ReadEngineDefinition(definitionFile.string(), &problem);
  if (!definition) {
    // The XML reader's "line N, column M: ..." as the other sources' "file:N: ...".
    std::smatch m;
    const std::string prefix = definitionFile.string() + ": ";
    const std::string reason = problem.rfind(prefix, 0) == 0 ? problem.substr(prefix.size()) : std::string();
    if (std::regex_match(reason, m, std::regex("line ([0-9]+), column ([0-9]+): ([\\s\\S]*)")))
      problem = definitionFile.string() + ":" + m[1].str() + ": " + m[3].str() + " (column " + m[2].str() + ")";
    problems.push_back(problem);
    return false;
  }
  std::string definitionText;
  if (!ReadSourceBytes(definitionFile, definitionText) ||
      !CheckStructureSource(definitionText, definitionFile.string(), problems))
    return false;
  std::vector<MethodSource> methods;
  bool ok = ReadMethods(source / "methods", false, methods, problems);
  ok = ReadMethods(source / "database-methods", true, methods, problems) && ok;
  ok = ReadTriggers(source / "tables", methods, problems) && ok;
  if (!ok) return false;

  const fs::path target = fs::absolute(structureFile);
  if (!fs::is_directory(target.parent_path(), ec)) {
    problems.push_back(structureFile + ": the folder " + target.parent_path().string() + " does not exist");
    return false;
  }
  // The tables and fields keep the numbers the structure built before gave them.
  RetiredStructureNumbers retired;
  // The data file the structure last opened stays the one an open without a data file takes.
  VString lastDataFile;
  {
    const std::string earlierFile = earlierStructure.empty() ? target.string() : earlierStructure;
    VRefPtr<CDBQzBase> earlier;
    std::vector<std::string> numberingProblems, warnings;
    if (fs::is_regular_file(earlierFile, ec)) {
      VError err = VE_OK;
      earlier = CDBQzManager::RetainManager()->OpenBase(earlierFile, false, err);
      // Numbered by position instead, a field could take another's number: said, and the file
      // kept beside for its numbers.
      if (!earlier) {
        const std::string kept = earlierFile + ".unreadable";
        fs::copy_file(earlierFile, kept, fs::copy_options::overwrite_existing, ec);
        std::cerr << "qzbuild: " << earlierFile << ": warning: the structure built before cannot be read, so its "
                  << "tables and fields are numbered as they stand in structure.xml: a data file made with it may "
                  << "hold its values under other numbers" << (ec ? "" : "; it is kept as " + kept) << "\n";
      }
    }
    const bool numbered = NumberLikeEarlierBuild(*definition, earlier.Get(), retired, numberingProblems, warnings);
    if (earlier) {
      if (VRefPtr<DBQzBag> info = earlier->RetainStructureInfo()) info->GetString("data_file_path", lastDataFile);
      earlier->Close();
    }
    for (const std::string& w : warnings)
      std::cerr << "qzbuild: " << Where(definitionFile, NumberingLine(definitionText, w)) << ": warning: " << w << "\n";
    for (const std::string& p : numberingProblems)
      problems.push_back(Where(definitionFile, NumberingLine(definitionText, p)) + ": " + p);
    if (!numbered) return false;
  }
  const std::string temp = (target.parent_path() / ("." + target.stem().string() + ".building" + target.extension().string())).string();
  RemoveWithCompanions(temp);
  std::vector<std::string> definitionProblems;
  // Nothing opens the file under its passing name: its changes are synced once, at the end.
  if (!CreateStructureFromDefinition(temp, definition.Get(), &definitionProblems, true)) {
    // The engine names the element ("field \"x\": ..."): its line goes with it.
    for (const std::string& p : definitionProblems) {
      std::smatch m;
      int line = 0;
      if (std::regex_search(p, m, std::regex("^(table|field|relation|index) \"([^\"]*)\"")))
        line = FindStructureElementLine(definitionText, m[1].str(), m[2].str());
      problems.push_back(Where(definitionFile, line) + ": " + p);
    }
    RemoveWithCompanions(temp);
    return false;
  }
  // The HTTP Digest realm of the users' passwords is the database's name: the structure file's.
  const std::string passwords = VPasswordStore::PathBeside(temp), finalPasswords = VPasswordStore::PathBeside(target.string());
  if (!FillStructure(temp, methods, source, source / "settings.xml", source / "resources" / "AllResources.xml",
                     source / "users.xml", VString(target.stem().string().c_str()), retired, passwords,
                     problems)) {
    RemoveWithCompanions(temp);
    return false;
  }
  if (!lastDataFile.IsEmpty() && !KeepLastDataFile(temp, lastDataFile)) {
    problems.push_back(target.string() + ": cannot be written");
    RemoveWithCompanions(temp);
    return false;
  }
  // The passwords file first: until the structure follows, the old structure meets the new
  // verifiers, which refuse a password of the old build rather than take one without a check.
  // A build without passwords leaves no file of an earlier one.
  const bool hasPasswords = fs::exists(passwords, ec);
  if (hasPasswords ? std::rename(passwords.c_str(), finalPasswords.c_str()) != 0
                   : (std::remove(finalPasswords.c_str()) != 0 && errno != ENOENT)) {
    problems.push_back(finalPasswords + ": cannot be written");
    RemoveWithCompanions(temp);
    return false;
  }
  if (!SyncFile(temp) || std::rename(temp.c_str(), target.string().c_str()) != 0) {
    problems.push_back(target.string() + ": cannot be written");
    RemoveWithCompanions(temp);
    return false;
  }
  return true;
}
