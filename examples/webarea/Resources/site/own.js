// The page's own script, from the area's folder.
window.ownScript = true;
