/*
 * Splits texts at one separator byte, recognises true and ends folder paths; a text without the
 * separator counts 0 fields, yet GetField returns it whole as field 1.
 */
#include "uComunes.h"

#include "platform/vcl/SysUtils.h"

int FieldCount(const AnsiString& Text, char Separator) {
  int separators = 0;
  for (char c : Text)
    if (c == Separator) ++separators;
  if (separators == 0) return 0;
  // "a|b|" has 2 separators, so 3, less the trailing one, gives 2.
  int count = separators + 1;
  if (Text.back() == Separator) --count;
  return count;
}

AnsiString GetField(const AnsiString& Text, char Separator, int Index) {
  AnsiString result;
  int field = 1;
  for (size_t i = 0; i < Text.size() && field <= Index; ++i) {
    if (Text[i] == Separator)
      ++field;
    else if (field == Index)
      result += Text[i];
  }
  return result;
}

bool IsTrue(const AnsiString& Text) { return SameText(Text, "true"); }

AnsiString AddBackslash(const AnsiString& Path) {
  if (Path.empty() || Path.back() == '\\') return Path;
  return Path + '\\';
}
