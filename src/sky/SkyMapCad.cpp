/*
 * Drives a running CAD through the automation layer: connects, writes TSkyItems into blocks or
 * model space, and places the blocks. MakeTenkuzu builds a map block, projects the building,
 * traces the region into sw_.ws.AryShadoLine and sets traced_. TenkuRinkaku then hands off to
 * InsertLineEnt, which draws the hatch, marks, triangles, result text and tables at IDPOINT2. st_
 * carries the measurement point, plane height, names and position rows between these calls.
 * DrawBatch repeats the sequence for a list of points, inserting each block itself through block_.
 */
#include "sky/SkyMapCad.h"


#include <cmath>

#include "automation/RunningObjects.h"
#include "cad/DrawingOutput.h"
#include "sky/CadArea.h"

namespace shado::sky {

namespace {

// Narrows a long double point to the automation point type.
automation::GcadPoint P(const TAcadPoint& p) {
  return {static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)};
}

// Empties the traced region however the drawing ends.
struct ClearOnExit {
  TLineList& list;
  ~ClearOnExit() { list.clear(); }
};

}  // namespace

double TSkyMapInputs::MemoriValue(int typ) const {
  double v = 0;
  // Index 1 for type B, else 0; unparsable text gives 0, which draws no scale lines or circles.
  return TextToNumber(memori[typ == kTypeB], v) ? v : 0;
}

bool TSkyMapDrawer::Connect() {
  // Every drawing method calls this first; it fails when no CAD runs or no document is active.
  if (!cad_.IsCadRunning()) return false;
  app_ = automation::ConnectCad(platform_.objects);
  platform_.windows.SetForegroundWindow(app_->MainWindow());
  doc_ = app_->ActiveDocument();
  return doc_ != nullptr;
}

void TSkyMapDrawer::Write(automation::IGcadBlock& block, const TSkyItems& items) {
  for (const TSkyItem& it : items) {
    std::shared_ptr<automation::IGcadEntity> e;
    switch (it.kind) {
      case TSkyItem::Kind::Line:
        e = block.AddLine(P(it.a), P(it.b));
        break;
      case TSkyItem::Kind::Circle:
        e = block.AddCircle(P(it.a), it.radius);
        break;
      case TSkyItem::Kind::Polyline: {
        // Such a polyline is skipped with continue, before layer or linetype are touched.
        if (it.points.size() < 2) continue;
        automation::GcadVertexList flat;
        flat.reserve(2 * it.points.size());
        // Coordinates are flattened into x, y pairs and z is dropped.
        for (const TAcadPoint& p : it.points) {
          flat.push_back(static_cast<double>(p.x));
          flat.push_back(static_cast<double>(p.y));
        }
        e = block.AddLightWeightPolyline(flat);
        break;
      }
      case TSkyItem::Kind::Text: {
        auto t = block.AddText(it.text, P(it.a), it.height);
        t->SetScaleFactor(it.width);
        if (it.rotation != 0) t->SetRotation(it.rotation);
        // The alignment point is set only for non-default alignment; it takes the same insertion
        // point.
        if (it.halign != 0 || it.valign != 0) {
          t->SetHorizontalAlignment(static_cast<automation::GcadHorizontalAlignment>(it.halign));
          t->SetVerticalAlignment(static_cast<automation::GcadVerticalAlignment>(it.valign));
          t->SetTextAlignmentPoint(P(it.a));
        }
        e = t;
        break;
      }
    }
    // Every entity gets its item's layer, and dashed items get the dashed linetype.
    e->SetLayer(it.layer);
    if (it.dashed) e->SetLinetype(cad::kDashedLinetype);
  }
}

std::string TSkyMapDrawer::MakeTenkuzu(int typ, bool InsertFlag) {
  // Reset first so any failed run leaves no block and no traced region for TenkuRinkaku.
  block_.reset();
  traced_ = false;
  if (!Connect()) return {};
  cad::LoadLinetype(*app_, cad::kDashedLinetype, cad::kLinetypeFile);
  const TSkyLayers& L = in_.layers;
  for (const std::string* layer : {&L.tenku, &L.memori, &L.hatch, &L.sansya, &L.tateiti}) cad::AddLayer(*app_, *layer);

  const double mentaka = MentakaValue(st_.MENTAKA);
  const long double rot = NorthRotation(in_.settings.kita);
  const long double R = in_.R(typ);
  const long double u = in_.U(typ);
  // Old rows and outline are cleared before the empty-model check, so an empty model also leaves
  // them empty.
  st_.AryTateiti.clear();
  sw_.ws.AryShadoLine.clear();
  if (model_.empty()) return {};

  auto block = cad::AddNumberedBlock(*doc_, cad::kSkyBlockPrefix);
  const std::string name = block->Name();
  // Whatever ends the drawing before the map is handed on takes its block along.
  struct Discard {
    automation::IGcadDocument& doc;
    const std::string& name;
    bool keep = false;
    ~Discard() {
      if (!keep) cad::DeleteBlockDef(doc, name);
    }
  } discard{*doc_, name};

  Write(*block, TenkuzuFrame(R, u, in_.MemoriValue(typ), L));
  TTenkuzuCollector collect(st_.IDPOINT1, mentaka, R, rot, L.tenku);
  TProgress* progress = &ui_;
  ProjectSkyMap(sw_, model_, R, rot, st_.IDPOINT1, mentaka, progress, &collect);
  Write(*block, collect.polylines);
  st_.AryTateiti = std::move(collect.AryTateiti);
  // The callback gets the point (R + 2u, R) right of the map and the text height u.
  if (in_.besideMap)
    in_.besideMap(*app_, *block, {static_cast<double>(R + 2 * u), static_cast<double>(R)}, static_cast<double>(u));

  // The region is traced before the map is shown, so a map whose region cannot be traced is never
  // left half drawn.
  if (sw_.ws.AryShadoLine.size() >= 3) {
    traced_ = TraceSkyRegion(sw_, progress);
    if (!traced_) {
      sw_.ws.AryShadoLine.clear();
      ui_.RestoreWindow();
      ui_.ShowMessage(kTraceFailedMessage);
      return {};
    }
  } else {
    sw_.ws.AryShadoLine.clear();
  }
  discard.keep = true;
  // Without insertion, the block is kept in block_ for the caller to insert, as DrawBatch does.
  if (!InsertFlag) {
    block_ = block;
    return name;
  }

  automation::GcadPoint at{0, 0, 0};
  doc_->Utility()->Prompt("天空図の挿入位置を指定: ");
  // A cancelled placement clears the outline and traced_, so the map is left without graphics.
  if (!cad::PlaceNewBlock(platform_, *app_, *doc_, *block, FormatFixed(in_.Rotation(), 12), &at)) {
    sw_.ws.AryShadoLine.clear();
    traced_ = false;
    ui_.RestoreWindow();
    return {};
  }
  // IDPOINT2 is the placed centre that MapTransform uses for all later graphics.
  st_.IDPOINT2 = TAcadPoint{at[0], at[1], 0};
  TenkuRinkaku(typ, true);
  return name;
}

void TSkyMapDrawer::TenkuRinkaku(int Sw, bool InsertFlag) {
  if (!traced_) {
    sw_.ws.AryShadoLine.clear();
    ui_.RestoreWindow();
    return;
  }
  // traced_ is consumed, so a repeated call without a new map draws nothing.
  traced_ = false;
  const double v = InsertLineEnt(Sw, InsertFlag);
  // Only the CAD area mode (menseki 0) returns an area; the triangle modes write their own text
  // and return 0.
  if (in_.menseki == 0 && v > 0) DrawTenkuText(v, Sw);
  ui_.RestoreWindow();
}

double TSkyMapDrawer::InsertLineEnt(int typ, bool InsertFlag) {
  TLineList& outline = sw_.ws.AryShadoLine;
  // The outline is emptied on every return below.
  ClearOnExit clear{outline};
  if (!Connect()) return 0;
  auto space = doc_->ModelSpace();
  const TSkyLayers& L = in_.layers;
  const double north = in_.settings.kita;
  const double scale = in_.settings.syakudo;
  const long double R = in_.R(typ);
  const long double u = in_.U(typ);
  const TMapTransform T = MapTransform(st_.IDPOINT2, north, in_.kaiten);
  if (outline.size() < 3) return 0;

  // Hatch goes straight into model space through T.
  Write(*space, HatchItems(outline, R, in_.hatch[typ], T, L.hatch));

  if (in_.menseki == 0) {
    std::vector<TAcadPoint> vertices;
    vertices.reserve(outline.size());
    // Only a shift by IDPOINT2 is needed: turning the polygon would not change its area.
    for (const TLineEnt& s : outline)
      vertices.push_back(TAcadPoint{s.st.x + st_.IDPOINT2.x, s.st.y + st_.IDPOINT2.y, 0});
    TCadSkyArea area(platform_.objects);
    return area.PolygonArea(vertices, L.tenku).value_or(0);
  }

  TSansyaPoints pts;
  if (!GetSansyaPoints(outline, R, scale, pts, nullptr, true)) return 0;
  // t picks the type B options (1) or type A (0).
  const int t = typ == kTypeB ? 1 : 0;
  const bool kyuseki = in_.kyuseki[t], tateiti = in_.tateiti[t];
  // Corners are numbered before GetSansya, and only when the map was placed interactively with the
  // position option on.
  if (InsertFlag && tateiti) Write(*space, NumberTateiti(st_.AryTateiti, pts.corners, north, R, T, L.tateiti));
  const TSansyaRows rows = GetSansya(pts, outline, R, scale,
                                     in_.menseki == 2 ? TSansyaMode::Circumscribed : TSansyaMode::Inscribed);
  if (InsertFlag && kyuseki) Write(*space, TriangleItems(rows.rows, R, T, L.sansya));
  if (rows.rows.empty()) return 0;

  TTenkuText text;
  text.heading = MensekiHeading(in_.menseki);
  text.memori = in_.memori[t];
  text.latitude = in_.latitude;
  text.mentaka = st_.MENTAKA;
  text.areas = "水平円射影面積 " + FormatFixed(pts.C3, 3) + " , " + FormatFixed(pts.sector - rows.sum, 3);
  text.ritu = "天空率 = " + FormatFixed(SansyaValue(pts, rows.sum), 3) + "%";
  text.name = t == 1 ? st_.GB_TenMeiB : st_.GB_TenMeiA;
  Write(*space, TenkuTextItems(st_.IDPOINT2, R, u, text, L.tenku));

  // Batch maps stop after the result text, with no tables.
  if (!InsertFlag) return 0;
  // Without the area table, the position table still follows.
  if (!kyuseki) {
    if (tateiti && !st_.AryTateiti.empty()) DrawTateiti(typ);
    return 0;
  }
  TAreaTable table;
  table.rows = rows.rows;
  table.S = rows.sum;
  table.thetaDeg = pts.thetaDeg;
  table.sector = pts.sector;
  // Per-sector rows are listed only when there are several sectors.
  if (pts.sectors.size() > 1)
    for (const TSkySector& sec : pts.sectors) table.sectors.emplace_back(sec.thetaDeg, sec.sector);
  table.C3 = pts.C3;
  table.R = R;
  table.scale = scale;
  table.u = u;
  table.memori = in_.memori[t];
  table.mentaka = st_.MENTAKA;
  auto block = cad::AddNumberedBlock(*doc_, cad::kSkyBlockPrefix);
  Write(*block, AreaTableItems(table, L.sansya));
  doc_->Utility()->Prompt("求積表の挿入位置を指定: ");
  cad::PlaceNewBlock(platform_, *app_, *doc_, *block, "0");
  // Rows are cleared when no position table is wanted, so none carry into the next map.
  if (tateiti)
    DrawTateiti(typ);
  else
    st_.AryTateiti.clear();
  return 0;
}

void TSkyMapDrawer::DrawTenkuText(double menseki, int typ) {
  if (!Connect()) return;
  const double scale = in_.settings.syakudo;
  const long double R = in_.R(typ);
  // Rp is the map radius on paper, and C is the circle area in paper mm².
  const double Rp = static_cast<double>(R / scale);
  const double C = Rp * Rp * static_cast<double>(kPi);
  // Drawing area to paper mm². E.g. scale 100, R 5000 and menseki 2,000,000 give Rp = 50, C ≈
  // 7853.982, o = 200 and a rate of about 97.454%.
  const double o = menseki / scale / scale;
  const int t = typ == kTypeB ? 1 : 0;
  TTenkuText text;
  text.heading = MensekiHeading(in_.menseki);
  text.memori = in_.memori[t];
  text.latitude = in_.latitude;
  text.mentaka = st_.MENTAKA;
  text.areas = "水平円射影面積 " + FormatFixed(C, 3) + " , " + FormatFixed(o, 3);
  text.ritu = "天空率 = " + FormatFixed((C - o) / C * 100, 3) + "%";
  text.name = t == 1 ? st_.GB_TenMeiB : st_.GB_TenMeiA;
  Write(*doc_->ModelSpace(), TenkuTextItems(st_.IDPOINT2, R, in_.U(typ), text, in_.layers.tenku));
}

void TSkyMapDrawer::DrawTateiti(int typ) {
  TTateitiTable table;
  // Rows are taken and cleared before the checks, so they are consumed even when nothing is drawn.
  table.rows = SortedTateiti(st_.AryTateiti);
  st_.AryTateiti.clear();
  if (table.rows.empty() || !Connect()) return;
  const int t = typ == kTypeB ? 1 : 0;
  table.scale = in_.settings.syakudo;
  table.R = in_.R(typ);
  table.t = in_.U(typ);
  table.north = in_.settings.kita;
  table.memori = in_.memori[t];
  table.mentaka = st_.MENTAKA;
  auto block = cad::AddNumberedBlock(*doc_, cad::kSkyBlockPrefix);
  Write(*block, TateitiTableItems(table, in_.layers.tateiti));
  doc_->Utility()->Prompt("建物位置確認表の挿入位置を指定: ");
  cad::PlaceNewBlock(platform_, *app_, *doc_, *block, "0");
}

int TSkyMapDrawer::DrawBatch(int typ, const std::vector<TSkyMapRow>& rows, TAcadPoint centre) {
  // The row pitch is given on paper and scaled into drawing units; zero stops the batch.
  const long double pitch = static_cast<long double>(in_.pitch[typ == kTypeB]) * in_.settings.syakudo;
  if (pitch == 0 || !Connect()) return 0;
  // The map rotation is converted from degrees to radians for InsertBlockAt.
  const double a = in_.Rotation() * static_cast<double>(kPi) / 180;
  int drawn = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TSkyMapRow& r = rows[i];
    doc_->Utility()->Prompt("天空図作成中 ... " + std::to_string(i + 1) + " / " + std::to_string(rows.size()));
    // The first row without both coordinates ends the batch.
    if (r.x.empty() || r.y.empty()) break;
    long double x = 0, y = 0;
    if (!TextToNumber(r.x, x) || !TextToNumber(r.y, y))
      throw std::runtime_error("'" + (TextToNumber(r.x, x) ? r.y : r.x) + "' は有効な浮動小数点数ではありません");
    st_.IDPOINT1 = TAcadPoint{x, y, 0};
    (typ == kTypeB ? st_.GB_TenMeiB : st_.GB_TenMeiA) = r.name;
    // A row without a height keeps the height of the previous row.
    if (!r.height.empty()) st_.MENTAKA = r.height;
    const std::string name = MakeTenkuzu(typ, false);
    if (!name.empty() && block_) {
      // The block is inserted at centre, and IDPOINT2 follows so the graphics land on it.
      cad::InsertBlockAt(*doc_, P(centre), *block_, a, false);
      block_.reset();
      st_.IDPOINT2 = TAcadPoint{centre.x, centre.y, 0};
      TenkuRinkaku(typ, false);
      doc_->Regen();
      ++drawn;
    }
    // The centre advances even after a failed map, keeping each position tied to its row.
    centre.x += pitch;
  }
  doc_->Regen();
  return drawn;
}

}  // namespace shado::sky
