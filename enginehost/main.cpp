#include <windows.h>

#include "foundation/main_thread.h"

int wmain() {
  utility::_InitMainThread();
  utility::_UninitMainThread();
  return 0;
}
