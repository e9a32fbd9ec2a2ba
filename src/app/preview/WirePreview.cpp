/*
 * Turns the model's lines into a wire list, projects each end by a turn and a tilt, and maps the
 * result to pixels or places it in the drawing as a block. DrawWaku3D runs WireList and then
 * TProjector, and writes the centre (and the scale, when it is 0) back into the caller's
 * TPreviewView, so later redraws keep the same mapping until the scale is reset. PlaceWireBlock
 * uses the projected wires and their box, not the pixels.
 */
#include "app/preview/WirePreview.h"

#include <algorithm>
#include <cmath>

#include "cad/DrawingOutput.h"
#include "base/Angles.h"

namespace shado::preview {

TLineList WireList(const TLineList& AryLineEnt, bool footprints) {
  TLineList wires;
  // Each edge gives one edge wire and, with footprints, one flattened wire and up to two
  // verticals, so four per edge covers the worst case.
  wires.reserve(AryLineEnt.size() * (footprints ? 4 : 1));
  for (const auto& e : AryLineEnt) {
    TLineEnt w = e;
    w.id = kEdge;
    wires.push_back(w);
  }
  if (!footprints) return wires;
  for (const auto& e : AryLineEnt) {
    TLineEnt w = e;
    w.id = kFootprint;
    w.st.z = 0;
    w.ed.z = 0;
    wires.push_back(w);
  }
  for (const auto& e : AryLineEnt) {
    for (const TAcadPoint* p : {&e.st, &e.ed}) {
      // Written as a negation so that ends at or below the ground, and a NaN height, give no
      // vertical.
      if (!(p->z > 0)) continue;
      TLineEnt w = e;
      w.id = kVertical;
      w.st = *p;
      w.ed = SetAcadPoint(p->x, p->y, 0);
      wires.push_back(w);
    }
  }
  return wires;
}

TProjector::TProjector(int Hdeg, int Vdeg) {
  // The angles are held in single precision, their cosine and sine of the tilt in double.
  V = static_cast<float>(Vdeg * base::kPi / 180.0);
  // The turn is taken the other way round: Hdeg 315 gives 45 degrees, in radians.
  H = static_cast<float>((360 - Hdeg) * base::kPi / 180.0);
  cosV = std::cos(static_cast<double>(V));
  sinV = std::sin(static_cast<double>(V));
}

void TProjector::Project(const TAcadPoint& p, double& X, double& Y) const {
  const double x = static_cast<double>(p.x), y = static_cast<double>(p.y), z = static_cast<double>(p.z);
  const double r = std::sqrt(x * x + y * y);
  // A point on the vertical axis has no direction, so its angle is set to 0; with r = 0 the angle
  // does not affect X or Y.
  const double alpha = r > 0 ? static_cast<double>(Angle2D(SetAcadPoint(0, 0, 0), p)) : 0.0;
  const double theta = alpha - static_cast<double>(H);
  X = r * std::cos(theta);
  // At Vdeg 90, cosV is near 0 and Y is close to the height alone (an elevation); at Vdeg 0, Y is
  // the turned plan coordinate.
  Y = r * std::sin(theta) * cosV + z * sinV;
}

namespace {

// Round to nearest, ties to even (the default floating-point rounding mode).
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

TPreviewPicture DrawWaku3D(const TLineList& AryLineEnt, bool footprints, TPreviewView& view, int imageSize) {
  TPreviewPicture pic;
  pic.size = imageSize;
  const TLineList wires = WireList(AryLineEnt, footprints);
  if (wires.empty()) return pic;

  const TProjector proj(view.Hdeg, view.Vdeg);
  pic.wires.reserve(wires.size());
  for (const auto& w : wires) {
    TProjectedWire p;
    p.kind = w.id;
    proj.Project(w.st, p.x1, p.y1);
    proj.Project(w.ed, p.x2, p.y2);
    pic.wires.push_back(p);
  }
  // The box starts from the first end point; wires cannot be empty here because of the early
  // return above.
  pic.minX = pic.maxX = pic.wires.front().x1;
  pic.minY = pic.maxY = pic.wires.front().y1;
  for (const auto& w : pic.wires) {
    pic.minX = std::min({pic.minX, w.x1, w.x2});
    pic.maxX = std::max({pic.maxX, w.x1, w.x2});
    pic.minY = std::min({pic.minY, w.y1, w.y2});
    pic.maxY = std::max({pic.maxY, w.y1, w.y2});
  }
  view.xcen = (pic.minX + pic.maxX) / 2;
  view.ycen = (pic.minY + pic.maxY) / 2;
  if (view.cvsc == 0) {
    // For example, an extent of 100 units in a 148-pixel image gives 120/148 ≈ 0.81 units per
    // pixel, so the picture spans about 123 pixels.
    view.cvsc = std::fabs(1.2 * std::max(pic.maxY - pic.minY, pic.maxX - pic.minX) / imageSize);
    // A building that projects to a single point has no extent to fit: one unit per pixel keeps the
    // mapping finite.
    if (!(view.cvsc > 0) || !std::isfinite(view.cvsc)) view.cvsc = 1;
  }

  const double half = imageSize / 2.0;
  auto col = [&](double X) { return RoundEven((X - view.xcen) / view.cvsc + half); };
  // Rows count downward, so Y is flipped; the centre lands on row and column 74 for a 148-pixel
  // image.
  auto row = [&](double Y) { return imageSize - RoundEven((Y - view.ycen) / view.cvsc + half); };
  pic.pixels.reserve(pic.wires.size());
  for (const auto& w : pic.wires) pic.pixels.push_back({w.kind, col(w.x1), row(w.y1), col(w.x2), row(w.y2)});
  return pic;
}

unsigned WireRgb(int kind) {
  switch (kind) {
    case kFootprint: return 0xC0C0C0;
    case kVertical: return 0x808080;
    default: return 0xFF0000;
  }
}

int WireColorIndex(int kind) {
  switch (kind) {
    case kFootprint: return 9;
    case kVertical: return 8;
    default: return 1;
  }
}

std::string PlaceWireBlock(const cad::CadPlatform& platform, automation::IGcadApplication& app,
                           const TPreviewPicture& picture) {
  // Returns before the document is touched, so no undo group or block is made.
  if (picture.wires.empty()) return {};
  platform.windows.SetForegroundWindow(app.MainWindow());
  auto doc = app.ActiveDocument();
  cad::UndoBracket undo(*doc);
  auto block = cad::AddNumberedBlock(*doc, cad::kShadowBlockPrefix);
  for (const auto& w : picture.wires) {
    auto line = block->AddLine({w.x1 - picture.minX, w.y1 - picture.minY, 0},
                               {w.x2 - picture.minX, w.y2 - picture.minY, 0});
    line->SetColor(WireColorIndex(w.kind));
  }
  const std::string name = block->Name();
  doc->Utility()->Prompt("立体図の挿入位置を指定: ");
  cad::InsertNewBlock(platform, app, *doc, *block, "0.0", false);
  undo.End();
  return name;
}

}  // namespace shado::preview
