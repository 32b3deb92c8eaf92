// The utility functions shared by Sievomar and Tallowin: the formatted error box, path and
// web-address splitting, query values, whole-file input and output, and shell opening.
#pragma once

#include "platform/mfc/afx.h"

// An error box (error icon, the application's name as caption) with format, whose one "%s"
// becomes argument; returns when the user has closed it.
void ShowFormattedError(CString format, CString argument);

// The path up to and including its last "/", or "" when it has none.
CString FolderWithSlash(CString path);
// The text after the last "/" (all of it without one), lower-cased.
CString FileNamePart(CString path);
// The text from the last "." to the end (all of it without one), lower-cased.
CString ExtensionPart(CString path);
// The address before its last "?" (all of it without one).
CString UrlWithoutQuery(CString url);
// The value of the first "key=" in the query (the text after the last "?"), up to the next
// "&"; "" when absent. Nothing is decoded.
CString QueryValue(CString url, CString key);

// The whole file in a new block of its size plus 4 zero bytes, which the caller releases with
// free; null after the error box "Unable to read file: %s".
BYTE* ReadWholeFile(CString path, DWORD* length);
// Creates or truncates the file and writes length bytes; false after the error box
// "Failed to write file %s" (what was created stays).
bool WriteWholeFile(CString path, const BYTE* data, DWORD length);

// Opens a web address or a file with the default handler of its type; shows nothing.
bool OpenInBrowser(CString target);
