/*
 * Answers fixed icon sizes, whatever the screen or its scaling.
 */
#include "winuser.h"

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXICON: case SM_CYICON: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    default: return 0;
  }
}
