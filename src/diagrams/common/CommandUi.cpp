/*
 * Gives TCommandUi its defaulted destructor, defined out of line here.
 */
#include "diagrams/common/CommandUi.h"

namespace shado {

TCommandUi::~TCommandUi() = default;

}  // namespace shado
