#pragma once
// The document dialog of the language commands. Headless it asks the dialog responder: the
// request (form "file_dialog") carries the starting folder, the proposed name, the file types,
// the prompt and the kind ("open" or "save"); the answer's "path" values are the chosen documents, confirmed by the "ok"
// choice.
#include <vector>

#include "app/base/VQzWindowManager.h"
#include "platform/fundus/VFilePath.h"

// The options byte only shapes a shown dialog (0x20 save dialog, 0x10 attached to the parent...);
// the headless request always carries the proposed name.
constexpr uint8_t kFileDialogSave = 0x20;

// True when the user confirmed with at least one document whose extension matches one of the
// file types (types separated by ";" or ","; none given: any). Only full paths are taken.
bool ShowFileDialog(const nexa::VFilePath& startFolder, const nexa::VString& defaultName, const nexa::VString& fileTypes,
                    const nexa::VString& prompt, uint8_t options, std::vector<nexa::VFilePath>& outPaths,
                    QzWindowRef parent);

// The folder chooser (form "folder_dialog": the starting folder and the prompt); its answer's
// "path" is the chosen folder, a full path. False when cancelled.
bool ShowFolderDialog(const nexa::VFilePath& startFolder, const nexa::VString& prompt, nexa::VFilePath& outFolder,
                      QzWindowRef parent);
