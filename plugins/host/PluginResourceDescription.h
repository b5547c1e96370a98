#pragma once
// A plug-in without a manifest describes itself by legacy resources in its resource files:
// 'QBNX' (the first one: its id and name; the 16-bit value at byte 8 names its command list),
// 'STR#' (one command syntax per string), 'THM#' (theme names), 'FON#' (a theme number per
// command) and 'vers' 1 (version and copyright). Everything read is bounded by the bytes the
// resource holds.
#include <filesystem>
#include <memory>

#include "plugins/host/VQzPluginManifest.h"
#include "resources/VResourceChain.h"

// The plug-in's resource files in one chain, the primary searched first; null when none opens.
// outPrimary: the reference number of the file searched first (-1 without one).
nexa::VRefPtr<VResourceChain> OpenPluginResourceChain(const std::filesystem::path& pluginPath,
                                                      nexa::sWORD* outPrimary = nullptr);
// Adds the localized folder's "Localized.rsrc" to the chain, searched first; its reference
// number, or -1 when there is none.
nexa::sWORD AddLocalizedPluginResources(VResourceChain& chain, const std::filesystem::path& localizedFolder);

// The description as a manifest (id, name, themes, commands with their themes); null without a
// 'QBNX' or without its command list. outListID gets the command list's id.
std::unique_ptr<VQzPluginManifest> ReadPluginResourceDescription(const VResourceChain& chain,
                                                                 nexa::sWORD& outListID);

// The short and long version strings of 'vers' 1; false without one.
bool ReadPluginVersionResource(const VResourceChain& chain, nexa::VString& outVersion, nexa::VString& outCopyright);
