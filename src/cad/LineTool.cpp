/*
 * Turns the circles, arcs, ellipses and polylines a TDxfReader holds into straight segments
 * appended to its DxfLines, optionally adds the edges a nonzero thickness extrudes, and types each
 * line into the CAD as a LINE command. RunLineTool drives the whole path: the CAD exports the
 * picked object to a DXF file, the file is read back, converted and drawn, and then deleted.
 * Appended lines share DxfLines with the lines read, so each later step sees the earlier ones.
 */
#include "cad/LineTool.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "cad/TextHelpers.h"

namespace shado::cad {

namespace {

constexpr long double kTurn = 2 * kPi;
// Angles closer than this to the end of an arc count as its end.
constexpr long double kAngleTol = 1e-12L;

TAcadLineBlk Segment(const TAcadPoint& st, const TAcadPoint& ed, const TAcadPoint& normal,
                     double thickness, std::int16_t convtype) {
  TAcadLineBlk l;
  l.st = st;
  l.ed = ed;
  l.code210 = normal;
  l.atsumi = thickness;
  l.convtype = convtype;
  return l;
}

void AppendLine(std::vector<TAcadLineBlk>& lines, TAcadLineBlk line) {
  // Capacity grows by a fixed 1000 entries rather than by doubling.
  if (lines.size() == lines.capacity()) lines.reserve(lines.capacity() + 1000);
  lines.push_back(std::move(line));
}

void AppendNumber(std::string& out, long double v) {
  char buf[64];
  // Fixed notation with four decimals, so 1.5 is typed as "1.5000" and never with an exponent; the
  // long double is narrowed to double first.
  const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 4);
  out.append(buf, r.ptr);
}

void AppendPoint(std::string& out, const TAcadPoint& p) {
  AppendNumber(out, p.x);
  out += ',';
  AppendNumber(out, p.y);
  out += ',';
  AppendNumber(out, p.z);
}

// A value read back from the CAD that can be typed again as one input.
bool IsSingleWord(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    // A space or control byte would split or end the typed input.
    if (c <= ' ' || c == 0x7f) return false;
  }
  return true;
}

bool IsInteger(const std::string& s) {
  long v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole string must parse: "12abc" stops at 'a' and is rejected, as is "".
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool HasControlCharacter(const std::string& s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

void RemoveFile(const std::string& path) {
  std::error_code ec;
  // The error_code overload: a missing file or a failed removal is ignored instead of thrown.
  std::filesystem::remove(path, ec);
}

}  // namespace

// Appends chords of a circular arc lying in the OCS of `normal` and returns how many; note that
// endAngle comes before startAngle. The step is one full turn divided by segments, so with 12
// segments an arc from 0 to 90° gets three 30° chords, the last ending exactly at 90°.
int ArcToLines(std::vector<TAcadLineBlk>& lines, const TAcadPoint& center, const TAcadPoint& normal,
               int segments, double thickness, long double endAngle, long double startAngle,
               double radius) {
  if (segments < 1) return 0;
  const long double a0 = startAngle;
  long double a1 = endAngle;
  // An end not after the start wraps one turn: 350° to 10° becomes 350° to 370°, and equal angles
  // give a full circle.
  if (!(a1 > a0)) a1 += kTurn;
  const double step = static_cast<double>(kTurn) / segments;
  auto at = [&](long double angle) {
    // Points are built around the OCS origin, taken to world, then offset by the center, which
    // callers pass already in world coordinates.
    return AddVector(center, OcsToWcs(TAcadPoint{radius * std::cos(angle), radius * std::sin(angle), 0}, normal));
  };
  int n = 0;
  for (int f = 0; f < segments; ++f) {
    const long double s = a0 + f * static_cast<long double>(step);
    long double e = s + step;
    // The tolerance keeps rounding from adding a sliver chord after the true end.
    const bool last = e >= a1 - kAngleTol;
    if (last) e = a1;
    AppendLine(lines, Segment(at(s), at(e), normal, thickness, 0));
    ++n;
    if (last) break;
  }
  return n;
}

int CirclesToLines(TDxfReader& dxf, int segments) {
  int n = 0;
  for (const TCircleBlk& c : dxf.DxfCircles) {
    // A radius not above zero, or NaN, is skipped; arc angles go from degrees to radians below.
    if (!(c.hankei > 0)) continue;
    n += ArcToLines(dxf.DxfLines, OcsToWcs(c.center, c.code210), c.code210, segments, c.atsumi, kTurn, 0,
                    c.hankei);
  }
  constexpr long double kDegToRad = kPi / 180;
  for (const TArcBlk& a : dxf.DxfArcs) {
    if (!(a.hankei > 0)) continue;
    n += ArcToLines(dxf.DxfLines, OcsToWcs(a.center, a.code210), a.code210, segments, a.atsumi,
                    a.ed * kDegToRad, a.st * kDegToRad, a.hankei);
  }
  return n;
}

int EllipsesToLines(TDxfReader& dxf, int segments) {
  if (segments < 1) return 0;
  const long double step = static_cast<double>(kTurn) / segments;
  int n = 0;
  for (const TEllipseBlk& el : dxf.DxfEllipses) {
    const TAcadPoint& v = el.endpoint;
    const long double L = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(L > 0)) continue;
    const TAcadPoint u = ScaleVector(v, 1 / L);
    const TAcadPoint m = CrossProduct(el.code210, u);
    auto at = [&](long double t) {
      return AddVector(el.center,
                       AddVector(ScaleVector(u, L * std::cos(t)), ScaleVector(m, el.henpei * L * std::sin(t))));
    };
    const long double t0 = el.kaisi;
    long double t1 = el.owari;
    // An arc through parameter 0 runs on into the next turn, as circular arcs do.
    if (!(t1 > t0)) t1 += kTurn;
    TAcadPoint prev = at(t0);
    // The loop ends at t1, or after 2·segments+1 steps for a parameter span over two turns.
    for (long k = 1; k <= 2L * segments + 1; ++k) {
      long double t = t0 + k * step;
      const bool last = t >= t1 - kAngleTol;
      if (last) t = t1;
      const TAcadPoint p = at(t);
      // Coinciding consecutive points make no zero-length line.
      if (!SamePoint3D(prev, p, kPointTol)) {
        // Ellipse segments get the world normal and no thickness, so ExtrudeLines never extends
        // them.
        AppendLine(dxf.DxfLines, Segment(prev, p, TAcadPoint{0, 0, 1}, 0, 0));
        ++n;
      }
      prev = p;
      if (last) break;
    }
  }
  return n;
}

int PolylinesToLines(TDxfReader& dxf, int segments) {
  // The vertices of each polyline, in file order.
  std::vector<std::vector<const TLwpEle*>> byPolyline(dxf.DxfPolylines.size());
  for (const TLwpEle& v : dxf.DxfVertices) {
    // A vertex whose ihand is out of range belongs to no polyline and is dropped.
    if (v.ihand >= 0 && static_cast<std::size_t>(v.ihand) < byPolyline.size())
      byPolyline[static_cast<std::size_t>(v.ihand)].push_back(&v);
  }
  int n = 0;
  for (std::size_t i = 0; i < dxf.DxfPolylines.size(); ++i) {
    const TLwpBlk p = dxf.DxfPolylines[i];
    // A header whose ihand is out of range falls back to its own position i.
    std::vector<const TLwpEle*> verts = byPolyline[static_cast<std::size_t>(p.ihand) < byPolyline.size()
                                                       ? static_cast<std::size_t>(p.ihand)
                                                       : i];
    if (verts.empty()) continue;
    // A closed polyline (flag 1) repeats its first vertex, so the closing span uses the last
    // vertex's bulge.
    if (p.code70 & 1) verts.push_back(verts.front());
    if (verts.size() < 2) continue;
    const long double z0 = verts.front()->code10.z;
    // A 3D polyline (flag 8) keeps its heights; otherwise the first vertex moves to the elevation
    // and the others keep their offsets: z values 5 and 7 with elevation 2 become 2 and 4.
    const long double e = (p.code70 & 8) ? z0 : static_cast<long double>(p.Koudo);
    std::vector<TAcadPoint> obj;
    obj.reserve(verts.size());
    for (const TLwpEle* v : verts) obj.push_back(TAcadPoint{v->code10.x, v->code10.y, v->code10.z - z0 + e});
    for (std::size_t k = 0; k + 1 < obj.size(); ++k) {
      const double bulge = verts[k]->code42;
      if (bulge == 0) {
        AppendLine(dxf.DxfLines,
                   Segment(OcsToWcs(obj[k], p.code210), OcsToWcs(obj[k + 1], p.code210), p.code210, p.atsumi, 0));
        ++n;
        continue;
      }
      TAcadPoint center;
      double radius = 0;
      long double sa = 0, ea = 0;
      // A nonzero bulge makes the span an arc, passed to ArcToLines end angle first.
      BulgeToArc(obj[k], obj[k + 1], bulge, center, radius, sa, ea);
      n += ArcToLines(dxf.DxfLines, OcsToWcs(center, p.code210), p.code210, segments, p.atsumi, ea, sa, radius);
    }
  }
  return n;
}

bool LineExists(const std::vector<TAcadLineBlk>& lines, const TAcadPoint& a, const TAcadPoint& b) {
  constexpr double kTol = 1e-12;
  for (const TAcadLineBlk& l : lines) {
    // Either direction counts.
    if ((SamePoint3D(l.st, a, kTol) && SamePoint3D(l.ed, b, kTol)) ||
        (SamePoint3D(l.st, b, kTol) && SamePoint3D(l.ed, a, kTol)))
      return true;
  }
  return false;
}

int ExtrudeLines(std::vector<TAcadLineBlk>& lines) {
  // Only the lines present on entry are extruded; those appended below are not revisited.
  const std::size_t count = lines.size();
  int n = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Copied, because AppendLine may reallocate the vector.
    const TAcadLineBlk src = lines[i];
    const double t = src.atsumi;
    if (t == 0) continue;
    // The top edge is the line moved by thickness along code210: (0,0,0)–(1,0,0) with thickness 3
    // and normal (0,0,1) gets (0,0,3)–(1,0,3).
    const TAcadPoint rise = ScaleVector(src.code210, t);
    const TAcadPoint topSt = AddVector(src.st, rise);
    const TAcadPoint topEd = AddVector(src.ed, rise);
    AppendLine(lines, Segment(topSt, topEd, src.code210, 0, 1));
    ++n;
    // A vertical edge already made by a neighbouring line sharing this end is not added twice.
    if (!LineExists(lines, src.st, topSt)) {
      AppendLine(lines, Segment(src.st, topSt, src.code210, 0, 2));
      ++n;
    }
    if (!LineExists(lines, src.ed, topEd)) {
      AppendLine(lines, Segment(src.ed, topEd, src.code210, 0, 2));
      ++n;
    }
  }
  return n;
}

std::string LineCommand(const TAcadLineBlk& line) {
  std::string s = "LINE ";
  AppendPoint(s, line.st);
  s += ' ';
  AppendPoint(s, line.ed);
  s += "\r\r";
  return s;
}

void DrawLinesByCommand(CadWindowControl& cad, const std::vector<TAcadLineBlk>& lines) {
  if (lines.empty()) return;
  // UNDO BE and UNDO E group all drawn lines into one undo step.
  cad.SendAcadCommand("\003\003UNDO BE ");
  const std::string cecolor = cad.GetSysVar("CECOLOR");
  const std::string osmode = cad.GetSysVar("OSMODE");
  // Lines are drawn in colour 1 with object snaps off, so snapping cannot move the typed points.
  cad.SendAcadCommand("CECOLOR 1 ");
  cad.SendAcadCommand("OSMODE 0 ");
  for (const TAcadLineBlk& l : lines) cad.SendAcadCommand(LineCommand(l));
  // Back to the user's colour and object snaps; a value that could not be
  // typed back as one input is left alone.
  if (IsSingleWord(cecolor)) cad.SendAcadCommand("CECOLOR " + cecolor + " ");
  if (IsInteger(osmode)) cad.SendAcadCommand("OSMODE " + osmode + " ");
  cad.SendAcadCommand("\003\003UNDO E ");
}

void ConvertToLines(TDxfReader& dxf, CadWindowControl* cad, int segments, bool extrude, bool draw) {
  CirclesToLines(dxf, segments);
  EllipsesToLines(dxf, segments);
  PolylinesToLines(dxf, segments);
  // Extrusion runs after the conversions, so their segments, which carry the source thickness, are
  // extruded too; the counts returned are discarded.
  if (extrude) ExtrudeLines(dxf.DxfLines);
  if (draw && cad) DrawLinesByCommand(*cad, dxf.DxfLines);
}

int ExportPickedObject(CadWindowControl& cad, TDxfReader& dxf, const std::string& DxfFileName,
                       TAcadPoint& pick) {
  // The lists and pick are reset first, so every early return leaves them empty.
  dxf.Clear();
  pick = TAcadPoint{};
  if (!cad.ActivateAcad()) return 0;
  // The name is typed into the command line: a control character would end
  // the input early and run the rest as commands.
  if (DxfFileName.empty() || HasControlCharacter(DxfFileName)) return 0;

  cad.SendAcadCommand(kPickMarkerCommand);
  cad.SendAcadCommand("SELECT SINGLE ");
  if (cad.WaitCommandEnd("SELECT", 100, 600) != 1) return 0;
  const std::string history = TextAfter("SELECT", cad.GetTextWindowText());
  // No object found, or a wait result other than 1, ends the export with 0.
  if (Trim(TextBetween("認識された数: ", "オブジェクトを選択", history)) == "0") return 0;

  StrToAcadPoint(cad.GetSysVar("LASTPOINT"), pick);
  if (pick.x == 123 && pick.y == 456 && pick.z == 789) return 0;

  // A file left from an earlier run is removed so it cannot be read as this export.
  RemoveFile(DxfFileName);
  cad.SendAcadCommand("FILEDIA 0 ");
  cad.SendAcadCommand("DXFOUT " + DxfFileName + "\r" + "O SINGLE P V 2000 16\r");
  cad.SendAcadCommand("FILEDIA 1 ");
  // The file is read only once the CAD has written it.
  const int exported = cad.WaitCommandEnd("DXFOUT", 100, 600);
  if (exported != 1) {
    RemoveFile(DxfFileName);
    return 0;
  }
  std::string version, status;
  // Result and status are not checked, so entities read before a fault are still counted.
  dxf.ReadDxfFile(DxfFileName, false, version, status);
  RemoveFile(DxfFileName);
  return static_cast<int>(dxf.EntityCount());
}

int RunLineTool(const CadPlatform& platform, CadWindowControl& cad, TDxfReader& dxf,
                const std::string& DxfFileName) {
  dxf.Clear();
  if (!cad.ActivateAcad()) return 0;
  platform.MinimizeMainWindow();
  // Restore runs on every return, including the early ones, deleting the file and restoring the
  // main window.
  struct Restore {
    const CadPlatform& platform;
    const std::string& file;
    ~Restore() {
      RemoveFile(file);
      platform.RestoreMainWindow();
    }
  } restore{platform, DxfFileName};
  platform.clock.Sleep(100);
  TAcadPoint pick;
  if (ExportPickedObject(cad, dxf, DxfFileName, pick) <= 0) return 0;
  ConvertToLines(dxf, &cad, kLineToolSegments, true, true);
  // Let the CAD draw before the tool's window comes back.
  platform.ProcessMessages();
  return static_cast<int>(dxf.DxfLines.size());
}

}  // namespace shado::cad
