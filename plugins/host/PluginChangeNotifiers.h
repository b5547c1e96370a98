#pragma once
// Change notifiers of plug-in areas: a plug-in asks to hear of changes of a variable, of a
// table's selection or of a field of its current record, each watcher under a cookie of its
// choosing. Each refresh of the area checks them; the cookies of every watcher that saw a change
// reach the plug-in in one area event (QZ_AREA_CHANGES), a cookie once per watcher.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/fundus/VObject.h"

class VDBLanguageContext;
class VDBTableContext;

class PlugInNotifier {
 public:
  PlugInNotifier(int32_t cookie, int32_t process) : fCookie(cookie), fProcess(process) {}
  virtual ~PlugInNotifier() = default;
  PlugInNotifier(const PlugInNotifier&) = delete;
  PlugInNotifier& operator=(const PlugInNotifier&) = delete;

  int32_t GetCookie() const { return fCookie; }
  int32_t GetProcess() const { return fProcess; }
  // Appends the cookie when the watched stamp moved since the last look; `process` is the one
  // the area is refreshed in.
  virtual void CheckForChange(std::vector<int32_t>& changed, int32_t process) = 0;
  // Takes the present state as seen: it is no change at the next check.
  virtual void Refresh(int32_t process) = 0;

 private:
  int32_t fCookie;
  int32_t fProcess;
};

// A process (scope 1) or interprocess (scope 2) variable of the registering language context.
// Looked up in whatever process refreshes the area.
class PlugInVarChangeNotifier : public PlugInNotifier {
 public:
  PlugInVarChangeNotifier(VDBLanguageContext* owner, int32_t cookie, int32_t process, const uint8_t* macName,
                          bool interprocess);
  void CheckForChange(std::vector<int32_t>& changed, int32_t process) override;
  void Refresh(int32_t process) override;

 private:
  bool ReadStamp(uint32_t& out) const;
  VDBLanguageContext* fOwner;
  uint8_t fScope;
  std::array<uint8_t, 32> fName{};
  uint32_t fStamp = 0;
};

// The selection of a table and a field of its current record are the registering process's:
// they are only looked at in that process, so that another process does not take its changes.
class PlugInSelChangeNotifier : public PlugInNotifier {
 public:
  PlugInSelChangeNotifier(int32_t cookie, int32_t process, VDBTableContext* table);
  void CheckForChange(std::vector<int32_t>& changed, int32_t process) override;
  void Refresh(int32_t process) override;

 private:
  nexa::VRefPtr<VDBTableContext> fTable;
  int32_t fStamp;
};

class PlugInFieldChangeNotifier : public PlugInNotifier {
 public:
  PlugInFieldChangeNotifier(int32_t cookie, int32_t process, VDBTableContext* table, int16_t field);
  void CheckForChange(std::vector<int32_t>& changed, int32_t process) override;
  void Refresh(int32_t process) override;

 private:
  nexa::VRefPtr<VDBTableContext> fTable;
  int16_t fField;
  int32_t fStamp;
};

// The notifiers of one area, in registration order. A copy (a duplicated area) keeps the
// plug-in and the list value, none of the notifiers.
class VPlugInNotifierList {
 public:
  VPlugInNotifierList(int32_t listValue, int16_t pluginIndex) : fListValue(listValue), fPluginIndex(pluginIndex) {}
  VPlugInNotifierList(const VPlugInNotifierList& other) : fListValue(other.fListValue), fPluginIndex(other.fPluginIndex) {}
  VPlugInNotifierList& operator=(const VPlugInNotifierList&) = delete;

  void SetListValue(int32_t value) { fListValue = value; }
  int32_t GetListValue() const { return fListValue; }
  int16_t GetPluginIndex() const { return fPluginIndex; }
  void Add(std::unique_ptr<PlugInNotifier> notifier) { fNotifiers.push_back(std::move(notifier)); }
  size_t Count() const { return fNotifiers.size(); }
  void RefreshByCookie(int32_t cookie, int32_t process);
  void RemoveByCookie(int32_t cookie);
  // The cookies of every notifier that saw a change, in order; empty for none.
  std::vector<int32_t> CollectChanges(int32_t process);

 private:
  int32_t fListValue;
  int16_t fPluginIndex;
  std::vector<std::unique_ptr<PlugInNotifier>> fNotifiers;
};
