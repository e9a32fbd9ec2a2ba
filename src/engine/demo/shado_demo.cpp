// Prints the sun table of the default settings and the shadow outlines of a
// sample L-shaped building from 8:00 to 16:00.
#include "engine/Outline.h"
#include "engine/Prism.h"
#include "engine/Sun.h"
#include "base/TimeText.h"

#include <cmath>
#include <cstdio>

using namespace shado;

namespace {

// Printable coordinate: rounding noise around zero is shown as 0.0, not -0.0.
double Tidy(long double v) { return std::fabs(v) < 0.05L ? 0.0 : static_cast<double>(v); }

}  // namespace

int main() {
  const TSunInput input;  // the startup values
  const TSunSettings sun = MakeSunSettings(input);
  const char* seasons[] = {"winter solstice", "equinox", "summer solstice"};
  std::printf("Sun table: latitude %.0f deg %.0f' %.0f\", true north %.1f deg, %s, measurement plane %.1f m\n",
              input.LatitudeDeg, input.LatitudeMin, input.LatitudeSec, input.North, seasons[sun.GB_kisetu],
              input.PlaneHeight);
  std::printf("%-6s %12s %12s %14s\n", "time", "azimuth deg", "ratio", "shadow dir deg");
  for (double t = sun.GB_kaisi; t <= sun.GB_owari; t += 1.0) {
    double azimuth = 0, ratio = 1;
    GetTaiyouIti(sun, t, azimuth, ratio);
    long double dir = std::fmod(ShadowAngle(sun, azimuth), kTwoPi);
    if (dir < 0) dir += kTwoPi;
    std::printf("%-6s %12.2f %12.4f %14.2f\n", TimeToHM(t).c_str(), azimuth * 57.29577951308232,
                ratio, static_cast<double>(dir * 180 / kPi));
  }

  // L-shaped block, 10 m high: 20 m x 8 m wing along x, 8 m x 16 m wing along y.
  TLineList building;
  AddPrism(building,
           {SetAcadPoint(0, 0, 0), SetAcadPoint(20000, 0, 0), SetAcadPoint(20000, 8000, 0),
            SetAcadPoint(8000, 8000, 0), SetAcadPoint(8000, 16000, 0), SetAcadPoint(0, 16000, 0)},
           10000);
  std::printf("\nShadow outlines of an L-shaped block (20 m x 16 m, 10 m high), drawing units mm\n");
  TOutlineWorkspace ws;
  for (double t = sun.GB_kaisi; t <= sun.GB_owari; t += 1.0) {
    double azimuth = 0, ratio = 1;
    GetTaiyouIti(sun, t, azimuth, ratio);
    const long double angle = ShadowAngle(sun, azimuth);
    int k = 0;
    const TOutlineResult r = ShadowOutlines(ws, building, angle, ratio, sun.GB_takasa,
                                            [&](const TOutlineWorkspace& w) {
      std::printf("%s  polygon %d, %zu vertices:\n", TimeToHM(t).c_str(), ++k,
                  w.AryShadoLine.size());
      for (const TLineEnt& s : w.AryShadoLine)
        std::printf("    %12.1f %12.1f\n", Tidy(s.st.x), Tidy(s.st.y));
    });
    if (r.traceFailed && r.rinkakuLeft > 3)
      std::printf("%s 日影作成に失敗しました．\n", TimeToHMS(t).c_str());
  }
  return 0;
}
