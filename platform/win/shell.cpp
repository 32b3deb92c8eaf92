#include "shell.h"

#include <gio/gio.h>

#include <cstring>
#include <string>

#include "folderapi.h"

namespace {

constexpr int kStarted = 42;

HINSTANCE Result(int code) { return reinterpret_cast<HINSTANCE>(INT_PTR(code)); }

// The scheme of a web address, lower-cased, or empty; two characters at least, so that "C:"
// is none.
std::string SchemeOf(const char* target) {
  g_autofree char* scheme = g_uri_parse_scheme(target);
  if (!scheme || std::strlen(scheme) < 2) return "";
  g_autofree char* lower = g_ascii_strdown(scheme, -1);
  return lower;
}

int FileError(const GError* error) {
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND)) return SE_ERR_FNF;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED)) return SE_ERR_ACCESSDENIED;
  return SE_ERR_PNF;
}

// GIO forks twice: the handler is no child of ours, nothing is left to reap or wait for.
int Launch(GAppInfo* app, GList* files, GList* uris) {
  g_autoptr(GAppLaunchContext) context = g_app_launch_context_new();
  g_autoptr(GError) error = nullptr;
  bool started = files ? g_app_info_launch(app, files, context, &error)
                       : g_app_info_launch_uris(app, uris, context, &error);
  // Such as a Terminal=true handler on a system without a terminal emulator.
  return started ? kStarted : SE_ERR_ASSOCINCOMPLETE;
}

// The call's result: above 32 when a handler was started, else the reason.
int Open(LPCSTR verb, LPCSTR file, LPCSTR directory) {
  if (verb && *verb && std::strcmp(verb, "open") != 0) return SE_ERR_NOASSOC;
  if (!file || !*file) return SE_ERR_FNF;
  const std::string scheme = SchemeOf(file);
  if (!scheme.empty() && scheme != "file") {
    g_autoptr(GAppInfo) app = g_app_info_get_default_for_uri_scheme(scheme.c_str());
    if (!app) return SE_ERR_NOASSOC;
    // A handler that takes file names only would be started without the address.
    if (!g_app_info_supports_uris(app)) return SE_ERR_ASSOCINCOMPLETE;
    GList uris{const_cast<char*>(file), nullptr, nullptr};
    return Launch(app, nullptr, &uris);
  }
  g_autoptr(GFile) target = nullptr;
  if (scheme == "file") {
    target = g_file_new_for_uri(file);
    if (!g_file_is_native(target)) return SE_ERR_FNF;
  } else if (g_path_is_absolute(file) || !directory || !*directory) {
    target = g_file_new_for_path(file);
  } else {
    g_autofree char* path = g_build_filename(directory, file, nullptr);
    target = g_file_new_for_path(path);
  }
  g_autoptr(GError) error = nullptr;
  g_autoptr(GFileInfo) info = g_file_query_info(target, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                G_FILE_QUERY_INFO_NONE, nullptr, &error);
  if (!info) return FileError(error);
  const char* type = g_file_info_get_attribute_string(info, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE);
  g_autoptr(GAppInfo) app = type ? g_app_info_get_default_for_type(type, FALSE) : nullptr;
  if (!app) return SE_ERR_NOASSOC;
  GList files{target, nullptr, nullptr};
  return Launch(app, &files, nullptr);
}

DWORD ErrorOf(int code) {
  switch (code) {
    case SE_ERR_FNF: return ERROR_FILE_NOT_FOUND;
    case SE_ERR_PNF: return ERROR_PATH_NOT_FOUND;
    case SE_ERR_ACCESSDENIED: return ERROR_ACCESS_DENIED;
    case SE_ERR_OOM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_NO_ASSOCIATION;
  }
}

}  // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR directory, int) {
  return Result(Open(verb, file, directory));
}

BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info) {
  if (!info || info->cbSize != sizeof *info || info->fMask != SEE_MASK_DEFAULT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int code = Open(info->lpVerb, info->lpFile, info->lpDirectory);
  info->hInstApp = Result(code);
  if (code > 32) return TRUE;
  SetLastError(ErrorOf(code));
  return FALSE;
}
