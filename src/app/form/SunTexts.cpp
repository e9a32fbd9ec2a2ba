#include "app/form/SunTexts.h"

#include "geometry/Geometry.h"

namespace shado::form {

TSunInputError::TSunInputError(std::string field, std::string text)
    : std::runtime_error(field + ": '" + text + "' is not a valid number"),
      field_(std::move(field)),
      text_(std::move(text)) {}

namespace {

double ReadNumber(const char* field, const std::string& text) {
  double v = 0;
  if (!TextToNumber(text, v)) throw TSunInputError(field, text);
  return v;
}

}  // namespace

TSunInput ReadSunTexts(const TSunTexts& texts) {
  TSunInput in;
  in.LatitudeDeg = ReadNumber("LatitudeDeg", texts.LatitudeDeg);
  in.LatitudeMin = ReadNumber("LatitudeMin", texts.LatitudeMin);
  in.LatitudeSec = ReadNumber("LatitudeSec", texts.LatitudeSec);
  in.North = ReadNumber("North", texts.North);
  in.PlaneHeight = ReadNumber("PlaneHeight", texts.PlaneHeight);
  in.Season = texts.Season;
  in.FirstTime = ReadNumber("FirstTime", texts.FirstTime);
  in.LastTime = ReadNumber("LastTime", texts.LastTime);
  return in;
}

void SetSunConstants(TSunSettings& sun, const TSunTexts& texts) {
  // Everything is read first, so that a bad text leaves the settings untouched.
  shado::SetSunConstants(sun, ReadSunTexts(texts));
}

TSunSettings MakeSunSettings(const TSunTexts& texts) { return shado::MakeSunSettings(ReadSunTexts(texts)); }

bool GetShadoHani(const TLineList& AryLineEnt, TSunSettings& sun, const TSunTexts& texts,
                  double& xmin, double& ymin, double& xmax, double& ymax) {
  if (AryLineEnt.empty()) return false;
  SetSunConstants(sun, texts);
  return shado::GetShadoHani(AryLineEnt, sun, xmin, ymin, xmax, ymax);
}

}  // namespace shado::form
