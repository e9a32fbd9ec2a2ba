// The sun settings as the user typed them into the window, and their reading
// into the numbers the engine takes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/Outline.h"
#include "engine/Sun.h"

namespace shado::form {

// The texts of the sun settings. The defaults are the startup values.
struct TSunTexts {
  std::string LatitudeDeg = "36";   // latitude, degrees
  std::string LatitudeMin = "0";    // latitude, minutes
  std::string LatitudeSec = "0";    // latitude, seconds
  std::string North = "90.0";       // true north: drawing angle of north, degrees
  std::string FirstTime = "8.0";    // first solar time, decimal hours
  std::string LastTime = "16.0";    // last solar time
  std::string PlaneHeight = "4.0";  // measurement-plane height, metres
  std::int32_t Season = 0;          // 0 winter solstice, 1 equinox, 2 summer solstice
};

// A text that is not a number. field() names the setting as TSunTexts does
// (e.g. "LatitudeDeg"), text() what it held.
class TSunInputError : public std::runtime_error {
 public:
  TSunInputError(std::string field, std::string text);
  const std::string& field() const { return field_; }
  const std::string& text() const { return text_; }

 private:
  std::string field_;
  std::string text_;
};

// The numbers of the texts. Throws TSunInputError for the first text that is
// not a number.
TSunInput ReadSunTexts(const TSunTexts& texts);

// The preamble of every shadow command: reads the texts and sets the sun
// constants from them (shado::SetSunConstants). Throws TSunInputError for a
// text that is not a number; `sun` is then left unchanged.
void SetSunConstants(TSunSettings& sun, const TSunTexts& texts);

// Convenience: the settings of the given texts.
TSunSettings MakeSunSettings(const TSunTexts& texts);

// Extents of the building and all its shadows over the day (shado::GetShadoHani),
// with `sun` first refreshed from `texts` as SetSunConstants does (and throwing
// as it does). Returns false, touching nothing, when the building is empty.
bool GetShadoHani(const TLineList& AryLineEnt, TSunSettings& sun, const TSunTexts& texts,
                  double& xmin, double& ymin, double& xmax, double& ymax);

}  // namespace shado::form
