// Feeds arbitrary bytes to the drawing loader: it must either load or throw DxfError with a
// message that is text. What it loads it writes, and what it writes reads back with the same
// entities and handles; the writer's streaming check agrees with the loader on both texts. Then the
// editing paths: add, extents, write, undo. Reading in two halves agrees with one pass.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "host/core/Document.h"
#include "host/core/DxfCheck.h"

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

// The streaming check of the writer accepts exactly what the loader accepts, in pieces of any size,
// and counts the model space entities the loader reads. Returns whether it accepted.
bool streamCheckAgrees(const std::string& text, const Document* loaded, size_t piece) {
  DxfStreamCheck check;
  bool ok = true;
  try {
    for (size_t at = 0; at < text.size(); at += piece) check.feed(std::string_view(text).substr(at, piece));
    check.finish();
  } catch (const DxfError& e) {
    checkMessage(e);
    ok = false;
  }
  if (ok != (loaded != nullptr)) {
    std::fprintf(stderr, "stream check %s what the loader %s\n", ok ? "accepts" : "rejects", loaded ? "reads" : "rejects");
    FUZZ_CHECK(!"the stream check and the loader agree");
  }
  if (ok) FUZZ_CHECK(check.modelEntities() == loaded->modelSpace().entities().size());
  return ok;
}

// Reading the entities in two halves at once gives what one pass gives: the same failure, or the
// same document.
void halvesAgree(const std::string& text, const Document* onePass, const std::string& failure) {
  std::unique_ptr<Document> halves;
  try {
    halves = Document::fromBuffer(text, "<memory>", Document::LoadOptions{0});
  } catch (const DxfError& e) {
    if (onePass || e.what() != failure) std::fprintf(stderr, "halves: %s\none pass: %s\n", e.what(), failure.c_str());
    FUZZ_CHECK(!onePass && e.what() == failure);
    return;
  }
  FUZZ_CHECK(onePass != nullptr);
  FUZZ_CHECK(handles(*halves) == handles(*onePass));
  FUZZ_CHECK(halves->toDxf() == onePass->toDxf());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const size_t piece = 1 + (size > 0 ? data[0] % 23 : 0);
  std::unique_ptr<Document> doc;
  try {
    doc = Document::fromBuffer(text);
  } catch (const DxfError& e) {
    checkMessage(e);
    streamCheckAgrees(text, nullptr, piece);
    halvesAgree(text, nullptr, e.what());
    return 0;
  }
  streamCheckAgrees(text, doc.get(), piece);
  halvesAgree(text, doc.get(), "");
  std::string out = doc->toDxf();
  std::unique_ptr<Document> again;
  try {
    again = Document::fromBuffer(out);
  } catch (const DxfError& e) {
    std::fprintf(stderr, "written drawing does not read back: %s\n", e.what());
    FUZZ_CHECK(!"what is written reads back");
  }
  streamCheckAgrees(out, again.get(), piece + 7);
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
