// Resource and command ids of Sievomar.
#pragma once

#include "platform/win/wintypes.h"

constexpr UINT IDR_MAINFRAME = 128;  // the window's menu, icon and document string
constexpr UINT ID_GO_BACK = 32772;
constexpr UINT ID_GO_FORWARD = 32773;
constexpr UINT ID_GO_HOME = 32774;
