/*
 * Keeps one table for each kind of resource, filled by the Resource constructors and read by the
 * Find functions. An id may therefore stand for a string and an icon at once, while registering it
 * again for the same kind replaces the earlier entry.
 */
#include "afxres.h"

#include <map>
#include <string>

namespace afxres {

namespace {

template <typename T>
std::map<UINT, T>& Table() {
  // Created on first use, so static objects in other source files can register whatever the order
  // of initialization.
  static std::map<UINT, T> table;
  return table;
}

}  // namespace

// Only the address is kept, so the template must outlive its use.
Resource::Resource(UINT id, const DialogTemplate& dialog) { Table<const DialogTemplate*>()[id] = &dialog; }
Resource::Resource(UINT id, const VersionInfo& version) { Table<const VersionInfo*>()[id] = &version; }
Resource::Resource(UINT id, const char* iconFile) { Table<std::string>()[id] = std::string(":/") + iconFile; }
Resource::Resource(UINT id, const String& text) { Table<String>()[id] = text; }

const DialogTemplate* FindDialog(UINT id) {
  auto it = Table<const DialogTemplate*>().find(id);
  return it == Table<const DialogTemplate*>().end() ? nullptr : it->second;
}

const VersionInfo* FindVersion(UINT id) {
  auto it = Table<const VersionInfo*>().find(id);
  return it == Table<const VersionInfo*>().end() ? nullptr : it->second;
}

const char* FindIconFile(UINT id) {
  auto it = Table<std::string>().find(id);
  return it == Table<std::string>().end() ? nullptr : it->second.c_str();
}

const char* FindString(UINT id) {
  auto it = Table<String>().find(id);
  return it == Table<String>().end() ? nullptr : it->second.text;
}

}  // namespace afxres
