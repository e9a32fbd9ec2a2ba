// Feeds arbitrary bytes to the drawing loader: it must either load or throw DxfError with a
// message that is text. What it loads it writes, and what it writes reads back with the same
// entities and handles. Then the editing paths: add, extents, write, undo.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "host/core/Document.h"

namespace {

using namespace shado::host;

std::vector<std::string> handles(const Document& d) {
  std::vector<std::string> hs;
  for (const Entity& e : d.modelSpace().entities()) hs.push_back(e.dxfName() + ":" + e.handleString());
  return hs;
}

// Messages are well-formed UTF-8 without control characters.
void checkMessage(const DxfError& e) {
  std::string what = e.what();
  FUZZ_CHECK(printableText(what, std::string::npos) == what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<Document> doc;
  try {
    doc = Document::fromBuffer(text);
  } catch (const DxfError& e) {
    checkMessage(e);
    return 0;
  }
  std::string out = doc->toDxf();
  std::unique_ptr<Document> again;
  try {
    again = Document::fromBuffer(out);
  } catch (const DxfError& e) {
    std::fprintf(stderr, "written drawing does not read back: %s\n", e.what());
    FUZZ_CHECK(!"what is written reads back");
  }
  FUZZ_CHECK(handles(*again) == handles(*doc));
  FUZZ_CHECK(again->blocks().size() == doc->blocks().size());

  doc->add(doc->modelSpace(), Line({0, 0, 0}, {1, 1, 0}));
  for (const Entity& e : doc->modelSpace().entities()) (void)doc->extents(e);
  try {
    FUZZ_CHECK(Document::fromBuffer(doc->toDxf())->modelSpace().entities().size() ==
               doc->modelSpace().entities().size());
  } catch (const DxfError& e) {
    std::fprintf(stderr, "edited drawing does not read back: %s\n", e.what());
    FUZZ_CHECK(!"what is written after an edit reads back");
  }
  doc->undo();
  return 0;
}
