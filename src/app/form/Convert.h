// Number texts of the form's edits.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace shado::form {

// A text of an edit that is not a number. Commands let it end the command; the front end shows it with
// its general error display.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A decimal number with "." as the separator: optional blanks, sign, digits, fraction, exponent.
// Anything else (empty text, "inf", "nan", hexadecimal, trailing characters) throws EConvertError.
double StrToFloat(std::string_view text);
int StrToInt(std::string_view text);

// ASCII blanks and control characters removed at both ends.
std::string Trim(std::string_view text);

// printf-style formatting of one double, e.g. FormatFloat("%.2f", 1.0) == "1.00".
std::string FormatFloat(const char* format, double value);

}  // namespace shado::form
