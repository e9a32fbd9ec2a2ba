#include "commandui/CommandUi.h"

namespace shado {

TCommandUi::~TCommandUi() = default;

}  // namespace shado
