// Where the tool window opens.
#pragma once

#include <optional>

#include "app/form/FormUi.h"

namespace shado::form {

// The stored position (nullopt when the settings have none, which centres the window), moved back to the
// centre of the screen along an axis where the window would not lie wholly on the screen.
TWindowPos PlaceWindow(std::optional<int> left, std::optional<int> top, int width, int height, TScreenSize screen);

}  // namespace shado::form
