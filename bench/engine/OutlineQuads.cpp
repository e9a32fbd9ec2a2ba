// outline_quads G C DIR: writes the g x g district with c cylinders for the
// peer comparison, and times the outline sequence on it.
//   DIR/district.txt  one "box x y w d h" or "cylinder cx cy r h" per line (mm)
//   DIR/quads.txt     per time "time t", then the building plans ("plan x y ...")
//                     and each edge's shadow quadrilateral ("quad x1 y1 ... x4 y4":
//                     footprint st, footprint ed, shadow ed, shadow st)
// The times are 8:00 to 16:00 every half hour at the winter solstice (the
// shado-cli defaults). Prints the outline time per time step, wall clock and CPU.
#include "District.h"
#include "engine/Outline.h"
#include "engine/Sun.h"

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace shado;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: outline_quads G C DIR\n");
    return 2;
  }
  const bench::TDistrict d = bench::MakeDistrict(std::atoi(argv[1]), std::atoi(argv[2]));
  const TLineList model = bench::Model(d);
  const std::string dir = argv[3];
  FILE* df = std::fopen((dir + "/district.txt").c_str(), "w");
  FILE* qf = std::fopen((dir + "/quads.txt").c_str(), "w");
  if (!df || !qf) {
    std::perror(dir.c_str());
    return 1;
  }
  for (const bench::TBox& b : d.boxes) std::fprintf(df, "box %.3f %.3f %.3f %.3f %.3f\n", b.x, b.y, b.w, b.d, b.h);
  for (const bench::TRound& c : d.cylinders) std::fprintf(df, "cylinder %.3f %.3f %.3f %.3f\n", c.cx, c.cy, c.r, c.h);
  std::fclose(df);

  TSunSettings sun = MakeSunSettings();
  const double h = sun.GB_takasa;
  double total = 0, cpu = 0;
  int times = 0, polygons = 0;
  for (double t = 8; t <= 16; t += 0.5) {
    double az = 0, ratio = 1;
    GetTaiyouIti(sun, t, az, ratio);
    const long double angle = ShadowAngle(sun, az);
    std::fprintf(qf, "time %.2f\n", t);
    for (const bench::TBox& b : d.boxes)
      std::fprintf(qf, "plan %.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f\n", b.x, b.y, b.x + b.w, b.y, b.x + b.w,
                   b.y + b.d, b.x, b.y + b.d);
    for (const bench::TRound& c : d.cylinders) {
      std::fprintf(qf, "plan");
      for (int k = 0; k < 36; ++k)
        std::fprintf(qf, " %.6f %.6f", static_cast<double>(c.cx + c.r * std::cos(k * kPi / 18)),
                     static_cast<double>(c.cy + c.r * std::sin(k * kPi / 18)));
      std::fprintf(qf, "\n");
    }
    for (const TLineEnt& e : model) {
      const TAcadPoint s0 = ShadowOfPoint(e.st, angle, ratio, h), s1 = ShadowOfPoint(e.ed, angle, ratio, h);
      std::fprintf(qf, "quad %.6Lf %.6Lf %.6Lf %.6Lf %.6Lf %.6Lf %.6Lf %.6Lf\n", e.st.x, e.st.y, e.ed.x, e.ed.y,
                   s1.x, s1.y, s0.x, s0.y);
    }
    TOutlineWorkspace ws;
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    ShadowOutlines(ws, model, angle, ratio, h, [&](const TOutlineWorkspace&) { ++polygons; });
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    cpu += 1000.0 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    ++times;
  }
  std::fclose(qf);
  std::printf("edges %zu times %d polygons %d outline ms per time %.2f (cpu, both threads %.2f) total ms %.1f\n",
              model.size(), times, polygons, total / times, cpu / times, total);
  return 0;
}
