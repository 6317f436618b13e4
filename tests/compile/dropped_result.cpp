// Compiled twice by the tests: with KEEP_IT it must build; without, the dropped Status must stop
// the build (a result nobody looks at is an error, not a warning).
#include "core/result.h"

dravon::Status Save() {
  return dravon::Fail("disk full");
}

int main() {
#ifdef KEEP_IT
  if (!Save()) return 1;
  Save().IgnoreError("the caller knows why");
#else
  Save();
#endif
  return 0;
}
