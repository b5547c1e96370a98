// Copied beside the application's Resources folder: a page of the folder must not run it.
window.outsideScript = true;
