#include "ScriptTemplate.h"

// The buyer's values are escaped where they are echoed into the page, so that a posted name
// or address cannot put markup or script into the merchant's site. The escape treats the text
// as single bytes (ISO-8859-1): it changes only & < > " ' and keeps every other byte as
// posted, in whatever character set the payment service posts.
const char ScriptTemplate[] =
    "<?php\r\n"
    "\r\n"
    "$aremail = \"%s\";\r\n"
    "\r\n"
    "function RemoveIllegal  ($str)\r\n"
    "{\r\n"
    "\t$len = strlen ($str);\r\n"
    "\tfor ($c = 0; $c < $len; $c ++)\r\n"
    "\t{\r\n"
    "\t\tif ($str[$c] == '\"' || $str[$c] == \"'\" || $str[$c] == \"\\\\\" || $str[$c] == \"\\r\" || $str[$c] == \"\\n\")\r\n"
    "\t\t{\r\n"
    "\t\t\tif ($c == 0)\r\n"
    "\t\t\t\t$str = substr ($str, 1);\r\n"
    "\t\t\telse\r\n"
    "\t\t\t\t$str = substr ($str, 0, $c) . substr ($str, $c + 1);\r\n"
    "\t\t\t$c --;\r\n"
    "\t\t\t$len --;\r\n"
    "\t\t}\r\n"
    "\t}\r\n"
    "\treturn $str;\r\n"
    "}\r\n"
    "\r\n"
    "@header(\"Status: 200 OK\");\r\n"
    "\r\n"
    "$buyerfirstname = RemoveIllegal ($_POST['first_name']);\r\n"
    "$buyerlastname  = RemoveIllegal ($_POST['last_name']);\r\n"
    "$buyername = $buyerfirstname . ' ' . $buyerlastname;\r\n"
    "$buyeremail = str_replace (array (\"\\r\", \"\\n\"), \"\", $_POST['payer_email']);\r\n"
    "\r\n"
    "if ($buyeremail != \"\" && ($buyerfirstname != \"\" || $buyerlastname != \"\"))\r\n"
    "{\r\n"
    "\tmail ($aremail, \"\", \"\", \"From: $buyername <$buyeremail>\");\r\n"
    "\techo \"Blank email for <b>\" . htmlspecialchars ($buyername, ENT_QUOTES, 'ISO-8859-1') . \" - \" . htmlspecialchars ($buyeremail, ENT_QUOTES, 'ISO-8859-1') . \"</b> sent to $aremail\";\r\n"
    "}\r\n"
    "else\r\n"
    "{\r\n"
    "\techo \"Buyer name or email is missing - no email sent\";\r\n"
    "}\r\n"
    "?>";

std::string FillScriptTemplate(std::string_view address) {
  std::string escaped;
  for (char c : address) {
    if (c == '\\' || c == '"' || c == '$') escaped += '\\';
    escaped += c;
  }
  std::string_view text = ScriptTemplate;
  size_t at = text.find("%s");
  return std::string(text.substr(0, at)) + escaped + std::string(text.substr(at + 2));
}
