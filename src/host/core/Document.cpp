/*
 * Implements the drawing document behind the shared state in Impl: it makes new drawings, loads
 * files, saves them, and edits header variables, table entries, blocks and entities with undo. A
 * new drawing is built as minimal DXF text and parsed by the same loader as a file. Saving streams
 * the text through VerifiedFile, which checks it as it goes and replaces the target only at
 * commit. Every edit follows one order: change the live data, record an UndoStep holding undo and
 * redo closures, then notify listeners. record puts each step in the open undo group, or in a
 * group of its own, and endUndoGroup decides whether a closed group is kept, dropped or taken
 * back.
 */
#include "host/core/Document.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <sys/stat.h>

#include "base/Files.h"
#include "host/core/DocumentImpl.h"
#include "host/core/DxfCheck.h"

namespace shado::host {

using A = DocumentAccess;

// One process-wide atomic counter that starts at 1, so ids are unique across all documents and
// threads, and 0 stays free to mean "no id". UndoStep fields and modifyEntity rely on that
// meaning.
uint64_t nextObjectId() {
  static std::atomic<uint64_t> counter{1};
  return counter++;
}

// The ENTITIES-section block and model space count as layouts, as does any block whose name begins
// with "*Paper_Space" in any case, such as "*PAPER_SPACE0". The length test makes shorter names
// fail.
bool Block::isLayout() const {
  return entitiesSection_ || iequals(name_, "*Model_Space") ||
         (name_.size() >= 12 && iequals(std::string_view(name_).substr(0, 12), "*Paper_Space"));
}

// ---------------------------------------------------------------- Impl helpers

Table* Document::Impl::table(std::string_view name) const {
  // Linear scan that ignores case and returns the first match, or null when there is no such
  // table.
  for (auto& t : tables)
    if (iequals(t->name, name)) return t.get();
  return nullptr;
}

// Ranks sections in the usual DXF order with an exact, case-sensitive match. Any other name ranks
// 6, after all known ones.
static int sectionRank(std::string_view n) {
  static const char* order[] = {"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"};
  for (int i = 0; i < 6; ++i)
    if (n == order[i]) return i;
  return 6;
}

// Does nothing if the section exists. Otherwise the new section goes after every section of equal
// or lower rank. Example: with [HEADER, ENTITIES], adding TABLES (rank 2) passes HEADER (0) and
// stops at ENTITIES (4), giving [HEADER, TABLES, ENTITIES].
static void ensureSection(Document::Impl& d, std::string_view name, SectionKind kind) {
  for (auto& s : d.sections)
    if (s.name == name) return;
  Section s;
  s.name = std::string(name);
  s.kind = kind;
  auto it = d.sections.begin();
  while (it != d.sections.end() && sectionRank(it->name) <= sectionRank(name)) ++it;
  d.sections.insert(it, std::move(s));
}

// Returns an existing table or makes one inside a TABLES section that is created if needed. The
// table gets a handle only when the drawing uses handles. It is marked countDirty so its entry
// count is taken afresh. Placement uses the same rank scan as ensureSection, and unknown tables
// rank 9.
Table& Document::Impl::ensureTable(std::string_view name) {
  if (Table* t = table(name)) return *t;
  ensureSection(*this, "TABLES", SectionKind::Tables);
  static const char* order[] = {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE", "BLOCK_RECORD"};
  auto rank = [](std::string_view n) {
    for (int i = 0; i < 9; ++i)
      if (n == order[i]) return i;
    return 9;
  };
  auto t = std::make_unique<Table>();
  t->name = std::string(name);
  if (handles) t->handle = newHandle();
  t->countDirty = true;
  auto it = tables.begin();
  while (it != tables.end() && rank((*it)->name) <= rank(name)) ++it;
  return **tables.insert(it, std::move(t));
}

// Returns 0 when there is no BLOCK_RECORD table, as in an R12 drawing, or no entry with that name.
uint64_t Document::Impl::blockRecordHandle(std::string_view name) const {
  if (Table* t = table("BLOCK_RECORD"))
    for (auto& e : t->entries)
      if (iequals(e->name, name)) return e->handle();
  return 0;
}

// An entity whose handle is 0 is left out of the handle index but is always put in the id index.
// unindex removes the pair by handle and pointer, and by id.
void Document::Impl::index(Entity& e) {
  if (e.handle()) byHandle.insert(e.handle(), &e);
  byId.set(e.objectId(), &e);
}

void Document::Impl::unindex(Entity& e) {
  byHandle.erase(e.handle(), &e);
  byId.erase(e.objectId());
}

// The document is marked modified before any listener runs. Listeners are called from a copy, so
// one that adds or removes listeners does not upset the loop; a listener removed during the loop
// still gets this change.
void Document::Impl::notify(Change::Kind k, uint64_t id) {
  modified = true;
  savedClean = false;
  auto copy = listeners;
  for (auto& [lid, fn] : copy) fn(Change{k, id});
}

// Any new step drops the redo history. Outside a group, or with nothing on the undo stack,
// openGroup gives the step a group of its own, so an ungrouped edit is undone alone.
void Document::Impl::record(UndoStep step) {
  redoStack.clear();
  if (groupDepth > 0 && !undoStack.empty()) {
    undoStack.back().push_back(std::move(step));
  } else {
    openGroup();
    undoStack.back().push_back(std::move(step));
  }
}

// Handles and ids for a new entity (and its vertices/attributes).
void Document::Impl::prepareEntity(Entity& e, const Block& where) {
  // A handle of zero, or one already in use (as on a copied entity), is replaced. This must come
  // first, because the owner of each attribute below is taken from the entity's final handle.
  // Entities in the ENTITIES section are owned by the model or paper space record; without a
  // BLOCK_RECORD table that owner is 0.
  if (A::handle(e) == 0 || byHandle.contains(A::handle(e))) A::handle(e) = newHandle();
  A::handleInFile(e) = false;
  A::objectId(e) = nextObjectId();
  A::dirty(e) = true;
  A::container(e) = &where;
  if (where.isEntitiesSection())
    A::owner(e) = blockRecordHandle(e.paperSpace ? "*Paper_Space" : "*Model_Space");
  else
    A::owner(e) = where.recordHandle();
  // Vertices and the SEQEND keep handles they already have. Attributes always get fresh handles
  // and ids, because they are new objects of this entity.
  if (auto* pl = e.as<Polyline>()) {
    for (auto& v : pl->vertices)
      if (A::handle(v) == 0) A::handle(v) = newHandle();
    if (A::seqendHandle(*pl) == 0) A::seqendHandle(*pl) = newHandle();
  } else if (auto* ins = e.as<Insert>()) {
    for (auto& a : ins->attribs) {
      A::handle(a) = newHandle();
      A::objectId(a) = nextObjectId();
      A::owner(a) = e.handle();
      A::dirty(a) = true;
    }
    if (!ins->attribs.empty() && A::seqendHandle(*ins) == 0) A::seqendHandle(*ins) = newHandle();
  }
}

// ---------------------------------------------------------------- creation / loading

Document::Document() : d_(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is a complete type, as std::unique_ptr needs for its deleter.
Document::~Document() = default;

// Builds the smallest drawing text for the version, from the header through the OBJECTS section;
// an unknown version throws before anything is written. For versions below 1012 (R12) it writes
// AC1009, $HANDLING, no CLASSES, BLOCK_RECORD or OBJECTS sections, no owner or subclass tags, and
// uppercase names. Handles are fixed strings that refer to each other: each entry's owner tag
// repeats its table's handle, block records point to layouts, and layouts point back.
static std::string newDrawingText(std::string_view acadver, std::string_view codepage) {
  int v = acadVersionNumber(acadver);
  if (v == 0) throw std::invalid_argument("unknown DXF version '" + std::string(acadver) + "'");
  std::string out;
  TextCodec utf8;
  TagWriter w(out, utf8);
  bool r12 = v < 1012;
  auto sec = [&](const char* n) { w.tag(0, "SECTION"); w.tag(2, n); };
  sec("HEADER");
  w.tag(9, "$ACADVER"); w.tag(1, r12 ? std::string_view("AC1009") : acadver);
  // $DWGCODEPAGE is written only for versions below 1021.
  if (v < 1021) { w.tag(9, "$DWGCODEPAGE"); w.tag(3, codepage); }
  if (r12) { w.tag(9, "$HANDLING"); w.integer(70, 1); }
  w.tag(9, "$INSBASE"); w.point(10, 0, 0, 0);
  w.tag(9, "$EXTMIN"); w.point(10, 0, 0, 0);
  w.tag(9, "$EXTMAX"); w.point(10, 100, 100, 0);
  w.tag(9, "$LIMMIN"); w.point2(10, 0, 0);
  w.tag(9, "$LIMMAX"); w.point2(10, 420, 297);
  w.tag(9, "$INSUNITS"); w.integer(70, 4);
  w.tag(9, "$MEASUREMENT"); w.integer(70, 1);
  w.tag(9, "$HANDSEED"); w.tag(5, "100");
  w.tag(0, "ENDSEC");
  if (!r12) { sec("CLASSES"); w.tag(0, "ENDSEC"); }
  sec("TABLES");
  // The table lambda takes the table's handle and its entry count.
  auto table = [&](const char* name, const char* h, int n) {
    w.tag(0, "TABLE"); w.tag(2, name); w.tag(5, h);
    if (!r12) { w.tag(330, "0"); w.tag(100, "AcDbSymbolTable"); }
    w.integer(70, n);
  };
  // The entry lambda takes the record type, its handle, the owning table handle and the subclass
  // marker.
  auto entry = [&](const char* type, const char* h, const char* owner, const char* sub) {
    w.tag(0, type);
    // A DIMSTYLE record carries its handle under group 105; every other record uses 5.
    w.tag(type == std::string_view("DIMSTYLE") ? 105 : 5, h);
    if (!r12) { w.tag(330, owner); w.tag(100, "AcDbSymbolTableRecord"); w.tag(100, sub); }
  };
  table("VPORT", "8", 1);
  entry("VPORT", "29", "8", "AcDbViewportTableRecord");
  w.tag(2, "*ACTIVE"); w.integer(70, 0);
  w.point2(10, 0, 0); w.point2(11, 1, 1); w.point2(12, 50, 50); w.point2(13, 0, 0); w.point2(14, 10, 10);
  w.point2(15, 10, 10); w.point(16, 0, 0, 1); w.point(17, 0, 0, 0);
  w.tag(40, 100.0); w.tag(41, 1.5); w.tag(42, 50.0); w.tag(43, 0.0); w.tag(44, 0.0); w.tag(50, 0.0); w.tag(51, 0.0);
  w.integer(71, 0); w.integer(72, 100); w.integer(73, 1); w.integer(74, 3); w.integer(75, 0); w.integer(76, 0);
  w.integer(77, 0); w.integer(78, 0);
  w.tag(0, "ENDTAB");
  table("LTYPE", "5", 3);
  // Each row gives a name and a handle; the owner of all three is the LTYPE table "5".
  const char* lts[3][2] = {{"ByBlock", "14"}, {"ByLayer", "15"}, {"Continuous", "16"}};
  for (auto& lt : lts) {
    // Only Continuous is written for R12, and under the name "CONTINUOUS".
    if (r12 && lt[0] != std::string_view("Continuous")) continue;
    entry("LTYPE", lt[1], "5", "AcDbLinetypeTableRecord");
    w.tag(2, r12 ? "CONTINUOUS" : lt[0]); w.integer(70, 0);
    w.tag(3, lt[0] == std::string_view("Continuous") ? "Solid line" : "");
    w.integer(72, 65); w.integer(73, 0); w.tag(40, 0.0);
  }
  w.tag(0, "ENDTAB");
  table("LAYER", "2", 1);
  entry("LAYER", "10", "2", "AcDbLayerTableRecord");
  w.tag(2, "0"); w.integer(70, 0); w.integer(62, 7); w.tag(6, r12 ? "CONTINUOUS" : "Continuous");
  w.tag(0, "ENDTAB");
  table("STYLE", "3", 1);
  entry("STYLE", "11", "3", "AcDbTextStyleTableRecord");
  w.tag(2, r12 ? "STANDARD" : "Standard"); w.integer(70, 0); w.tag(40, 0.0); w.tag(41, 1.0); w.tag(50, 0.0);
  w.integer(71, 0); w.tag(42, 2.5); w.tag(3, "txt"); w.tag(4, "");
  w.tag(0, "ENDTAB");
  table("VIEW", "6", 0); w.tag(0, "ENDTAB");
  table("UCS", "7", 0); w.tag(0, "ENDTAB");
  table("APPID", "9", 1);
  entry("APPID", "12", "9", "AcDbRegAppTableRecord");
  w.tag(2, "ACAD"); w.integer(70, 0);
  w.tag(0, "ENDTAB");
  table("DIMSTYLE", "A", 1);
  if (!r12) w.tag(100, "AcDbDimStyleTable");
  entry("DIMSTYLE", "27", "A", "AcDbDimStyleTableRecord");
  w.tag(2, r12 ? "STANDARD" : "Standard"); w.integer(70, 0);
  w.tag(0, "ENDTAB");
  if (!r12) {
    // Two records, for model space and paper space. Their 340 tags name layouts "22" and "1E",
    // written in OBJECTS.
    table("BLOCK_RECORD", "1", 2);
    entry("BLOCK_RECORD", "1F", "1", "AcDbBlockTableRecord");
    w.tag(2, "*Model_Space"); w.tag(340, "22");
    entry("BLOCK_RECORD", "1B", "1", "AcDbBlockTableRecord");
    w.tag(2, "*Paper_Space"); w.tag(340, "1E");
    w.tag(0, "ENDTAB");
  }
  w.tag(0, "ENDSEC");
  sec("BLOCKS");
  if (!r12) {
    // Each row: block name, BLOCK handle, owning block record, ENDBLK handle. Paper space also
    // gets 67 = 1 on both its begin and end.
    const char* bs[2][4] = {{"*Model_Space", "20", "1F", "21"}, {"*Paper_Space", "1C", "1B", "1D"}};
    for (auto& b : bs) {
      w.tag(0, "BLOCK"); w.tag(5, b[1]); w.tag(330, b[2]); w.tag(100, "AcDbEntity");
      if (b[0] == std::string_view("*Paper_Space")) w.integer(67, 1);
      w.tag(8, "0"); w.tag(100, "AcDbBlockBegin"); w.tag(2, b[0]); w.integer(70, 0);
      w.point(10, 0, 0, 0); w.tag(3, b[0]); w.tag(1, "");
      w.tag(0, "ENDBLK"); w.tag(5, b[3]); w.tag(330, b[2]); w.tag(100, "AcDbEntity");
      if (b[0] == std::string_view("*Paper_Space")) w.integer(67, 1);
      w.tag(8, "0"); w.tag(100, "AcDbBlockEnd");
    }
  }
  w.tag(0, "ENDSEC");
  sec("ENTITIES");
  w.tag(0, "ENDSEC");
  if (!r12) {
    sec("OBJECTS");
    // Root dictionary "C". Its entries point at the group dictionary "D" and the layout dictionary
    // "1A", and both of those name "C" as their owner.
    w.tag(0, "DICTIONARY"); w.tag(5, "C"); w.tag(330, "0"); w.tag(100, "AcDbDictionary"); w.integer(281, 1);
    w.tag(3, "ACAD_GROUP"); w.tag(350, "D");
    w.tag(3, "ACAD_LAYOUT"); w.tag(350, "1A");
    w.tag(0, "DICTIONARY"); w.tag(5, "D"); w.tag(330, "C"); w.tag(100, "AcDbDictionary"); w.integer(281, 1);
    w.tag(0, "DICTIONARY"); w.tag(5, "1A"); w.tag(330, "C"); w.tag(100, "AcDbDictionary"); w.integer(281, 1);
    w.tag(3, "Layout1"); w.tag(350, "1E");
    w.tag(3, "Model"); w.tag(350, "22");
    // Arguments: the layout's handle, its name, the block record it belongs to (the closing 330
    // tag), and its tab order.
    auto layout = [&](const char* h, const char* name, const char* br, int order) {
      w.tag(0, "LAYOUT"); w.tag(5, h); w.tag(330, "1A");
      w.tag(100, "AcDbPlotSettings"); w.tag(1, ""); w.tag(4, ""); w.tag(6, "");
      w.tag(40, 0.0); w.tag(41, 0.0); w.tag(42, 0.0); w.tag(43, 0.0); w.tag(44, 0.0); w.tag(45, 0.0);
      w.tag(46, 0.0); w.tag(47, 0.0); w.tag(48, 0.0); w.tag(49, 0.0); w.tag(140, 0.0); w.tag(141, 0.0);
      w.tag(142, 1.0); w.tag(143, 1.0); w.integer(70, 688); w.integer(72, 0); w.integer(73, 0); w.integer(74, 5);
      w.tag(7, ""); w.integer(75, 16); w.tag(147, 1.0); w.tag(148, 0.0); w.tag(149, 0.0);
      w.tag(100, "AcDbLayout"); w.tag(1, name); w.integer(70, 1); w.integer(71, order);
      w.point2(10, 0, 0); w.point2(11, 420, 297); w.point(12, 0, 0, 0);
      w.point(14, 0, 0, 0); w.point(15, 0, 0, 0); w.tag(146, 0.0);
      w.point(13, 0, 0, 0); w.point(16, 1, 0, 0); w.point(17, 0, 1, 0); w.integer(76, 0);
      w.tag(330, br);
    };
    layout("22", "Model", "1F", 0);
    layout("1E", "Layout1", "1B", 1);
    w.tag(0, "ENDSEC");
  }
  w.tag(0, "EOF");
  return out;
}

// A new drawing passes through the same loader as a file, so it has the same structures. The empty
// source name leaves sourcePath() empty.
std::unique_ptr<Document> Document::create(std::string_view acadver, std::string_view codepage) {
  return fromBuffer(newDrawingText(acadver, codepage), "");
}

std::unique_ptr<Document> Document::fromBuffer(std::string data, std::string sourceName) {
  return fromBuffer(std::move(data), std::move(sourceName), LoadOptions());
}

// The buffer is held by shared pointer so the loaded document can keep it. saveEntities relies on
// that when it passes a document's source buffer on to a new document.
std::unique_ptr<Document> Document::fromBuffer(std::string data, std::string sourceName, const LoadOptions& options) {
  std::unique_ptr<Document> doc(new Document());
  auto sb = std::make_shared<SourceBuffer>();
  sb->adopt(std::move(data));
  doc->d_->path = std::move(sourceName);
  loadInto(*doc->d_, sb, options.splitEntitiesFrom);
  return doc;
}

namespace {

// Files from this size are read in two halves at once, the second on a helper thread: the pages of
// a fresh block are faulted in (and cleared by the system) on both cores.
constexpr size_t kReadApartFrom = size_t{8} << 20;

// Reads bytes [from, to) of the file into at + from; the count read (less at the end of the file).
size_t readRange(int fd, char* at, size_t from, size_t to, const std::string& path) {
  // pread at explicit offsets shares no file position, so two threads can read the same fd at
  // once. EINTR retries. A zero read ends early at end of file. Example: from 4 to 10 on a file of
  // 8 bytes returns 4.
  size_t got = from;
  while (got < to) {
    ssize_t n = ::pread(fd, at + got, to - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw DxfError("cannot read '" + path + "': " + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got - from;
}

}  // namespace

// Reads the whole file into one buffer, then parses it. The file is opened with O_CLOEXEC so the
// descriptor does not pass to child processes. A failed fstat also gets the "not a regular file"
// message. Directories and pipes are refused because the read size comes from st_size.
std::unique_ptr<Document> Document::load(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw DxfError("cannot open '" + path + "': " + std::strerror(errno));
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw DxfError("'" + path + "' is not a regular file");
  }
  // The buffer has at least one byte, so an empty file still gets a real pointer.
  const size_t size = static_cast<size_t>(st.st_size);
  // Not zero-filled: every byte kept is read into it.
  std::unique_ptr<char[]> bytes(new char[std::max<size_t>(size, 1)]);
  // A large file's bytes in large pages where the system offers them: a few faults instead of one
  // per 4 kB page (advice only; nothing changes where it is not taken).
  if (constexpr uintptr_t kLarge = uintptr_t{1} << 21; size >= 2 * kLarge) {
    // The advised span is rounded inward to 2 MiB boundaries. Example: at 0x10000100 with 5 MiB
    // gives from 0x10200000 and to 0x10400000, one large page.
    const auto at = reinterpret_cast<uintptr_t>(bytes.get());
    const uintptr_t from = (at + kLarge - 1) & ~(kLarge - 1), to = (at + size) & ~(kLarge - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
  // Closed however the reading ends.
  const std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });
  // Below 8 MiB, mid equals size and no helper runs. Example: for 20 MiB, this thread reads the
  // first 10 MiB and the helper reads the rest.
  const size_t mid = size >= kReadApartFrom ? size / 2 : size;
  size_t got = 0, second = 0;
  std::exception_ptr secondError;
  auto readSecond = [&] {
    try {
      second = readRange(fd, bytes.get(), mid, size, path);
    } catch (...) {
      secondError = std::current_exception();
    }
  };
  std::thread helper;
  // If thread creation throws std::system_error, helper stays unjoinable and readSecond runs on
  // this thread after the first half.
  if (mid < size) {
    try {
      helper = std::thread(readSecond);
    } catch (const std::system_error&) {
      // No thread to be had: read here after the first half.
    }
  }
  try {
    got = readRange(fd, bytes.get(), 0, mid, path);
  } catch (...) {
    // The helper is joined before rethrowing, because it writes into bytes and uses fd, both of
    // which this frame owns.
    if (helper.joinable()) helper.join();
    throw;
  }
  if (helper.joinable()) helper.join();
  else if (mid < size) readSecond();
  // What follows a short first half (the file shrank meanwhile) is not the file's.
  if (got == mid) {
    // The second half's bytes, and its error, count only when the first half was full. Example: a
    // 20 MiB file that shrank to 9 MiB gives got = 9 MiB, which is less than mid = 10 MiB, so the
    // helper's result is dropped.
    if (secondError) std::rethrow_exception(secondError);
    got += second;
  }
  try {
    std::unique_ptr<Document> doc(new Document());
    auto sb = std::make_shared<SourceBuffer>();
    // Only the got bytes read are handed over, not the full allocation.
    sb->adopt(std::move(bytes), got);
    doc->d_->path = path;
    loadInto(*doc->d_, sb, LoadOptions().splitEntitiesFrom);
    return doc;
  } catch (const DxfError& e) {
    // A parse error is thrown again with the path added, keeping its line number.
    throw DxfError(e.reason() + " (" + path + ")", e.line());
  }
}

// ---------------------------------------------------------------- saving

std::string Document::toDxf() const { return writeDocument(*d_, 0); }

namespace {

[[noreturn]] void ioFail(int err, const std::string& what) {
  // std::system_error's what() joins the message with the text for err.
  throw DxfError(std::system_error(err, std::generic_category(), what).what());
}

// Writes the drawing into a temporary file beside the target while checking the text against
// the loader's grammar as it goes out; only a text proved readable, with the entities written,
// replaces the target. Otherwise the temporary file is removed and nothing was saved. A large
// piece is checked on a helper thread while it is written and the next one is made; a failure
// is the same, only told a piece later (before anything is put in place).
class VerifiedFile : public TextSink {
 public:
  // mkstemp fills in the X's and opens the file, so the name is copied into a writable,
  // NUL-terminated buffer. Putting the file next to the target keeps the later rename on one
  // filesystem.
  explicit VerifiedFile(const std::string& path) : path_(path) {
    std::string tmpl = path + ".tmpXXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) ioFail(errno, "cannot write '" + path + "'");
    tmp_.assign(name.data());
  }
  // Joins the checker first, so nothing reads piece_, lasting_ or check_ afterwards. Closes and
  // unlinks whatever commit did not finish, so a save that threw leaves the target as it was.
  ~VerifiedFile() override {
    if (checker_.joinable()) checker_.join();
    if (fd_ >= 0) ::close(fd_);
    if (!tmp_.empty()) ::unlink(tmp_.c_str());
  }

  // write copies a large piece, while writeLasting checks the caller's bytes in place. Those bytes
  // must stay valid until the next put, restart, commit or destruction, because the helper may
  // still be reading them.
  void write(std::string_view bytes) override { put(bytes, false); }
  void writeLasting(std::string_view bytes) override { put(bytes, true); }

  void put(std::string_view bytes, bool lasting) {
    // Waits for the previous piece's check. Pieces must reach check_ in order, and piece_ is
    // reused below.
    settle();
    bool apart = false;
    // Pieces of 256 KiB or more are checked on a helper thread while they are written; smaller
    // ones are checked here, before writing.
    if (bytes.size() >= kCheckApartFrom) {
      if (lasting) {
        piece_.clear();
        lasting_ = bytes;
      } else {
        piece_.assign(bytes);
        lasting_ = piece_;
      }
      try {
        checker_ = std::thread([this] {
          try {
            check_.feed(lasting_);
          } catch (...) {
            failure_ = std::current_exception();
          }
        });
        apart = true;
      } catch (const std::system_error&) {
        // No thread to be had: checked here.
      }
    }
    if (!apart) {
      try {
        check_.feed(bytes);
      } catch (const DxfError& e) {
        unreadable(e);
      }
    }
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // A write that returns 0 is treated as EIO, so the loop cannot spin forever.
      if (n <= 0) ioFail(n < 0 ? errno : EIO, "cannot write '" + path_ + "'");
      done += static_cast<size_t>(n);
    }
  }

  // Discards the checker's state and empties the temporary file, so the writer can start the whole
  // text again.
  void restart() override {
    settle();
    check_ = DxfStreamCheck();
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) ioFail(errno, "cannot write '" + path_ + "'");
  }

  // The whole text is written: proves it readable with the entities expected, then puts it in place.
  void commit(size_t entities) {
    // Order matters: finish the last check, compare entity counts, set permissions, fsync, close,
    // then rename. The data is on disk before it replaces the target.
    settle();
    try {
      check_.finish();
    } catch (const DxfError& e) {
      unreadable(e);
    }
    if (check_.modelEntities() != entities)
      throw DxfError("cannot save '" + path_ + "': the written drawing would read back with " +
                     std::to_string(check_.modelEntities()) + " entities instead of " + std::to_string(entities) +
                     "; nothing was saved");
    struct stat st {};
    // Keeps the existing target's mode. For a new file it uses 0666 minus the umask; the umask can
    // only be read by setting it, so it is set and restored at once.
    if (::stat(path_.c_str(), &st) == 0) {
      ::fchmod(fd_, st.st_mode & 07777);
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      ::fchmod(fd_, 0666 & ~mask);
    }
    if (::fsync(fd_) != 0) ioFail(errno, "cannot write '" + path_ + "'");
    const int fd = fd_;
    // fd_ is cleared before close, so the destructor never closes it a second time, even when
    // close fails.
    fd_ = -1;
    if (::close(fd) != 0) ioFail(errno, "cannot write '" + path_ + "'");
    if (std::rename(tmp_.c_str(), path_.c_str()) != 0) ioFail(errno, "cannot replace '" + path_ + "'");
    // Clearing tmp_ stops the destructor from unlinking what is now the target.
    tmp_.clear();
  }

 private:
  // Wraps a check error in the save message that says nothing was saved.
  [[noreturn]] void unreadable(const DxfError& e) const {
    throw DxfError("cannot save '" + path_ + "': the written drawing would not read back (" + e.what() +
                   "); nothing was saved");
  }
  // Waits for the check of the piece before; throws what it found.
  void settle() {
    // failure_ is cleared before it is thrown again, so it is reported once. A DxfError becomes
    // the save message; other exception types pass through unchanged.
    if (checker_.joinable()) checker_.join();
    if (!failure_) return;
    std::exception_ptr f = std::exchange(failure_, nullptr);
    try {
      std::rethrow_exception(f);
    } catch (const DxfError& e) {
      unreadable(e);
    }
  }
  static constexpr size_t kCheckApartFrom = size_t{256} << 10;
  std::string path_, tmp_;
  int fd_ = -1;
  DxfStreamCheck check_;
  std::string piece_;         // a copy of a piece the helper checks
  std::string_view lasting_;  // what it checks
  std::thread checker_;
  std::exception_ptr failure_;
};

}  // namespace

// The saved state is updated only after commit succeeds; if the save throws, the document stays
// modified.
void Document::save(const std::string& path) const {
  VerifiedFile file(path);
  writeDocument(*d_, 0, file);
  file.commit(d_->model.entities().size());
  d_->savedClean = true;
  d_->savedState = d_->state();
}

// Builds a separate document of the given version holding copies of the chosen entities and
// everything they refer to, and writes it with the given precision. This document's saved state
// and undo history are left unchanged.
void Document::saveEntities(const std::string& path, const std::vector<const Entity*>& which,
                            std::string_view acadver, int precision) const {
  // A document without a code page is written as ANSI_1252.
  auto out = create(acadver, d_->codepage.empty() ? std::string_view("ANSI_1252") : std::string_view(d_->codepage));
  Impl& o = *out->d_;
  // The new document holds this document's source buffer, and the buffers this one holds, from
  // which the cloned entities come.
  o.foreign.push_back(d_->src);
  for (auto& f : d_->foreign) o.foreign.push_back(f);
  // Layers, linetypes, text styles and blocks the entities need (blocks with their contents).
  std::vector<const Block*> blocksNeeded;
  std::vector<std::string> layersNeeded, ltNeeded, stylesNeeded;
  auto addName = [](std::vector<std::string>& v, const std::string& n) {
    if (n.empty()) return;
    for (auto& x : v)
      if (iequals(x, n)) return;
    v.push_back(n);
  };
  // Recursive, so it is a std::function. A block is added to blocksNeeded before its contents are
  // visited, so each block is walked once, even one that inserts itself.
  std::function<void(const Entity&)> collect = [&](const Entity& e) {
    addName(layersNeeded, e.layer);
    // BYLAYER and BYBLOCK are not linetype entries and are skipped; empty names are skipped by
    // addName.
    if (!iequals(e.linetype, "BYLAYER") && !iequals(e.linetype, "BYBLOCK")) addName(ltNeeded, e.linetype);
    if (auto* t = e.as<Text>()) addName(stylesNeeded, t->style);
    if (auto* ins = e.as<Insert>()) {
      for (auto& a : ins->attribs) collect(a);
      const Block* b = findBlock(ins->blockName);
      if (b && std::find(blocksNeeded.begin(), blocksNeeded.end(), b) == blocksNeeded.end()) {
        blocksNeeded.push_back(b);
        for (auto& c : b->entities()) collect(c);
      }
    }
  };
  for (auto* e : which) collect(*e);
  // Names that this document does not define are skipped.
  for (auto& n : ltNeeded)
    if (auto* lt = findLinetype(n); lt && !out->findLinetype(n))
      out->addLinetype(lt->name, lt->description, lt->pattern);
  for (auto& n : layersNeeded) {
    const Layer* l = findLayer(n);
    // addLayer returns a layer that already exists unchanged, such as "0" in the new drawing. A
    // layer missing here is made with color 7 and CONTINUOUS.
    const Layer& nl = out->addLayer(n, l ? l->color : 7, l ? std::string_view(l->linetype) : "CONTINUOUS");
    if (l && !out->findLinetype(l->linetype)) {
      if (auto* lt = findLinetype(l->linetype)) out->addLinetype(lt->name, lt->description, lt->pattern);
    }
    // off and flags are copied afterwards through modify, because addLayer takes only name, color
    // and linetype.
    if (l) out->modify(nl, [&](Layer& x) { x.off = l->off; x.flags = l->flags; });
  }
  for (auto& n : stylesNeeded)
    if (auto* s = findTextStyle(n); s && !out->findTextStyle(n)) {
      const TextStyle& ns = out->addTextStyle(s->name, s->font);
      out->modify(ns, [&](TextStyle& x) { x.bigFont = s->bigFont; x.height = s->height; x.widthFactor = s->widthFactor; x.obliqueDeg = s->obliqueDeg; });
    }
  // Zeroed handles and cleared SEQEND data make addEntity's prepareEntity give the copy new
  // handles in the new drawing.
  auto copyInto = [&](const Block& where, const Entity& e) {
    auto c = e.clone();
    Entity& ce = *c;
    A::handle(ce) = 0;
    if (auto* pl = ce.as<Polyline>()) {
      for (auto& v : pl->vertices) A::handle(v) = 0;
      A::seqendHandle(*pl) = 0;
      A::seqendSpan(*pl) = {};
    } else if (auto* ins = ce.as<Insert>()) {
      A::seqendHandle(*ins) = 0;
      A::seqendSpan(*ins) = {};
    }
    out->addEntity(where, std::move(c));
  };
  // Blocks are copied before the model-space entities. Blocks the new drawing already has are
  // skipped.
  for (auto* b : blocksNeeded) {
    if (out->findBlock(b->name())) continue;
    const Block& nb = out->addBlock(b->name(), b->basePoint());
    for (auto& c : b->entities()) copyInto(nb, c);
  }
  for (auto* e : which) copyInto(out->modelSpace(), *e);
  VerifiedFile file(path);
  writeDocument(o, precision, file);
  file.commit(o.model.entities().size());
}

// ---------------------------------------------------------------- information

const std::string& Document::sourcePath() const { return d_->path; }
const std::string& Document::acadver() const { return d_->acadver; }
int Document::versionNumber() const { return d_->version; }
const std::string& Document::codepage() const { return d_->codepage; }
const TextCodec& Document::codec() const { return d_->codec(); }
bool Document::usesHandles() const { return d_->handles; }

// Returns an empty vector when the variable is absent. The name match is exact and case-sensitive.
std::vector<Tag> Document::headerVar(std::string_view name) const {
  // A variable that a file repeats has the value of its last occurrence, as when it is loaded;
  // setHeaderVar changes that one.
  for (auto it = d_->header.rbegin(); it != d_->header.rend(); ++it) {
    const HeaderVar& v = *it;
    if (v.name != name) continue;
    if (v.overridden) return v.tags;
    auto tags = spanTags(v.span);
    if (!tags.empty()) tags.erase(tags.begin());  // the 9 group
    return tags;
  }
  return {};
}

std::string Document::headerString(std::string_view name, std::string_view fallback) const {
  auto t = headerVar(name);
  return t.empty() ? std::string(fallback) : t[0].value;
}

double Document::headerDouble(std::string_view name, double fallback) const {
  auto t = headerVar(name);
  double v;
  // An absent variable, or a first value that does not parse, gives the fallback.
  return !t.empty() && parseDouble(t[0].value, v) ? v : fallback;
}

void Document::setHeaderVar(std::string_view name, std::vector<Tag> tags) {
  Impl& d = *d_;
  ensureSection(d, "HEADER", SectionKind::Header);
  HeaderVar* var = nullptr;
  // The last match is taken, the same one headerVar reads.
  for (auto& v : d.header)
    if (v.name == name) var = &v;
  bool added = false;
  if (!var) {
    // A new variable is appended and marked overridden, so its tags come from tags rather than
    // from a span.
    d.header.push_back(HeaderVar{std::string(name), {}, true, {}});
    var = &d.header.back();
    added = true;
  }
  HeaderVar before = *var;
  var->overridden = true;
  var->tags = std::move(tags);
  HeaderVar after = *var;
  std::string n(name);
  // The undo and redo closures look the variable up by name on each run. After an undo has removed
  // an added variable, redo puts it back as a new element.
  auto find = [&d, n]() -> HeaderVar* {
    for (auto& v : d.header)
      if (v.name == n) return &v;
    return nullptr;
  };
  d.record({[&d, find, before, added, n] {
              if (added) {
                d.header.erase(std::remove_if(d.header.begin(), d.header.end(), [&](const HeaderVar& v) { return v.name == n; }), d.header.end());
              } else if (auto* v = find()) {
                *v = before;
              }
              d.notify(Change::Kind::HeaderChanged, 0);
            },
            [&d, find, after] {
              if (auto* v = find()) *v = after;
              else d.header.push_back(after);
              d.notify(Change::Kind::HeaderChanged, 0);
            }});
  d.notify(Change::Kind::HeaderChanged, 0);
}

// ---------------------------------------------------------------- tables

std::vector<std::string> Document::tableNames() const {
  std::vector<std::string> n;
  for (auto& t : d_->tables) n.push_back(t->name);
  return n;
}

std::vector<const TableEntry*> Document::tableEntries(std::string_view table) const {
  std::vector<const TableEntry*> out;
  if (Table* t = d_->table(table))
    for (auto& e : t->entries) out.push_back(e.get());
  return out;
}

const TableEntry* Document::findTableEntry(std::string_view table, std::string_view name) const {
  if (Table* t = d_->table(table))
    for (auto& e : t->entries)
      if (iequals(e->name, name)) return e.get();
  return nullptr;
}

// The dynamic_cast drops entries of other types, such as plain TableEntry records.
template <class T>
static std::vector<const T*> typedEntries(const Document& doc, std::string_view table) {
  std::vector<const T*> out;
  for (auto* e : doc.tableEntries(table))
    if (auto* x = dynamic_cast<const T*>(e)) out.push_back(x);
  return out;
}

std::vector<const Layer*> Document::layers() const { return typedEntries<Layer>(*this, "LAYER"); }
std::vector<const Linetype*> Document::linetypes() const { return typedEntries<Linetype>(*this, "LTYPE"); }
std::vector<const TextStyle*> Document::textStyles() const { return typedEntries<TextStyle>(*this, "STYLE"); }
const Layer* Document::findLayer(std::string_view n) const { return dynamic_cast<const Layer*>(findTableEntry("LAYER", n)); }
const Linetype* Document::findLinetype(std::string_view n) const { return dynamic_cast<const Linetype*>(findTableEntry("LTYPE", n)); }
const TextStyle* Document::findTextStyle(std::string_view n) const { return dynamic_cast<const TextStyle*>(findTableEntry("STYLE", n)); }

// The entry is appended, with a handle only when the drawing uses handles. Undo moves it into
// holder, which both closures share, and redo appends it again, so raw stays valid. Undo also
// restores the table's earlier count flag.
static const TableEntry& addEntry(Document::Impl& d, std::string_view tableName, std::unique_ptr<TableEntry> e) {
  Table& t = d.ensureTable(tableName);
  if (d.handles) A::handle(*e) = d.newHandle();
  A::objectId(*e) = nextObjectId();
  A::dirty(*e) = true;
  TableEntry* raw = e.get();
  Table* tp = &t;
  bool countWas = t.countDirty;
  t.entries.push_back(std::move(e));
  t.countDirty = true;
  auto holder = std::make_shared<std::unique_ptr<TableEntry>>();
  uint64_t id = raw->objectId();
  d.record({[&d, tp, raw, holder, countWas, id] {
              auto it = std::find_if(tp->entries.begin(), tp->entries.end(), [&](auto& p) { return p.get() == raw; });
              if (it != tp->entries.end()) { *holder = std::move(*it); tp->entries.erase(it); }
              tp->countDirty = countWas;
              d.notify(Change::Kind::TableEntryRemoved, id);
            },
            [&d, tp, holder, id] {
              tp->entries.push_back(std::move(*holder));
              tp->countDirty = true;
              d.notify(Change::Kind::TableEntryAdded, id);
            }});
  d.notify(Change::Kind::TableEntryAdded, id);
  return *raw;
}

const Layer& Document::addLayer(std::string_view name, int color, std::string_view linetype) {
  // An existing layer, matched in any case, is returned as it is, even when color or linetype
  // differ. The empty-name check comes after that lookup.
  if (const Layer* l = findLayer(name)) return *l;
  if (name.empty()) throw std::invalid_argument("a layer needs a name");
  auto l = std::make_unique<Layer>();
  l->name = std::string(name);
  l->color = color;
  l->linetype = std::string(linetype);
  // R12 drawings use the uppercase name CONTINUOUS, as newDrawingText writes it.
  if (d_->version < 1012 && iequals(l->linetype, "Continuous")) l->linetype = "CONTINUOUS";
  return static_cast<const Layer&>(addEntry(*d_, "LAYER", std::move(l)));
}

const Linetype& Document::addLinetype(std::string_view name, std::string_view description, std::vector<double> pattern) {
  if (const Linetype* l = findLinetype(name)) return *l;
  if (name.empty()) throw std::invalid_argument("a linetype needs a name");
  auto l = std::make_unique<Linetype>();
  l->name = std::string(name);
  l->description = std::string(description);
  double total = 0;
  // patternLength is the sum of absolute values. Example: {0.5, -0.25} gives 0.75.
  for (double v : pattern) total += std::fabs(v);
  l->patternLength = total;
  l->pattern = std::move(pattern);
  return static_cast<const Linetype&>(addEntry(*d_, "LTYPE", std::move(l)));
}

const TextStyle& Document::addTextStyle(std::string_view name, std::string_view font) {
  if (const TextStyle* s = findTextStyle(name)) return *s;
  if (name.empty()) throw std::invalid_argument("a text style needs a name");
  auto s = std::make_unique<TextStyle>();
  s->name = std::string(name);
  s->font = std::string(font);
  return static_cast<const TextStyle&>(addEntry(*d_, "STYLE", std::move(s)));
}

// change edits the live entry. If it throws, no undo step or notice is made. The before and after
// clones become the undo and redo snapshots.
void Document::modifyTableEntry(const TableEntry& entry, const std::function<void(TableEntry&)>& change) {
  TableEntry& e = A::mut(entry);
  auto before = e.clone();
  change(e);
  A::dirty(e) = true;
  auto after = e.clone();
  Impl& d = *d_;
  TableEntry* p = &e;
  uint64_t id = e.objectId();
  // Dispatches to the derived type's assignment so that Layer, Linetype and TextStyle fields are
  // restored; any other entry copies only the TableEntry part.
  auto assign = [p](const TableEntry& from) {
    if (auto* l = dynamic_cast<Layer*>(p)) *l = static_cast<const Layer&>(from);
    else if (auto* lt = dynamic_cast<Linetype*>(p)) *lt = static_cast<const Linetype&>(from);
    else if (auto* s = dynamic_cast<TextStyle*>(p)) *s = static_cast<const TextStyle&>(from);
    else *p = from;
  };
  std::shared_ptr<TableEntry> b(std::move(before)), a(std::move(after));
  d.record({[&d, assign, b, id] { assign(*b); d.notify(Change::Kind::TableEntryModified, id); },
            [&d, assign, a, id] { assign(*a); d.notify(Change::Kind::TableEntryModified, id); }});
  d.notify(Change::Kind::TableEntryModified, id);
}

// Returns quietly when the table or the entry is not found. Undo puts the entry back at its old
// position, clamped to the current size.
void Document::deleteTableEntry(const TableEntry& entry) {
  Impl& d = *d_;
  Table* tp = d.table(entry.tableName());
  if (!tp) return;
  auto it = std::find_if(tp->entries.begin(), tp->entries.end(), [&](auto& p) { return p.get() == &entry; });
  if (it == tp->entries.end()) return;
  size_t index = static_cast<size_t>(it - tp->entries.begin());
  auto holder = std::make_shared<std::unique_ptr<TableEntry>>(std::move(*it));
  tp->entries.erase(it);
  bool countWas = tp->countDirty;
  tp->countDirty = true;
  TableEntry* raw = holder->get();
  uint64_t id = raw->objectId();
  d.record({[&d, tp, holder, index, countWas, id] {
              tp->entries.insert(tp->entries.begin() + static_cast<long>(std::min(index, tp->entries.size())), std::move(*holder));
              tp->countDirty = countWas;
              d.notify(Change::Kind::TableEntryAdded, id);
            },
            [&d, tp, raw, holder, id] {
              auto i2 = std::find_if(tp->entries.begin(), tp->entries.end(), [&](auto& p) { return p.get() == raw; });
              if (i2 != tp->entries.end()) { *holder = std::move(*i2); tp->entries.erase(i2); }
              tp->countDirty = true;
              d.notify(Change::Kind::TableEntryRemoved, id);
            }});
  d.notify(Change::Kind::TableEntryRemoved, id);
}

// ---------------------------------------------------------------- blocks

const Block& Document::modelSpace() const { return d_->model; }

std::vector<const Block*> Document::blocks() const {
  std::vector<const Block*> out;
  for (auto& b : d_->blocks) out.push_back(b.get());
  return out;
}

const Block* Document::findBlock(std::string_view name) const {
  for (auto& b : d_->blocks)
    if (iequals(b->name(), name)) return b.get();
  return nullptr;
}

// The UndoGroup makes the BLOCK_RECORD entry and the block one undo step. The record is made only
// for versions 1012 and later; otherwise recordHandle stays 0.
const Block& Document::addBlock(std::string_view name, Vec3 basePoint) {
  if (name.empty()) throw std::invalid_argument("a block needs a name");
  if (findBlock(name)) throw std::invalid_argument("block '" + std::string(name) + "' exists");
  Impl& d = *d_;
  UndoGroup group(*this);
  uint64_t recordHandle = 0;
  if (d.version >= 1012) {
    auto rec = std::make_unique<TableEntry>("BLOCK_RECORD");
    rec->name = std::string(name);
    recordHandle = addEntry(d, "BLOCK_RECORD", std::move(rec)).handle();
  }
  ensureSection(d, "BLOCKS", SectionKind::Blocks);
  auto b = std::make_unique<Block>();
  A::name(*b) = std::string(name);
  A::base(*b) = basePoint;
  A::recordHandle(*b) = recordHandle;
  // Begin and end handles are made only when the drawing uses handles.
  if (d.handles) {
    A::handle(*b) = d.newHandle();
    A::endHandle(*b) = d.newHandle();
  }
  A::objectId(*b) = nextObjectId();
  A::dirty(*b) = true;
  Block* raw = b.get();
  d.blocks.push_back(std::move(b));
  auto holder = std::make_shared<std::unique_ptr<Block>>();
  uint64_t id = raw->objectId();
  d.record({[&d, raw, holder, id] {
              auto it = std::find_if(d.blocks.begin(), d.blocks.end(), [&](auto& p) { return p.get() == raw; });
              if (it != d.blocks.end()) { *holder = std::move(*it); d.blocks.erase(it); }
              d.notify(Change::Kind::BlockRemoved, id);
            },
            [&d, holder, id] {
              d.blocks.push_back(std::move(*holder));
              d.notify(Change::Kind::BlockAdded, id);
            }});
  d.notify(Change::Kind::BlockAdded, id);
  return *raw;
}

// Undo restores the earlier dirty flag along with the base point.
void Document::setBlockBase(const Block& block, Vec3 basePoint) {
  Impl& d = *d_;
  Block* b = &A::block(block);
  Vec3 before = b->basePoint();
  bool dirtyBefore = A::dirty(*b);
  A::base(*b) = basePoint;
  A::dirty(*b) = true;
  uint64_t id = b->objectId();
  d.record({[&d, b, before, dirtyBefore, id] { A::base(*b) = before; A::dirty(*b) = dirtyBefore; d.notify(Change::Kind::BlockModified, id); },
            [&d, b, basePoint, id] { A::base(*b) = basePoint; A::dirty(*b) = true; d.notify(Change::Kind::BlockModified, id); }});
  d.notify(Change::Kind::BlockModified, id);
}

// An unknown block is ignored. Its BLOCK_RECORD entry is removed in the same group. The block is
// then looked up again, because deleteTableEntry notifies listeners, which may change the block
// list.
void Document::deleteBlock(const Block& block) {
  Impl& d = *d_;
  auto it = std::find_if(d.blocks.begin(), d.blocks.end(), [&](auto& p) { return p.get() == &block; });
  if (it == d.blocks.end()) return;
  UndoGroup group(*this);
  if (const TableEntry* rec = findTableEntry("BLOCK_RECORD", block.name())) deleteTableEntry(*rec);
  it = std::find_if(d.blocks.begin(), d.blocks.end(), [&](auto& p) { return p.get() == &block; });
  size_t index = static_cast<size_t>(it - d.blocks.begin());
  auto holder = std::make_shared<std::unique_ptr<Block>>(std::move(*it));
  d.blocks.erase(it);
  Block* raw = holder->get();
  // The block's entities leave both indexes, so findByHandle and findById do not return them while
  // it is deleted; undo indexes them again.
  for (auto& e : A::entities(*raw)) d.unindex(*e);
  uint64_t id = raw->objectId();
  d.record({[&d, holder, index, raw, id] {
              for (auto& e : A::entities(*raw)) d.index(*e);
              d.blocks.insert(d.blocks.begin() + static_cast<long>(std::min(index, d.blocks.size())), std::move(*holder));
              d.notify(Change::Kind::BlockAdded, id);
            },
            [&d, holder, raw, id] {
              auto i2 = std::find_if(d.blocks.begin(), d.blocks.end(), [&](auto& p) { return p.get() == raw; });
              if (i2 != d.blocks.end()) { *holder = std::move(*i2); d.blocks.erase(i2); }
              for (auto& e : A::entities(*raw)) d.unindex(*e);
              d.notify(Change::Kind::BlockRemoved, id);
            }});
  d.notify(Change::Kind::BlockRemoved, id);
}

// The container is the block that prepareEntity set when the entity was added.
const Block* Document::ownerBlock(const Entity& e) const { return A::container(A::mut(e)); }

// ---------------------------------------------------------------- entities

const Entity& Document::addEntity(const Block& where, std::unique_ptr<Entity> entity) {
  if (!entity) throw std::invalid_argument("no entity");
  Impl& d = *d_;
  Block* b = &A::block(where);
  // Adding to the ENTITIES-section block creates that section if needed.
  if (where.isEntitiesSection()) ensureSection(d, "ENTITIES", SectionKind::Entities);
  d.prepareEntity(*entity, where);
  Entity* raw = entity.get();
  A::entities(*b).push_back(std::move(entity));
  d.index(*raw);
  auto holder = std::make_shared<std::unique_ptr<Entity>>();
  uint64_t id = raw->objectId();
  // The id after the two closures marks this step as adding the entity. endUndoGroup relies on
  // that mark to take back a group that adds an entity and deletes it again.
  d.record({[&d, b, raw, holder, id] {
              auto& v = A::entities(*b);
              auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == raw; });
              if (it != v.end()) { d.unindex(*raw); *holder = std::move(*it); v.erase(it); }
              d.notify(Change::Kind::EntityRemoved, id);
            },
            [&d, b, raw, holder, id] {
              A::entities(*b).push_back(std::move(*holder));
              d.index(*raw);
              d.notify(Change::Kind::EntityAdded, id);
            },
            id});
  d.notify(Change::Kind::EntityAdded, id);
  return *raw;
}

void Document::deleteEntity(const Entity& e) {
  Impl& d = *d_;
  // Throws when the entity has no container or is not found in it. The position is remembered so
  // undo can put the entity back in place, clamped to the current size.
  Block* b = const_cast<Block*>(A::container(A::mut(e)));
  if (!b) throw std::invalid_argument("the entity does not belong to a space or block");
  auto& v = A::entities(*b);
  auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == &e; });
  if (it == v.end()) throw std::invalid_argument("the entity is not in this document");
  size_t index = static_cast<size_t>(it - v.begin());
  Entity* raw = it->get();
  d.unindex(*raw);
  auto holder = std::make_shared<std::unique_ptr<Entity>>(std::move(*it));
  v.erase(it);
  uint64_t id = raw->objectId();
  d.record({[&d, b, holder, index, raw, id] {
              auto& vv = A::entities(*b);
              vv.insert(vv.begin() + static_cast<long>(std::min(index, vv.size())), std::move(*holder));
              d.index(*raw);
              d.notify(Change::Kind::EntityAdded, id);
            },
            [&d, b, raw, holder, id] {
              auto& vv = A::entities(*b);
              auto i2 = std::find_if(vv.begin(), vv.end(), [&](auto& p) { return p.get() == raw; });
              if (i2 != vv.end()) { d.unindex(*raw); *holder = std::move(*i2); vv.erase(i2); }
              d.notify(Change::Kind::EntityRemoved, id);
            },
            0, id});
  d.notify(Change::Kind::EntityRemoved, id);
}

void Document::modifyEntity(const Entity& entity, const std::function<void(Entity&)>& change) {
  Impl& d = *d_;
  Entity& e = A::mut(entity);
  std::shared_ptr<Entity> before(e.clone());
  // The callback works on a copy so that a throw leaves the entity as it was.
  auto work = e.clone();
  change(*work);
  // Identity stays.
  A::handle(*work) = e.handle();
  A::objectId(*work) = e.objectId();
  A::owner(*work) = e.ownerHandle();
  A::container(*work) = A::container(e);
  A::dxfName(*work) = e.dxfName();
  A::dirty(*work) = true;
  // Vertices, attributes and SEQENDs that the callback added get handles when the drawing uses
  // handles. Attributes also get ids if they lack one and take this entity as owner.
  if (auto* pl = work->as<Polyline>()) {
    for (auto& v : pl->vertices)
      if (A::handle(v) == 0 && d.handles) A::handle(v) = d.newHandle();
    if (A::seqendHandle(*pl) == 0 && d.handles) A::seqendHandle(*pl) = d.newHandle();
  } else if (auto* ins = work->as<Insert>()) {
    for (auto& a : ins->attribs) {
      A::dirty(a) = true;
      if (a.handle() == 0 && d.handles) A::handle(a) = d.newHandle();
      if (a.objectId() == 0) A::objectId(a) = nextObjectId();
      A::owner(a) = e.handle();
    }
    if (!ins->attribs.empty() && A::seqendHandle(*ins) == 0 && d.handles) A::seqendHandle(*ins) = d.newHandle();
  }
  // The live object is overwritten in place, so pointers and index entries to it stay valid.
  e.assign(*work);
  std::shared_ptr<Entity> after(std::move(work));
  Entity* p = &e;
  uint64_t id = e.objectId();
  d.record({[&d, p, before, id] { p->assign(*before); d.notify(Change::Kind::EntityModified, id); },
            [&d, p, after, id] { p->assign(*after); d.notify(Change::Kind::EntityModified, id); },
            0, 0, id});
  d.notify(Change::Kind::EntityModified, id);
}

void Document::setLayer(const Entity& e, std::string_view layer) {
  modifyEntity(e, [&](Entity& x) { x.layer = std::string(layer); });
}
void Document::setColor(const Entity& e, int aci) {
  // 0 through 256 are accepted. For example, 257 throws before anything changes.
  if (aci < 0 || aci > 256) throw std::invalid_argument("color index out of range");
  modifyEntity(e, [&](Entity& x) { x.color = aci; });
}
void Document::setLinetype(const Entity& e, std::string_view lt) {
  modifyEntity(e, [&](Entity& x) { x.linetype = std::string(lt); });
}

const Entity* Document::findByHandle(uint64_t h) const {
  return d_->byHandle.find(h);
}
const Entity* Document::findByHandle(std::string_view hex) const {
  uint64_t h;
  // Text that is not a handle gives null.
  return parseHandle(hex, h) ? findByHandle(h) : nullptr;
}
const Entity* Document::findById(uint64_t id) const {
  return d_->byId.find(id);
}
const Block* Document::findBlockById(uint64_t id) const {
  for (auto& b : d_->blocks)
    if (b->objectId() == id) return b.get();
  // Model space is not in the blocks list, so it is checked last.
  return d_->model.objectId() == id ? &d_->model : nullptr;
}
const TableEntry* Document::findTableEntryById(uint64_t id) const {
  for (auto& t : d_->tables)
    for (auto& e : t->entries)
      if (e->objectId() == id) return e.get();
  return nullptr;
}

static std::vector<Tag> parseTagText(const std::string& text, const TextCodec& codec) {
  std::vector<Tag> out;
  TagReader rd(text);
  RawTag t;
  while (rd.next(t))
    out.push_back({t.code, tagKind(t.code) == TagKind::String ? codec.decode(t.value) : std::string(t.value)});
  return out;
}

std::vector<Tag> Document::tags(const Entity& e) const {
  // The entity is written out and parsed back, so the tags are those a save would write, including
  // edits not yet saved.
  return parseTagText(writeEntityText(*d_, e), d_->codec());
}
std::vector<Tag> Document::tags(const RawRecord& r) const { return spanTags(r.span); }
const std::vector<RawRecord>& Document::classes() const { return d_->classes; }
const std::vector<RawRecord>& Document::objects() const { return d_->objects; }

// ---------------------------------------------------------------- undo

namespace {

// What becomes of a closed group. An empty one is no step; one whose entities all went again (an
// animation, a polygon drawn only to measure it) is taken back whole, with the layer or linetype it
// made for them, so it leaves neither a step nor a change.
enum class ClosedGroup { Keep, Drop, TakeBack };

// Steps with no entity id, such as table entries, header variables or blocks, pass both checks.
// Example: [add 5, add layer, delete 5] leaves added {5} with one delete, so TakeBack, which also
// undoes the layer. [add 5, add 6, delete 5] has one delete for two adds, so Keep. Any step that
// changes or deletes an entity not added in the group gives Keep.
ClosedGroup WhatBecomesOf(const std::vector<UndoStep>& group) {
  if (group.empty()) return ClosedGroup::Drop;
  std::vector<uint64_t> added;
  std::size_t deleted = 0;
  const auto ownsEntity = [&added](uint64_t id) { return std::find(added.begin(), added.end(), id) != added.end(); };
  for (const UndoStep& step : group) {
    if (step.added != 0) added.push_back(step.added);
    else if (step.changed != 0 && !ownsEntity(step.changed)) return ClosedGroup::Keep;
    else if (step.deleted != 0 && !ownsEntity(step.deleted)) return ClosedGroup::Keep;
    else if (step.deleted != 0) ++deleted;
  }
  return !added.empty() && deleted == added.size() ? ClosedGroup::TakeBack : ClosedGroup::Keep;
}

}  // namespace

void Document::beginUndoGroup() {
  Impl& d = *d_;
  // Groups nest by count. Only the outermost begin clears redo and opens a group.
  if (d.groupDepth++ == 0) {
    d.redoStack.clear();
    d.openGroup();
  }
}

void Document::endUndoGroup() {
  Impl& d = *d_;
  // An unmatched end is ignored, and only the outermost end judges the group.
  if (d.groupDepth == 0) return;
  if (--d.groupDepth != 0 || d.undoStack.empty()) return;
  switch (WhatBecomesOf(d.undoStack.back())) {
    case ClosedGroup::Keep:
      return;
    case ClosedGroup::TakeBack: {
      const auto& steps = d.undoStack.back();
      // Steps are undone newest first, and each sends its change notice. The group is then
      // removed, so nothing is left to redo.
      for (auto it = steps.rbegin(); it != steps.rend(); ++it) it->undo();
      break;
    }
    case ClosedGroup::Drop:
      break;
  }
  d.undoStack.pop_back();
  d.settleSaved();
}

// Undo and redo are refused while a group is open.
bool Document::canUndo() const { return d_->groupDepth == 0 && !d_->undoStack.empty(); }
bool Document::canRedo() const { return d_->groupDepth == 0 && !d_->redoStack.empty(); }

bool Document::undo() {
  Impl& d = *d_;
  if (!canUndo()) return false;
  auto step = std::move(d.undoStack.back());
  d.undoStack.pop_back();
  // Steps are undone newest first; redo replays them oldest first.
  for (auto it = step.rbegin(); it != step.rend(); ++it) it->undo();
  d.redoStack.push_back(std::move(step));
  d.settleSaved();
  return true;
}

bool Document::redo() {
  Impl& d = *d_;
  if (!canRedo()) return false;
  auto step = std::move(d.redoStack.back());
  d.redoStack.pop_back();
  for (auto& s : step) s.redo();
  d.undoStack.push_back(std::move(step));
  d.settleSaved();
  return true;
}

void Document::clearUndo() {
  d_->undoStack.clear();
  d_->redoStack.clear();
  // Without the steps the saved state can only be reached by saving again.
  d_->savedState = d_->savedClean ? 0 : ~uint64_t{0};
}

// notify clears savedClean, so any recorded edit, undo or redo counts as a modification until the
// next successful save.
bool Document::isModified() const { return !d_->savedClean; }

int Document::addListener(Listener l) {
  // Ids increase with each listener and are never reused.
  int id = d_->nextListener++;
  d_->listeners.emplace_back(id, std::move(l));
  return id;
}

void Document::removeListener(int id) {
  auto& v = d_->listeners;
  // Removing an id that is not registered does nothing.
  v.erase(std::remove_if(v.begin(), v.end(), [id](auto& p) { return p.first == id; }), v.end());
}

}  // namespace shado::host
