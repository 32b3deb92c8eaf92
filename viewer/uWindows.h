// Registry functions of the viewer: one string value under a root key. They never raise:
// a failed write answers false, a failed read the empty text.
#pragma once

#include "platform/vcl/System.h"
#include "platform/win/registry.h"

// Path without its one final backslash, if it has one.
AnsiString RemoveBackslash(const AnsiString& Path);
// Writes Value as the string value ValueName of KeyPath, creating the missing keys.
bool RegWriteString(const AnsiString& KeyPath, const AnsiString& ValueName,
                    const AnsiString& Value, HKEY RootKey);
// The string (plain or expandable, unexpanded) stored as ValueName of KeyPath, or "".
AnsiString RegReadString(const AnsiString& KeyPath, const AnsiString& ValueName, HKEY RootKey);
