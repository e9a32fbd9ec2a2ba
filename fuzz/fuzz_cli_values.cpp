// Feeds arbitrary text to shado-cli's option value parsers: the first byte chooses --set,
// --select, --point or --pick at:, the rest is the value. A malformed value is a UsageError
// (exit code 2 with a message); anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "app/cli/CliContext.h"
#include "app/cli/FormOptions.h"
#include "app/form/FormUi.h"
#include "app/form/Settings.h"
#include "app/form/TForm1.h"
#include "host/core/Document.h"

using namespace shado;

namespace {

const host::Document& drawing() {
  static const auto doc = [] {
    auto d = host::Document::create();
    d->addLayer("A");
    host::Line l({0, 0, 0}, {10, 10, 0});
    l.layer = "A";
    d->add(d->modelSpace(), l);
    d->add(d->modelSpace(), host::Circle({5, 5, 0}, 2));
    return d;
  }();
  return *doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string value(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    switch (data[0] % 4) {
      case 0: {
        const cli::SetOption set = cli::ParseSetOption(value);
        form::TRecordingUi ui;
        form::TForm1 form(ui, form::TFormPaths::InFolder("/nonexistent/shado-fuzz"));
        form.FormCreate();
        (void)form::ApplySetting(form, set.section, set.key, set.value);
        break;
      }
      case 1:
        (void)cli::ParseSelection(value, drawing());
        break;
      case 2:
        (void)cli::PointOrUsage(value, "--point");
        break;
      case 3:
        (void)cli::PointOrUsage(value.rfind("at:", 0) == 0 ? value.substr(3) : value, "--pick");
        break;
    }
  } catch (const cli::UsageError&) {
  }
  return 0;
}
