#pragma once
// The pseudo-resources of a database: its containers, searched in order, the main one (the
// structure's) first. Writes go to the main container.
#include <string>
#include <vector>

#include "resources/CPseudoResContainer.h"

class CPseudoResManager : public nexa::VObject {
 public:
  CPseudoResManager();
  ~CPseudoResManager() override;

  // The resource container of a structure opened by the engine (retained for the caller).
  static nexa::VRefPtr<CPseudoResContainer> OpenDBQz(const nexa::VString& structurePath, nexa::CDBQzBase* base,
                                                     bool readOnly);

  void AddContainer(CPseudoResContainer* container);
  void SetMainContainer(CPseudoResContainer* container);  // added first when new
  CPseudoResContainer* GetMainContainer() const;
  const std::vector<nexa::VRefPtr<CPseudoResContainer>>& GetContainers() const { return fContainers; }
  // Closes and forgets every container.
  void CloseAll(bool closeFlag);

  // The first container's resource of that type and id; outError kResErr_NotFound when none has it.
  bool GetResource(nexa::OsType type, nexa::sLONG id, std::vector<nexa::uBYTE>& out, nexa::sWORD* outError = nullptr,
                   nexa::VString* outName = nullptr) const;
  nexa::sWORD WriteResource(nexa::OsType type, nexa::sLONG id, const void* data, size_t size,
                            const nexa::VString* name = nullptr);
  nexa::sWORD RemoveResource(nexa::OsType type, nexa::sLONG id);
  nexa::sWORD SetResourceName(nexa::OsType type, nexa::sLONG id, const nexa::VString& name);
  // -3 when none holds it; otherwise the stamp in the first container that holds it, and that
  // container when asked. Kept in memory by the containers: no file access.
  nexa::sLONG8 GetResourceStamp(nexa::OsType type, nexa::sLONG id,
                                const CPseudoResContainer** outContainer = nullptr) const;

 private:
  std::vector<nexa::VRefPtr<CPseudoResContainer>> fContainers;
};
