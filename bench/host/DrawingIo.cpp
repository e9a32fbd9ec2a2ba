// Load, save and copy of one drawing, one operation per process so that its peak memory can be
// told apart; io_bench.sh runs it beside ezdxf and prints the table.
//
//   bench_host_io generate OUT.dxf [ENTITIES]   a site plan of about 20 MB (R2018)
//   bench_host_io load IN.dxf                   reads the drawing
//   bench_host_io save IN.dxf OUT.dxf           reads it, then saves it (only the save is timed)
//   bench_host_io copy IN.dxf OUT.dxf           reads and saves it (shado-cli copy)
//
// Each prints one line: "<op> <seconds> <input bytes> <peak resident kB> <cpu seconds>" (the
// processor time of the operation: on a machine shared with other work it shows what wall time
// hides).
#include <sys/resource.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "host/core/Document.h"

using namespace shado::host;

namespace {

// A neighbourhood traced into a site plan: lines, polylines with bulges, circles, arcs and
// Japanese texts on 20 layers, five entities per plot.
void generate(const std::string& path, int entities) {
  auto doc = Document::create("AC1032", "ANSI_932");
  static const char* kinds[] = {"建物", "道路", "敷地", "隣地", "樹木", "文字", "寸法", "設備", "外構", "境界"};
  std::vector<std::string> layers;
  for (int i = 0; i < 20; ++i) {
    layers.push_back(std::string(kinds[i % 10]) + "_" + std::to_string(i / 10 + 1));
    doc->addLayer(layers.back(), 1 + i % 9);
  }
  const Block& ms = doc->modelSpace();
  int plots = entities / 5;
  for (int i = 0; i < plots; ++i) {
    double x = (i % 300) * 12.5 + 1e5 + (i % 7) * 0.1, y = (i / 300) * 12.5 + 2e5 + (i % 11) * 0.01;
    const std::string& layer = layers[static_cast<size_t>(i % 20)];
    Line l({x, y, 0}, {x + 7.5 + i * 1e-3, y + 3.25, 0});
    l.layer = layer;
    doc->add(ms, l);
    LwPolyline pl;
    pl.layer = layers[static_cast<size_t>((i + 1) % 20)];
    pl.vertices = {{x, y, 0, 0, 0}, {x + 2.375, y - 0.25, 0, 0, 0}, {x + 5.125, y, 0, 0, 0.41421356237},
                   {x + 5.375, y + 2.125, 0, 0, 0}, {x + 5.125, y + 4.75, 0, 0, 0}, {x + 3.75, y + 5.5, 0, 0, 0},
                   {x + 2.5, y + 6.0625, 0, 0, 0}, {x + 1.25, y + 5.5, 0, 0, 0}, {x + 0.625, y + 5.25, 0, 0, 0},
                   {x - 0.125, y + 3.5, 0, 0, 0}, {x - 0.25, y + 2.625, 0, 0, 0}, {x, y + 1.75, 0, 0, -0.125}};
    pl.flags = 1;
    doc->add(ms, pl);
    Circle c({x + 2, y + 2, 0}, 1.25 + i * 1e-4);
    c.layer = layers[static_cast<size_t>((i + 2) % 20)];
    doc->add(ms, c);
    Arc a;
    a.center = {x + 3, y + 1, 0};
    a.radius = 2.5;
    a.startAngleDeg = i % 360;
    a.endAngleDeg = (i * 7) % 360 + 0.5;
    a.layer = layers[static_cast<size_t>((i + 3) % 20)];
    doc->add(ms, a);
    Text t("第" + std::to_string(i) + "号棟 木造二階建 延床面積 " + std::to_string(100 + i % 900) + ".25㎡ 最高高さ 9.85m 軒高 7.20m 準防火地域", {x, y - 1.5, 0}, 0.8);
    t.rotationDeg = i % 90;
    t.layer = layers[static_cast<size_t>((i + 5) % 20)];
    doc->add(ms, t);
  }
  doc->save(path);
}

long peakKb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

size_t fileSize(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  return f ? static_cast<size_t>(f.tellg()) : 0;
}

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }
double cpuNow() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s generate|load|save|copy IN [OUT]\n", argv[0]);
    return 2;
  }
  const std::string op = argv[1], in = argv[2];
  try {
    if (op == "generate") {
      generate(in, argc > 3 ? std::atoi(argv[3]) : 90000);
      std::printf("generate %zu bytes\n", fileSize(in));
      return 0;
    }
    const size_t bytes = fileSize(in);
    double seconds = 0, cpu = 0;
    if (op == "load") {
      auto t0 = Clock::now();
      double c0 = cpuNow();
      auto doc = Document::load(in);
      seconds = since(t0);
      cpu = cpuNow() - c0;
    } else if ((op == "save" || op == "copy") && argc > 3) {
      auto t0 = Clock::now();
      double c0 = cpuNow();
      auto doc = Document::load(in);
      auto t1 = Clock::now();
      double c1 = cpuNow();
      doc->save(argv[3]);
      seconds = op == "save" ? since(t1) : since(t0);
      cpu = cpuNow() - (op == "save" ? c1 : c0);
    } else {
      std::fprintf(stderr, "unknown operation %s\n", op.c_str());
      return 2;
    }
    std::printf("%s %.4f %zu %ld %.4f\n", op.c_str(), seconds, bytes, peakKb(), cpu);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
