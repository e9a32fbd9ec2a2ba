// A drawing command through the automation interfaces and the CAD link's own
// routines, against the real host: undo group, layer, linetype from the
// shipped linetype file, entities, a numbered block placed at a scripted
// point, exploded and purged; saved, reloaded; one undo takes it all back.
#include <cmath>
#include <fstream>

#include "HostFixture.h"
#include "cad/DrawingOutput.h"
#include "cad/TextHelpers.h"
#include "host/core/Document.h"

using namespace testing_host;
using namespace shado::cad;
using namespace shado::automation;

namespace {

using EndToEnd = HostFixture;

// Tallies entities by their object class name, so the drawing before and after a reload can be
// compared as maps.
std::map<std::string, int> CountByClass(const std::vector<std::shared_ptr<IGcadEntity>>& all) {
  std::map<std::string, int> n;
  for (const auto& e : all) ++n[e->ObjectName()];
  return n;
}

// Walks the layer table by index and compares names exactly, so the match is case-sensitive.
bool HasLayer(IGcadDocument& doc, const std::string& name) {
  auto layers = doc.Layers();
  for (int i = 0; i < layers->Count(); ++i) {
    if (layers->Item(i)->Name() == name) return true;
  }
  return false;
}

// The same linear, case-sensitive lookup, over the block table.
bool HasBlock(IGcadDocument& doc, const std::string& name) {
  auto blocks = doc.Blocks();
  for (int i = 0; i < blocks->Count(); ++i) {
    if (blocks->Item(i)->Name() == name) return true;
  }
  return false;
}

TEST_F(EndToEnd, DrawingCommandLandsInOneUndoGroupAndSurvivesSaveAndReload) {
  CadWindowControl control(Platform());
  ASSERT_TRUE(control.IsCadRunning());
  // The cancel leaves the command line idle before the program starts its own work.
  ASSERT_TRUE(control.SendCadCommand(kCancel));
  auto app = ConnectCad(objects);
  auto doc = app->ActiveDocument();
  // Counted before the undo group so the test can check that the single undo restores these
  // counts.
  const std::size_t layersBefore = static_cast<std::size_t>(doc->Layers()->Count());
  const int linetypesBefore = doc->Linetypes()->Count();

  {
    // Everything up to undo.End() falls into one undo group, which the later UNDO 1 removes as a
    // whole.
    UndoBracket undo(*doc);
    ASSERT_TRUE(AddLayer(*app, "SHADO_JIKOKU"));
    ASSERT_TRUE(LoadLinetype(*app, kDashedLinetype, kLinetypeFile));
    auto ms = doc->ModelSpace();

    auto line = ms->AddLine({0, 0, 0}, {10000, 0, 0});
    line->SetLayer("SHADO_JIKOKU");
    line->SetLinetype("HIDDEN2");
    line->SetColor(1);
    ms->AddLine({0, 0, 0}, {0, 5000, 0});

    // A 10000 x 4000 rectangle whose right side bulges out into a half circle.
    auto pl = ms->AddLightWeightPolyline({0, 0, 10000, 0, 10000, 4000, 0, 4000});
    // Bulge 1 on segment 1, from (10000,0) to (10000,4000), is a counter-clockwise half circle of
    // radius 2000 whose center is (10000,2000). It passes through (12000,2000), so it adds
    // π·2000²/2 ≈ 6.28e6 to the 4e7 rectangle.
    pl->SetClosed(true);
    pl->SetBulge(1, 1.0);
    pl->SetLayer("SHADO_JIKOKU");
    EXPECT_NEAR(pl->Area(), 10000.0 * 4000 + M_PI * 2000 * 2000 / 2, 1e-3);

    // A centered, middle-aligned label with width factor 0.8, turned 90°. The ezdxf check reads
    // these back as halign 1, valign 2, width 0.8 and rotation 90.
    auto label = ms->AddText("8:00", {500, 500, 0}, 350);
    label->SetScaleFactor(0.8);
    label->SetHorizontalAlignment(GcadHorizontalAlignment::Center);
    label->SetVerticalAlignment(GcadVerticalAlignment::Middle);
    label->SetTextAlignmentPoint({600, 700, 0});
    label->SetRotation(M_PI / 2);
    ms->AddText("南", {0, -1000, 0}, 500)->SetScaleFactor(0.8);

    // A numbered block placed by the user at a scripted point, then exploded and purged.
    doc->Blocks()->Add({0, 0, 0}, "shado_7");
    // The lower-case "shado_7" already exists, so the next number is 8 and the name comes back
    // upper-case.
    auto block = AddNumberedBlock(*doc, kShadowBlockPrefix);
    ASSERT_EQ(block->Name(), "SHADO_8");
    block->AddLine({0, 0, 0}, {100, 0, 0});
    block->AddCircle({0, 0, 0}, 50);
    // InsertNewBlock asks for the insertion point and takes this one. After the insert the block
    // is exploded and purged, so SHADO_8 is gone and the script has no points left.
    script->Point({1000, 2000, 0});
    InsertNewBlock(Platform(), *app, *doc, *block, "0.0", false);
    EXPECT_EQ(script->Remaining(), 0u);
    EXPECT_FALSE(HasBlock(*doc, "SHADO_8"));
    undo.End();
  }

  auto all = AllEntities(*doc);
  auto counts = CountByClass(all);
  // Three lines: the two drawn directly plus the block's line. The block's circle lands at the
  // picked point with its radius of 50 unchanged.
  EXPECT_EQ(counts["AcDbLine"], 3);
  EXPECT_EQ(counts["AcDbCircle"], 1);
  EXPECT_EQ(counts["AcDbPolyline"], 1);
  EXPECT_EQ(counts["AcDbText"], 2);
  EXPECT_EQ(counts.count("AcDbBlockReference"), 0u);
  for (const auto& e : all) {
    if (auto c = std::dynamic_pointer_cast<IGcadCircle>(e)) {
      EXPECT_EQ(c->Center(), (GcadPoint{1000, 2000, 0}));
      EXPECT_EQ(c->Radius(), 50);
    }
  }

  const std::string saved = Path("drawn.dxf");
  host.Save(saved);

  // One undo takes the whole command back: entities, layer, linetype, blocks.
  Run("UNDO 1 ");
  // The single undo group removes the entities and also the new layer, the loaded linetype and the
  // shado_7 block.
  EXPECT_TRUE(AllEntities(*doc).empty());
  EXPECT_FALSE(HasLayer(*doc, "SHADO_JIKOKU"));
  EXPECT_EQ(doc->Linetypes()->Count(), linetypesBefore);
  EXPECT_EQ(static_cast<std::size_t>(doc->Layers()->Count()), layersBefore);
  EXPECT_FALSE(HasBlock(*doc, "shado_7"));

  // The saved drawing reads back with what was drawn.
  host.Open(saved);
  // After Open, proxies obtained from the previous drawing throw instead of reaching the new one.
  EXPECT_THROW(doc->ModelSpace(), GcadError);  // objects of the closed drawing are dead
  auto reloaded = ConnectCad(objects)->ActiveDocument();
  auto back = AllEntities(*reloaded);
  EXPECT_EQ(CountByClass(back), counts);
  EXPECT_TRUE(HasLayer(*reloaded, "SHADO_JIKOKU"));
  // shado_7 survives in the file because the drawing was saved before the undo.
  EXPECT_TRUE(HasBlock(*reloaded, "shado_7"));
  for (const auto& e : back) {
    if (auto p = std::dynamic_pointer_cast<IGcadLWPolyline>(e)) {
      EXPECT_TRUE(p->Closed());
      EXPECT_EQ(p->Coordinates(), (GcadVertexList{0, 0, 10000, 0, 10000, 4000, 0, 4000}));
      EXPECT_EQ(p->GetBulge(1), 1.0);
      EXPECT_EQ(p->GetBulge(0), 0.0);
    }
    if (auto t = std::dynamic_pointer_cast<IGcadText>(e); t && t->TextString() == "8:00") {
      EXPECT_EQ(t->InsertionPoint(), (GcadPoint{500, 500, 0}));
    }
  }
  const auto& lts = host.document().linetypes();
  bool hidden2 = false;
  for (const auto* lt : lts) {
    if (lt->name == "HIDDEN2") {
      hidden2 = true;
      // HIDDEN2's pattern as loaded from the linetype file: a dash of 3 and a gap of 0.75.
      EXPECT_EQ(lt->pattern, (std::vector<double>{3, -0.75}));
    }
  }
  EXPECT_TRUE(hidden2);

  // An independent reader sees the same drawing.
  auto out = RunEzdxf(
      "import ezdxf\n"
      "doc = ezdxf.readfile('" + saved + "')\n"
      "msp = doc.modelspace()\n"
      "t = [e for e in msp.query('TEXT') if e.dxf.text == '8:00'][0]\n"
      "print(t.dxf.halign, t.dxf.valign, round(t.dxf.width, 3), round(t.dxf.rotation, 6), tuple(t.dxf.align_point)[:2])\n"
      "l = [e for e in msp.query('LINE') if e.dxf.layer == 'SHADO_JIKOKU'][0]\n"
      "print(l.dxf.linetype, l.dxf.color)\n"
      "p = msp.query('LWPOLYLINE')[0]\n"
      "print(p.closed, [round(v[4], 3) for v in p.get_points()])\n"
      "print(len(msp.query('INSERT')), 'SHADO_8' in doc.blocks)\n");
  // The ezdxf check runs only when ezdxf is available. It confirms the alignment codes, the
  // linetype and color, the closed flag and bulge per vertex, and that no INSERT or SHADO_8
  // remains.
  if (out) {
    EXPECT_EQ(*out,
              "1 2 0.8 90.0 (600.0, 700.0)\n"
              "HIDDEN2 1\n"
              "True [0.0, 1.0, 0.0, 0.0]\n"
              "0 False\n");
  }
}

TEST_F(EndToEnd, CancelledPlacementLeavesTheDefinitionAndTheNextNumberFollows) {
  auto app = ConnectCad(objects);
  auto doc = app->ActiveDocument();
  auto first = AddNumberedBlock(*doc, kShadowBlockPrefix);
  first->AddLine({0, 0, 0}, {1, 1, 0});
  // No scripted point is given, so the placement prompt is cancelled. The definition made before
  // the prompt stays, which is why the next number is 2.
  InsertNewBlock(Platform(), *app, *doc, *first, "0.0", false);  // no answer: the user pressed Escape
  EXPECT_TRUE(AllEntities(*doc).empty());
  EXPECT_TRUE(HasBlock(*doc, "SHADO_1"));
  EXPECT_NE(host.HistoryText().find("*キャンセル*"), std::string::npos);
  EXPECT_EQ(AddNumberedBlock(*doc, kShadowBlockPrefix)->Name(), "SHADO_2");
}

TEST_F(EndToEnd, BlockPlacedAtAKnownPointIsExplodedAndPurged) {
  auto doc = Doc();
  auto block = AddNumberedBlock(*doc, kSkyBlockPrefix);
  block->AddLine({0, 0, 0}, {10, 0, 0});
  // The line (0,0)-(10,0), turned by π/2 and placed at (100,100), ends at (100,110).
  InsertBlockAt(*doc, {100, 100, 0}, *block, M_PI / 2, false);
  auto all = AllEntities(*doc);
  ASSERT_EQ(all.size(), 1u);
  auto line = std::dynamic_pointer_cast<IGcadLine>(all[0]);
  ASSERT_TRUE(line);
  EXPECT_NEAR(line->EndPoint()[0], 100, 1e-9);
  EXPECT_NEAR(line->EndPoint()[1], 110, 1e-9);
  EXPECT_FALSE(HasBlock(*doc, "TENKU_1"));
}

// The line tool's exchange: the user picks an object, the CAD writes it as a
// DXF file, and what the file holds is what was picked.
TEST_F(EndToEnd, DxfOutOfAPickedObjectReadsBack) {
  auto doc = Doc();
  auto ms = doc->ModelSpace();
  ms->AddLine({0, 0, 0}, {5000, 0, 0});
  auto circle = ms->AddCircle({2000.125, 3000.5, 0}, 1000.0 / 3);
  circle->SetColor(3);
  ms->AddText("x", {0, 0, 0}, 100);

  CadWindowControl control(Platform());
  // The pick point is the circle's rightmost point, 2000.125 + 333.333… ≈ 2333.4583. LASTPOINT
  // shows exactly this value after SELECT.
  script->PickAt({2000.125 + 1000.0 / 3, 3000.5, 0}, 0.5);
  // Resetting LASTPOINT to a known value makes it visible whether the selection changed it.
  control.SendAcadCommand("\003\003LASTPOINT 123,456,789 ");
  control.SendAcadCommand("SELECT SINGLE ");
  ASSERT_EQ(control.WaitCommandEnd("SELECT", 100, 600), 1);
  const std::string afterSelect = TextAfter("SELECT", control.GetTextWindowText());
  EXPECT_EQ(TextAfter("認識された数: ", afterSelect).substr(0, 1), "1");
  EXPECT_EQ(control.GetSysVar("LASTPOINT"), "2333.4583,3000.5000,0.0000");

  // Chosen in the drawing view, the object comes as a selection of one: a pick all the same.
  script->SelectHandles({circle->Handle()});
  // Here the selection arrives by handle rather than by a pick, and LASTPOINT must still move off
  // the reset value.
  control.SendAcadCommand("\003\003LASTPOINT 123,456,789 ");
  control.SendAcadCommand("SELECT SINGLE ");
  ASSERT_EQ(control.WaitCommandEnd("SELECT", 100, 600), 1);
  EXPECT_NE(control.GetSysVar("LASTPOINT"), "123.0000,456.0000,789.0000");

  // A name with blanks is one file name, not more input.
  const std::string file = Path("picked object.dxf");
  // The file dialog is switched off so that DXFOUT reads its file name from the typed text.
  // FILEDIA is set back to 1 after the command.
  control.SendAcadCommand("FILEDIA 0 ");
  // The options select the single picked object, DXF version 2000 and 16 decimals. AC1015 is the
  // DXF version code of AutoCAD 2000.
  control.SendAcadCommand("DXFOUT " + file + "\rO SINGLE P V 2000 16\r");
  control.SendAcadCommand("FILEDIA 1 ");
  EXPECT_EQ(control.WaitCommandEnd("DXFOUT", 100, 600), 1);
  EXPECT_EQ(std::get<std::int32_t>(doc->GetVariable("FILEDIA")), 1);

  auto out = host::Document::load(file);
  EXPECT_EQ(out->acadver(), "AC1015");
  ASSERT_EQ(out->modelSpace().entities().size(), 1u);
  const auto* c = out->modelSpace().entities()[0].as<host::Circle>();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->center, (host::Vec3{2000.125, 3000.5, 0}));
  // With 16 decimals, 1000/3 survives the round trip without any difference.
  EXPECT_EQ(c->radius, 1000.0 / 3);  // 16 decimals: exactly
  EXPECT_EQ(c->color, 3);
  // The directory holds only the written file, so no temporary or extra file was left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);

  auto check = RunEzdxf("import ezdxf\nd = ezdxf.readfile('" + file +
                        "')\nprint(d.dxfversion, [(e.dxftype(), e.dxf.radius) for e in d.modelspace()])\n");
  if (check) {
    EXPECT_EQ(*check, "AC1015 [('CIRCLE', 333.3333333333333)]\n");
  }
}

// A tab, an escape character, the open drawing's own file and the directory are each refused, and
// the command line returns to its prompt. The own file's size is unchanged, no new file appears,
// and the control-character message is in the history.
TEST_F(EndToEnd, DxfOutRefusesControlCharactersAndTheOpenDrawing) {
  Doc()->ModelSpace()->AddLine({0, 0, 0}, {1, 0, 0});
  host.Save(Path("own.dxf"));
  host.Open(Path("own.dxf"));
  const auto before = std::filesystem::file_size(Path("own.dxf"));
  Run("SELECT ALL \r");
  for (const std::string& name : {Path("a\tb.dxf"), Path("a\x1b" "b.dxf"), Path("own.dxf"), dir.string()}) {
    Run("DXFOUT " + name + "\rO P V 2000 16\r");
    EXPECT_EQ(host.PromptText(), "コマンド: ") << name;
  }
  EXPECT_EQ(std::filesystem::file_size(Path("own.dxf")), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  EXPECT_NE(host.HistoryText().find("ファイル名に制御文字は使えません。"), std::string::npos);
}

}  // namespace
