#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace dravon::test {

// Local times in a fixed zone, an hour ahead of UTC all year, for as long as it lives.
class FixedZone {
 public:
  FixedZone() {
    const char* tz = std::getenv("TZ");
    had_ = tz != nullptr;
    if (had_) saved_ = tz;
    setenv("TZ", "XXX-1", 1);
    tzset();
  }
  ~FixedZone() {
    if (had_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  FixedZone(const FixedZone&) = delete;
  FixedZone& operator=(const FixedZone&) = delete;

 private:
  bool had_ = false;
  std::string saved_;
};

}  // namespace dravon::test
