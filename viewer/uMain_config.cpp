/*
 * Reads settings out of the configuration lines and converts them to numbers, colours, a page list
 * and page keys. Nothing is kept between calls: UrlToPageKey fetches DIR through ConfigValue each
 * time. TextToColor tries the names first and hands the rest to TextToInt, whose error therefore
 * also reports an unknown colour.
 */
#include "uMain_config.h"

#include <iterator>

#include "platform/vcl/SysUtils.h"
#include "uComunes.h"

namespace {

struct NamedColor {
  const char* name;
  TColor value;
};

// Searched from the top without regard to case; the names differ, so their order does not affect
// the result.
const NamedColor kColors[] = {
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clMoneyGreen", clMoneyGreen},
    {"clSkyBlue", clSkyBlue},
    {"clCream", clCream},
    {"clMedGray", clMedGray},
    {"clActiveBorder", clActiveBorder},
    {"clActiveCaption", clActiveCaption},
    {"clAppWorkSpace", clAppWorkSpace},
    {"clBackground", clBackground},
    {"clBtnFace", clBtnFace},
    {"clBtnHighlight", clBtnHighlight},
    {"clBtnShadow", clBtnShadow},
    {"clBtnText", clBtnText},
    {"clCaptionText", clCaptionText},
    {"clDefault", clDefault},
    {"clGradientActiveCaption", clGradientActiveCaption},
    {"clGradientInactiveCaption", clGradientInactiveCaption},
    {"clGrayText", clGrayText},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clInactiveBorder", clInactiveBorder},
    {"clInactiveCaption", clInactiveCaption},
    {"clInactiveCaptionText", clInactiveCaptionText},
    {"clInfoBk", clInfoBk},
    {"clInfoText", clInfoText},
    {"clMenu", clMenu},
    {"clMenuText", clMenuText},
    {"clNone", clNone},
    {"clScrollBar", clScrollBar},
    {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clWindowText", clWindowText},
};
// Stops the build when an entry is lost or added without changing the count.
static_assert(std::size(kColors) == 49);

// Cuts the part out wherever it first stands, not only at the start, and leaves later occurrences
// alone.
void RemoveFirst(AnsiString& s, const AnsiString& part) {
  if (part.empty()) return;
  size_t at = s.find(part);
  if (at != AnsiString::npos) s.erase(at, part.size());
}

}  // namespace

AnsiString ConfigValue(const TStringList& Config, const AnsiString& Key) {
  return Config.Values(Key);
}

int TextToInt(const AnsiString& Text) { return StrToInt(Text); }

TColor TextToColor(const AnsiString& Text) {
  for (const NamedColor& c : kColors)
    if (SameText(Text, c.name)) return c.value;
  return TextToInt(Text);
}

// PageList is not cleared, so a second call on the same list doubles the pages.
void BuildPageList(const TStringList& Config, TStringList& PageList) {
  int start = 0;
  for (int i = 1; i < Config.Count(); ++i) {
    if (Config[i] == "##### PAGES #####") {
      start = i + 1;
      break;
    }
  }
  // With the marker on the last line, start equals Count and nothing is added.
  for (int i = start; i < Config.Count(); ++i) {
    if (Config[i] == "##### END #####") break;
    PageList.Add(Config[i]);
  }
}

// Both sides are lowered before the search, and the closing backslash keeps "C:\D" from matching
// "C:\Dx". The folder must go while backslashes are still in place: "Lumivex:C:\D\Sub\A.htm"
// becomes "lumivex:sub\a.htm", then "sub\a.htm", then "sub/a.htm".
AnsiString UrlToPageKey(const TStringList& Config, const AnsiString& Text) {
  const AnsiString dir = LowerCase(AddBackslash(ConfigValue(Config, "DIR")));
  AnsiString s = LowerCase(Text);
  RemoveFirst(s, dir);
  RemoveFirst(s, "lumivex:");
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

AnsiString RegistryKeyFor(const AnsiString& PublicationId) {
  return AnsiString("Software\\Corvantis\\Lumivex\\") + ProductGuid + "\\EBOOKS\\" + PublicationId;
}
