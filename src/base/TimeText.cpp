#include "base/TimeText.h"

#include <cmath>
#include <cstdio>

namespace shado::base {

std::string TimeToHMS(double t) {
  int hours = static_cast<int>(std::trunc(t));
  const double frac = t - hours;
  int minutes = static_cast<int>(std::trunc(frac * 60));
  int seconds = static_cast<int>(std::trunc((frac - minutes / 60.0) * 60 * 60));
  if (seconds % 5 != 0) seconds += 5 - seconds % 5;
  if (seconds >= 60) {
    seconds -= 60;
    ++minutes;
  }
  if (minutes >= 60) {
    minutes -= 60;
    ++hours;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2d:%.2d'%.2d\"", hours, minutes, seconds);
  return buf;
}

std::string TimeToHM(double t) {
  // A time counted in steps of a minute may fall a rounding error short of its minute.
  t += 1e-9;
  const int hours = static_cast<int>(std::trunc(t));
  const int minutes = static_cast<int>(std::trunc((t - hours) * 60));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%2.2d:%2.2d", hours, minutes);
  return buf;
}

}  // namespace shado::base
