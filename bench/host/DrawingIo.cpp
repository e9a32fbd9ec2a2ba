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

#include "SitePlan.h"
#include "host/core/Document.h"

using namespace shado::host;

namespace {

// The host benchmarks' site plan, with longer texts so that 90 000 entities make about 20 MB.
void generate(const std::string& path, int entities) {
  auto doc = bench::MakeSitePlan(entities, " 最高高さ 9.85m 軒高 7.20m 準防火地域");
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
