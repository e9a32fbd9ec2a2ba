// Reading and writing the values typed at and shown by the host's prompts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "automation/Automation.h"

namespace shado::host {

// A real number written in full (blanks around it allowed, nothing else).
std::optional<double> ParseReal(std::string_view text);
// A decimal 32-bit integer.
std::optional<std::int32_t> ParseInt(std::string_view text);
// "x,y" or "x,y,z" (z = 0 when missing).
std::optional<automation::GcadPoint> ParsePoint(std::string_view text);

// A point typed at a prompt: "x,y[,z]", "@dx,dy[,dz]" relative to `last`, or "@d<angle"
// (degrees, counter-clockwise from +x) polar from it.
std::optional<automation::GcadPoint> ParseTypedPoint(std::string_view text, const automation::GcadPoint& last);

// A real as the command line shows it: four decimals ("1.0000").
std::string FormatReal(double v);
// "x,y,z" with four decimals each.
std::string FormatPoint(const automation::GcadPoint& p);

std::string Upper(std::string_view s);  // ASCII letters only
bool IEquals(std::string_view a, std::string_view b);
// Wildcard match ignoring case: '*' any run, '?' one character.
bool WildMatch(std::string_view pattern, std::string_view text);

}  // namespace shado::host
