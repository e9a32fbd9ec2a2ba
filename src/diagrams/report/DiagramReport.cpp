/*
 * Gives seconds from the injected clock when one is set, else from std::chrono::steady_clock.
 */
#include "diagrams/report/DiagramReport.h"

#include <chrono>

namespace shado::diagrams {

double TDiagramReport::Now() const {
  if (clock) return clock();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace shado::diagrams
