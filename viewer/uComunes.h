// Text functions of the viewer: fields of a text at one separator byte, booleans of the
// configuration, and the backslash at the end of a folder path.
#pragma once

#include "platform/vcl/System.h"

// 0 when Separator does not occur; otherwise the number of fields, a trailing separator
// opening no further one.
int FieldCount(const AnsiString& Text, char Separator);
// Field Index (from 1); the empty text for an index outside the fields.
AnsiString GetField(const AnsiString& Text, char Separator, int Index);
// True only for "true" in any case of the letters A to Z.
bool IsTrue(const AnsiString& Text);
// Path with one backslash at its end. Only the backslash counts: this is for texts whose
// separator is the backslash (registry key paths, the author's folder), not for paths of
// this machine.
AnsiString AddBackslash(const AnsiString& Path);
