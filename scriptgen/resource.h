// Resource ids of Tallowin.
#pragma once

#define IDR_MAINFRAME 128
#define IDD_TALLOWIN_DIALOG 102
#define IDC_GENERATE_SCRIPT 1028
#define IDC_EMAIL 1053
