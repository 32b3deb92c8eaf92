// The class library's exceptions with its own message texts, and its integer conversion.
#pragma once

#include <stdexcept>
#include <string>

#include "System.h"

class Exception : public std::exception {
 public:
  explicit Exception(AnsiString message) : message_(std::move(message)) {}
  const AnsiString& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  AnsiString message_;
};

class EConvertError : public Exception { using Exception::Exception; };
class EStreamError : public Exception { using Exception::Exception; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };
class EInvalidGraphic : public Exception { using Exception::Exception; };
class EOleError : public Exception { using Exception::Exception; };

// Decimal, or hexadecimal after "$", "x", "X", "0x" or "0X" (the 32-bit pattern, so
// $FFFFFFFF is -1); leading blanks skipped, one sign allowed before decimal digits only,
// nothing may follow the digits. Raises EConvertError "'%s' is not a valid integer value".
int StrToInt(const AnsiString& text);

// Equal without regard to case, character by character in the ANSI code page (the process
// locale); bytes that form no character compare exactly.
bool AnsiSameText(const AnsiString& a, const AnsiString& b);

// The text with the letters A to Z made lower case; every other byte unchanged.
AnsiString LowerCase(const AnsiString& S);
// Equal but for the case of the letters A to Z.
bool SameText(const AnsiString& S1, const AnsiString& S2);

// The file-name part of a path: the text after its last backslash or colon, or "/", this
// machine's separator, so that the name stays in the folder it is put in; all of it when
// it holds none.
AnsiString ExtractFileName(const AnsiString& FileName);

// Deletes a file; false when it cannot be deleted (a folder is not deleted).
bool DeleteFile(const AnsiString& FileName);

// The program's command-line parameters: ParamStr(0) is the program, 1 to ParamCount() the
// parameters as given; "" outside them.
int ParamCount();
AnsiString ParamStr(int Index);
