// A second process for the registry tests: writes or reads values of a hive.
//   registry_child fill HKLM|HKCU KEY PREFIX COUNT   writes PREFIX0..PREFIX<COUNT-1> = "v<i>"
//   registry_child set HKLM|HKCU KEY NAME VALUE
//   registry_child get HKLM|HKCU KEY NAME            prints the string value
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win/registry.h"

namespace {

bool Set(HKEY root, const char* key, const std::string& name, const std::string& value) {
  HKEY k = nullptr;
  if (RegCreateKeyExA(root, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &k, nullptr) != ERROR_SUCCESS)
    return false;
  LONG rc = RegSetValueExA(k, name.c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  RegCloseKey(k);
  return rc == ERROR_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  const std::string cmd = argv[1];
  HKEY root = std::strcmp(argv[2], "HKCU") == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  if (cmd == "fill" && argc >= 6) {
    int count = std::atoi(argv[5]);
    for (int i = 0; i < count; ++i)
      if (!Set(root, argv[3], argv[4] + std::to_string(i), "v" + std::to_string(i))) return 1;
    return 0;
  }
  if (cmd == "set" && argc >= 6) return Set(root, argv[3], argv[4], argv[5]) ? 0 : 1;
  if (cmd == "get") {
    HKEY k = nullptr;
    if (RegOpenKeyExA(root, argv[3], 0, KEY_READ, &k) != ERROR_SUCCESS) return 1;
    char buf[4096] = {};
    DWORD size = sizeof buf - 1, type = 0;
    LONG rc = RegQueryValueExA(k, argv[4], nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS) return 1;
    std::fputs(buf, stdout);
    return 0;
  }
  return 2;
}
