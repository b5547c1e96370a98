#pragma once
// The host's dialog services as the plug-in calls them: a form of the host opened on a dialog
// record, its variables and objects reached by name, run step by step. Texts are Mac Roman, at
// most 255 bytes (names 31).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugins/sdk/QzPluginInterface.h"

namespace qzchart {

// The plug-in's route to its host (set once the host callback is known).
using DialogHostCall = int16_t (*)(int16_t selector, QzHostCallBlock& block);
void SetDialogHostCall(DialogHostCall call);
// Its services of the Unicode block (none: what needs them is not done).
void SetDialogUnicodeHostCall(QzHostEntryPointProc call);

int32_t NewDialogRecord();
// kind 5: an option dialog with its title; 1: the plain windows of the about, save-changes and
// auto-save dialogs. The window takes the form's own size and place.
int32_t OpenFormDialog(const std::string& form, const std::string& title, int16_t kind, int32_t record);
void CloseFormDialog(int32_t dialog);
// True when finished; name: the object acted on (empty for none).
bool RunDialogStep(int32_t dialog, std::string& name, bool& cancelled, QzDialogEventProc handler = nullptr);
void BeginDialogUpdate(int32_t dialog);
void EndDialogUpdate(int32_t dialog);

int32_t GetDialogLong(int32_t dialog, const std::string& name);
void SetDialogLong(int32_t dialog, const std::string& name, int32_t value);
double GetDialogReal(int32_t dialog, const std::string& name);
void SetDialogReal(int32_t dialog, const std::string& name, double value);
std::string GetDialogText(int32_t dialog, const std::string& name);
void SetDialogText(int32_t dialog, const std::string& name, const std::string& text);
QzDate GetDialogDate(int32_t dialog, const std::string& name);
void SetDialogDate(int32_t dialog, const std::string& name, const QzDate& date);
void ClearDialogTextArray(int32_t dialog, const std::string& name);
// Index 1000 appends.
void SetDialogArrayText(int32_t dialog, const std::string& name, int32_t index, const std::string& text);
std::string GetDialogArrayText(int32_t dialog, const std::string& name, int32_t index);
int32_t GetDialogArraySize(int32_t dialog, const std::string& name);
void ClearDialogLongArray(int32_t dialog, const std::string& name);
void SetDialogArrayLong(int32_t dialog, const std::string& name, int32_t index, int32_t value);
int32_t GetDialogArrayLong(int32_t dialog, const std::string& name, int32_t index);
void DeleteDialogArrayElements(int32_t dialog, const std::string& name, int32_t position, int32_t count);
// The drop being handled: whether it began in this dialog, the objects dropped on and dragged
// from; false when none.
bool GetDropInfo(int32_t dialog, bool& sameDialog, std::string& target, std::string& source);

void SetDialogButtonEnabled(int32_t dialog, const std::string& name, bool enabled);
void SetDialogObjectVisible(int32_t dialog, const std::string& name, bool visible);
// The title an object (a button's) shows, by its object name.
void SetDialogObjectTitle(int32_t dialog, const std::string& name, const std::string& title);
void SetDialogObjectEnterable(int32_t dialog, const std::string& name, bool enterable);
// The smallest value the object accepts; none clears it.
void SetDialogEntryMin(int32_t dialog, const std::string& name, std::optional<double> minimum);
void RedrawDialogObject(int32_t dialog, const std::string& name);
void InstallAreaProc(int32_t dialog, const std::string& area, QzDialogAreaProc proc);
// The host's comparison: "@" matches any run of characters.
bool MatchObjectName(const std::string& text, const std::string& pattern);

// A list filled with texts (item n the n-th), the item selected (0 none).
void FillDialogList(int32_t dialog, const std::string& name, int menuId, int32_t selected);

// The host's message (249) and confirmation (250: 1 accepted, 2 not).
void HostAlert(const std::string& text);
int16_t HostConfirm(const std::string& text);
// The host's file dialog: the chosen file's path (UTF-8) when confirmed.
bool HostChooseFile(bool save, const std::string& proposedName, const std::string& prompt, const std::string& types,
                    std::string& path);

// A pop-up menu of the items (Mac Roman; "-" a separator) over the front window at (v, h), the
// current item marked: the item chosen, 0 for none.
int16_t TrackPopup(const std::vector<std::string>& items, int16_t current, int16_t v, int16_t h);

}  // namespace qzchart
