// What we write must open in independent readers: ezdxf (Debian's python3-ezdxf) and LibreCAD.
#include <gtest/gtest.h>

#include "DxfSamples.h"

#include <cstdio>
#include <set>
#include <sstream>

#include "TestUtil.h"
#include "host/core/Document.h"

using namespace shado::host;
namespace fs = std::filesystem;

namespace {

std::string run(const std::string& cmd, int& status) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) { status = -1; return out; }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  status = pclose(p);
  return out;
}

// ezdxf hands back \U+XXXX escapes of code-page drawings undecoded; the script decodes them.
const char* kEzdxfScript = R"(import sys, re, ezdxf
def u(s):
    return re.sub(r'\\U\+([0-9A-Fa-f]{4})', lambda m: chr(int(m.group(1), 16)), s)
doc = ezdxf.readfile(sys.argv[1])
for e in doc.modelspace():
    t = e.dxftype()
    text = e.dxf.text if t == 'TEXT' else ''
    print(t + '|' + u(e.dxf.layer) + '|' + u(text))
for b in doc.blocks:
    print('BLOCK|' + u(b.name))
)";

// Our view of the model space in the same form.
std::string ours(const Document& d, bool r12) {
  std::ostringstream os;
  for (const Entity& e : d.modelSpace().entities()) {
    std::string t = e.dxfName();
    if (r12 && t == "LWPOLYLINE") t = "POLYLINE";
    os << t << '|' << e.layer << '|' << (e.as<Text>() ? e.as<Text>()->text : "") << '\n';
  }
  return os.str();
}

bool haveTool(const char* path) { return fs::exists(path); }

bool ezdxfImports() {
  int status = 0;
  run("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1", status);
  return status == 0;
}

void addSome(Document& doc) {
  doc.beginUndoGroup();
  doc.addLayer("SHADO_TOUJI", 4);
  const Block& b = doc.addBlock("TENKU_1");
  doc.add(b, Circle({0, 0, 0}, 5));
  doc.add(doc.modelSpace(), Line({0, 0, 0}, {1000, 500, 0}));
  LwPolyline pl;
  pl.vertices = {{0, 0, 0, 0, 0.5}, {100, 0, 0, 0, 0}, {100, 100, 0, 0, 0}};
  pl.layer = "SHADO_TOUJI";
  doc.add(doc.modelSpace(), pl);
  doc.add(doc.modelSpace(), Text("等時間日影図 2.5h", {0, -10, 0}, 3));
  doc.add(doc.modelSpace(), Insert("TENKU_1", {50, 50, 0}));
  doc.endUndoGroup();
}

}  // namespace

TEST(ExternalReaders, EzdxfAndLibreCadReadWhatWeWrite) {
  if (!haveTool("/usr/bin/python3") || !ezdxfImports())
    GTEST_SKIP() << "python3-ezdxf is not installed";
  auto dir = testutil::scratch("external");
  auto script = dir / "list.py";
  testutil::writeFile(script, kEzdxfScript);

  std::vector<std::pair<std::string, std::unique_ptr<Document>>> cases;
  cases.emplace_back("new_ac1027.dxf", Document::create());
  cases.emplace_back("new_r12_sjis.dxf", Document::create("AC1009", "ANSI_932"));
  // Without the third-party samples, only what we create is checked.
  for (auto& e : HaveDxfSamples() ? fs::directory_iterator(testutil::samples()) : fs::directory_iterator()) {
    auto ext = e.path().extension().string();
    if (ext != ".dxf" && ext != ".DXF") continue;
    try {
      cases.emplace_back(e.path().filename().string(), Document::load(e.path().string()));
    } catch (const DxfError&) {
    }
  }
  std::sort(cases.begin(), cases.end(), [](auto& a, auto& b) { return a.first < b.first; });
  bool librecad = haveTool("/usr/bin/librecad");
  for (auto& [name, doc] : cases) {
    SCOPED_TRACE(name);
    int st0 = 0;
    if (!doc->sourcePath().empty()) {
      run("/usr/bin/python3 " + script.string() + " '" + doc->sourcePath() + "' >/dev/null 2>&1", st0);
      if (st0 != 0) continue;  // ezdxf cannot read the original either (ASCII_R12.dxf)
    }
    addSome(*doc);
    auto out = dir / name;
    doc->save(out.string());
    int status = 0;
    std::string listed = run("/usr/bin/python3 " + script.string() + " '" + out.string() + "' 2>&1", status);
    EXPECT_EQ(status, 0) << listed.substr(listed.size() > 400 ? listed.size() - 400 : 0);
    // Model space as we have it; every block of ours is there (ezdxf may add its own).
    size_t blocksAt = listed.find("BLOCK|");
    EXPECT_EQ(listed.substr(0, blocksAt), ours(*doc, doc->versionNumber() < 1012));
    for (auto* b : doc->blocks())
      if (!b->isLayout() && !b->isAnonymous() && b->name()[0] != '$') {
        EXPECT_NE(listed.find("BLOCK|" + b->name() + "\n"), std::string::npos) << b->name();
      }

    // LibreCAD is slow to start: a spread of versions and contents is enough.
    static const std::set<std::string> forLibreCad = {
        "new_ac1027.dxf", "new_r12_sjis.dxf", "colors.dxf", "text_alignments.dxf",
        "POLI-ALL210_12.DXF", "hatches_1.dxf", "multi_insert_with_attribs.dxf", "small_r13.dxf"};
    if (librecad && forLibreCad.count(name)) {
      // dxf2pdf writes NAME.pdf beside the drawing (its -o is not honoured for every drawing).
      auto pdf = fs::path(out).replace_extension(".pdf");
      fs::remove(pdf);
      std::string cmd = "cd '" + dir.string() + "' && QT_QPA_PLATFORM=offscreen timeout 60 /usr/bin/librecad dxf2pdf -a '" +
                        out.filename().string() + "' >/dev/null 2>&1";
      run(cmd, status);
      EXPECT_EQ(status, 0);
      ASSERT_TRUE(fs::exists(pdf));
      EXPECT_GT(fs::file_size(pdf), 500u);
      EXPECT_EQ(testutil::readFile(pdf).substr(0, 5), "%PDF-");
    }
  }
}
