// The resources of Tallowin: the dialog, the program icon and the version information.
#include "platform/mfc/afxres.h"
#include "platform/mfc/afxwin.h"
#include "resource.h"

namespace {

// Positions are in dialog units: the edit box ends at 78 + 141 = 219, 6 before the button, which
// ends at 275, 7 short of the edge. The order of the items is the tab order, so the edit box, the
// first tab stop, gets the focus. The button is not a default button, so Enter does not press it.
const afxres::DialogTemplate kTallowinDialog = {
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT,
    WS_EX_APPWINDOW,
    0, 0, 282, 28,
    "Tallowin",
    8, "MS Sans Serif",
    {
        {"STATIC", -1, "Autoresponder Email", 7, 9, 66, 8, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 0},
        {"EDIT", IDC_EMAIL, "", 78, 7, 141, 14,
         WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
        {"BUTTON", IDC_GENERATE_SCRIPT, "Tallowin", 225, 7, 50, 14,
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    },
};

// The numeric versions and the version texts are separate values: change them together.
const afxres::VersionInfo kVersion = {
    {1, 0, 0, 1},
    {1, 0, 0, 1},
    0x0409,
    1200,
    {
        {"Comments", "none"},
        {"CompanyName", ""},
        {"FileDescription", ""},
        {"FileVersion", "1.0"},
        {"InternalName", ""},
        {"LegalCopyright", ""},
        {"LegalTrademarks", "none"},
        {"OriginalFilename", ""},
        {"PrivateBuild", "none"},
        {"ProductName", ""},
        {"ProductVersion", "1.0"},
        {"SpecialBuild", "none"},
    },
};

// CTallowinDialog finds its template and icon by these ids.
const afxres::Resource kResources[] = {
    {IDD_TALLOWIN_DIALOG, kTallowinDialog},
    {IDR_MAINFRAME, "res/Tallowin.ico"},
    {VS_VERSION_INFO, kVersion},
};

}  // namespace
