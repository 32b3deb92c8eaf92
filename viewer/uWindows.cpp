/*
 * Stores and fetches single text values in the Windows registry, opening and closing the key
 * within each call, so no handle outlives it. Writing creates the key path and sets the value;
 * reading opens the path and asks for size and type before the bytes. Error codes and C++
 * exceptions both end as false or "".
 */
#include "uWindows.h"

#include <cstring>
#include <vector>

#include "uComunes.h"

AnsiString RemoveBackslash(const AnsiString& Path) {
  // The empty test comes first because back() on an empty string is undefined.
  if (!Path.empty() && Path.back() == '\\') return Path.substr(0, Path.size() - 1);
  return Path;
}

bool RegWriteString(const AnsiString& KeyPath, const AnsiString& ValueName,
                    const AnsiString& Value, HKEY RootKey) {
  try {
    AnsiString path = AddBackslash(KeyPath);
    if (!path.empty() && path[0] == '\\') path.erase(0, 1);  // taken from the root all the same
    HKEY key = nullptr;
    if (RegCreateKeyExA(RootKey, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
      return false;
    // The size counts the terminating zero, so "T" is stored as 2 bytes.
    LONG rc = RegSetValueExA(key, ValueName.c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(Value.c_str()),
                             DWORD(Value.size() + 1));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
  } catch (...) {
    return false;
  }
}

AnsiString RegReadString(const AnsiString& KeyPath, const AnsiString& ValueName, HKEY RootKey) {
  HKEY key = nullptr;
  try {
    if (RegOpenKeyExA(RootKey, RemoveBackslash(KeyPath).c_str(), 0, KEY_ALL_ACCESS, &key) !=
        ERROR_SUCCESS)
      return "";
    AnsiString result;
    DWORD type = REG_NONE, size = 0;
    if (RegQueryValueExA(key, ValueName.c_str(), nullptr, &type, nullptr, &size) ==
            ERROR_SUCCESS &&
        size > 0 && (type == REG_SZ || type == REG_EXPAND_SZ)) {
      std::vector<char> data(size);
      // The type is checked again because the value can change between the two queries. strnlen
      // stops at size, as stored data may lack a final zero.
      if (RegQueryValueExA(key, ValueName.c_str(), nullptr, &type,
                           reinterpret_cast<BYTE*>(data.data()), &size) == ERROR_SUCCESS &&
          (type == REG_SZ || type == REG_EXPAND_SZ))
        result.assign(data.data(), strnlen(data.data(), size));
    }
    RegCloseKey(key);
    return result;
  } catch (...) {
    if (key) RegCloseKey(key);
    return "";
  }
}
