#include "stub/SievomarView.h"

// Every navigation goes on.
void CSievomarView::OnBeforeNavigate2(LPCTSTR, DWORD, LPCTSTR, CByteArray&, LPCTSTR, BOOL*) {}

void CSievomarView::SaveFormCopy(CString, BOOL) {}
