// The whole wall command (壁面/壁面等時間) on the sample apartment through the
// drawing host: the pick of a facade line 15 m north of the wing, the
// outlines of every hour, the wall's equal-time lines at the chosen
// evaluation step and the block placed on the wall line.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "app/command/ShadoCommands.h"
#include "automation/RunningObjects.h"
#include "host/automation/Host.h"
#include "host/automation/ScriptedInput.h"

using namespace shado;
namespace fs = std::filesystem;

namespace {

// Argument: 評価時間 row (0: 10 s / 2000 cells, 1: 30 s / 1600, 2: 60 s / 1200).
void BM_WallCommand(benchmark::State& state) {
  std::string tmpl = (fs::temp_directory_path() / "shado-wall-bench-XXXXXX").string();
  const fs::path config = ::mkdtemp(tmpl.data());
  automation::RunningObjectTable objects;
  automation::WindowRegistry windows;
  cad::ManualClock clock;
  host::Host host(objects, windows, host::Document::load(std::string(SHADO_EXAMPLES_DIR) + "/apartment.dxf"));
  auto input = std::make_shared<host::ScriptedInput>();
  cad::CadPlatform platform{objects, windows, clock, [&] { host.ProcessEvents(); }, {}, {}};
  form::TRecordingUi ui;
  {
    form::TForm1 form(ui, form::TFormPaths::InFolder(config));
    command::TShadoCommands commands(form, platform);
    input->SelectLayer("建物");
    host.SetInputSource(input);
    form.FormCreate();
    form.SetItemIndex(form.RadioGroup6, static_cast<int>(state.range(0)));
    form.Run("Button2");
    const std::string wall =
        automation::ConnectCad(objects)->ActiveDocument()->ModelSpace()->AddLine({-5000, 45000, 0}, {35000, 45000, 0})->Handle();
    for (auto _ : state) {
      input->PickHandle(wall);
      if (!form.Run("Button5")) state.SkipWithError("the command failed");
      state.PauseTiming();
      host.document().undo();
      state.ResumeTiming();
    }
    state.counters["entities"] = static_cast<double>(host.document().modelSpace().entities().size());
  }
  std::error_code ec;
  fs::remove_all(config, ec);
}
BENCHMARK(BM_WallCommand)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
