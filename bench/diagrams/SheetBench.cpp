// The whole application sheet of the sample apartment through the drawing host: the site selected, the
// regulation check with its lines, the hourly diagram, the sun table and two specific points computed,
// and its pages composed over the drawing and written as a PDF.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "CommandSession.h"
#include "app/command/SheetCommand.h"
#include "host/render/Headless.h"

using namespace shado;
namespace fs = std::filesystem;

namespace {

void BM_Sheet(benchmark::State& state) {
  host::ensureGuiApplication();
  test::CommandSession<> s("apartment.dxf", "shado-sheet-bench");
  s.form.Run("Button2");
  // Two specific points north of the block: the point table's page.
  s.input->Point({5000, 45000, 0});
  s.input->Point({30000, 50000, 0});
  s.input->Enter();
  s.form.Run("Button21");
  command::TSheetCommand sheet(s.form, s.platform, s.commands.Cad(), s.commands.Building());
  command::TSheetCommand::TRequest request;
  request.path = QString::fromStdString((s.config / "sheet.pdf").string());
  request.drawing = &s.host.document();
  request.options.title = "サンプル集合住宅";
  request.options.drawingName = "apartment.dxf";
  for (auto _ : state) {
    s.input->SelectLayer("敷地");
    if (!sheet.Run(request)) state.SkipWithError("the sheet was not written");
  }
  state.counters["pages"] = sheet.Last().sheet.pages;
  state.counters["bytes"] = static_cast<double>(fs::file_size(s.config / "sheet.pdf"));
}
BENCHMARK(BM_Sheet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
