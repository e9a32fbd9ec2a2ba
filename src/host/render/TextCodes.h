// The control codes inside TEXT and MTEXT strings, turned into the characters they show.
#pragma once

#include <QString>
#include <string_view>

namespace shado::host {

// TEXT: "%%d" degree, "%%p" plus-minus, "%%c" diameter, "%%%" percent, "%%nnn" a character
// code; the under/overline toggles "%%u", "%%o" and "%%k" are dropped.
QString decodeTextCodes(std::string_view utf8);

// MTEXT: the plain text of a formatted string, paragraphs ("\P") and column breaks as '\n';
// font, height, colour and other inline formats are dropped, stacked fractions become "a/b",
// "\~" a non-breaking space, "\\", "\{", "\}" the literal characters.
QString mtextPlainText(std::string_view utf8);

}  // namespace shado::host
