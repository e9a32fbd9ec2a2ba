// The 256-colour CAD colour index (ACI) and how its colours show on a background.
#pragma once

#include <QColor>

namespace shado::host {

// RGB of colour index 1..255 (7 is white here; see aciColor for the background-aware one).
// Out-of-range indices give white.
QRgb aciRgb(int index);

// The colour an index is drawn with: 7 (and BYBLOCK/BYLAYER left unresolved) is the
// foreground colour, white on a dark background and black on a white one.
QColor aciColor(int index, bool darkBackground);

}  // namespace shado::host
