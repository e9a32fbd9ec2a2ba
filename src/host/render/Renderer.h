// Draws a drawing document on a QPainter as a CAD shows it in plan: colours by index with
// BYLAYER/BYBLOCK resolved (through nested blocks), linetype dashes, widths of polylines,
// texts in a CJK-capable font, blocks with their transforms, a highlight state.
// Needs a QGuiApplication (the offscreen platform is enough, see Headless.h) for fonts.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "host/core/Document.h"
#include "host/render/ViewTransform.h"

class QPainter;

namespace shado::host {

class EntityIndex;

// What the renderer keeps between frames of one view: the layout of every text drawn (its
// advance and glyph outlines, in font units, so that a text is shaped and its outlines are
// loaded once, not at every frame), and what each top-level model-space entity drew (its
// strokes, fills and texts in drawing units), replayed by later frames. What an entity drew
// without asking for the scale (straight strokes, points, solids) is kept once for every zoom;
// curves and texts are kept per power-of-two band of the scale, for the last few bands the
// view was in, so that a zoom back into one of them is a replay. The owner forwards the
// document's changes (changed()): an entity's own change drops its geometry, any other change
// all of it. Bounded: emptied when it grows past a limit.
class RenderCache {
 public:
  RenderCache();
  ~RenderCache();
  RenderCache(const RenderCache&) = delete;
  RenderCache& operator=(const RenderCache&) = delete;
  void clear();
  void changed(const Change& change);
  // Entities whose geometry is held (tests).
  std::size_t entities() const;
  // The zoom bands whose geometry is kept, the most recently drawn first (tests).
  std::vector<int> bands() const;
  // Entities whose geometry fits every band (tests).
  std::size_t everyBand() const;
  // The geometry of every band dropped, what fits every band kept: the next frame finds what a
  // zoom into a band not kept finds (benchmarks).
  void forgetBands();
  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

struct RenderOptions {
  // Dark: the CAD screen (colour 7 white). White: paper and exported pictures (colour 7 black).
  enum class Background { Dark, White };
  Background background = Background::Dark;
  bool fillBackground = true;

  // What to draw: a block, or the ENTITIES section (nullptr) whose model space
  // (paperSpace false) or paper space (true) entities are drawn.
  const Block* space = nullptr;
  bool paperSpace = false;

  // Object ids (Entity::objectId) drawn highlighted; a highlighted INSERT highlights its
  // whole block.
  std::unordered_set<uint64_t> highlighted;
  QColor highlightColor;  // invalid: the default for the background

  double lineWidth = 1.0;  // device units of an ordinary line
  bool antialias = true;
  // Texts as filled outlines rather than font text (SVG pictures then need no fonts).
  bool textAsPaths = false;
  // Font family of every text (the drawing's SHX fonts are not available here).
  QString fontFamily = QStringLiteral("Noto Sans CJK JP");

  // The index of the document's model space (kept current by its owner): render() then draws
  // only the entities near the view, and an entity smaller than a pixel as one dot (several on
  // one pixel: one dot). Used when drawing model space (space nullptr, paperSpace false).
  const EntityIndex* index = nullptr;
  // Text layouts and, with an index, the geometry of entities kept between frames (nullptr:
  // made anew each time). Texts are then filled outlines, as with textAsPaths.
  RenderCache* cache = nullptr;
  // Curves tessellated for the power-of-two band of the scale (at least as fine as the scale
  // asks) rather than for the scale itself, so that cached geometry fits every zoom of a band.
  bool zoomBands = false;
  // Solid strokes of one colour drawn together, one call per colour and frame, after the fills
  // and texts of the frame (a fill flushes the strokes before it): fewer painter calls, but where
  // strokes of different colours cross, the colour on top may differ from the drawing order.
  // Their vertices within a pixel of the previous one kept are left out. On a 32-bit image they
  // are plotted into it rather than stroked (see Hairlines.h).
  bool batchStrokes = false;
  // Texts between one and two pixels high drawn as the outline of their box, not as glyphs.
  bool smallTextBoxes = false;
  // With zoomBands and a cache: a text up to about a hundred pixels high is filled once into a
  // picture at the largest scale of the band, kept with its entity, and drawn from it scaled.
  bool textPictures = false;
  // With an index, a cache and zoomBands, onto a 32-bit picture the painter maps one to one:
  // the threads that draw a frame (the geometry a new band lacks recorded in pieces, the
  // picture drawn in horizontal parts at once); the picture is one thread's, but for the last
  // bit of rounding in an odd pixel.
  int threads = 1;

  bool dark() const { return background == Background::Dark; }
};

class Renderer {
 public:
  explicit Renderer(const Document& doc);

  // Draws into the painter's current device; the view maps the drawing to it.
  void render(QPainter& painter, const ViewTransform& view, const RenderOptions& options = {}) const;

  // World rectangle (left = min x, top = min y, width/height the x/y ranges) covering what
  // render() draws with these options (layers off or frozen left out); an empty (null)
  // rectangle when nothing is visible.
  QRectF extents(const RenderOptions& options = {}) const;

  static QColor backgroundColor(const RenderOptions& options);
  static QColor defaultHighlightColor(const RenderOptions& options);

  const Document& document() const { return doc_; }

 private:
  const Document& doc_;
};

}  // namespace shado::host
