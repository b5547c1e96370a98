#pragma once
// The end of a language process for the language: the process's semaphores are released in every
// database it used, the documents it opened are closed, its contexts let go of each other and
// the record drops its main context and base context. The application installs it as the hook
// of the process end.
class taskuser;

void ReleaseProcessLanguage(taskuser* record);
