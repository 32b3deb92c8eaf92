/*
 * Keeps trees of named keys with typed values in text files, one per root key, and answers the Reg
 * calls from them. A call other than RegCloseKey turns its handle into a root and a list of key
 * names, then loads that root's file through Load and Parse. Reading calls work on a private
 * Snapshot; changes go through Change, which holds a file lock from the load until the text from
 * Serialize is renamed into place. Handles hold names and no pointers into a tree, so they outlast
 * the trees. Threads share only the set of open handles, guarded by its mutex.
 */
#include "registry.h"

#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "codepage.h"
#include "fileapi.h"

// An opened key: its root and the names of the keys below it, as stored.
struct HKEY__ {
  HKEY root;
  std::vector<std::string> path;
};

namespace {

// data holds the bytes as the caller passed them, a terminating zero included. type is a label:
// setting a value does not check the data against it.
struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

// Values and subkeys keep their order; each is also found by its folded name, so a lookup
// does not walk its siblings.
struct Key {
  std::string name;
  std::vector<Value> values;
  std::vector<Key> subkeys;
  // Positions in the two lists, by folded name. They survive the moves of a growing vector, where
  // pointers would not. They stay right because entries are only appended; code that removes or
  // reorders entries must renumber them.
  std::unordered_map<std::string, size_t> valueAt, subkeyAt;
};
static_assert(std::is_nothrow_move_constructible_v<Key>);  // a growing list moves its keys

const char kHeader[] = "; registry hive, format 1";

// ---- names ----

// Names compare as Windows compares them: without regard to case, letters beyond ASCII
// included where the text is valid in the code page.
std::string Folded(const std::string& name) {
  bool ascii = true;
  for (unsigned char c : name) ascii = ascii && c < 0x80;
  if (!ascii) {
    // The round trip must give back the same bytes before the converted text is used. Bytes the
    // code page cannot represent could otherwise be replaced, and two different names would fold
    // to one. Such names get only a to z folded below.
    QString q = win::AnsiToQString(name);
    if (win::QStringToAnsi(q) == name) return win::QStringToAnsi(q.toUpper());
  }
  std::string out = name;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

std::vector<std::string> SplitKeyPath(const char* subKey) {
  std::vector<std::string> out;
  if (!subKey) return out;
  std::string cur;
  for (const char* p = subKey; *p; ++p) {
    if (*p == '\\') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

Key* Child(Key& k, const std::string& name) {
  auto it = k.subkeyAt.find(Folded(name));
  return it == k.subkeyAt.end() ? nullptr : &k.subkeys[it->second];
}

Key* Find(Key& root, const std::vector<std::string>& path) {
  Key* k = &root;
  for (const std::string& n : path)
    if (!(k = Child(*k, n))) return nullptr;
  return k;
}

// Creates what is missing; answers the key and whether anything was created. The stored
// names of existing keys are written back into path, so a handle names them as stored.
Key& Make(Key& root, std::vector<std::string>& path, bool* created) {
  Key* k = &root;
  for (std::string& n : path) {
    std::string folded = Folded(n);
    auto [it, added] = k->subkeyAt.try_emplace(std::move(folded), k->subkeys.size());
    if (added) {
      k->subkeys.push_back(Key{n, {}, {}, {}, {}});
      *created = true;
    }
    // Taken only after push_back, which may move the siblings. k itself stays valid, because the
    // list that holds k is not changed in this step.
    Key* c = &k->subkeys[it->second];
    n = c->name;
    k = c;
  }
  return *k;
}

Value* FindValue(Key& k, const std::string& name) {
  auto it = k.valueAt.find(Folded(name));
  return it == k.valueAt.end() ? nullptr : &k.values[it->second];
}

// Adds the value, or answers false when the key holds one of that name already.
bool AddValue(Key& k, Value v) {
  if (!k.valueAt.try_emplace(Folded(v.name), k.values.size()).second) return false;
  k.values.push_back(std::move(v));
  return true;
}

// ---- the hive file's text ----

const char kHex[] = "0123456789abcdef";

void PutHexByte(std::string& out, unsigned char c) {
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

// Takes capital and small digits, while PutHexByte writes small ones, so a %5C read from a hive is
// written back as %5c.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Line breaks count as control bytes, so escaping them keeps a name or value on one line. The
// parameter is unsigned because a negative char would pass as less than 0x20; bytes from 0x80 up
// are to reach the file as they are.
bool Control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A key name inside [...]: control bytes, "%" and the backslash as %HH. A backslash between
// names separates them; one inside a name (read from a hive as %5C) stays %5C, so a name
// read is the name written back.
std::string EscapeKeyName(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (Control(c) || c == '%' || c == '\\') {
      out += '%';
      PutHexByte(out, c);
    } else {
      out += char(c);
    }
  }
  return out;
}

// Refuses a cut or non-hex escape, a raw control byte and an empty name, so a header with two
// backslashes in a row makes the whole hive damaged.
bool UnescapeKeyName(const std::string& s, std::string* out) {
  out->clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%') {
      if (i + 2 >= s.size()) return false;
      int h = HexValue(s[i + 1]), l = HexValue(s[i + 2]);
      if (h < 0 || l < 0) return false;
      *out += char(h * 16 + l);
      i += 2;
    } else if (Control((unsigned char)s[i])) {
      return false;
    } else {
      *out += s[i];
    }
  }
  return !out->empty();
}

// A quoted text: \\, \" and \xHH for control bytes; every other byte as it is.
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += char(c);
    } else if (Control(c)) {
      out += "\\x";
      PutHexByte(out, c);
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

// Reads a quoted text from line at pos; leaves pos after the closing quote.
bool ReadQuoted(const std::string& line, size_t& pos, std::string* out) {
  out->clear();
  if (pos >= line.size() || line[pos] != '"') return false;
  for (++pos; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (Control((unsigned char)c)) return false;
    if (c != '\\') {
      *out += c;
      continue;
    }
    if (++pos >= line.size()) return false;
    c = line[pos];
    if (c == '\\' || c == '"') {
      *out += c;
    } else if (c == 'x' && pos + 2 < line.size()) {
      int h = HexValue(line[pos + 1]), l = HexValue(line[pos + 2]);
      if (h < 0 || l < 0) return false;
      *out += char(h * 16 + l);
      pos += 2;
    } else {
      return false;
    }
  }
  return false;
}

// Uses a readable form only where it gives back the exact bytes, and otherwise hex with the type
// number. A REG_SZ "abc" without its final zero becomes hex(1):61,62,63, and a REG_DWORD of the
// two bytes "ab" becomes hex(4):61,62.
std::string ValueText(const Value& v) {
  std::string out = Quoted(v.name) + "=";
  const std::string& d = v.data;
  if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && !d.empty() && d.back() == '\0')
    return out + (v.type == REG_SZ ? "sz:" : "expand_sz:") + Quoted(d.substr(0, d.size() - 1));
  if (v.type == REG_DWORD && d.size() == 4) {
    DWORD n = 0;
    // The lowest byte is stored first, so the loop starts at the last: 2a 00 00 80 gives
    // dword:8000002a.
    for (int i = 3; i >= 0; --i) n = (n << 8) | (unsigned char)d[size_t(i)];
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x", n);
    return out + buf;
  }
  out += "hex(" + std::to_string(v.type) + "):";
  for (size_t i = 0; i < d.size(); ++i) {
    if (i) out += ',';
    PutHexByte(out, (unsigned char)d[i]);
  }
  return out;
}

bool ParseValue(const std::string& line, Value* v) {
  size_t pos = 0;
  if (!ReadQuoted(line, pos, &v->name)) return false;
  if (pos >= line.size() || line[pos] != '=') return false;
  std::string rest = line.substr(pos + 1);
  auto starts = [&](const char* p) { return rest.rfind(p, 0) == 0; };
  if (starts("sz:") || starts("expand_sz:")) {
    v->type = starts("sz:") ? REG_SZ : REG_EXPAND_SZ;
    size_t p = rest.find(':') + 1;
    if (!ReadQuoted(rest, p, &v->data) || p != rest.size()) return false;
    v->data += '\0';
    return true;
  }
  if (starts("dword:")) {
    if (rest.size() != 14) return false;
    DWORD n = 0;
    for (size_t i = 6; i < 14; ++i) {
      int h = HexValue(rest[i]);
      if (h < 0) return false;
      n = n * 16 + DWORD(h);
    }
    v->type = REG_DWORD;
    v->data.clear();
    for (int i = 0; i < 4; ++i) v->data += char((n >> (8 * i)) & 0xFF);
    return true;
  }
  if (starts("hex(")) {
    size_t close = rest.find("):");
    if (close == std::string::npos || close == 4) return false;
    unsigned long long type = 0;
    for (size_t i = 4; i < close; ++i) {
      if (rest[i] < '0' || rest[i] > '9') return false;
      type = type * 10 + unsigned(rest[i] - '0');
      // Tested after each digit, so type is at most 32 bits wide before the next multiplication
      // and the 64-bit sum cannot overflow.
      if (type > 0xFFFFFFFFull) return false;
    }
    v->type = DWORD(type);
    v->data.clear();
    std::string bytes = rest.substr(close + 2);
    for (size_t i = 0; i < bytes.size(); i += 3) {
      if (i + 2 > bytes.size()) return false;
      int h = HexValue(bytes[i]), l = HexValue(bytes[i + 1]);
      if (h < 0 || l < 0) return false;
      if (i + 2 < bytes.size() && bytes[i + 2] != ',') return false;
      if (i + 2 == bytes.size() - 1) return false;  // a trailing comma
      v->data += char(h * 16 + l);
    }
    return true;
  }
  return false;
}

// Goes depth first, a key's values before its subkeys, both in stored order. A key without values
// still gets its header, or it would be gone at the next load; the root exists anyway and needs a
// header only for its values.
void WriteKey(std::string& out, const Key& k, const std::string& path, bool isRoot) {
  if (!isRoot || !k.values.empty()) {
    out += "\n[" + path + "]\n";
    for (const Value& v : k.values) out += ValueText(v) + "\n";
  }
  for (const Key& c : k.subkeys)
    WriteKey(out, c, path.empty() ? EscapeKeyName(c.name) : path + "\\" + EscapeKeyName(c.name),
             false);
}

std::string Serialize(const Key& root) {
  std::string out = std::string(kHeader) + "\n";
  WriteKey(out, root, "", true);
  return out;
}

// On failure root may hold the part read so far, which Load clears. A repeated header continues
// the same key, but a value name repeated within one key, whatever its letter case, fails the
// parse.
bool Parse(const std::string& text, Key* root) {
  *root = Key{};
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) return false;  // a hive always ends with a line break
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  if (lines.empty() || lines[0] != kHeader) return false;
  Key* current = nullptr;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.size() < 2 || line.back() != ']') return false;
      std::string inner = line.substr(1, line.size() - 2);
      std::vector<std::string> path;
      if (!inner.empty()) {
        size_t s = 0;
        while (true) {
          // Splitting comes before unescaping, so a %5c ends up inside a name instead of dividing
          // it.
          size_t b = inner.find('\\', s);
          std::string name;
          if (!UnescapeKeyName(inner.substr(s, b == std::string::npos ? b : b - s), &name))
            return false;
          path.push_back(name);
          if (b == std::string::npos) break;
          s = b + 1;
        }
      }
      bool created = false;
      // Make may move keys read earlier, the previous current among them, but current is replaced
      // by its answer at once, so no stale pointer is used.
      current = &Make(*root, path, &created);
      continue;
    }
    if (line[0] != '"' || !current) return false;
    Value v;
    if (!ParseValue(line, &v) || !AddValue(*current, std::move(v))) return false;
  }
  return true;
}

// ---- the hive files ----

std::string ConfigHome() {
  // Looked up on each call, so a changed environment takes effect at once, for open handles too. A
  // relative XDG_CONFIG_HOME is ignored; HOME and then the user's entry in the password database
  // take its place.
  const char* x = std::getenv("XDG_CONFIG_HOME");
  if (x && x[0] == '/') return x;
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config";
  if (passwd* pw = getpwuid(getuid())) return std::string(pw->pw_dir) + "/.config";
  return "/.config";
}

std::string HiveFolder() { return ConfigHome() + "/registry"; }

std::string HiveFile(HKEY root) {
  return HiveFolder() +
         (root == HKEY_LOCAL_MACHINE ? "/HKEY_LOCAL_MACHINE.hive" : "/HKEY_CURRENT_USER.hive");
}

// Change tells these apart: a missing hive starts as an empty tree, a damaged one is moved aside
// before a new one is written, and an unreadable one stops the change.
enum class Loaded { Ok, Missing, Damaged, Unreadable };

Loaded Load(const std::string& file, Key* root, int* err) {
  *root = Key{};
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    *err = errno;
    return errno == ENOENT ? Loaded::Missing : Loaded::Unreadable;
  }
  std::string text;
  char buf[65536];
  while (true) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *err = errno;
      close(fd);
      return Loaded::Unreadable;
    }
    if (n == 0) break;
    text.append(buf, size_t(n));
  }
  close(fd);
  if (!Parse(text, root)) {
    *root = Key{};
    return Loaded::Damaged;
  }
  return Loaded::Ok;
}

// What readers see: an unreadable or damaged hive reads as empty.
Key Snapshot(HKEY root) {
  // Takes no lock. Change replaces the file by rename, so the open gets either the old hive or the
  // new one, never a half-written mix.
  Key k;
  int err = 0;
  Load(HiveFile(root), &k, &err);
  return k;
}

bool MakeFolders(const std::string& path, int* err) {
  std::string cur;
  size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 skips the leading slash: for "/a/b", cur is "/a" and then "/a/b". In
    // the last round next is npos, so substr takes the whole path and the loop ends.
    size_t next = path.find('/', pos + 1);
    cur = path.substr(0, next);
    pos = next;
    if (cur.empty()) continue;
    if (mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST) {
      *err = errno;
      return false;
    }
  }
  struct stat st;
  // mkdir also answers EEXIST for a plain file, so this check is what proves that path is a
  // folder.
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *err = ENOTDIR;
    return false;
  }
  return true;
}

// Moves a damaged hive aside, so a new one never silently replaces it.
bool KeepAside(const std::string& file, int* err) {
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string base = file + ".damaged-" + stamp;
  std::string target = base;
  struct stat st;
  for (int n = 2; lstat(target.c_str(), &st) == 0; ++n) target = base + "-" + std::to_string(n);
  if (rename(file.c_str(), target.c_str()) != 0) {
    *err = errno;
    return false;
  }
  return true;
}

// write may take only a part of the text, hence the loop. A result of 0 counts as a failure, since
// repeating it might never end.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Replaces the hive atomically: under the lock, read it afresh, apply change, write a new
// file beside it and rename it into place. change answers ERROR_SUCCESS and sets *dirty
// when there is something to write.
LONG Change(HKEY root, const std::function<LONG(Key&, bool* dirty)>& change) {
  const std::string folder = HiveFolder();
  const std::string file = HiveFile(root);
  int err = 0;
  if (!MakeFolders(folder, &err)) return win::ErrorFromErrno(err);
  // The lock is a file of its own because rename puts a new file in the hive's place, and a lock
  // on the hive would stay with the old one. It is not deleted afterwards: others may already be
  // waiting on it.
  int lock = open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0) return win::ErrorFromErrno(errno);
  // The lock belongs to this open of the file, so it also holds off other threads of the process,
  // which open the file themselves.
  while (flock(lock, LOCK_EX) != 0) {
    if (errno != EINTR) {
      err = errno;
      close(lock);
      return win::ErrorFromErrno(err);
    }
  }
  LONG rc = ERROR_SUCCESS;
  Key hive;
  Loaded state = Load(file, &hive, &err);
  bool dirty = false;
  if (state == Loaded::Unreadable) {
    rc = win::ErrorFromErrno(err);  // never replace what could not be read
  } else {
    rc = change(hive, &dirty);
  }
  if (rc == ERROR_SUCCESS && dirty) {
    if (state == Loaded::Damaged && !KeepAside(file, &err)) rc = win::ErrorFromErrno(err);
  }
  if (rc == ERROR_SUCCESS && dirty) {
    // Lies in the hive's folder, because rename cannot cross file systems. mkstemp replaces the
    // X's within tmp, so tmp names the real file from then on.
    std::string tmp = file + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
      rc = win::ErrorFromErrno(errno);
    } else {
      // The text must be on disk before the rename, or a crash could leave the hive's name on an
      // incomplete file.
      bool ok = WriteAll(fd, Serialize(hive)) && fsync(fd) == 0;
      // Saved before close, which may overwrite errno.
      err = errno;
      ok = close(fd) == 0 && ok;
      if (ok && rename(tmp.c_str(), file.c_str()) != 0) {
        ok = false;
        err = errno;
      }
      if (!ok) {
        unlink(tmp.c_str());
        rc = win::ErrorFromErrno(err);
      } else if (int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        // Makes the rename itself last through a crash. The new hive is in place already, so the
        // outcome here does not change rc.
        fsync(dir);
        close(dir);
      }
    }
  }
  close(lock);
  return rc;
}

// ---- handles ----

std::mutex gHandlesMutex;
// A handle is looked up here by its pointer value before it is read, so one that was closed or
// made up is refused without touching its memory.
std::unordered_set<HKEY> gHandles;

bool IsRoot(HKEY k) { return k == HKEY_LOCAL_MACHINE || k == HKEY_CURRENT_USER; }

bool Resolve(HKEY k, HKEY* root, std::vector<std::string>* path) {
  if (IsRoot(k)) {
    *root = k;
    path->clear();
    return true;
  }
  // The copies are made under the mutex, so RegCloseKey in another thread cannot free the handle
  // meanwhile.
  std::lock_guard<std::mutex> guard(gHandlesMutex);
  if (!gHandles.count(k)) return false;
  *root = k->root;
  *path = k->path;
  return true;
}

// The root and key path of subKey below the open key k; false when k is not open.
bool ResolveSubKey(HKEY k, const char* subKey, HKEY* root, std::vector<std::string>* path) {
  if (!Resolve(k, root, path)) return false;
  for (std::string& n : SplitKeyPath(subKey)) path->push_back(std::move(n));
  return true;
}

HKEY NewHandle(HKEY root, std::vector<std::string> path) {
  HKEY h = new HKEY__{root, std::move(path)};
  std::lock_guard<std::mutex> guard(gHandlesMutex);
  gHandles.insert(h);
  return h;
}

}  // namespace

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, void*, PHKEY result,
                     DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  HKEY root;
  std::vector<std::string> path;
  if (!ResolveSubKey(key, subKey, &root, &path)) return ERROR_INVALID_HANDLE;
  try {
    // Tried first without the lock: opening a key that exists writes nothing, so it works even
    // where the folder cannot be written.
    Key snapshot = Snapshot(root);
    bool created = false;
    if (Find(snapshot, path)) {
      Make(snapshot, path, &created);  // takes the stored names
    } else {
      // Another process may have made the key since the snapshot. Change reads the hive again, so
      // Make then creates nothing, dirty stays false, no file is written and the disposition is
      // REG_OPENED_EXISTING_KEY.
      LONG rc = Change(root, [&](Key& hive, bool* dirty) {
        Make(hive, path, &created);
        *dirty = created;
        return ERROR_SUCCESS;
      });
      if (rc != ERROR_SUCCESS) return rc;
    }
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(root, std::move(path));
    return ERROR_SUCCESS;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  HKEY root;
  std::vector<std::string> path;
  if (!ResolveSubKey(key, subKey, &root, &path)) return ERROR_INVALID_HANDLE;
  try {
    Key snapshot = Snapshot(root);
    if (!Find(snapshot, path)) return ERROR_FILE_NOT_FOUND;
    bool created = false;
    Make(snapshot, path, &created);
    *result = NewHandle(root, std::move(path));
    return ERROR_SUCCESS;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  if (!data && size) return ERROR_INVALID_PARAMETER;
  HKEY root;
  std::vector<std::string> path;
  if (!Resolve(key, &root, &path)) return ERROR_INVALID_HANDLE;
  try {
    // A null name means the key's default value, which is kept under the empty name.
    const std::string name = valueName ? valueName : "";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    return Change(root, [&](Key& hive, bool* dirty) {
      bool created = false;
      // The handle is only a list of names, so a key that is no longer in the hive is created
      // again here instead of failing the call.
      Key& k = Make(hive, path, &created);
      if (Value* v = FindValue(k, name)) {
        v->type = type;
        v->data = bytes;
      } else {
        AddValue(k, Value{name, type, bytes});
      }
      *dirty = true;
      return ERROR_SUCCESS;
    });
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  HKEY root;
  std::vector<std::string> path;
  if (!Resolve(key, &root, &path)) return ERROR_INVALID_HANDLE;
  try {
    Key snapshot = Snapshot(root);
    Key* k = Find(snapshot, path);
    if (!k) return ERROR_FILE_NOT_FOUND;
    Value* v = FindValue(*k, valueName ? valueName : "");
    if (!v) return ERROR_FILE_NOT_FOUND;
    // Set before the size is looked at, so the caller learns the type even when the answer is
    // ERROR_MORE_DATA.
    if (type) *type = v->type;
    const DWORD needed = DWORD(v->data.size());
    if (!size) return ERROR_SUCCESS;
    // Nothing is copied in part: with 8 bytes stored and room for 4, size becomes 8 and the buffer
    // stays as it was. With null data the size is answered as a success.
    if (data && *size < needed) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    if (data) std::memcpy(data, v->data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LONG RegCloseKey(HKEY key) {
  if (IsRoot(key)) return ERROR_SUCCESS;
  {
    std::lock_guard<std::mutex> guard(gHandlesMutex);
    if (!gHandles.erase(key)) return ERROR_INVALID_HANDLE;
  }
  // Once erased, the handle can no longer be found, and a call that found it earlier has finished
  // copying under the mutex, so it can be freed outside the lock. A second close finds nothing to
  // erase and does not get here.
  delete key;
  return ERROR_SUCCESS;
}
