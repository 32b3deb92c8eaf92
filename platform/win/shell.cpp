#include "shell.h"

#include <fnmatch.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

HINSTANCE Result(int code) { return reinterpret_cast<HINSTANCE>(INT_PTR(code)); }

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string Home() { return Env("HOME"); }

Strings SplitList(const std::string& text, char sep) {
  Strings out;
  std::string item;
  std::istringstream in(text);
  while (std::getline(in, item, sep))
    if (!item.empty()) out.push_back(item);
  return out;
}

// The XDG base folders, most important first.
Strings DataDirs() {
  std::string home = Env("XDG_DATA_HOME");
  if (home.empty()) home = Home() + "/.local/share";
  std::string dirs = Env("XDG_DATA_DIRS");
  if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
  Strings out{home};
  for (auto& d : SplitList(dirs, ':')) out.push_back(d);
  return out;
}

Strings ConfigDirs() {
  std::string home = Env("XDG_CONFIG_HOME");
  if (home.empty()) home = Home() + "/.config";
  std::string dirs = Env("XDG_CONFIG_DIRS");
  if (dirs.empty()) dirs = "/etc/xdg";
  Strings out{home};
  for (auto& d : SplitList(dirs, ':')) out.push_back(d);
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Groups of key=value lines, as desktop entries and mimeapps.list are written.
using Group = std::map<std::string, std::string>;
std::map<std::string, Group> ReadKeyFile(const std::string& path) {
  std::map<std::string, Group> groups;
  std::ifstream in(path);
  std::string line, group;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      group = line.substr(1, line.size() - 2);
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos || group.empty()) continue;
    std::string key = Trim(line.substr(0, eq));
    if (!groups[group].count(key)) groups[group][key] = Trim(line.substr(eq + 1));
  }
  return groups;
}

// A value of the string type: \s, \n, \t, \r and \\ stand for their characters.
std::string Unescape(const std::string& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\' || i + 1 == v.size()) {
      out += v[i];
      continue;
    }
    char c = v[++i];
    out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
  }
  return out;
}

// ----- MIME type of a file (shared-mime-info's glob lists) -----

struct Glob {
  int weight;
  std::string type;
  std::string pattern;
  bool caseSensitive;
};

std::vector<Glob> ReadGlobs() {
  std::vector<Glob> globs;
  for (const auto& dir : DataDirs()) {
    std::ifstream in(dir + "/mime/globs2");
    bool any = false;
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      Strings f;
      std::string item;
      std::istringstream ls(line);
      while (std::getline(ls, item, ':')) f.push_back(item);
      if (f.size() < 3) continue;
      any = true;
      bool cs = f.size() > 3 && f[3].find("cs") != std::string::npos;
      globs.push_back({std::atoi(f[0].c_str()), f[1], f[2], cs});
    }
    if (any) continue;
    std::ifstream old(dir + "/mime/globs");  // the older list: type:pattern, weight 50
    while (std::getline(old, line)) {
      size_t colon = line.find(':');
      if (line.empty() || line[0] == '#' || colon == std::string::npos) continue;
      globs.push_back({50, line.substr(0, colon), line.substr(colon + 1), false});
    }
  }
  return globs;
}

bool LooksLikeText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char buf[128];
  in.read(buf, sizeof buf);
  for (std::streamsize i = 0; i < in.gcount(); ++i) {
    unsigned char c = static_cast<unsigned char>(buf[i]);
    if (c < 32 && c != '\n' && c != '\r' && c != '\t' && c != '\f') return false;
  }
  return true;
}

std::string MimeTypeOfFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "inode/directory";
  std::string name = fs::path(path).filename().string();
  std::vector<Glob> globs = ReadGlobs();
  const Glob* best = nullptr;
  for (const Glob& g : globs) {
    bool match = g.caseSensitive ? fnmatch(g.pattern.c_str(), name.c_str(), 0) == 0
                                 : fnmatch(Lower(g.pattern).c_str(), Lower(name).c_str(), 0) == 0;
    if (!match) continue;
    if (!best || g.weight > best->weight ||
        (g.weight == best->weight && g.pattern.size() > best->pattern.size()))
      best = &g;
  }
  if (best) return best->type;
  return LooksLikeText(path) ? "text/plain" : "application/octet-stream";
}

// The type itself, its canonical name and the types it is a kind of, nearest first.
Strings TypeAndParents(const std::string& type) {
  std::map<std::string, std::string> aliases;
  std::multimap<std::string, std::string> parents;
  for (const auto& dir : DataDirs()) {
    std::ifstream a(dir + "/mime/aliases");
    std::string alias, canon;
    while (a >> alias >> canon) aliases.emplace(alias, canon);
    std::ifstream s(dir + "/mime/subclasses");
    std::string child, parent;
    while (s >> child >> parent) parents.emplace(child, parent);
  }
  Strings out{type};
  if (aliases.count(type)) out.push_back(aliases[type]);
  for (size_t i = 0; i < out.size() && out.size() < 16; ++i) {
    auto range = parents.equal_range(out[i]);
    for (auto it = range.first; it != range.second; ++it)
      if (std::find(out.begin(), out.end(), it->second) == out.end()) out.push_back(it->second);
  }
  return out;
}

// ----- the default application of a type (mimeapps.list and the .desktop files) -----

struct DesktopEntry {
  std::string path;
  Group keys;
};

std::optional<DesktopEntry> FindEntry(const std::string& id) {
  if (id.empty() || id.find('/') != std::string::npos) return std::nullopt;
  for (const auto& dir : DataDirs()) {
    std::string path = dir + "/applications/" + id;
    if (!fs::is_regular_file(path)) continue;
    Group keys = ReadKeyFile(path)["Desktop Entry"];
    if (keys["Hidden"] == "true" || keys.count("Exec") == 0) return std::nullopt;
    if (keys.count("Type") && keys["Type"] != "Application") return std::nullopt;
    return DesktopEntry{path, keys};  // the first folder that has the id decides
  }
  return std::nullopt;
}

Strings MimeAppsLists() {
  Strings out;
  for (const auto& d : ConfigDirs()) out.push_back(d + "/mimeapps.list");
  Strings data = DataDirs();
  for (const auto& d : data) out.push_back(d + "/applications/mimeapps.list");
  return out;
}

bool Lists(const std::string& value, const std::string& item) {
  for (const auto& v : SplitList(value, ';'))
    if (v == item) return true;
  return false;
}

std::optional<DesktopEntry> DefaultApplication(const std::string& type) {
  Strings lists = MimeAppsLists();
  std::set<std::string> removed;
  for (const auto& l : lists) {
    auto groups = ReadKeyFile(l);
    for (const auto& id : SplitList(groups["Default Applications"][type], ';'))
      if (!removed.count(id))
        if (auto e = FindEntry(id)) return e;
    for (const auto& id : SplitList(groups["Removed Associations"][type], ';')) removed.insert(id);
  }
  Strings candidates;
  for (const auto& l : lists)
    for (const auto& id : SplitList(ReadKeyFile(l)["Added Associations"][type], ';'))
      candidates.push_back(id);
  for (const auto& dir : DataDirs()) {
    std::string apps = dir + "/applications";
    for (const auto& id : SplitList(ReadKeyFile(apps + "/mimeinfo.cache")["MIME Cache"][type], ';'))
      candidates.push_back(id);
    std::error_code ec;
    Strings found;
    for (const auto& f : fs::directory_iterator(apps, ec)) {
      std::string name = f.path().filename().string();
      if (name.size() > 8 && name.ends_with(".desktop") &&
          Lists(ReadKeyFile(f.path().string())["Desktop Entry"]["MimeType"], type))
        found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    candidates.insert(candidates.end(), found.begin(), found.end());
  }
  for (const auto& id : candidates)
    if (!removed.count(id))
      if (auto e = FindEntry(id)) return e;
  return std::nullopt;
}

// ----- the command of a desktop entry -----

// The Exec value split into arguments; a quoted argument is marked so that field codes in it
// stay literal.
struct Arg {
  std::string text;
  bool quoted;
};

std::vector<Arg> SplitExec(const std::string& exec) {
  std::vector<Arg> out;
  std::string cur;
  bool inArg = false, quoted = false, inQuotes = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    char c = exec[i];
    if (inQuotes) {
      if (c == '"') {
        inQuotes = false;
      } else if (c == '\\' && i + 1 < exec.size() && std::strchr("\"`$\\", exec[i + 1])) {
        cur += exec[++i];
      } else {
        cur += c;
      }
    } else if (c == '"') {
      inQuotes = inArg = quoted = true;
    } else if (c == ' ' || c == '\t') {
      if (inArg) out.push_back({cur, quoted});
      cur.clear();
      inArg = quoted = false;
    } else {
      cur += c;
      inArg = true;
    }
  }
  if (inArg) out.push_back({cur, quoted});
  return out;
}

Strings ExpandExec(const DesktopEntry& e, const std::string& target) {
  Strings argv;
  bool used = false;
  for (const Arg& a : SplitExec(Unescape(e.keys.at("Exec")))) {
    if (a.quoted) {
      argv.push_back(a.text);
      continue;
    }
    const std::string& t = a.text;
    if (t == "%f" || t == "%F" || t == "%u" || t == "%U") {
      argv.push_back(target);
      used = true;
      continue;
    }
    if (t == "%i") {
      auto icon = e.keys.find("Icon");
      if (icon != e.keys.end() && !icon->second.empty()) {
        argv.push_back("--icon");
        argv.push_back(icon->second);
      }
      continue;
    }
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] != '%' || i + 1 == t.size()) {
        out += t[i];
        continue;
      }
      char code = t[++i];
      if (code == '%') {
        out += '%';
      } else if (code == 'f' || code == 'u' || code == 'F' || code == 'U') {
        out += target;
        used = true;
      } else if (code == 'c') {
        auto name = e.keys.find("Name");
        if (name != e.keys.end()) out += Unescape(name->second);
      } else if (code == 'k') {
        out += e.path;
      }  // other codes (deprecated ones included) stand for nothing
    }
    if (!out.empty()) argv.push_back(out);
  }
  if (!used) argv.push_back(target);
  return argv;
}

bool Spawn(const Strings& args, const std::string& directory) {
  if (args.empty()) return false;
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  // Nobody waits for the handler; this only collects its exit status when it ends.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// "scheme:" of a web address (two characters at least, so "C:" is no scheme), lower-cased.
std::string SchemeOf(const std::string& target) {
  size_t colon = target.find(':');
  if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(target[0])))
    return "";
  for (size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(target[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return "";
  }
  return Lower(target.substr(0, colon));
}

std::string FileUrlToPath(const std::string& url) {
  std::string rest = url.substr(5);
  if (rest.rfind("//", 0) == 0) {
    size_t slash = rest.find('/', 2);
    rest = slash == std::string::npos ? "/" : rest.substr(slash);
  }
  std::string out;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0) {
      out += char(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
      i += 2;
    } else {
      out += rest[i];
    }
  }
  return out;
}

}  // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR directory, int) {
  if (verb && *verb && std::strcmp(verb, "open") != 0) return Result(SE_ERR_NOASSOC);
  if (!file || !*file) return Result(SE_ERR_FNF);
  std::string target = file;
  std::string dir = directory ? directory : "";
  std::string scheme = SchemeOf(target);
  std::string type;
  if (!scheme.empty() && scheme != "file") {
    type = "x-scheme-handler/" + scheme;
  } else {
    if (scheme == "file") target = FileUrlToPath(target);
    fs::path p(target);
    if (p.is_relative()) p = (dir.empty() ? fs::current_path() : fs::path(dir)) / p;
    target = p.string();
    struct stat st;
    if (stat(target.c_str(), &st) != 0) return Result(errno == ENOENT ? SE_ERR_FNF : SE_ERR_PNF);
    type = MimeTypeOfFile(target);
  }
  for (const auto& t : TypeAndParents(type)) {
    if (auto app = DefaultApplication(t))
      return Spawn(ExpandExec(*app, target), dir) ? Result(42) : Result(SE_ERR_ASSOCINCOMPLETE);
  }
  return Result(SE_ERR_NOASSOC);
}
