#include "runtime/StandardFolder.h"

#include <system_error>

#include "platform/win32/KnownFolders.h"

namespace fs = std::filesystem;
using nexa::MakeOsType;
using nexa::OsType;
using nexa::sLONG;

IStandardFolderDatabase::~IStandardFolderDatabase() = default;

namespace {

const IStandardFolderDatabase* gHost = nullptr;
LocalizedFolderNameProvider gNameProvider = nullptr;

constexpr sLONG kFolderNamesList = 10135;

std::string LocalizedFolderName(sLONG index, const char* defaultName) {
  std::string name;
  if (gNameProvider && gNameProvider(kFolderNamesList, index, &name) && !name.empty()) return name;
  return defaultName;
}

fs::path ExecutableFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

fs::path XdgFolder(const char* variable, const char* homeFallback) {
  return win32::GetXdgFolder(variable, homeFallback);
}

fs::path Sub(const fs::path& folder, const std::string& name) {
  if (folder.empty()) return {};
  return name.empty() ? folder : folder / name;
}

// An alias (symbolic link) of the folder's name stands for its target.
fs::path ResolveAlias(const fs::path& folder) {
  std::error_code ec;
  if (folder.empty() || !fs::is_symlink(folder, ec)) return folder;
  fs::path target = fs::read_symlink(folder, ec);
  if (ec) return folder;
  return (target.is_absolute() ? target : folder.parent_path() / target).lexically_normal();
}

fs::path StructureFolder(const IStandardFolderDatabase* database) {
  if (!database) return {};
  fs::path structure = database->GetStructureFilePath();
  return structure.empty() ? fs::path() : structure.parent_path();
}

// The structure's folder, or the host's when the database has no structure file.
fs::path StructureFolderOrHost(const IStandardFolderDatabase* database) {
  fs::path folder = StructureFolder(database);
  return folder.empty() ? StructureFolder(gHost) : folder;
}

bool ConstructFlagSet(const IStandardFolderDatabase* database) {
  return database && database->IsApplicationConstructFlagSet();
}

fs::path BuildFolder(sLONG kind, bool create, const IStandardFolderDatabase* database) {
  auto kindFolder = [&](sLONG k) { return GetStandardFolder(k, create, database); };
  switch (kind) {
    case 0: return GetProcessFolder(MakeOsType('E', 'X', 'E', 'C'));
    case 1: return GetProcessFolder(MakeOsType('B', 'N', 'D', 'L'));
    case 2: {
      if (!database) return {};
      fs::path data = database->GetDataFilePath();
      return data.empty() ? fs::path() : data.parent_path();
    }
    case 3: return database ? StructureFolderOrHost(database) : kindFolder(0);
    case 4: return GetProductSystemFolder(5);
    case 5: {
      if (!database) return {};
      fs::path folder = kindFolder(4);
      const IStandardFolderDatabase* owner = database->GetOwningApplicationDatabase();
      if (owner && owner != database) folder = Sub(folder, owner->GetName());
      return Sub(folder, database->GetName());
    }
    case 6: return GetProductSystemFolder(4);
    case 7: return GetProcessFolder(MakeOsType('Q', 'Z', 'E', 'X'));
    case 8: return GetProcessFolder(MakeOsType('N', 'C', 'M', 'P'));
    case 9: return Sub(kindFolder(34), "Internal Components");
    case 10: return GetProcessFolder(MakeOsType('D', 'T', 'D', 's'));
    case 11: return GetProcessFolder(MakeOsType('X', 'S', 'D', 's'));
    case 12: return GetProcessFolder(MakeOsType('X', 'S', 'L', 's'));
    case 13:
    case 14:
      return Sub(Sub(kindFolder(4), LocalizedFolderName(14, "Favorites")), kind == 13 ? "Remote" : "Local");
    case 16: return Sub(kindFolder(0), "UpgradeQzClient");
    case 17: {
      std::error_code ec;
      fs::path parent = GetProcessFolder(MakeOsType('B', 'N', 'D', 'L')).parent_path();
      if (parent.empty() || !fs::is_directory(parent, ec)) return {};
      return parent / "$TempoQzClient";
    }
    case 18: return Sub(kindFolder(3), LocalizedFolderName(2, "WinQzX"));
    case 19: return Sub(kindFolder(3), LocalizedFolderName(1, "MacQzX"));
    case 20: return Sub(kindFolder(3), "Plugins");
    case 21: return Sub(kindFolder(20), "Cache");
    case 22:
    case 30: {
      fs::path folder;
      if (ConstructFlagSet(database)) {
        folder = Sub(kindFolder(3), LocalizedFolderName(13, "Qz"));
        std::error_code ec;
        if (!folder.empty() && create && !fs::is_directory(folder, ec)) {
          fs::create_directories(folder, ec);
          if (ec) return {};
        }
      } else {
        folder = kindFolder(0);
      }
      return Sub(folder, kind == 22 ? "Plugins" : "Components");
    }
    case 23:
    case 31:
      if (ConstructFlagSet(database)) return Sub(kindFolder(kind == 23 ? 22 : 30), "Cache");
      return Sub(Sub(Sub(kindFolder(5), LocalizedFolderName(13, "QzServer")), kind == 23 ? "Plugins" : "Components"),
                 "Cache");
    case 24: {
      // Without its name there is no extras folder: not the structure's own folder, which holds
      // the structure and the data and is no folder to serve.
      const std::string name = LocalizedFolderName(15, "");
      return name.empty() ? fs::path() : Sub(kindFolder(3), name);
    }
    case 25: return Sub(kindFolder(24), "Cache");
    case 32: return Sub(kindFolder(3), "Components");
    case 33: return Sub(kindFolder(32), "Cache");
    case 34:
    case 38: return GetProcessFolder(MakeOsType('R', 'S', 'R', 'C'));
    case 35: return GetStandardFolder(34, false, database);
    case 36: return kindFolder(40);
    case 37: return GetProcessFolder(MakeOsType('P', 'L', 'S', 'T'));
    case 39: return StructureFolder(database);
    case 40: return database ? Sub(StructureFolderOrHost(database), "Resources") : fs::path();
    case 41: return Sub(kindFolder(40), "Cache");
    case 42: return ResolveAlias(Sub(kindFolder(39), "Preferences"));
    case 43:
      if (!database) return {};
      return database->IsInternalDialogDatabase() ? GetStandardFolder(3, create, gHost) : kindFolder(3);
    case 44: return database ? ResolveAlias(Sub(StructureFolderOrHost(database), "Logs")) : fs::path();
    case 45: return GetProductSystemFolder(9);
    case 46: return Sub(Sub(GetStandardFolder(34, false, database), "php"), "Windows");
    case 47: return GetSystemFolder(7);
    case 48: {
      if (!database) return {};
      fs::path folder = Sub(kindFolder(4), "Qz Window Bounds v14");
      if (database->GetOwningApplicationDatabase() != database) folder = Sub(folder, database->GetName());
      return folder;
    }
    default: return {};
  }
}

}  // namespace

void SetStandardFolderHostDatabase(const IStandardFolderDatabase* host) { gHost = host; }

void SetLocalizedFolderNameProvider(LocalizedFolderNameProvider provider) { gNameProvider = provider; }

fs::path GetProcessFolder(OsType kind) {
  fs::path exe = ExecutableFolder();
  if (exe.empty()) return {};
  switch (kind) {
    case MakeOsType('E', 'X', 'E', 'C'):
    case MakeOsType('B', 'N', 'D', 'L'):
    case MakeOsType('P', 'L', 'S', 'T'): return exe;
    case MakeOsType('R', 'S', 'R', 'C'): return exe / "Resources";
    case MakeOsType('D', 'T', 'D', 's'): return exe / "Resources" / "DTD";
    case MakeOsType('X', 'S', 'D', 's'): return exe / "Resources" / "XSD";
    case MakeOsType('X', 'S', 'L', 's'): return exe / "Resources" / "XSL";
    case MakeOsType('Q', 'Z', 'E', 'X'): return exe / "Extensions";
    case MakeOsType('N', 'C', 'M', 'P'): return exe / "Native Components";
    default: return {};
  }
}

fs::path GetProductSystemFolder(sLONG number) {
  switch (number) {
    case 4:
    case 7: return Sub(XdgFolder("XDG_DATA_HOME", ".local/share"), "Qz");
    case 5: return Sub(XdgFolder("XDG_CONFIG_HOME", ".config"), "Qz");
    case 6: return Sub(XdgFolder("XDG_STATE_HOME", ".local/state"), "Qz");
    case 9: return Sub(XdgFolder("XDG_CACHE_HOME", ".cache"), "Qz");
    default: return {};
  }
}

fs::path GetSystemFolder(sLONG number) {
  return number == 7 ? XdgFolder("XDG_DATA_HOME", ".local/share") : fs::path();
}

fs::path GetStandardFolder(sLONG kind, bool create, const IStandardFolderDatabase* database) {
  fs::path folder = BuildFolder(kind, create, database);
  if (folder.empty()) return {};
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return folder;
  if (!create || kind == 35) return {};
  fs::create_directories(folder, ec);
  return !ec && fs::is_directory(folder, ec) ? folder : fs::path();
}
