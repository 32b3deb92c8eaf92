// ExtractPackage and PackageHasProgram: the package's files written into the extraction
// folder, HTML pages with their placeholders replaced, and the start page chosen.
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "common/Utility.h"
#include "platform/win/codepage.h"
#include "platform/win/fileapi.h"
#include "platform/win/mbstring.h"
#include "stub/DataBlocks.h"
#include "stub/SievomarApp.h"

namespace {

const char AdvertTitle[] = "<font color=#b00000><u>Put Your Own Adverts Here</u></font>";
const char AdvertText[] =
    "Join the Marrowfen and you can put your own adverts on brand new Master Resale Rights ebooks and software "
    "tools just like this one <u>every single month</u>, then sell them or give them away.\n"
    "<br><br>As your ebooks and tools spread across the Internet, they will carry your adverts to an <b>ever "
    "increasing audience</b>.\n"
    "<br><br>You can advertise anything you want - your own products, affiliate programs or anything else.\n"
    "<br><br>You'll also get access to our superb collection of Premium Software which you can <b>private "
    "label</b>, sell and keep all the money.\n"
    "<br><br>Plus loads of niche products, special tools, training and much more.\n";
const char AdvertImageFormat[] = "<BR><A href=\"%s\" target=_blank><IMG src=\"zovxbox2.jpg\" border=0></A><BR>";

// The first character boundary at or after to, walking from the boundary b. A byte below 0x80
// at a boundary is a character of its own in every code page a locale can have, so runs of
// them are skipped a word at a time; other characters go through the code page.
const unsigned char* NextBoundary(const unsigned char* b, const unsigned char* to) {
  while (b < to) {
    while (to - b >= 8) {
      std::uint64_t w;
      std::memcpy(&w, b, 8);
      if (w & 0x8080808080808080ull) break;
      b += 8;
    }
    if (b == to) break;
    b += *b < 0x80 ? 1 : _mbclen(b);
  }
  return b;
}

// True when every byte below 0x80 is a character of its own wherever it stands: in a
// single-byte code page and in UTF-8, whose multibyte characters are made of bytes from 0x80
// up. Elsewhere (Big5, Shift JIS, GBK...) a trail byte may look like an ASCII letter.
bool AsciiBytesAreCharacters() {
  return MB_CUR_MAX == 1 || std::strcmp(win::AnsiCodePageName(), "UTF-8") == 0;
}

// Where sub (ASCII) next stands in text at a character boundary, searching from the boundary
// *from; npos when nowhere. *from moves on to a boundary at or before the answer.
std::size_t FindWhole(const std::string& text, std::string_view sub, std::size_t* from, bool asciiAlone) {
  auto base = reinterpret_cast<const unsigned char*>(text.c_str());
  std::size_t boundary = *from;
  while (boundary + sub.size() <= text.size()) {
    const void* hit = memmem(base + boundary, text.size() - boundary, sub.data(), sub.size());
    if (!hit) break;
    auto at = static_cast<const unsigned char*>(hit);
    boundary = asciiAlone ? std::size_t(at - base) : std::size_t(NextBoundary(base + boundary, at) - base);
    if (base + boundary == at) {
      *from = boundary;
      return boundary;
    }
  }
  *from = text.size();
  return std::string::npos;
}

// Every occurrence of placeholder (ASCII) at a character boundary becomes value, scanning from
// the start; what is put in is not searched again. scratch lends its memory, so that a page's
// passes do not each allocate a page anew.
void ReplaceAll(std::string& text, std::string_view placeholder, std::string_view value, std::string& scratch) {
  const bool asciiAlone = AsciiBytesAreCharacters();
  std::size_t from = 0;
  std::size_t at = FindWhole(text, placeholder, &from, asciiAlone);
  if (at == std::string::npos) return;
  std::string& out = scratch;
  out.clear();
  std::size_t copied = 0;
  for (; at != std::string::npos; at = FindWhole(text, placeholder, &from, asciiAlone)) {
    out.append(text, copied, at - copied);
    out.append(value);
    copied = from = at + placeholder.size();
  }
  out.append(text, copied, std::string::npos);
  text.swap(out);
}

std::string_view View(const CString& s) { return {static_cast<LPCTSTR>(s), std::size_t(s.GetLength())}; }

// Line ends become "<br>" and a CR LF pair, for the first kind present of CR LF, LF and CR;
// a text that holds "<" is HTML already and stays as it is.
void ConvertNewlines(CString& text) {
  std::string s(View(text)), scratch;
  const bool asciiAlone = AsciiBytesAreCharacters();
  std::size_t from = 0;
  if (FindWhole(s, "<", &from, asciiAlone) != std::string::npos) return;
  for (std::string_view end : {std::string_view("\r\n"), std::string_view("\n"), std::string_view("\r")}) {
    from = 0;
    if (FindWhole(s, end, &from, asciiAlone) == std::string::npos) continue;
    ReplaceAll(s, end, "<br>\r\n", scratch);
    text = CString(s.data(), int(s.size()));
    return;
  }
}

// Applied before every page; a second time changes nothing.
void ApplyBrandingFallbacks(BrandSettingsRecord& s) {
  if (s.advertMode == 0) {
    s.advTitle = AdvertTitle;
    s.advText = AdvertText;
    s.advLink = s.link;
    s.image.Format(AdvertImageFormat, static_cast<LPCTSTR>(s.link));
  }
  if (s.cbid.IsEmpty()) s.cbid = "brightmoor";
  if (s.brName.IsEmpty() || s.brLink.IsEmpty()) {
    s.brName = "The Marrowfen";
    s.brLink = ClubHomeUrl;
  }
}

// The page's text up to its first zero byte, with every placeholder replaced in table order.
std::string RebrandedPage(const char* bytes, DWORD size, std::string& scratch) {
  std::string text(bytes, strnlen(bytes, size));
  BrandSettingsRecord& s = BrandSettings;
  ApplyBrandingFallbacks(s);
  const bool shownA = s.advertMode != 1 && s.advertMode != 3;
  const bool shownB = s.advertMode == 1;
  const bool shownD = s.advertMode == 3;
  const bool shownC = s.showSectionC != 0;
  auto open = [](bool shown) { return std::string_view(shown ? "" : "<!--"); };
  auto close = [](bool shown) { return std::string_view(shown ? "" : "-->"); };
  const struct {
    std::string_view placeholder, value;
  } steps[] = {
      {"ZOV_REPLACE_EBOOKNAME", View(g_strEbookName)},
      {"ZOV_REPLACE_LINK", View(s.link)},
      {"ZOV_REPLACE_BRNAME", View(s.brName)},
      {"ZOV_REPLACE_BRLINK", View(s.brLink)},
      {"ZOV_REPLACE_ADVTITLE", View(s.advTitle)},
      {"ZOV_REPLACE_ADVTEXT", View(s.advText)},
      {"ZOV_REPLACE_ADVLINK", View(s.advLink)},
      {"ZOV_REPLACE_IMAGE", View(s.image)},
      {"ZOV_REPLACE_CBID", View(s.cbid)},
      {"ZOV_REPLACE_TURBO", View(s.turbo)},
      {"ZOV_REPLACE_COMMENTA1", open(shownA)},
      {"ZOV_REPLACE_COMMENTA2", close(shownA)},
      {"ZOV_REPLACE_COMMENTB1", open(shownB)},
      {"ZOV_REPLACE_COMMENTB2", close(shownB)},
      {"ZOV_REPLACE_COMMENTD1", open(shownD)},
      {"ZOV_REPLACE_COMMENTD2", close(shownD)},
      {"ZOV_REPLACE_COMMENTC1", open(shownC)},
      {"ZOV_REPLACE_COMMENTC2", close(shownC)},
  };
  for (const auto& step : steps) ReplaceAll(text, step.placeholder, step.value, scratch);
  return text;
}

// A plain file, byte for byte; false when it cannot be created, written or closed.
bool WritePlainFile(const CString& target, const BYTE* bytes, DWORD size) {
  DeleteFileA(target);
  try {
    CFile file(target, CFile::modeCreate | CFile::modeWrite);
    file.Write(bytes, size);
    file.Close();
    return true;
  } catch (CException* e) {
    e->Delete();
    return false;
  }
}

void ShowDamaged(LPCTSTR format, DWORD index, const CString& name) {
  CString message;
  message.Format(format, unsigned(index + 1), static_cast<LPCTSTR>(name));
  AfxMessageBox(message, MB_ICONERROR);
}

}  // namespace

BOOL CSievomarApp::ExtractPackage() {
  if (FileTableIsUnmerged()) {
    AfxMessageBox("Stub not merged with any HTML/image files", MB_ICONERROR);
    return FALSE;
  }
  const DWORD count = FileTableFileCount();
  if (count == 0) {
    AfxMessageBox("There are no HTML/image files in the package", MB_ICONERROR);
    return FALSE;
  }
  DWORD length = 0;
  std::unique_ptr<BYTE, decltype(&std::free)> image(ReadWholeFile(GetProgramFolder() + m_pszExeName, &length),
                                                    &std::free);
  if (!image) return FALSE;

  ConvertNewlines(BrandSettings.advTitle);
  ConvertNewlines(BrandSettings.advText);

  std::string scratch;
  for (DWORD i = 0; i < count && i < MaxFileTableEntries; ++i) {
    const FileTableEntry entry = FileTableEntryAt(i);
    const CString name = FileTableEntryName(entry);
    // A damaged table ends extraction before anything of the entry is read or written.
    if (!IsBareFileName(entry, name)) {
      ShowDamaged("This ebook is damaged: the name of its file %u, \"%s\", is not a bare file name.", i, name);
      return FALSE;
    }
    if (std::uint64_t(entry.offset) + entry.size > length) {
      ShowDamaged("This ebook is damaged: its file %u, \"%s\", does not lie inside the program file.", i, name);
      return FALSE;
    }
    const CString target = m_strTempFolder + name;
    const BYTE* bytes = image.get() + entry.offset;
    const CString kind = ExtensionPart(name);
    if (kind == ".htm" || kind == ".html") {
      std::string page;
      try {
        page = RebrandedPage(reinterpret_cast<const char*>(bytes), entry.size, scratch);
      } catch (const std::bad_alloc&) {
        AfxMessageBox("Insufficient memory", MB_ICONERROR);
        return FALSE;
      }
      if (!WriteWholeFile(target, reinterpret_cast<const BYTE*>(page.data()), DWORD(page.size()))) return FALSE;
      if (name == "index.html" || name == "index.htm" || m_strStartPage.IsEmpty()) m_strStartPage = target;
    } else if (!WritePlainFile(target, bytes, entry.size)) {
      AfxMessageBox("Unable to create temp files for ebook", MB_ICONERROR);
      return FALSE;
    }
  }
  return TRUE;
}

BOOL CSievomarApp::PackageHasProgram() {
  if (FileTableIsUnmerged()) return FALSE;
  const DWORD count = FileTableFileCount();
  for (DWORD i = 0; i < count && i < MaxFileTableEntries; ++i)
    if (ExtensionPart(FileTableEntryName(FileTableEntryAt(i))) == ".exe") return TRUE;
  return FALSE;
}
