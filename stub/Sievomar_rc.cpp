// The resources of Sievomar: the string table.
#include "platform/mfc/afxres.h"

namespace {

const afxres::Resource kResources[] = {
    {AFX_IDS_APP_TITLE, afxres::String{"Ebook"}},
};

}  // namespace
