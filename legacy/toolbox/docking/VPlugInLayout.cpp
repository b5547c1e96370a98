// A plug-in view's commands, shortcuts and bars from its layout package, and the bars' state
// written back into it and into the host's preference file.
#include <cstring>
#include <string>

#include "legacy/toolbox/controls/VControlRecord.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/docking/VAreaHostBridge.h"
#include "legacy/toolbox/docking/VBarItems.h"
#include "legacy/toolbox/docking/VLayoutPackage.h"
#include "legacy/toolbox/docking/VToolBar.h"
#include "legacy/toolbox/docking/VPlugIn.h"
#include "legacy/toolbox/docking/VStatusBar.h"
#include "legacy/toolbox/resources/VMemResFile.h"
#include "legacy/toolbox/resources/VShortcutResources.h"

namespace oldbox {

void WriteLayoutPackageLog(const std::string& line);

namespace {


std::string Narrow(const VString& text) {
  char out[256];
  text.ToCString(out, sizeof out, kCharSetAnsi);
  return out;
}

// The stamp of a package and of the application's profile, when both have one.
bool StampsMatch(VResourceFile& package, VResourceFile* application, sWORD profileID) {
  uLONG stamp = 0, profile = 0;
  return ReadResourceStamp(&package, kTypePackageStamp, 0, stamp) &&
         ReadResourceStamp(application, kTypeProfile, profileID, profile) && stamp == profile;
}

// Replaces the preference file's 'DOCK' of that name by the package's bytes.
void StorePackage(VResourceFile_rw* prefs, const VString& name, VHandle package) {
  VMemoryMgr* memory = VMemoryMgr::Get();
  const sLONG size = memory->GetHandleSize(package);
  const char* bytes = memory->LockHandle(package);
  prefs->AddResource(kTypeLayoutPackage, prefs->GetUniqueID(kTypeLayoutPackage), &name, bytes, size);
  memory->UnlockHandle(package);
  prefs->Flush();
}

}  // namespace

void VPlugIn::LoadCommands(VResourceFile* file, sWORD id) { fCommands.LoadFromResource(file, id); }

void VPlugIn::LoadShortcuts(VResourceFile* file, sWORD id) { oldbox::LoadShortcuts(fShortcuts, file, id); }

void VPlugIn::LoadLayout(const VString& name, VResourceFile* application) {
  const sWORD profileID = sWORD(GetID());
  if (!application) application = GetHostResourceFile();
  VMemoryMgr* memory = VMemoryMgr::Get();
  VHandle package = nullptr;
  VResourceFile_rw* prefs = nullptr;
  if (!IsHosted()) {
    prefs = VAreaHostBridge::OpenPrefsResFile();
    if (prefs) {
      bool copy = false;
      if (VHandle stored = prefs->GetNamedResource(kTypeLayoutPackage, name, &copy)) {
        VHandle candidate = prefs->DetachResource(stored);
        const char* bytes = candidate ? memory->LockHandle(candidate) : nullptr;
        const bool sound = bytes && IsSoundLayoutPackage(bytes, memory->GetHandleSize(candidate));
        if (candidate) memory->UnlockHandle(candidate);
        bool keep = false;
        if (!sound) {
          WriteLayoutPackageLog("layout package \"" + Narrow(name) + "\" does not read: rebuilt from the profile");
        } else {
          VMemResFile file(candidate, false);
          keep = file.IsOpen() && StampsMatch(file, application, profileID);
        }
        if (keep) package = candidate;
        else if (candidate) memory->DisposeHandle(candidate);
      }
    }
    if (!package) {
      package = BuildLayoutPackage(application, name, profileID);
      if (package && prefs) {
        prefs->RemoveNamedResource(kTypeLayoutPackage, name);
        StorePackage(prefs, name, package);
      }
    }
    if (prefs) VAreaHostBridge::ClosePrefsResFile(prefs);
  }
  if (!package) return;
  {
    VMemResFile file(package, false);
    LoadCommands(&file, profileID);
    LoadShortcuts(&file, profileID);
    if (VPainter* painter = GetPainter()) {
      LoadBars(painter, &file, profileID);
      ReleasePainter();
    } else {
      LoadBars(nullptr, &file, profileID);
    }
  }
  if (fLayoutPackage && fLayoutPackage != package) memory->DisposeHandle(fLayoutPackage);
  fLayoutPackage = package;
  Invalidate(1);
}

void VPlugIn::SaveLayout(const VString& name) {
  if (!fLayoutPackage || fNoArea) return;
  const sWORD profileID = sWORD(GetID());
  {
    VMemResFile file(fLayoutPackage, false);
    bool copy = false;
    VHandle dock = file.GetResource(kTypeDockList, profileID, &copy);
    if (!dock) return;
    const sLONG size = file.GetResourceSize(dock);
    if (auto* words = reinterpret_cast<uWORD*>(file.LockResource(dock))) {
      const sLONG slots = size / 2;
      sLONG next = 3;
      for (uBYTE side : {kDockTop, kDockBottom, kDockLeft, kDockRight, kDockFloating})
        for (VToolBar* bar : GetBars(side)) {
          if (slots > 0 && bar->GetResourceID() != sWORD(words[0]) && next < slots) words[next++] = uWORD(bar->GetResourceID());
          bar->SaveToResource(&file);
        }
      file.UnlockResource(dock);
    }
    if (VStatusBar* status = GetStatusBar()) status->SaveToResource(&file);
    file.ChangedResource(dock);
    file.ReleaseResource(dock);
    file.Flush();
  }
  VResourceFile_rw* prefs = VAreaHostBridge::OpenPrefsResFile();
  if (!prefs) return;
  VMemoryMgr* memory = VMemoryMgr::Get();
  bool copy = false;
  bool stored = false;
  if (VHandle old = prefs->GetNamedResource(kTypeLayoutPackage, name, &copy)) {
    const sLONG size = memory->GetHandleSize(fLayoutPackage);
    if (prefs->SetResourceSize(old, size)) {
      if (char* to = prefs->LockResource(old)) {
        std::memcpy(to, memory->LockHandle(fLayoutPackage), size_t(size));
        memory->UnlockHandle(fLayoutPackage);
        prefs->UnlockResource(old);
        prefs->ChangedResource(old);
        stored = true;
      }
      prefs->ReleaseResource(old);
      if (stored) prefs->Flush();
    } else {
      prefs->ReleaseResource(old);
      prefs->RemoveNamedResource(kTypeLayoutPackage, name);
    }
  }
  if (!stored) StorePackage(prefs, name, fLayoutPackage);
  VAreaHostBridge::ClosePrefsResFile(prefs);
}

}  // namespace oldbox
