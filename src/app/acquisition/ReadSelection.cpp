/*
 * Reads the entities of a CAD selection by class name into the per-kind acquisition lists. Lines,
 * circles, arcs and ellipses map one to one. The three polyline kinds share AddPolyline, which
 * writes one header plus its vertices, joined by the entity's handle. SelectSite wraps one
 * on-screen pick in a scratch set and reads it without converting.
 */
#include "app/acquisition/ReadSelection.h"

#include "cad/DrawingOutput.h"

#include <functional>
#include <memory>

namespace shado::acquisition {

namespace {

using namespace shado::cad;
using namespace shado::automation;

TAcadPoint P(const GcadPoint& p) { return SetAcadPoint(p[0], p[1], p[2]); }

template <class I>
I& As(IGcadEntity& e) {
  // The class name picked the interface, so an entity that does not implement it throws GcadError
  // naming that class, rather than being skipped.
  auto* p = dynamic_cast<I*>(&e);
  if (!p) throw GcadError("図形の種類が読めません: " + e.ObjectName());
  return *p;
}

void AddPolyline(TAcquisitionLists& lists, const std::string& hand, bool closed, double elevation,
                 double thickness, const TAcadPoint& normal, const GcadVertexList& coords, int stride,
                 const std::function<double(int)>& bulge) {
  TLwpEnt head;
  head.hand = hand;
  head.code70 = closed ? 1 : 0;
  head.code38 = elevation;
  head.code39 = thickness;
  // Thickness goes into both code39 and atumi. The conversions read atumi.
  head.atumi = thickness;
  head.code210 = normal;
  lists.AryLwpEnt.push_back(head);
  // Coordinates are flat: x,y pairs for lightweight polylines (stride 2) and x,y,z triples
  // otherwise. A trailing partial group is dropped by the integer division.
  const int count = static_cast<int>(coords.size()) / stride;
  for (int i = 0; i < count; ++i) {
    TLwpEle v;
    v.hand = hand;
    const std::size_t b = static_cast<std::size_t>(i * stride);
    // Only the 3D polyline (stride 3, no bulge function) keeps each vertex's own z. The 2D kinds
    // put every vertex at the elevation, even though their stride is 3.
    v.code10 = SetAcadPoint(coords[b], coords[b + 1], stride == 3 && !bulge ? coords[b + 2] : elevation);
    // Without a bulge function every span is straight (bulge 0), so 3D polylines never yield arcs.
    v.code42 = bulge ? bulge(i) : 0;
    lists.AryLwpEle.push_back(v);
  }
}

}  // namespace

bool ReadEntity(IGcadEntity& entity, TAcquisitionLists& lists) {
  const std::string cls = entity.ObjectName();
  if (cls == "AcDbLine") {
    auto& l = As<IGcadLine>(entity);
    TLineEnt e;
    e.st = P(l.StartPoint());
    e.ed = P(l.EndPoint());
    e.atumi = l.Thickness();
    e.code210 = P(l.Normal());
    lists.AryShadoLine.push_back(e);
  } else if (cls == "AcDbCircle") {
    auto& c = As<IGcadCircle>(entity);
    TCircleEnt e;
    e.center = P(c.Center());
    e.hankei = c.Radius();
    e.atumi = c.Thickness();
    e.code210 = P(c.Normal());
    lists.AryCircleEnt.push_back(e);
  } else if (cls == "AcDbArc") {
    auto& a = As<IGcadArc>(entity);
    TArcEnt e;
    e.center = P(a.Center());
    e.hankei = a.Radius();
    e.atumi = a.Thickness();
    e.code210 = P(a.Normal());
    // Angles arrive in radians and are stored in degrees, the unit ConvertArcs and ConvertEllipses
    // convert back from.
    e.stdeg = a.StartAngle() * kRadToDegStored;
    e.eddeg = a.EndAngle() * kRadToDegStored;
    lists.AryArcEnt.push_back(e);
  } else if (cls == "AcDbEllipse") {
    auto& el = As<IGcadEllipse>(entity);
    TEllipseEnt e;
    e.center = P(el.Center());
    e.endpoint = P(el.MajorAxis());
    e.henpei = el.RadiusRatio();
    e.code210 = P(el.Normal());
    e.kaisi = el.StartAngle() * kRadToDegStored;
    e.owari = el.EndAngle() * kRadToDegStored;
    lists.AryEllipseEnt.push_back(e);
  } else if (cls == "AcDbPolyline") {
    auto& p = As<IGcadLWPolyline>(entity);
    AddPolyline(lists, entity.Handle(), p.Closed(), p.Elevation(), p.Thickness(), P(p.Normal()), p.Coordinates(), 2,
                [&p](int i) { return p.GetBulge(i); });
  } else if (cls == "AcDb2dPolyline") {
    auto& p = As<IGcadPolyline>(entity);
    AddPolyline(lists, entity.Handle(), p.Closed(), p.Elevation(), p.Thickness(), P(p.Normal()), p.Coordinates(), 3,
                [&p](int i) { return p.GetBulge(i); });
  } else if (cls == "AcDb3dPolyline") {
    auto& p = As<IGcad3DPolyline>(entity);
    // A 3D polyline is taken with elevation 0, no thickness and normal (0,0,1), so it is never
    // extruded.
    AddPolyline(lists, entity.Handle(), p.Closed(), 0, 0, {0, 0, 1}, p.Coordinates(), 3, {});
  } else {
    return false;
  }
  return true;
}

int ReadSelection(IGcadSelectionSet& set, TAcquisitionLists& lists) {
  int taken = 0;
  const int n = set.Count();
  for (int i = 0; i < n; ++i) {
    auto e = set.Item(i);
    // Null items and unrecognised kinds are skipped and not counted. A recognised entity that
    // fails to read throws and ends the whole read.
    if (e && ReadEntity(*e, lists)) ++taken;
  }
  return taken;
}

int SelectSite(automation::IGcadDocument& doc, form::IFormUi& ui, const std::string& prompt, TAcquisitionLists& lists) {
  auto set = cad::GetTempSelSet(doc);
  cad::TSelectionSetDeleter deleteSet(set);
  {
    // The aside object lives only for the pick, so the tool window is back before reading starts,
    // even if the pick throws.
    form::TMainWindowAside aside(ui);
    doc.Utility()->Prompt(prompt);
    set->SelectOnScreen({});
  }
  lists.Clear();
  ReadSelection(*set, lists);
  // No conversion has run, so AryShadoLine still holds only the lines read, and the sum counts
  // entities, not edges.
  return static_cast<int>(lists.AryShadoLine.size() + lists.AryCircleEnt.size() + lists.AryLwpEnt.size());
}

}  // namespace shado::acquisition
