#include "app/form/WindowPlacement.h"

namespace shado::form {

TWindowPos PlaceWindow(std::optional<int> left, std::optional<int> top, int width, int height, TScreenSize screen) {
  const int centreX = (screen.Width - width) / 2;
  const int centreY = (screen.Height - height) / 2;
  TWindowPos p{left.value_or(centreX), top.value_or(centreY)};
  // A window whose right or bottom edge lies beyond the screen, or that starts left of or above it (a
  // position saved on a screen that is gone), could not be reached: centre it along that axis.
  if (p.Left < 0 || static_cast<long long>(p.Left) + width > screen.Width) p.Left = centreX;
  if (p.Top < 0 || static_cast<long long>(p.Top) + height > screen.Height) p.Top = centreY;
  return p;
}

}  // namespace shado::form
