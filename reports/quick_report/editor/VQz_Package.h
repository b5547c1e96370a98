#pragma once
// The quick report editor as a built-in plug-in: its package keeps the registry of the report
// areas (each has the reference number methods pass), turns the host's selectors and area
// events into the life of one editor frame per area, and keeps one area current per package.
#include <cstdint>

#include "platform/fundus/VString.h"
#include "plugins/sdk/QzPluginInterface.h"

class CQR_BuilderPlugin;

class VQz_Package {
 public:
  VQz_Package() = default;
  virtual ~VQz_Package() = default;
  VQz_Package(const VQz_Package&) = delete;
  VQz_Package& operator=(const VQz_Package&) = delete;

  virtual bool Init() { return true; }
  virtual void Deinit() {}
  virtual void EnterNested() {}
  virtual void LeaveNested() {}
  virtual void OnSelectorMinus3(void* parameter) { (void)parameter; }
  virtual void OnSelectorMinus4(void* parameter) { (void)parameter; }
  virtual bool AcceptsSelector(int32_t selector) const { return selector == 1; }
  // The area's frame after the event (null when it has none or it went).
  virtual CQR_BuilderPlugin* HandleAreaEvent(int32_t selector, QzAreaEventBlock* block);
  virtual CQR_BuilderPlugin* DispatchToArea(CQR_BuilderPlugin* frame, QzAreaEventBlock* block);
  virtual int32_t GetAreaCode() const { return 0; }

  void HandleSelector(int32_t selector, void* parameter, int32_t* result);
  void HandleControlSelector(int32_t selector, void* parameter);

  int32_t GetNestingDepth() const { return fDepth; }
  CQR_BuilderPlugin* GetCurrentArea() const { return fCurrent; }

  // ---- The registry: program-wide, so that areas made before the plug-in starts (by methods)
  // have their numbers too. Numbers run from 0x70000001 to 0x70000FFF and wrap, skipping those
  // in use; 0 when every one is taken (or for no frame).
  static int32_t RegisterArea(CQR_BuilderPlugin* frame);
  static void RegisterAreaAs(int32_t number, CQR_BuilderPlugin* frame);
  static CQR_BuilderPlugin* FindArea(int32_t number);
  static void UnregisterArea(int32_t number);
  static int32_t CountAreas();

 protected:
  nexa::VString fName;
  int32_t fDepth = 0;
  CQR_BuilderPlugin* fCurrent = nullptr;

 private:
  // Sends the frame one event of its own (activation, deactivation), the block's event kept.
  void SendEvent(CQR_BuilderPlugin* frame, QzAreaEventBlock* block, uint16_t what, int64_t message);
  void DropStaleCurrent();
};

class DAvoziDorazePackage : public VQz_Package {
 public:
  explicit DAvoziDorazePackage(void* parameter) { (void)parameter; }
  void Deinit() override;
  CQR_BuilderPlugin* DispatchToArea(CQR_BuilderPlugin* frame, QzAreaEventBlock* block) override;

  // The editor command method of every area that has none of its own, and its database.
  nexa::VString fCommandMethod, fCommandDatabase;
};

// The program-wide package; null before the plug-in's first initialisation and after its end.
DAvoziDorazePackage* GetQuickReportPackage();

// The entry the host calls with selectors like any loaded plug-in.
void QuickReportPluginEntry(int32_t selector, void* parameter, QzHandle* data, int32_t* result);

// Registers "Qz Quick Report" (resource 14900) as a built-in plug-in of the host; once only.
void InstallQuickReportPlugin();
