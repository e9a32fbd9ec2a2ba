// Feeds arbitrary text to the host's command line as typed input, over a sample drawing. Bytes
// after a 0x1E byte are answers for the prompts, one per line, as shado-cli takes them. The only
// outcome that is no finding: the host runs, the drawing still writes and reads back.
//
// Runs in the folder it is started in (scripts/fuzz gives it one of its own): DXFOUT writes
// there. Input naming other folders is skipped.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "FuzzCheck.h"
#include "host/automation/CommandLine.h"
#include "host/automation/HostSession.h"
#include "host/automation/ScriptedInput.h"
#include "host/core/Document.h"

using namespace shado::host;

namespace {

const std::string& sample() {
  static const std::string text = [] {
    std::ifstream f(SHADO_EXAMPLES_DIR "/two-buildings.dxf", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  if (in.find('/') != in.npos || in.find('\\') != in.npos || size > 4096) return 0;
  const size_t split = in.find('\x1e');
  const std::string_view typed = in.substr(0, split);
  auto input = std::make_shared<ScriptedInput>();
  if (split != in.npos) {
    std::string_view rest = in.substr(split + 1);
    while (!rest.empty()) {
      const size_t nl = rest.find('\n');
      try {
        input->PushSpec(std::string(rest.substr(0, nl)));
      } catch (const std::invalid_argument&) {
      }
      rest = nl == rest.npos ? std::string_view() : rest.substr(nl + 1);
    }
  }
  HostSession session(Document::fromBuffer(sample()), {SHADO_DATA_DIR});
  session.SetInput(input);
  CommandLine& cl = session.commandLine();
  cl.Type(typed);
  cl.Run();
  cl.Type("\003");
  cl.Run();
  (void)cl.Prompt();
  const Document& doc = session.doc();
  FUZZ_CHECK(Document::fromBuffer(doc.toDxf())->modelSpace().entities().size() == doc.modelSpace().entities().size());
  return 0;
}
