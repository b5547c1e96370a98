#pragma once
// A plug-in's description in Contents/manifest.json: its id and name, its commands with their
// themes, and the variable names it declares to the compiler.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/fundus/VString.h"

class VQzLocalizationManager;

class VQzPluginManifest {
 public:
  struct VPluginCommandDesc {
    nexa::VString syntax;
    nexa::sLONG theme = 0;  // 0: none, else 1-based into the theme names
    // Its own "area events": -1 as the plug-in says, 0 the form's parameters, 1 the block.
    nexa::sLONG areaEvents = -1;
  };

  // An unreadable or invalid text gives an invalid manifest; what is wrong with it goes to
  // `problem` when given.
  void ParseText(const nexa::VString& text, std::string* problem = nullptr);

  bool IsValid() const { return fID != 0 && !fName.IsEmpty() && !fCommands.empty(); }
  nexa::sLONG GetID() const { return fID; }
  const nexa::VString& GetName() const { return fName; }
  nexa::sLONG CountThemes() const { return nexa::sLONG(fThemes.size()); }
  bool GetThemeName(nexa::sLONG n, nexa::VString& out) const;  // from 1
  nexa::sLONG CountCommands() const { return nexa::sLONG(fCommands.size()); }
  bool GetCommand(nexa::sLONG n, nexa::VString& syntax, nexa::sLONG& theme) const;  // from 1
  nexa::sLONG CountCompilerVariables() const { return nexa::sLONG(fVariables.size()); }
  // A leading lozenge or "<>" marks an interprocess variable; it is removed.
  bool GetCompilerVariable(nexa::sLONG n, nexa::VString& name, bool& interprocess) const;
  // The plug-in's area command takes the interface's area event block ("area events": "block")
  // rather than the form's area command parameters.
  bool SpeaksAreaEventBlock() const { return fAreaEventBlock; }
  // The same for one command (from 1): a command may say otherwise ("area events": "parameters"
  // or "block" in its entry), so that one plug-in serves areas of both kinds.
  bool SpeaksAreaEventBlock(nexa::sLONG command) const;
  // How its areas take part in the form editor's design mode ("design mode": "port" or
  // "offscreen"): 0 not at all (they get the plain design events), 1 drawing into a port whose
  // untouched pixels show the form, 2 drawing into an opaque bitmap of their own.
  nexa::sLONG GetDesignMode() const { return fDesignMode; }

  // A description built from elsewhere (a plug-in's legacy resources); commands beyond the
  // bound of a manifest are left out.
  void SetIdentity(nexa::sLONG id, const nexa::VString& name);
  void AddTheme(const nexa::VString& name) { fThemes.push_back(name); }
  void AddCommand(const nexa::VString& syntax, nexa::sLONG theme);

  // Each command's name (what comes before the first "(", else the first ":") translated by the
  // plug-in's localization, keyed by the name; the tail stays as it is.
  void LocalizeCommands(const VQzLocalizationManager& localization);

 private:
  nexa::sLONG fID = 0;
  nexa::VString fName;
  std::vector<nexa::VString> fThemes;
  std::vector<VPluginCommandDesc> fCommands;
  std::vector<nexa::VString> fVariables;
  bool fAreaEventBlock = false;
  nexa::sLONG fDesignMode = 0;
};

// "Contents/manifest.json" of a bundle; null when there is none or it is not valid. A manifest
// that is there but cannot serve has its path and what is wrong with it in `problem`; a bundle
// without one leaves it empty.
std::unique_ptr<VQzPluginManifest> ReadPluginManifest(const std::filesystem::path& pluginPath,
                                                      std::string* problem = nullptr);
