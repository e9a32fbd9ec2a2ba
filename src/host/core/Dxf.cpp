#include "host/core/Dxf.h"
namespace shado::host {
DxfError::DxfError(const std::string& what, int line)
    : std::runtime_error(line > 0 ? "line " + std::to_string(line) + ": " + what : what), line_(line), reason_(what) {}
}
