// The resources of Sievomar: the window's menu, icon and document string, and the string table.
#include "platform/mfc/afxext.h"
#include "platform/mfc/afxres.h"
#include "stub/resource.h"

namespace {

const afxres::MenuResource kMenu(IDR_MAINFRAME, {{"&Home", ID_GO_HOME},
                                                 {"&Back", ID_GO_BACK},
                                                 {"&Forward", ID_GO_FORWARD},
                                                 {"&Print", ID_FILE_PRINT}});

const afxres::Resource kResources[] = {
    {IDR_MAINFRAME, "res/Sievomar.ico"},
    {IDR_MAINFRAME, afxres::String{"Sievomar\n\nEbook"}},
    {AFX_IDS_APP_TITLE, afxres::String{"Ebook"}},
};

}  // namespace
