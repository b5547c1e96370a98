#pragma once
// Reference texts may name their string list and index by interprocess variables: the
// localization reads them through the language. The application installs the reader at start.
void InstallLocalizedReferenceReader();
