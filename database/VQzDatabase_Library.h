#pragma once
// A structure file opened as a library of design objects: its tables, forms, methods, choice
// lists, filters, pictures and tips, without a data file, a language runtime or a user. The
// design tools keep reusable objects in such files.
#include <memory>
#include <vector>

#include "database/VQzDatabase.h"

class VDBQzTableProxy;

class VQzDatabase_Library : public VQzDatabase {
 public:
  explicit VQzDatabase_Library(const nexa::VString& structureFile);

  // Writable when the file can be written (unless readOnly), else read-only; false when the
  // file does not open as a library.
  bool Open(bool readOnly);
  bool IsWritable() const { return fStructureWritable; }

  void GetName(nexa::VString& out, bool withoutExtension = false) const override;
  using VQzDatabase::GetName;
  void GetReferenceName(nexa::VString& out) const override;
  nexa::CDBQzBase* GetEngineDatabase() const override { return fEngine.Get(); }
  nexa::VString GetStructureFile() const override { return fStructureFile; }
  CPseudoResManager* GetPseudoResourceManager() const override { return fResourceManager.get(); }
  bool CreatePreferences() override;
  // A library runs no code and has no user: no language context, every access granted.
  VDBLanguageContext* GetCurrentLanguageContext() override { return nullptr; }
  bool CheckGroupAccess1(nexa::sLONG, nexa::sLONG, nexa::sLONG, nexa::sLONG) const override { return true; }

  VFormList* GetTableFormList(const VDBQzTableProxy* table) const override { return OwnFormListOf(table); }
  nexa::sLONG CountTableProxies() const override { return nexa::sLONG(fProxies.size()); }
  VDBQzTableProxy* GetTableProxy(nexa::sLONG number) const override;

 protected:
  ~VQzDatabase_Library() override;

 private:
  bool InitTableProxies();
  bool InitFormLists();

  nexa::VString fStructureFile;
  std::unique_ptr<CPseudoResManager> fResourceManager;
  nexa::VRefPtr<nexa::CDBQzBase> fEngine;
  std::vector<std::unique_ptr<VDBQzTableProxy>> fProxies;
};

// The library of that structure file, opened (writable when it can be, unless readOnly); null
// when it does not open.
nexa::VRefPtr<VQzDatabase_Library> OpenLibrary(const nexa::VString& structureFile, bool readOnly);
// OpenLibrary (writable when it can be) of a file that passes the structure file check; null
// otherwise.
nexa::VRefPtr<VQzDatabase_Library> OpenLibraryIfValid(const nexa::VString& structureFile);
