// Solar times (decimal hours) as the drawings and tables label them.
#pragma once

#include <string>

namespace shado::base {

std::string TimeToHMS(double t);  // "08:00'00\"", seconds rounded up to a multiple of 5
std::string TimeToHM(double t);   // "08:00"

}  // namespace shado::base

namespace shado {
// The time labels are named without their room wherever shado labels a time.
using base::TimeToHM;
using base::TimeToHMS;
}  // namespace shado
