// shado-cli as users run it: the real executable, real sample drawings, and Debian's ezdxf
// (/usr/bin/python3) as the independent reader of what it reports and writes.
#include <gtest/gtest.h>

#include "DxfSamples.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Runs the built shado-cli as a child process against the DXF sample folder and checks its exit
// codes, stderr text, written files and pictures. Every call goes through run, which sets the
// offscreen Qt platform and captures stdout and stderr separately. Counts are checked against
// ezdxf under /usr/bin/python3: ezdxfCensus turns its JSON into Census maps, and infoCensus parses
// the tool's own `info` report into the same shape so the two compare map for map. sampleFiles
// gives the census test a stable, sorted list of samples.
const std::string kSamples = SHADO_DXF_SAMPLES_DIR;
const QString kCli = QStringLiteral(SHADO_BINARY_DIR "/bin/shado-cli");

// code stays -1 when the process did not exit normally, for example a crash or a kill after the
// timeout, so a hang never passes as exit code 0.
struct Result {
  int code = -1;
  std::string out, err;
};

// Waits up to 120 s; on timeout the process is killed and waited for again, so its buffered output
// can still be read and the crash status turns the code into -1. Both streams are read only after
// the process has finished.
Result run(const QString& program, const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Lets the Qt-based program render PNG, SVG and PDF without a display.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.start(program, args);
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
  }
  Result r;
  // exitCode is only meaningful after a normal exit.
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

Result cli(const QStringList& args) { return run(kCli, args); }

QString q(const std::string& s) { return QString::fromStdString(s); }

std::string readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

using Counts = std::map<std::string, long>;
struct Census {
  Counts types, layers;
};

// Counts by type and layer of the model space, as ezdxf reads the files.
std::map<std::string, Census> ezdxfCensus(const std::vector<std::string>& files) {
  // Files ezdxf cannot read are skipped, so a missing key in the result means ezdxf refused that
  // file; callers look it up with find or count. Only model space entities are counted.
  static const char* script = R"(
import sys, json, collections, ezdxf
out = {}
for f in sys.argv[1:]:
    try:
        d = ezdxf.readfile(f)
    except Exception as e:
        continue
    msp = list(d.modelspace())
    out[f] = {"types": collections.Counter(e.dxftype() for e in msp),
              "layers": collections.Counter(e.dxf.layer for e in msp)}
print(json.dumps(out))
)";
  // With `-c`, the script's sys.argv[1:] are exactly the file paths appended here.
  QStringList args{"-c", script};
  for (auto& f : files) args << q(f);
  Result r = run("/usr/bin/python3", args);
  EXPECT_EQ(r.code, 0) << r.err;
  std::map<std::string, Census> result;
  // If Python fails or prints something other than a JSON object, root is empty and so is the
  // result; the EXPECT above reports the exit code and stderr.
  QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  for (auto it = root.begin(); it != root.end(); ++it) {
    Census c;
    QJsonObject o = it.value().toObject();
    // One loop fills both maps, with the JSON key naming the Counter and the pointer naming the
    // Census field.
    for (auto [key, dest] : {std::pair{"types", &c.types}, {"layers", &c.layers}}) {
      QJsonObject m = o.value(key).toObject();
      for (auto k = m.begin(); k != m.end(); ++k) (*dest)[k.key().toStdString()] = k.value().toInt();
    }
    result[it.key().toStdString()] = c;
  }
  return result;
}

// The "By type:" / "By layer:" sections of `info`.
Census infoCensus(const std::string& out) {
  Census c;
  // Null while outside a section; a line without the two-space indent ends the section, so later
  // lines are not counted.
  Counts* into = nullptr;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line == "By type:") { into = &c.types; continue; }
    if (line == "By layer:") { into = &c.layers; continue; }
    if (!into || line.rfind("  ", 0) != 0) { into = nullptr; continue; }
    // The count follows the last space and the name runs from the indent to that space with its
    // padding trimmed, so "  LINE      12" gives "LINE" and 12, and layer names with inner spaces
    // stay whole.
    size_t cut = line.find_last_of(' ');
    std::string name = line.substr(2, cut - 2);
    name.erase(name.find_last_not_of(' ') + 1);
    (*into)[name] = std::stol(line.substr(cut + 1));
  }
  return c;
}

// Only .dxf and .DXF extensions count; sorting fixes the order, which directory_iterator leaves
// unspecified.
std::vector<std::string> sampleFiles() {
  std::vector<std::string> v;
  for (auto& e : fs::directory_iterator(kSamples)) {
    std::string ext = e.path().extension().string();
    if (ext == ".dxf" || ext == ".DXF") v.push_back(e.path().string());
  }
  std::sort(v.begin(), v.end());
  return v;
}

TEST(Cli, ExitCodesAndMessages) {
  SKIP_WITHOUT_DXF_SAMPLES();
  QTemporaryDir dir;
  std::string sample = kSamples + "/colors.dxf";
  struct Case {
    QStringList args;
    int code;
    // An empty expected text always matches, because find("") returns 0, so "" means the stream is
    // not checked.
    const char* inOut;  // expected in stdout
    const char* inErr;  // expected in stderr
  } cases[] = {
      {{"--help"}, 0, "copy", ""},
      {{"info", "--help"}, 0, "--png", ""},
      {{"--version"}, 0, "shado-cli", ""},
      {{}, 2, "", "subcommand"},
      {{"bogus"}, 2, "", ""},
      {{"info"}, 2, "", "file"},
      {{"copy", q(sample)}, 2, "", "--output"},
      {{"info", q(sample), "--pixels", "5"}, 2, "", "pixels"},
      {{"info", dir.filePath("missing.dxf")}, 1, "", "no such file"},
      {{"info", q(kSamples + "/bin_dxf_r2000.dxf")}, 1, "", "binary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    Result r = cli(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.out.find(c.inOut), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
    // Only runtime failures (code 1) must start with the error prefix; usage errors (code 2) are
    // not held to it.
    if (c.code == 1) {
      EXPECT_EQ(r.err.rfind("shado-cli: error: ", 0), 0u) << r.err;
    }
  }
}

// A drawing that cannot be saved is an error naming the file once, whatever
// the subcommand, and leaves no file.
TEST(Cli, AFailedSaveNamesTheFileOnce) {
  QTemporaryDir dir;
  const std::string sample = SHADO_EXAMPLES_DIR "/apartment.dxf";
  // The folder "missing" does not exist, so every save into it fails.
  const std::string out = dir.filePath("missing/out.dxf").toStdString();
  for (const QStringList& args : {QStringList{"copy", q(sample), "-o", q(out)},
                                  QStringList{"hourly", q(sample), "-o", q(out), "--select", "all"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const Result r = cli(args);
    EXPECT_EQ(r.code, 1) << r.err;
    // The quoted path must appear exactly once in stderr.
    const std::string named = "'" + out + "'";
    const std::size_t first = r.err.find(named);
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(named, first + 1), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST(Cli, InfoReportsTheDrawing) {
  SKIP_WITHOUT_DXF_SAMPLES();
  Result r = cli({"info", q(kSamples + "/R12_with_trash_beyond_EOF.dxf")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Version:    AC1009 (R11/R12)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Extents:    -1.5,-1.5,0 - 1.5,1.5,0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Entities:   1 in model space"), std::string::npos) << r.out;
  r = cli({"info", q(kSamples + "/MODEL.dxf")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Units:      6 (meters)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Code page:  ANSI_1252"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");  // nothing but the report
}

TEST(Cli, InfoCountsAgreeWithAnIndependentReader) {
  SKIP_WITHOUT_DXF_SAMPLES();
  std::vector<std::string> files = sampleFiles();
  auto expected = ezdxfCensus(files);
  int compared = 0;
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    Result r = cli({"info", q(f)});
    // Binary DXF is refused with code 1 and is not compared.
    if (r.code == 1) continue;  // refused with a message (binary DXF)
    ASSERT_EQ(r.code, 0) << r.err;
    auto it = expected.find(f);
    // ezdxf could not read this file, so there is nothing to compare it with.
    if (it == expected.end()) continue;
    Census got = infoCensus(r.out);
    EXPECT_EQ(got.types, it->second.types);
    EXPECT_EQ(got.layers, it->second.layers);
    ++compared;
  }
  // Guards against the loop passing by skipping nearly every sample.
  EXPECT_GE(compared, 15);
}

TEST(Cli, CopyWritesADrawingOthersRead) {
  SKIP_WITHOUT_DXF_SAMPLES();
  QTemporaryDir dir;
  std::vector<std::string> inputs, outputs;
  for (const char* name : {"colors.dxf", "ASCII_R12.dxf", "multi_insert_with_attribs.dxf", "text_alignments.dxf",
                           "POLI-ALL210_12.DXF", "mtext_columns_R2018.dxf", "small_r13.dxf"}) {
    std::string in = kSamples + "/" + name, out = dir.filePath(name).toStdString();
    Result r = cli({"copy", q(in), "-o", q(out)});
    ASSERT_EQ(r.code, 0) << name << ": " << r.err;
    inputs.push_back(in);
    outputs.push_back(out);
  }
  // inputs[i] and outputs[i] are paired by position, and each census is keyed by its own path.
  auto before = ezdxfCensus(inputs), after = ezdxfCensus(outputs);
  for (size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(inputs[i]);
    // ASCII_R12.dxf has escaped characters in a layer name that ezdxf itself refuses.
    if (!before.count(inputs[i])) continue;
    ASSERT_TRUE(after.count(outputs[i])) << "ezdxf could not read the copy";
    EXPECT_EQ(after[outputs[i]].types, before[inputs[i]].types);
    EXPECT_EQ(after[outputs[i]].layers, before[inputs[i]].layers);
  }
}

TEST(Cli, InputIsNeverOverwrittenUnlessOutputNamesIt) {
  SKIP_WITHOUT_DXF_SAMPLES();
  QTemporaryDir dir;
  // Works on a copy in the temporary folder so the sample itself is never rewritten.
  std::string in = dir.filePath("in.dxf").toStdString();
  fs::copy_file(kSamples + "/colors.dxf", in);
  const std::string original = readAll(in);
  std::string out = dir.filePath("out.dxf").toStdString();

  // A picture over the input: refused before anything is written.
  for (QStringList args : {QStringList{"copy", q(in), "-o", q(out), "--png", q(in)},
                           QStringList{"info", q(in), "--pdf", q(in)},
                           QStringList{"info", q(in), "--svg", dir.filePath("./in.dxf")}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    Result r = cli(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("refusing"), std::string::npos) << r.err;
    EXPECT_EQ(readAll(in), original);
    // The refusal comes before the copy's own output is written.
    EXPECT_FALSE(fs::exists(out));
  }
  // -o naming the input rewrites it in place, and it still reads the same.
  Result r = cli({"copy", q(in), "-o", q(in)});
  EXPECT_EQ(r.code, 0) << r.err;
  Result a = cli({"info", q(in)}), b = cli({"info", q(kSamples + "/colors.dxf")});
  // Compares against the untouched sample, since the rewritten file is now the input.
  EXPECT_EQ(infoCensus(a.out).types, infoCensus(b.out).types);
}

TEST(Cli, PicturesOfTheDrawing) {
  SKIP_WITHOUT_DXF_SAMPLES();
  QTemporaryDir dir;
  QString png = dir.filePath("c.png"), svg = dir.filePath("c.svg"), pdf = dir.filePath("c.pdf");
  std::string out = dir.filePath("c.dxf").toStdString();
  // --pixels sets the longer side of the PNG, checked as 800 below.
  Result r = cli({"copy", q(kSamples + "/colors.dxf"), "-o", q(out), "--png", png, "--svg", svg, "--pdf", pdf,
                  "--pixels", "800"});
  ASSERT_EQ(r.code, 0) << r.err;
  QImage img(png);
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(std::max(img.width(), img.height()), 800);
  // A white corner shows the background; the loop below counts non-white pixels, and more than
  // 1000 means the drawing was actually drawn.
  EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::white));
  int inked = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) inked += img.pixelColor(x, y) != QColor(Qt::white);
  EXPECT_GT(inked, 1000);
  // The SVG must begin with an XML declaration and the PDF with its "%PDF-" header.
  EXPECT_EQ(readAll(svg.toStdString()).rfind("<?xml", 0), 0u);
  EXPECT_EQ(readAll(pdf.toStdString()).rfind("%PDF-", 0), 0u);
  // A picture that cannot be written is an error, not a silent success.
  r = cli({"info", q(kSamples + "/colors.dxf"), "--png", dir.filePath("no/such/dir/x.png")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("PNG"), std::string::npos) << r.err;
}

TEST(Cli, MalformedDrawingIsRefusedWithItsLine) {
  SKIP_WITHOUT_DXF_SAMPLES();
  QTemporaryDir dir;
  std::string bad = dir.filePath("bad.dxf").toStdString();
  std::string text = readAll(kSamples + "/ASCII_R12.dxf");
  // A group code that is not a number, some way into the file.
  size_t at = text.find("\nENTITIES");
  ASSERT_NE(at, std::string::npos);
  // Inserting at at + 1 puts these lines just before the word ENTITIES, so the reader meets text
  // that is not a number where it expects a group code.
  text.insert(at + 1, "  0\nLINE\nxx\n1\n");
  std::ofstream(bad, std::ios::binary) << text;
  std::string out = dir.filePath("out.dxf").toStdString();
  Result r = cli({"copy", q(bad), "-o", q(out)});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("line"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out));
}

// Drawings from anywhere: a copy that exits 0 reads back, and a refusal prints text.
TEST(Cli, HostileDrawings) {
  QTemporaryDir dir;
  // Found by fuzzing: blank lines after the last record and no EOF; its copy used to be unreadable.
  const std::string found = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1027\n  9\n$ACAACAD" +
                            std::string(42, '\x89') + "MAINTVER\n 70\n105\n  1\n0\n272\n9\n  0\nENDSEC\n 6\n  0\n\n";
  std::string in = dir.filePath("found.dxf").toStdString(), out = dir.filePath("copy.dxf").toStdString();
  std::ofstream(in, std::ios::binary) << found;
  Result r = cli({"copy", q(in), "-o", q(out)});
  EXPECT_EQ(r.code, 0) << r.err;
  r = cli({"info", q(out)});
  EXPECT_EQ(r.code, 0) << r.err;

  // Bytes of a corrupted drawing in the message: escaped, so that stderr stays UTF-8.
  std::ofstream(in, std::ios::binary) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n\x89\xfe\x01\n0\n";
  r = cli({"copy", q(in), "-o", q(out + "2")});
  EXPECT_EQ(r.code, 1);
  // Converting from UTF-8 and back leaves the string unchanged only if stderr was valid UTF-8.
  EXPECT_EQ(QString::fromUtf8(r.err.c_str()).toStdString(), r.err) << "not UTF-8";
  // The raw bytes must appear as \x escapes with uppercase hex digits.
  EXPECT_NE(r.err.find("invalid group code '\\x89\\xFE\\x01'"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out + "2"));
}

}  // namespace
