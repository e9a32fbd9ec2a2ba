// The whole application sheet of the sample apartment through the drawing host: the site selected, the
// regulation check with its lines, the hourly diagram, the sun table and two specific points computed,
// and its pages composed over the drawing and written as a PDF.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "app/command/SheetCommand.h"
#include "app/command/ShadoCommands.h"
#include "automation/RunningObjects.h"
#include "host/automation/Host.h"
#include "host/automation/ScriptedInput.h"
#include "host/render/Headless.h"

using namespace shado;
namespace fs = std::filesystem;

namespace {

void BM_Sheet(benchmark::State& state) {
  host::ensureGuiApplication();
  std::string tmpl = (fs::temp_directory_path() / "shado-sheet-bench-XXXXXX").string();
  const fs::path folder = ::mkdtemp(tmpl.data());
  automation::RunningObjectTable objects;
  automation::WindowRegistry windows;
  cad::ManualClock clock;
  host::Host host(objects, windows, host::Document::load(std::string(SHADO_EXAMPLES_DIR) + "/apartment.dxf"));
  auto input = std::make_shared<host::ScriptedInput>();
  cad::CadPlatform platform{objects, windows, clock, [&] { host.ProcessEvents(); }, {}, {}};
  form::TRecordingUi ui;
  {
    form::TForm1 form(ui, form::TFormPaths::InFolder(folder));
    command::TShadoCommands commands(form, platform);
    input->SelectLayer("建物");
    host.SetInputSource(input);
    form.FormCreate();
    form.Run("Button2");
    // Two specific points north of the block: the point table's page.
    input->Point({5000, 45000, 0});
    input->Point({30000, 50000, 0});
    input->Enter();
    form.Run("Button21");
    command::TSheetCommand sheet(form, platform, commands.Cad(), commands.Building());
    command::TSheetCommand::TRequest request;
    request.path = QString::fromStdString((folder / "sheet.pdf").string());
    request.drawing = &host.document();
    request.options.title = "サンプル集合住宅";
    request.options.drawingName = "apartment.dxf";
    for (auto _ : state) {
      input->SelectLayer("敷地");
      if (!sheet.Run(request)) state.SkipWithError("the sheet was not written");
    }
    state.counters["pages"] = sheet.Last().sheet.pages;
    state.counters["bytes"] = static_cast<double>(fs::file_size(folder / "sheet.pdf"));
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(BM_Sheet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
