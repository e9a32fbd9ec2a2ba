// Feeds arbitrary bytes to the drawing loader: it must either load (and then save and load its
// own output again) or throw DxfError. Anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/core/Document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace shado::host;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<Document> doc;
  try {
    doc = Document::fromBuffer(text);
  } catch (const DxfError&) {
    return 0;
  }
  // What we load we can write, and what we write we can read.
  std::string out = doc->toDxf();
  try {
    auto again = Document::fromBuffer(out);
    if (again->modelSpace().entities().size() != doc->modelSpace().entities().size()) __builtin_trap();
  } catch (const DxfError&) {
    __builtin_trap();
  }
  // Editing paths: add and undo.
  doc->add(doc->modelSpace(), Line({0, 0, 0}, {1, 1, 0}));
  for (const Entity& e : doc->modelSpace().entities()) (void)doc->extents(e);
  (void)doc->toDxf();
  doc->undo();
  return 0;
}
