#include "host/render/Renderer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <latch>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/core/EntityDefs.h"
#include "host/render/AciColors.h"
#include "host/render/EntityIndex.h"
#include "host/render/Hairlines.h"
#include "host/render/TextCodes.h"
#include "base/Angles.h"
#include "base/Text.h"

namespace shado::host {

namespace {

constexpr double kDeg = base::kDegToRad;
constexpr int kMaxBlockDepth = 32;
const std::string kLayerZero = "0";

// ------------------------------------------------------------------------------------------
// What one primitive is drawn with.
struct Style {
  QColor color;
  const Linetype* linetype = nullptr;  // nullptr: continuous
  double patternScale = 1;             // world length of one linetype unit
  bool highlight = false;
};

}  // namespace

// A text's glyphs filled into a picture at the largest scale of a zoom band (2^(band + 1)),
// drawn scaled down to the frames of that band.
struct TextPicture {
  int band = std::numeric_limits<int>::min();
  QImage image;
  QTransform toWorld;  // picture pixels to world
};

// Properties an entity inherits from the INSERT that holds it (BYBLOCK, layer 0).
struct DrawLevel {
  const std::string* layer = nullptr;  // the entity's, or the holder's (not copied per entity)
  int aci = 7;
  const Linetype* linetype = nullptr;
  bool highlight = false;
};

// Zoom bands whose geometry the view keeps: a zoom from a whole drawing to a detail sixteen
// times larger and back.
constexpr int kKeptBands = 4;

// What entities drew, in world units, as their sink received it: replayed by later frames
// instead of resolving, tessellating and laying them out again. The primitives of many entities
// one after another, their points and the rest of fills and texts in arrays of their own, so
// that an entity recorded costs no allocation of its own and a band dropped frees a few blocks.
struct Recorded {
  struct Primitive {
    enum class Kind : uint8_t { Polyline, Fill, Text, Point };
    Kind kind = Kind::Polyline;
    bool closed = false;
    Style style;
    uint32_t begin = 0, count = 0;  // Polyline, Point: its points; Fill, Text: its extra (begin)
  };
  struct Extra {
    QPainterPath path;  // Fill
    QString text;       // Text
    // Text: its picture for each kept band (by the band's slot; a text is drawn alike in every band).
    std::array<TextPicture, kKeptBands> pictures;
    QTransform g2w;
    QRectF box;
  };
  // Where an entity's primitives are, under the stamp of the store they were recorded into.
  struct Span {
    uint64_t stamp = 0;
    uint32_t begin = 0, count = 0;
  };
  uint64_t stamp = 0;  // 0: the store is empty and holds nothing valid
  std::vector<Primitive> primitives;
  std::vector<QPointF> points;
  std::vector<Extra> extras;
  std::size_t dropped = 0;  // primitives no longer referred to (entities changed since)
  // Bytes of the text pictures made for it, bounded by kMaxPictureBytes.
  std::size_t pictureBytes = 0;

  // Emptied for another band (or none: stamp 0); the arrays keep their room, which the next
  // band's geometry, about as large, takes again.
  void reset(uint64_t newStamp) {
    stamp = newStamp;
    primitives.clear();
    points.clear();
    extras.clear();
    dropped = 0;
    pictureBytes = 0;
  }
  bool holds(const Span& s) const { return stamp && s.stamp == stamp; }
  // Takes the primitives of another store (of the same stamp) to its end; where they begin now.
  friend uint32_t append(Recorded& to, Recorded& from) {
    const uint32_t at = static_cast<uint32_t>(to.primitives.size());
    const uint32_t points = static_cast<uint32_t>(to.points.size()), extras = static_cast<uint32_t>(to.extras.size());
    for (Primitive p : from.primitives) {
      p.begin += (p.kind == Primitive::Kind::Fill || p.kind == Primitive::Kind::Text) ? extras : points;
      to.primitives.push_back(p);
    }
    to.points.insert(to.points.end(), from.points.begin(), from.points.end());
    to.extras.insert(to.extras.end(), std::make_move_iterator(from.extras.begin()),
                     std::make_move_iterator(from.extras.end()));
    to.dropped += from.dropped;
    return at;
  }
  std::size_t bytes() const {
    return primitives.size() * sizeof(Primitive) + points.size() * sizeof(QPointF) + extras.size() * sizeof(Extra);
  }
};

struct RenderCache::Impl {
  static constexpr int kBands = kKeptBands;
  struct Geometry {
    const Entity* entity = nullptr;
    DrawLevel level;
    Style style;  // of a dot standing for it
    bool visible = false;
    // Known once recorded: its drawing asked nothing of the scale (straight strokes, points,
    // solids), so what it drew fits every band (in `everyBand`); otherwise each kept band has
    // its own (in `banded`, by band slot).
    bool known = false;
    bool fitsEveryBand = false;
    Recorded::Span shared;
    std::array<Recorded::Span, kBands> banded;
    // A world box holding every primitive it was recorded with in any band (empty: none yet):
    // a part of a picture that it does not reach skips it whole.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  };
  // A zoom band whose geometry is kept; stamps are never reused, so a slot given to another band
  // leaves no geometry of the band before valid.
  struct Band {
    int band = std::numeric_limits<int>::min();
    uint64_t used = 0;
    Recorded store;
  };
  // Geometry of top-level entities by object id, for one background and font.
  std::unordered_map<uint64_t, Geometry> geometry;
  Recorded everyBand;  // what fits every band
  std::array<Band, kBands> bands;
  int current = 0;  // the slot of the frame's band
  uint64_t stamps = 0, clock = 0;
  bool dark = false;
  QString geometryFamily;
  const Document* doc = nullptr;
  static constexpr std::size_t kMaxGeometry = 400000;
  static constexpr std::size_t kMaxStoreBytes = std::size_t{256} << 20;
  static constexpr std::size_t kMaxPictureBytes = std::size_t{64} << 20;

  void clearGeometry() {
    geometry.clear();
    everyBand = {};
    for (Band& b : bands) b = {};
  }
  void dropBand(int k) {
    Band& b = bands[static_cast<size_t>(k)];
    b.band = std::numeric_limits<int>::min();
    b.used = 0;
    b.store.reset(0);
    // The band's pictures of the texts kept for every band go with it.
    for (Recorded::Extra& x : everyBand.extras) x.pictures[static_cast<size_t>(k)] = {};
  }
  // An entity's geometry given up (it changed): its primitives stay in their stores until these
  // are dropped, which they are when mostly such.
  void forget(Geometry& g) {
    if (everyBand.holds(g.shared)) everyBand.dropped += g.shared.count;
    for (size_t k = 0; k < bands.size(); ++k)
      if (bands[k].store.holds(g.banded[k])) bands[k].store.dropped += g.banded[k].count;
  }
  // The geometry cache for a frame: emptied when the background, font or drawing differ; the
  // band's slot found, or the least recently used one given to it.
  void frame(const Document* doc_, int band_, bool dark_, const QString& family_) {
    std::size_t bytes = everyBand.bytes();
    for (const Band& b : bands) bytes += b.store.bytes();
    if (doc_ != doc || dark_ != dark || family_ != geometryFamily || geometry.size() > kMaxGeometry ||
        bytes > kMaxStoreBytes) {
      clearGeometry();
      doc = doc_;
      dark = dark_;
      geometryFamily = family_;
    }
    if (!everyBand.stamp || (everyBand.dropped > 4096 && 2 * everyBand.dropped > everyBand.primitives.size()))
      everyBand.reset(++stamps);
    int slot = -1;
    for (int k = 0; k < kBands; ++k)
      if (bands[static_cast<size_t>(k)].store.stamp && bands[static_cast<size_t>(k)].band == band_) slot = k;
    if (slot < 0) {
      slot = 0;
      for (int k = 1; k < kBands; ++k)
        if (bands[static_cast<size_t>(k)].used < bands[static_cast<size_t>(slot)].used) slot = k;
      dropBand(slot);
      bands[static_cast<size_t>(slot)].band = band_;
      bands[static_cast<size_t>(slot)].store.reset(++stamps);
    }
    current = slot;
    Band& b = bands[static_cast<size_t>(slot)];
    b.used = ++clock;
    if (b.store.dropped > 4096 && 2 * b.store.dropped > b.store.primitives.size()) b.store.reset(++stamps);
  }
  Band& band() { return bands[static_cast<size_t>(current)]; }
  // Where what an entity draws in the frame's band is kept; false when not recorded yet.
  bool find(const Geometry& g, Recorded*& store, Recorded::Span& span) {
    if (g.known && g.fitsEveryBand) {
      store = &everyBand;
      span = g.shared;
    } else {
      store = &band().store;
      span = g.banded[static_cast<size_t>(current)];
    }
    return store->holds(span);
  }

  struct Layout {
    double advance = 0;
    bool hasPath = false;
    QPainterPath path;
  };
  QString family;
  std::unordered_map<QString, Layout> texts;
  static constexpr std::size_t kMaxTexts = 200000;

  // The locks of what the threads of a frame share: a text's picture (by its address) and the
  // band's picture bytes.
  std::array<std::mutex, 64> pictureLocks;
  std::mutex pictureBytesLock;
  std::mutex textsLock;  // of `texts`, when several threads draw
  // The room a frame's painting works in (its strokes waiting by colour, its dots), kept for
  // the next frame, one for each part of the picture: growing it anew each frame costs more
  // than filling it.
  struct PaintRoom {
    std::vector<std::pair<QRgb, std::vector<QLineF>>> batches;
    std::vector<uint8_t> dots;
  };
  std::array<PaintRoom, 8> rooms;
  // Where the pieces of a band's missing geometry after the first are recorded before they join
  // the frame's stores (banded, every band), their room kept likewise.
  std::array<std::pair<Recorded, Recorded>, 8> pieces;
  std::mutex& pictureLock(const void* picture) {
    return pictureLocks[(reinterpret_cast<std::uintptr_t>(picture) / sizeof(TextPicture)) % pictureLocks.size()];
  }

  Layout& layout(const QString& family_, const QString& text) {
    if (family_ != family || texts.size() > kMaxTexts) {
      texts.clear();
      family = family_;
    }
    return texts[text];
  }
};

RenderCache::RenderCache() : impl_(std::make_unique<Impl>()) {}
RenderCache::~RenderCache() = default;
void RenderCache::clear() {
  impl_->texts.clear();
  impl_->clearGeometry();
}
void RenderCache::changed(const Change& c) {
  switch (c.kind) {
    case Change::Kind::EntityAdded:
    case Change::Kind::EntityRemoved:
    case Change::Kind::EntityModified:
      if (auto it = impl_->geometry.find(c.objectId); it != impl_->geometry.end()) {
        impl_->forget(it->second);
        impl_->geometry.erase(it);
      }
      break;
    default:  // layers, linetypes, blocks, header: what any entity draws may have changed
      impl_->clearGeometry();
      break;
  }
}
std::size_t RenderCache::entities() const { return impl_->geometry.size(); }
std::vector<int> RenderCache::bands() const {
  std::vector<const Impl::Band*> kept;
  for (const Impl::Band& b : impl_->bands)
    if (b.store.stamp) kept.push_back(&b);
  std::sort(kept.begin(), kept.end(), [](const Impl::Band* a, const Impl::Band* b) { return a->used > b->used; });
  std::vector<int> out;
  for (const Impl::Band* b : kept) out.push_back(b->band);
  return out;
}
std::size_t RenderCache::everyBand() const {
  std::size_t n = 0;
  for (const auto& [id, g] : impl_->geometry) n += g.known && g.fitsEveryBand;
  return n;
}
void RenderCache::forgetBands() {
  for (int k = 0; k < Impl::kBands; ++k) impl_->dropBand(k);
}

namespace {

// Fonts and their measures, made on the first text (fonts need a QGuiApplication).
class TextEngine {
 public:
  explicit TextEngine(const QString& family, RenderCache* cache = nullptr)
      : family_(family), cache_(cache ? &cache->impl() : nullptr) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    font_.emplace(family);
    font_->setPixelSize(kPixelSize);
    font_->setHintingPreference(QFont::PreferNoHinting);
    metrics_.emplace(*font_);
    capHeight_ = metrics_->capHeight();
    if (!(capHeight_ > 0)) capHeight_ = metrics_->ascent() * 0.72;
    descent_ = metrics_->descent();
  }
  // Other threads draw with engines of their own (a font is not to be shared between threads)
  // and the same layouts kept: these are then taken in turn, and an outline handed out is a
  // copy of its own (drawing a path fills caches inside it).
  void setShared(bool shared) { shared_ = shared && cache_; }
  bool ok() const { return font_.has_value(); }
  const QFont& font() const { return *font_; }
  double advance(const QString& s) const {
    if (!cache_) return metrics_->horizontalAdvance(s);
    std::unique_lock lock(cache_->textsLock, std::defer_lock);
    if (shared_) lock.lock();
    RenderCache::Impl::Layout& l = cache_->layout(family_, s);
    if (!(l.advance > 0)) l.advance = metrics_->horizontalAdvance(s);
    return l.advance;
  }
  // The glyph outlines of a text (font units, baseline at 0); kept in the cache when there is one.
  QPainterPath outline(const QString& s) const {
    if (!cache_) {
      QPainterPath path;
      path.addText(0, 0, *font_, s);
      return path;
    }
    std::unique_lock lock(cache_->textsLock, std::defer_lock);
    if (shared_) lock.lock();
    RenderCache::Impl::Layout& l = cache_->layout(family_, s);
    if (!l.hasPath) {
      l.path.addText(0, 0, *font_, s);
      l.hasPath = true;
    }
    if (shared_) {
      QPainterPath own;
      own.setFillRule(l.path.fillRule());
      own.addPath(l.path);
      return own;
    }
    return l.path;
  }
  bool cached() const { return cache_ != nullptr; }
  RenderCache::Impl* cache() const { return cache_; }
  double capHeight() const { return capHeight_; }
  double descent() const { return descent_; }

 private:
  static constexpr int kPixelSize = 100;
  QString family_;
  RenderCache::Impl* cache_ = nullptr;
  std::optional<QFont> font_;
  std::optional<QFontMetricsF> metrics_;
  double capHeight_ = 70, descent_ = 0;
  bool shared_ = false;
};

// Receives world (plan) primitives: the painter, or the extents collector.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void polyline(const QPolygonF& world, bool closed, const Style& s) = 0;
  // The same from `n` points in an array (geometry kept).
  virtual void polyline(const QPointF* world, qsizetype n, bool closed, const Style& s) {
    polyline(QPolygonF(QList<QPointF>(world, world + n)), closed, s);
  }
  virtual void fill(const QPainterPath& world, const Style& s) = 0;
  // Glyph coordinates (y down, baseline at 0) to world; box = the glyphs' extent.
  // `picture`: where the frame may keep the text's picture between frames (see TextPicture).
  virtual void text(const QString& text, const QTransform& glyphToWorld, const QRectF& glyphBox,
                    const Style& s, TextPicture* picture = nullptr) = 0;
  virtual void point(QPointF world, const Style& s) = 0;
  // Chord tolerance of curves in world units; <= 0: a fixed, coarse subdivision.
  virtual double tolerance() const = 0;
  // False when a world box is certainly outside what is shown.
  virtual bool wanted(double x0, double y0, double x1, double y1) const = 0;
  // Device units per drawing unit; 0: no device (extents).
  virtual double scale() const { return 0; }
  // The world rectangle worth drawing (the view with a margin); false: everything.
  virtual bool area(QRectF&) const { return false; }
  // An entity smaller than a pixel, as one dot on its pixel.
  virtual void dot(QPointF world, const Style& s) { point(world, s); }
  // Whether what lies outside the view or below a pixel may be left out before it is laid out
  // (false: everything is wanted, the way every zoom draws it; text() decides what shows).
  virtual bool culls() const { return true; }
};

QRectF boundsOf(const QPointF* poly, qsizetype n) {
  if (n == 0) return {};
  double x0 = poly[0].x(), x1 = x0, y0 = poly[0].y(), y1 = y0;
  for (const QPointF* q = poly; q != poly + n; ++q) {
    const QPointF& p = *q;
    x0 = std::min(x0, p.x());
    x1 = std::max(x1, p.x());
    y0 = std::min(y0, p.y());
    y1 = std::max(y1, p.y());
  }
  return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}
QRectF boundsOf(const QPolygonF& poly) { return boundsOf(poly.constData(), poly.size()); }

// ------------------------------------------------------------------------------------------
class ExtentsSink : public Sink {
 public:
  void polyline(const QPolygonF& w, bool, const Style&) override {
    for (const QPointF& p : w) add(p);
  }
  void fill(const QPainterPath& w, const Style&) override {
    QRectF r = w.boundingRect();
    add(r.topLeft());
    add(r.bottomRight());
  }
  void text(const QString&, const QTransform& g2w, const QRectF& box, const Style&, TextPicture*) override {
    for (const QPointF& p : g2w.map(QPolygonF(box))) add(p);
  }
  void point(QPointF w, const Style&) override { add(w); }
  double tolerance() const override { return 0; }
  bool wanted(double, double, double, double) const override { return true; }

  QRectF rect() const {
    if (x0_ > x1_) return {};
    return QRectF(QPointF(x0_, y0_), QPointF(x1_, y1_));
  }

 private:
  void add(QPointF p) {
    if (!std::isfinite(p.x()) || !std::isfinite(p.y())) return;
    x0_ = std::min(x0_, p.x());
    x1_ = std::max(x1_, p.x());
    y0_ = std::min(y0_, p.y());
    y1_ = std::max(y1_, p.y());
  }
  double x0_ = 1e300, y0_ = 1e300, x1_ = -1e300, y1_ = -1e300;
};

// The power-of-two band of a scale: 2^band <= scale < 2^(band + 1).
int zoomBand(double scale) { return std::ilogb(scale); }

// ------------------------------------------------------------------------------------------
class PainterSink : public Sink {
 public:
  // `part`: the rectangle of the view's device that the painter's device holds (a band of the
  // picture drawn beside the others), the painter moving it to the device's origin; empty: all.
  // Everything is worked out in the view's device, as for the whole picture, so that a part's
  // pixels come out as the whole picture's. `shared`: other sinks draw the other parts at once.
  PainterSink(QPainter& p, const ViewTransform& view, const RenderOptions& o, const TextEngine& te,
              const QRect& part = {}, bool shared = false, RenderCache::Impl::PaintRoom* room = nullptr)
      : p_(p), view_(view), opts_(o), te_(te), shared_(shared), room_(room) {
    if (room_) {
      batches_.swap(room_->batches);
      dots_.swap(room_->dots);
      dots_.clear();
    }
    const QRectF whole(QPointF(0, 0), view.deviceSize());
    const QRectF mine = part.isEmpty() ? whole : QRectF(part);
    w2d_ = view.worldToDevice();
    base_ = QTransform::fromTranslate(-mine.left(), -mine.top());
    part_ = mine;
    // Anything reaching into the view (plus a few pixels for wide pens) is drawn.
    const QRectF vis = QRectF(view.toWorld(mine.bottomLeft()), view.toWorld(mine.topRight())).normalized();
    double pad = 8 / view.scale();
    const QRectF all = view.visibleWorld();
    wx0_ = all.left() - pad;
    wx1_ = all.right() + pad;
    wy0_ = all.top() - pad;
    wy1_ = all.bottom() + pad;
    vx0_ = vis.left() - pad;
    vx1_ = vis.right() + pad;
    vy0_ = vis.top() - pad;
    vy1_ = vis.bottom() + pad;
    highlight_ = o.highlightColor.isValid() ? o.highlightColor : Renderer::defaultHighlightColor(o);
    double g = 4 * std::max({whole.width(), whole.height(), 1000.0});
    guard_ = QRectF(-g, -g, whole.width() + 2 * g, whole.height() + 2 * g);
  }

  ~PainterSink() override {
    if (room_) {
      for (auto& [rgba, lines] : batches_) lines.clear();
      batches_.swap(room_->batches);
      dots_.swap(room_->dots);
    }
  }
  PainterSink(const PainterSink&) = delete;
  PainterSink& operator=(const PainterSink&) = delete;

  void polyline(const QPolygonF& w, bool closed, const Style& s) override {
    polyline(w.constData(), w.size(), closed, s);
  }
  void polyline(const QPointF* w, qsizetype n, bool closed, const Style& s) override {
    if (n < 2) return;
    QRectF b = boundsOf(w, n);
    if (!wanted(b.left(), b.top(), b.right(), b.bottom())) return;
    if (opts_.batchStrokes && !s.highlight && !s.linetype && w2d_.type() <= QTransform::TxScale &&
        guard_.contains(w2d_.mapRect(b))) {
      // Vertices within a pixel of the one kept before them add nothing to see.
      std::vector<QLineF>& lines = batch(s);
      const double sx = w2d_.m11(), sy = w2d_.m22(), tx = w2d_.dx(), ty = w2d_.dy();
      const QPointF first(sx * w[0].x() + tx, sy * w[0].y() + ty);
      QPointF last = first;
      for (qsizetype i = 1; i < n; ++i) {
        const QPointF q(sx * w[i].x() + tx, sy * w[i].y() + ty);
        if (i + 1 < n && std::fabs(q.x() - last.x()) < 1 && std::fabs(q.y() - last.y()) < 1) continue;
        lines.emplace_back(last, q);
        last = q;
      }
      if (closed && last != first) lines.emplace_back(last, first);
      return;
    }
    QPolygonF d = w2d_.map(QPolygonF(QList<QPointF>(w, w + n)));
    QRectF db = boundsOf(d);
    if (!guard_.contains(db)) {
      // Far outside the device (a deep zoom): clip to a guard frame, which the painter's
      // fixed-point arithmetic can take.
      if (closed) d.push_back(d.front());
      drawClipped(d, s);
      return;
    }
    double len = 0;
    for (qsizetype i = 1; i < d.size(); ++i) len += QLineF(d[i - 1], d[i]).length();
    if (closed) len += QLineF(d.back(), d.front()).length();
    usePen(s, len);
    if (closed)
      p_.drawPolygon(d);
    else
      p_.drawPolyline(d);
  }

  // Draws the strokes held for batching, one call per colour, or plots them straight into the
  // picture when the painter draws on one that takes it: then a stroke's pixels do not depend on
  // where the picture ends (the painter's stroker starts a line clipped at the picture's border
  // afresh), which a frame drawn in parts needs.
  void flush() {
    std::optional<HairlinePlotter> plotter;
    bool asked = false;
    for (auto& [rgba, lines] : batches_) {
      if (lines.empty()) continue;
      if (!asked) {
        asked = true;
        if (opts_.lineWidth == 1) plotter = HairlinePlotter::into(p_);
      }
      if (plotter) {
        plotter->setColor(rgba);
        for (const QLineF& l : lines) plotter->line(l.p1(), l.p2());
      } else {
        Style s;
        s.color = QColor::fromRgba(rgba);
        usePen(s, 0);
        p_.drawLines(lines.data(), static_cast<int>(lines.size()));
      }
      lines.clear();
    }
  }

  // Draws the parts of a device polyline inside the guard frame (Liang-Barsky per segment).
  void drawClipped(const QPolygonF& d, const Style& s) {
    QPolygonF run;
    auto flush = [&] {
      if (run.size() >= 2) {
        double len = 0;
        for (qsizetype i = 1; i < run.size(); ++i) len += QLineF(run[i - 1], run[i]).length();
        usePen(s, len);
        p_.drawPolyline(run);
      }
      run.clear();
    };
    for (qsizetype i = 1; i < d.size(); ++i) {
      QPointF a = d[i - 1], b = d[i];
      double t0 = 0, t1 = 1, dx = b.x() - a.x(), dy = b.y() - a.y();
      bool visible = true;
      auto edge = [&](double p, double q) {
        if (p == 0) {
          if (q < 0) visible = false;
          return;
        }
        double r = q / p;
        if (p < 0) {
          if (r > t1) visible = false;
          else if (r > t0) t0 = r;
        } else {
          if (r < t0) visible = false;
          else if (r < t1) t1 = r;
        }
      };
      edge(-dx, a.x() - guard_.left());
      edge(dx, guard_.right() - a.x());
      edge(-dy, a.y() - guard_.top());
      edge(dy, guard_.bottom() - a.y());
      if (!visible || !std::isfinite(t0) || !std::isfinite(t1)) {
        flush();
        continue;
      }
      QPointF ca = a + QPointF(dx, dy) * t0, cb = a + QPointF(dx, dy) * t1;
      if (run.isEmpty() || t0 > 0) {
        flush();
        run.push_back(ca);
      }
      run.push_back(cb);
      if (t1 < 1) flush();
    }
    flush();
  }

  void fill(const QPainterPath& w, const Style& s) override {
    QRectF b = w.boundingRect();
    // The strokes before a fill in the view are drawn under it, in every part of the picture alike.
    if (!(b.right() >= wx0_ && b.left() <= wx1_ && b.bottom() >= wy0_ && b.top() <= wy1_)) return;
    flush();
    if (!wanted(b.left(), b.top(), b.right(), b.bottom())) return;
    QPainterPath d = w2d_.map(w);
    if (!guard_.contains(d.boundingRect())) {
      QPainterPath frame;
      frame.addRect(guard_);
      d = d.intersected(frame);
    }
    p_.fillPath(d, colorOf(s));
  }

  void text(const QString& text, const QTransform& g2w, const QRectF& box, const Style& s,
            TextPicture* picture = nullptr) override {
    QRectF b = boundsOf(g2w.map(QPolygonF(box)));
    if (!wanted(b.left(), b.top(), b.right(), b.bottom())) return;
    QTransform g2d = g2w * w2d_;
    // Height of the glyph box on the device: below a pixel a text is only a smudge.
    double devH = std::hypot(g2d.m21(), g2d.m22()) * box.height();
    // Below a pixel a text is only a smudge; far beyond the device size only a piece of a
    // stroke of one glyph would show.
    if (devH < 0.8 || devH > 1e5) return;
    if (opts_.smallTextBoxes && devH < 2) {
      // Glyphs would not be told apart: the box they fill.
      QPolygonF d = g2d.map(QPolygonF(box));
      double len = 0;
      for (qsizetype i = 1; i < d.size(); ++i) len += QLineF(d[i - 1], d[i]).length();
      Style solid = s;
      solid.linetype = nullptr;
      if (opts_.batchStrokes && !s.highlight) {
        std::vector<QLineF>& lines = batch(solid);
        for (int i = 0; i < 4; ++i) lines.emplace_back(d[i], d[(i + 1) % 4]);
        return;
      }
      usePen(solid, len);
      p_.drawPolygon(d);
      return;
    }
    if (opts_.textPictures && opts_.zoomBands && te_.cached() && drawPicture(text, g2w, box, s, devH, picture)) return;
    p_.save();
    p_.setTransform(g2d * base_, false);
    if (opts_.textAsPaths || te_.cached()) {
      // A view keeps the outlines of its texts: filled each frame, loaded once.
      p_.fillPath(te_.outline(text), colorOf(s));
    } else {
      p_.setPen(QPen(colorOf(s)));
      p_.setFont(te_.font());
      p_.drawText(QPointF(0, 0), text);
    }
    p_.restore();
    penValid_ = false;
  }

  // Draws a text from its picture for the zoom band (made now when `keep` holds none for it);
  // false for a text too large to keep as a picture.
  bool drawPicture(const QString& text, const QTransform& g2w, const QRectF& box, const Style& s, double devH,
                   TextPicture* keep) {
    const int band = zoomBand(view_.scale());
    const double top = std::ldexp(1.0, band + 1);
    if (devH * top / view_.scale() > 96) return false;
    TextPicture local;
    TextPicture& pic = keep ? *keep : local;
    RenderCache::Impl* cache = te_.cache();
    // A picture kept is made by the first part that draws it; the others wait for it.
    std::unique_lock lock(cache->pictureLock(&pic), std::defer_lock);
    if (shared_ && keep) lock.lock();
    if (pic.band != band || pic.image.isNull()) {
      std::unique_lock bytesLock(cache->pictureBytesLock, std::defer_lock);
      if (shared_ && keep) bytesLock.lock();
      if (keep && cache->band().store.pictureBytes > RenderCache::Impl::kMaxPictureBytes) return false;
      if (bytesLock.owns_lock()) bytesLock.unlock();
      // The text upright in its picture, at the band's largest scale: the glyphs to the band's
      // pixels split into a turn (and mirror), left to the drawing of the picture, and what is
      // left (a scale along the baseline and a slant), so that texts of one height share the
      // font's glyph pictures whatever their angle, and a turned text's picture holds no corners.
      const QTransform g2b = g2w * QTransform(top, 0, 0, -top, 0, 0);  // glyphs to the band's pixels
      const double ax = g2b.m11(), ay = g2b.m12(), bx = g2b.m21(), by = g2b.m22();
      const double along = std::hypot(ax, ay);
      if (!(along > 0)) return false;
      const double slant = (ax * bx + ay * by) / along, up = std::fabs(ax * by - ay * bx) / along;
      if (!(up > 0)) return false;
      const QTransform upright(along, 0, slant, up, 0, 0);
      const QRectF r = boundsOf(upright.map(QPolygonF(box)));
      if (!(r.width() * r.height() < 512.0 * 512.0)) return false;
      const QTransform place = upright * QTransform::fromTranslate(2 - std::floor(r.left()), 2 - std::floor(r.top()));
      pic.image = QImage(static_cast<int>(std::ceil(r.width())) + 5, static_cast<int>(std::ceil(r.height())) + 5,
                         QImage::Format_ARGB32_Premultiplied);
      pic.image.fill(Qt::transparent);
      QPainter pp(&pic.image);
      pp.setRenderHint(QPainter::Antialiasing, opts_.antialias);
      pp.setRenderHint(QPainter::TextAntialiasing, opts_.antialias);
      pp.setTransform(place);
      // The glyphs as the font draws them (from its cache of glyph pictures, each made once),
      // rather than filling their outlines, which costs far more.
      pp.setFont(te_.font());
      pp.setPen(s.color);
      pp.drawText(QPointF(0, 0), text);
      pp.end();
      pic.toWorld = place.inverted() * g2w;
      pic.band = band;
      if (keep) {
        if (shared_) bytesLock.lock();
        cache->band().store.pictureBytes += static_cast<std::size_t>(pic.image.sizeInBytes());
      }
    }
    if (lock.owns_lock()) lock.unlock();
    p_.save();
    p_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p_.setTransform(pic.toWorld * w2d_ * base_, false);
    p_.drawImage(QPointF(0, 0), pic.image);
    p_.restore();
    penValid_ = false;
    return true;
  }

  void point(QPointF w, const Style& s) override {
    if (!wanted(w.x(), w.y(), w.x(), w.y())) return;
    QPointF d = w2d_.map(w);
    double r = std::max(1.0, opts_.lineWidth) * (s.highlight ? 2.0 : 1.0);
    p_.fillRect(QRectF(d.x() - r, d.y() - r, 2 * r, 2 * r), colorOf(s));
  }

  double tolerance() const override {
    return opts_.zoomBands ? 0.25 / std::ldexp(1.0, zoomBand(view_.scale()) + 1) : 0.25 / view_.scale();
  }

  bool wanted(double x0, double y0, double x1, double y1) const override {
    return x1 >= vx0_ && x0 <= vx1_ && y1 >= vy0_ && y0 <= vy1_;
  }

  double scale() const override { return view_.scale(); }
  bool area(QRectF& r) const override {
    r = QRectF(QPointF(vx0_, vy0_), QPointF(vx1_, vy1_));
    return true;
  }
  void dot(QPointF w, const Style& s) override {
    const QPointF d = w2d_.map(w);
    const int left = static_cast<int>(part_.left()), top = static_cast<int>(part_.top());
    const int cols = static_cast<int>(std::ceil(part_.width())), rows = static_cast<int>(std::ceil(part_.height()));
    if (!(d.x() >= left && d.y() >= top && d.x() < left + cols && d.y() < top + rows)) return;
    const int x = static_cast<int>(d.x()), y = static_cast<int>(d.y());
    if (dots_.empty()) dots_.assign(static_cast<size_t>(cols) * static_cast<size_t>(rows), 0);
    uint8_t& done = dots_[static_cast<size_t>(y - top) * static_cast<size_t>(cols) + static_cast<size_t>(x - left)];
    if (done) return;
    done = 1;
    p_.fillRect(QRectF(x, y, 1, 1), colorOf(s));
  }

 private:
  QColor colorOf(const Style& s) const { return s.highlight ? highlight_ : s.color; }

  std::vector<QLineF>& batch(const Style& s) {
    const QRgb rgba = s.color.rgba();
    if (lastBatch_ < batches_.size() && batches_[lastBatch_].first == rgba) return batches_[lastBatch_].second;
    for (size_t i = 0; i < batches_.size(); ++i)
      if (batches_[i].first == rgba) {
        lastBatch_ = i;
        return batches_[i].second;
      }
    // Kept in the order of their colours, not of their first stroke: the parts of a picture drawn
    // apart meet their colours in other orders, and a colour drawn over another must be the same.
    const auto at = std::lower_bound(batches_.begin(), batches_.end(), rgba,
                                     [](const auto& b, QRgb c) { return b.first < c; });
    lastBatch_ = static_cast<size_t>(at - batches_.begin());
    batches_.emplace(at, rgba, std::vector<QLineF>());
    return batches_[lastBatch_].second;
  }

  // Dash pattern in pen widths for a polyline of `deviceLength`; empty = solid.
  QList<qreal> dashes(const Style& s, double width, double deviceLength, double& offset) const {
    QList<qreal> none;
    if (!s.linetype || s.linetype->pattern.empty()) return none;
    double unit = s.patternScale * view_.scale();  // device units per pattern unit
    struct Piece { bool dash; double len; };
    std::vector<Piece> pieces;
    double total = 0;
    bool anyGap = false, anyDash = false;
    for (double e : s.linetype->pattern) {
      if (!std::isfinite(e)) return none;
      bool dash = e >= 0;
      double len = e == 0 ? std::max(1.0, width) : std::fabs(e) * unit;
      total += len;
      (dash ? anyDash : anyGap) = true;
      if (!pieces.empty() && pieces.back().dash == dash)
        pieces.back().len += len;
      else
        pieces.push_back({dash, len});
    }
    // Too fine to see, too coarse to matter, or no gaps: a solid line as a CAD shows it.
    if (!anyGap || !anyDash || total < 4 || deviceLength / total > 20000) return none;
    offset = 0;
    if (!pieces.front().dash) {
      // The pattern starts with a gap: move it to the end and start inside the pattern.
      Piece g = pieces.front();
      pieces.erase(pieces.begin());
      if (!pieces.back().dash)
        pieces.back().len += g.len;
      else
        pieces.push_back(g);
      offset = total - g.len;
    } else if (pieces.size() % 2 == 1) {
      // Starts and ends with a dash: join them.
      double last = pieces.back().len;
      pieces.pop_back();
      pieces.front().len += last;
      offset = last;
    }
    QList<qreal> out;
    for (const Piece& p : pieces) out.push_back(std::max(p.len / width, 1e-3));
    offset /= width;
    return out;
  }

  void usePen(const Style& s, double deviceLength) {
    double width = opts_.lineWidth * (s.highlight ? 2.5 : 1.0);
    if (width <= 0) width = 1;
    double offset = 0;
    QList<qreal> dash = dashes(s, width, deviceLength, offset);
    QColor c = colorOf(s);
    if (dash.isEmpty() && penValid_ && penSolid_ && penColor_ == c && penWidth_ == width) return;
    QPen pen(c, width);
    pen.setCosmetic(true);
    pen.setJoinStyle(Qt::RoundJoin);
    if (dash.isEmpty()) {
      pen.setCapStyle(Qt::RoundCap);
    } else {
      pen.setCapStyle(Qt::FlatCap);
      pen.setDashPattern(dash);
      pen.setDashOffset(offset);
    }
    p_.setPen(pen);
    p_.setBrush(Qt::NoBrush);
    penValid_ = true;
    penSolid_ = dash.isEmpty();
    penColor_ = c;
    penWidth_ = width;
  }

  QPainter& p_;
  const ViewTransform& view_;
  QTransform w2d_;
  const RenderOptions& opts_;
  const TextEngine& te_;
  QColor highlight_;
  QTransform base_;  // the view's device to the painter's (a part's offset)
  QRectF part_;
  bool shared_ = false;
  RenderCache::Impl::PaintRoom* room_ = nullptr;
  QRectF guard_;
  double vx0_, vx1_, vy0_, vy1_;  // what the part shows, with a margin
  double wx0_, wx1_, wy0_, wy1_;  // what the whole view shows, likewise
  bool penValid_ = false, penSolid_ = false;
  QColor penColor_;
  double penWidth_ = 0;
  std::vector<uint8_t> dots_;  // device pixels holding a dot
  std::vector<std::pair<QRgb, std::vector<QLineF>>> batches_;  // solid strokes waiting, by colour
  size_t lastBatch_ = 0;
};

// ------------------------------------------------------------------------------------------
// Keeps what one entity draws (everything of it, wherever the view is) for the cache: its
// primitives appended to a store.
class RecordingSink : public Sink {
 public:
  // `scale`: the largest scale the geometry is drawn at (texts too small for it are left out).
  RecordingSink(Recorded& out, double tolerance, double scale)
      : out_(out), tolerance_(tolerance), scale_(scale), begin_(static_cast<uint32_t>(out.primitives.size())),
        points_(out.points.size()), extras_(out.extras.size()) {}
  void polyline(const QPolygonF& w, bool closed, const Style& s) override {
    add(Recorded::Primitive::Kind::Polyline, closed, s, static_cast<uint32_t>(out_.points.size()),
        static_cast<uint32_t>(w.size()));
    out_.points.insert(out_.points.end(), w.begin(), w.end());
  }
  void fill(const QPainterPath& w, const Style& s) override {
    add(Recorded::Primitive::Kind::Fill, false, s, static_cast<uint32_t>(out_.extras.size()), 0);
    QPainterPath& path = out_.extras.emplace_back().path;
    path = w;
    // Its bounds worked out now: a path works them out when first asked, which is a write into
    // it, and the parts of a frame drawn at once ask at the same time.
    path.boundingRect();
    path.controlPointRect();
  }
  void text(const QString& text, const QTransform& g2w, const QRectF& box, const Style& s,
            TextPicture* = nullptr) override {
    add(Recorded::Primitive::Kind::Text, false, s, static_cast<uint32_t>(out_.extras.size()), 0);
    Recorded::Extra& x = out_.extras.emplace_back();
    x.text = text;
    x.g2w = g2w;
    x.box = box;
  }
  void point(QPointF w, const Style& s) override {
    add(Recorded::Primitive::Kind::Point, false, s, static_cast<uint32_t>(out_.points.size()), 1);
    out_.points.push_back(w);
  }
  double tolerance() const override {
    askedScale_ = true;
    return tolerance_;
  }
  bool wanted(double, double, double, double) const override { return true; }
  // A text is kept as laid out, for every zoom: each frame's text() leaves out what is too small.
  bool culls() const override { return false; }
  double scale() const override {
    askedScale_ = true;
    return scale_;
  }
  // Whether the drawing asked for the tolerance or the scale (what it drew may then differ
  // from band to band).
  bool askedScale() const { return askedScale_; }
  // Where what was drawn is in the store.
  Recorded::Span span() const {
    return {out_.stamp, begin_, static_cast<uint32_t>(out_.primitives.size()) - begin_};
  }

  // Takes what was recorded out of the store again.
  void rollback() {
    out_.primitives.resize(begin_);
    out_.points.resize(points_);
    out_.extras.resize(extras_);
  }

  // Moves the primitives of a span to the end of another store; the span there.
  static Recorded::Span move(Recorded& from, const Recorded::Span& span, Recorded& to) {
    const Recorded::Span out{to.stamp, static_cast<uint32_t>(to.primitives.size()), span.count};
    for (uint32_t i = span.begin; i < span.begin + span.count; ++i) {
      Recorded::Primitive p = from.primitives[i];
      if (p.kind == Recorded::Primitive::Kind::Fill || p.kind == Recorded::Primitive::Kind::Text) {
        to.extras.push_back(std::move(from.extras[p.begin]));
        p.begin = static_cast<uint32_t>(to.extras.size() - 1);
      } else {
        const uint32_t at = static_cast<uint32_t>(to.points.size());
        to.points.insert(to.points.end(), from.points.begin() + p.begin, from.points.begin() + p.begin + p.count);
        p.begin = at;
      }
      to.primitives.push_back(p);
    }
    return out;
  }

  // `slot`: the kept band the frame draws (whose text pictures it uses).
  // Grows a world box to hold what a span drew (as the painter's sink measures each primitive).
  static void bound(const Recorded& store, const Recorded::Span& span, double& x0, double& y0, double& x1,
                    double& y1) {
    auto add = [&](const QRectF& r) {
      x0 = std::min(x0, r.left());
      y0 = std::min(y0, r.top());
      x1 = std::max(x1, r.right());
      y1 = std::max(y1, r.bottom());
    };
    for (uint32_t i = span.begin; i < span.begin + span.count; ++i) {
      const Recorded::Primitive& p = store.primitives[i];
      switch (p.kind) {
        case Recorded::Primitive::Kind::Polyline:
        case Recorded::Primitive::Kind::Point: add(boundsOf(store.points.data() + p.begin, p.count)); break;
        case Recorded::Primitive::Kind::Fill: add(store.extras[p.begin].path.boundingRect()); break;
        case Recorded::Primitive::Kind::Text: {
          const Recorded::Extra& x = store.extras[p.begin];
          add(boundsOf(x.g2w.map(QPolygonF(x.box))));
          break;
        }
      }
    }
  }

  static void replay(Recorded& store, const Recorded::Span& span, Sink& sink, int slot) {
    for (uint32_t i = span.begin; i < span.begin + span.count; ++i) {
      const Recorded::Primitive& p = store.primitives[i];
      switch (p.kind) {
        case Recorded::Primitive::Kind::Polyline:
          sink.polyline(store.points.data() + p.begin, p.count, p.closed, p.style);
          break;
        case Recorded::Primitive::Kind::Fill: sink.fill(store.extras[p.begin].path, p.style); break;
        case Recorded::Primitive::Kind::Text: {
          Recorded::Extra& x = store.extras[p.begin];
          sink.text(x.text, x.g2w, x.box, p.style, &x.pictures[static_cast<size_t>(slot)]);
          break;
        }
        case Recorded::Primitive::Kind::Point: sink.point(store.points[p.begin], p.style); break;
      }
    }
  }

 private:
  void add(Recorded::Primitive::Kind kind, bool closed, const Style& s, uint32_t begin, uint32_t count) {
    Recorded::Primitive& p = out_.primitives.emplace_back();
    p.kind = kind;
    p.closed = closed;
    p.style = s;
    p.begin = begin;
    p.count = count;
  }

  Recorded& out_;
  double tolerance_, scale_;
  uint32_t begin_;
  std::size_t points_, extras_;
  mutable bool askedScale_ = false;
};

// ------------------------------------------------------------------------------------------
std::string upper(std::string_view s) { return base::ToUpperAscii(s); }

// Largest length a unit x or y vector of the entity's plane takes in plan.
double planScale(const Transform& t) {
  double sx = std::hypot(t.m[0][0], t.m[1][0]);
  double sy = std::hypot(t.m[0][1], t.m[1][1]);
  double det = std::fabs(t.m[0][0] * t.m[1][1] - t.m[0][1] * t.m[1][0]);
  double s = std::sqrt(det);
  if (s > 1e-12 * std::max(sx, sy)) return s;
  return std::max({sx, sy, 1e-300});
}

QPointF plan(const Transform& t, const Vec3& p) {
  Vec3 w = t.apply(p);
  return {w.x, w.y};
}

// Points of an arc (centre c, radius r, from angle a0 sweeping `sweep` radians) at height z.
void arcPoints(std::vector<Vec3>& out, double cx, double cy, double r, double a0, double sweep,
               double z, double tol, bool skipFirst) {
  int n;
  double ar = std::fabs(r), as = std::fabs(sweep);
  if (tol <= 0 || ar <= tol) {
    n = static_cast<int>(std::ceil(as / (2 * M_PI) * 64));
  } else {
    double step = 2 * std::acos(std::max(-1.0, 1 - tol / ar));
    n = static_cast<int>(std::ceil(as / std::max(step, 1e-6)));
  }
  n = std::clamp(n, 2, 4096);
  out.reserve(out.size() + static_cast<size_t>(n) + 1);
  // The points between the ends by turning the one before by the step (the ends exact).
  const double cs = std::cos(sweep / n), sn = std::sin(sweep / n);
  double ux = std::cos(a0), uy = std::sin(a0);
  if (!skipFirst) out.push_back({cx + r * ux, cy + r * uy, z});
  for (int i = 1; i < n; ++i) {
    const double x = ux * cs - uy * sn;
    uy = ux * sn + uy * cs;
    ux = x;
    out.push_back({cx + r * ux, cy + r * uy, z});
  }
  out.push_back({cx + r * std::cos(a0 + sweep), cy + r * std::sin(a0 + sweep), z});
}

// Centre, radius and angles of a bulged segment; false for a straight one.
struct BulgeArc {
  double cx, cy, r, a0, sweep;
};
bool bulgeArc(double x0, double y0, double x1, double y1, double bulge, BulgeArc& a) {
  if (bulge == 0 || !std::isfinite(bulge)) return false;
  double dx = x1 - x0, dy = y1 - y0, chord = std::hypot(dx, dy);
  if (chord == 0) return false;
  double theta = 4 * std::atan(bulge);
  double r = chord / (2 * std::sin(theta / 2));
  double h = r * std::cos(theta / 2);
  double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
  a.cx = mx - h * dy / chord;
  a.cy = my + h * dx / chord;
  a.r = std::fabs(r);
  a.a0 = std::atan2(y0 - a.cy, x0 - a.cx);
  a.sweep = theta;
  return true;
}

using Vertex2 = PlanVertex;

// ------------------------------------------------------------------------------------------
class Drawer {
 public:
  Drawer(const Document& doc, const RenderOptions& o, Sink& sink, const TextEngine& te)
      : doc_(doc), o_(o), sink_(&sink), te_(te) {
    ltscale_ = doc.headerDouble("$LTSCALE", 1.0);
    if (!(ltscale_ > 0) || !std::isfinite(ltscale_)) ltscale_ = 1;
  }

  void run() {
    QRectF area;
    if (o_.index && !o_.space && !o_.paperSpace && sink_->area(area)) {
      runIndexed(area);
      return;
    }
    const Block& space = o_.space ? *o_.space : doc_.modelSpace();
    Level root{&kLayerZero, 7, nullptr, false};
    walkSpace(space, Transform{}, root, space.isEntitiesSection(), 0);
  }

  // Whether the frame goes through the index (model space with one), and the area it covers.
  bool indexed(QRectF& area) const { return o_.index && !o_.space && !o_.paperSpace && sink_->area(area); }

  // A frame drawn through the index in three steps: what it draws found (prepare); the geometry
  // of the band that its kept entities lack recorded (record, in pieces that may run at once);
  // everything drawn in drawing order (paint, which parts of the picture may do at once).
  struct IndexedFrame {
    struct Item {
      enum class How : uint8_t { Dot, Kept, Drawn };
      How how = How::Drawn;
      bool tiny = false;
      const EntityIndex::Hit* hit = nullptr;
      RenderCache::Impl::Geometry* g = nullptr;  // Dot and Kept
    };
    std::vector<EntityIndex::Hit> hits;
    std::vector<Item> items;
    RenderCache::Impl* geometry = nullptr;  // the kept geometry, when the frame keeps it
    std::vector<RenderCache::Impl::Geometry*> missing;  // kept entities of which the band holds nothing yet
    double tolerance = 0, top = 0;  // the band's chord tolerance and its largest scale
  };

  IndexedFrame prepare(const QRectF& area) {
    IndexedFrame f;
    const double pixel = 1 / sink_->scale();
    if (o_.cache && o_.zoomBands) {
      f.geometry = &o_.cache->impl();
      f.geometry->frame(&doc_, zoomBand(sink_->scale()), o_.dark(), o_.fontFamily);
      f.tolerance = sink_->tolerance();
      f.top = std::ldexp(1.0, f.geometry->band().band + 1);
    }
    const Level root{&kLayerZero, 7, nullptr, false};
    const Transform identity{};
    f.hits = o_.index->query(area);
    f.items.reserve(f.hits.size());
    for (const EntityIndex::Hit& h : f.hits) {
      const Entity& e = *h.entity;
      const EntityType t = h.type;
      const bool text = t == EntityType::Text || t == EntityType::MText || t == EntityType::Raw;
      const bool tiny = !text && h.box.width() < pixel && h.box.height() < pixel;
      if (f.geometry && t != EntityType::Insert && (o_.highlighted.empty() || !o_.highlighted.count(h.id))) {
        // Its layer, colour and what it draws, as the last frame of this band found them.
        RenderCache::Impl::Geometry& g = f.geometry->geometry[h.id];
        if (g.entity != &e) {
          g = {};
          g.entity = &e;
          const LayerInfo* info = nullptr;
          g.level = resolve(e, root, 0, info);
          g.visible = info->visible;
          g.style = style(g.level, identity);
        }
        if (!g.visible) continue;
        if (tiny) {
          f.items.push_back({IndexedFrame::Item::How::Dot, true, &h, &g});
          continue;
        }
        Recorded* store = nullptr;
        Recorded::Span span;
        if (!f.geometry->find(g, store, span)) f.missing.push_back(&g);
        f.items.push_back({IndexedFrame::Item::How::Kept, false, &h, &g});
        continue;
      }
      f.items.push_back({IndexedFrame::Item::How::Drawn, tiny, &h, nullptr});
    }
    return f;
  }

  // Records the geometry of f.missing[begin, end) for the frame's band into `banded`; what
  // asked nothing of the scale is moved to `every` (kept for every band). Their spans are noted
  // with the stamps of the stores (see merge()).
  void record(IndexedFrame& f, size_t begin, size_t end, Recorded& banded, Recorded& every) {
    const Transform identity{};
    Sink* frame = sink_;
    for (size_t i = begin; i < end; ++i) {
      RenderCache::Impl::Geometry& g = *f.missing[i];
      RecordingSink rec(banded, f.tolerance, f.top);
      sink_ = &rec;
      drawEntity(*g.entity, identity, g.level, 0);
      Recorded::Span span = rec.span();
      RecordingSink::bound(banded, span, g.x0, g.y0, g.x1, g.y1);
      g.known = true;
      g.fitsEveryBand = !rec.askedScale();
      if (g.fitsEveryBand) {
        g.shared = RecordingSink::move(banded, span, every);
        rec.rollback();
      } else {
        g.banded[static_cast<size_t>(f.geometry->current)] = span;
      }
    }
    sink_ = frame;
  }

  // Appends what record() put into stores of its own (of the stamps of the frame's) for
  // f.missing[begin, end) to the frame's stores, and moves their spans with it.
  static void merge(IndexedFrame& f, size_t begin, size_t end, Recorded& banded, Recorded& every) {
    RenderCache::Impl& cache = *f.geometry;
    const uint32_t bandedAt = append(cache.band().store, banded);
    const uint32_t everyAt = append(cache.everyBand, every);
    for (size_t i = begin; i < end; ++i) {
      RenderCache::Impl::Geometry& g = *f.missing[i];
      if (g.fitsEveryBand)
        g.shared.begin += everyAt;
      else
        g.banded[static_cast<size_t>(cache.current)].begin += bandedAt;
    }
  }

  void paint(IndexedFrame& f) {
    const Level root{&kLayerZero, 7, nullptr, false};
    const Transform identity{};
    for (const IndexedFrame::Item& item : f.items) {
      const EntityIndex::Hit& h = *item.hit;
      switch (item.how) {
        case IndexedFrame::Item::How::Dot: sink_->dot(h.box.center(), item.g->style); continue;
        case IndexedFrame::Item::How::Kept: {
          const RenderCache::Impl::Geometry& g = *item.g;
          if (!sink_->wanted(g.x0, g.y0, g.x1, g.y1)) continue;
          Recorded* store = nullptr;
          Recorded::Span span;
          if (f.geometry->find(*item.g, store, span)) RecordingSink::replay(*store, span, *sink_, f.geometry->current);
          continue;
        }
        case IndexedFrame::Item::How::Drawn: break;
      }
      const Entity& e = *h.entity;
      const LayerInfo* info = nullptr;
      const Level lv = resolve(e, root, 0, info);
      if (auto* ins = e.as<Insert>()) {
        drawInsert(*ins, identity, root, lv, *info, 0);
        continue;
      }
      if (!info->visible) continue;
      if (item.tiny) {
        sink_->dot(h.box.center(), style(lv, identity));
        continue;
      }
      drawEntity(e, identity, lv, 0);
    }
  }

 private:
  using Level = DrawLevel;
  struct LayerInfo {
    int aci = 7;
    const Linetype* linetype = nullptr;
    bool visible = true;
    bool frozen = false;
  };

  const Linetype* linetype(const std::string& name) {
    std::string key = upper(name);
    auto it = ltypes_.find(key);
    if (it != ltypes_.end()) return it->second;
    const Linetype* lt = nullptr;
    if (key != "CONTINUOUS" && !key.empty()) {
      lt = doc_.findLinetype(name);
      if (lt) {
        bool hasGap = false;
        for (double d : lt->pattern) hasGap |= d < 0;
        if (!hasGap) lt = nullptr;
      }
    }
    ltypes_.emplace(key, lt);
    return lt;
  }

  const LayerInfo& layer(const std::string& name) {
    auto it = layers_.find(name);
    if (it != layers_.end()) return it->second;
    LayerInfo info;
    if (const Layer* l = doc_.findLayer(name)) {
      info.aci = std::abs(l->color);
      if (info.aci < 1 || info.aci > 255) info.aci = 7;
      info.frozen = l->frozen();
      info.visible = !l->off && l->color >= 0 && !info.frozen;
      info.linetype = linetype(l->linetype);
    }
    return layers_.emplace(name, info).first->second;
  }

  // Resolves an entity's layer, colour and linetype against its holder.
  Level resolve(const Entity& e, const Level& parent, int depth, const LayerInfo*& info) {
    Level r;
    r.layer = (depth > 0 && e.layer == "0") ? parent.layer : &e.layer;
    info = &layer(*r.layer);
    if (e.color == kColorByLayer)
      r.aci = info->aci;
    else if (e.color == kColorByBlock)
      r.aci = parent.aci;
    else
      r.aci = (e.color >= 1 && e.color <= 255) ? e.color : (std::abs(e.color) % 256 ? std::abs(e.color) % 256 : 7);
    std::string lt = upper(e.linetype);
    if (lt.empty() || lt == "BYLAYER")
      r.linetype = info->linetype;
    else if (lt == "BYBLOCK")
      r.linetype = parent.linetype;
    else
      r.linetype = linetype(e.linetype);
    r.highlight = parent.highlight || (!o_.highlighted.empty() && o_.highlighted.count(e.objectId()));
    return r;
  }

  Style style(const Level& l, const Transform& t) const {
    Style s;
    s.color = aciColor(l.aci, o_.dark());
    s.linetype = l.linetype;
    s.patternScale = ltscale_ * planScale(t);
    s.highlight = l.highlight;
    return s;
  }

  void walkSpace(const Block& space, const Transform& base, const Level& root, bool filterSpace,
                 int depth) {
    std::vector<Level> stack{root};
    doc_.walk(space, [&](const WalkItem& it) -> bool {
      size_t d = it.path.size();
      stack.resize(d + 1);
      const Entity& e = it.entity;
      if (d == 0 && filterSpace && e.paperSpace != o_.paperSpace) return false;
      const LayerInfo* info = nullptr;
      Level lv = resolve(e, stack[d], depth + static_cast<int>(d), info);
      Transform t = base.isIdentity() ? it.toWorld : base * it.toWorld;
      if (auto* ins = e.as<Insert>()) {
        if (info->visible) {
          for (const Attrib& a : ins->attribs) {
            if (a.attribFlags & 1) continue;
            const LayerInfo* ai = nullptr;
            Level al = resolve(a, stack[d], depth + static_cast<int>(d), ai);
            al.highlight |= lv.highlight;
            if (ai->visible) drawText(a, t, al);
          }
        }
        if (info->frozen || depth + d >= kMaxBlockDepth) return false;
        if (!insertWanted(*ins, t)) return false;
        stack.push_back(lv);
        return true;
      }
      if (info->visible) drawEntity(e, t, lv, depth + static_cast<int>(d));
      return false;
    });
  }

  // Model space through its index: the entities near the view, in drawing order; one smaller
  // than a pixel as a dot.
  void runIndexed(const QRectF& area) {
    IndexedFrame f = prepare(area);
    if (f.geometry) record(f, 0, f.missing.size(), f.geometry->band().store, f.geometry->everyBand);
    paint(f);
  }

  // An INSERT at depth `depth` of the walk: its attributes, then its block (every cell of an array).
  void drawInsert(const Insert& ins, const Transform& t, const Level& parent, const Level& lv,
                  const LayerInfo& info, int depth) {
    if (info.visible) {
      for (const Attrib& a : ins.attribs) {
        if (a.attribFlags & 1) continue;
        const LayerInfo* ai = nullptr;
        Level al = resolve(a, parent, depth, ai);
        al.highlight |= lv.highlight;
        if (ai->visible) drawText(a, t, al);
      }
    }
    if (info.frozen || depth >= kMaxBlockDepth) return;
    if (!insertWanted(ins, t)) return;
    const Block* child = doc_.findBlock(ins.blockName);
    if (!child) return;
    const Transform base = t * doc_.insertTransform(ins);
    const int cols = std::max(1, ins.columns), rows = std::max(1, ins.rows);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        Transform cell = base;
        if (r || c) {
          // Array cells are spaced in the INSERT's rotated system (as Document::walk places them).
          cell = t * ocsToWcs(ins.extrusion) * Transform::translation(ins.insert) *
                 Transform::rotationZ(ins.rotationDeg * kDeg) *
                 Transform::translation({c * ins.columnSpacing, r * ins.rowSpacing, 0}) *
                 Transform::scaling(ins.scale.x, ins.scale.y, ins.scale.z) *
                 Transform::translation(child->basePoint() * -1.0);
        }
        walkSpace(*child, cell, lv, false, depth + 1);
      }
  }

  // False when a (single, not arrayed) INSERT's block lies certainly outside the view.
  bool insertWanted(const Insert& ins, const Transform& t) {
    if (ins.columns > 1 || ins.rows > 1 || sink_->tolerance() <= 0) return true;
    const Block* b = doc_.findBlock(ins.blockName);
    if (!b) return true;
    auto it = blockBoxes_.find(b);
    if (it == blockBoxes_.end()) {
      Box3 box = doc_.extents(*b);
      if (!box.empty()) {
        // The document's text extents are estimates: leave room for wider fonts.
        double pad = 0.5 * std::max({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z});
        box.min = box.min - Vec3{pad, pad, pad};
        box.max = box.max + Vec3{pad, pad, pad};
      }
      it = blockBoxes_.emplace(b, box).first;
    }
    const Box3& box = it->second;
    if (box.empty()) return false;
    Transform bt = t * doc_.insertTransform(ins);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (double x : {box.min.x, box.max.x})
      for (double y : {box.min.y, box.max.y})
        for (double z : {box.min.z, box.max.z}) {
          Vec3 w = bt.apply({x, y, z});
          x0 = std::min(x0, w.x);
          x1 = std::max(x1, w.x);
          y0 = std::min(y0, w.y);
          y1 = std::max(y1, w.y);
        }
    return sink_->wanted(x0, y0, x1, y1);
  }

  // ---- primitives in an entity's own coordinates
  void stroke(const std::vector<Vec3>& pts, const Transform& t, bool closed, const Style& s,
            const Vec3* thickness = nullptr, bool edgesAtVertices = false) {
    if (pts.size() < 2) return;
    QPolygonF& w = strokePoints_;
    w.clear();
    w.reserve(static_cast<qsizetype>(pts.size()));
    if (t.isIdentity()) {
      for (const Vec3& p : pts) w.push_back({p.x, p.y});
    } else {
      for (const Vec3& p : pts) w.push_back(plan(t, p));
    }
    sink_->polyline(w, closed, s);
    if (!thickness) return;
    Vec3 up = t.applyVector(*thickness);
    if (std::hypot(up.x, up.y) <= 1e-12 * std::max(1.0, planScale(t))) return;
    QPolygonF top = w.translated(up.x, up.y);
    sink_->polyline(top, closed, s);
    if (edgesAtVertices) {
      for (const QPointF& p : w) sink_->polyline(QPolygonF({p, p + QPointF(up.x, up.y)}), false, s);
    } else {
      sink_->polyline(QPolygonF({w.front(), top.front()}), false, s);
      sink_->polyline(QPolygonF({w.back(), top.back()}), false, s);
    }
  }

  double localTolerance(const Transform& t) const {
    double tol = sink_->tolerance();
    return tol <= 0 ? 0 : tol / planScale(t);
  }
  // The local tolerance, asked of the sink when first needed.
  class LazyTolerance {
   public:
    LazyTolerance(const Drawer& d, const Transform& t) : d_(d), t_(t) {}
    double operator()() {
      if (!known_) tol_ = d_.localTolerance(t_), known_ = true;
      return tol_;
    }

   private:
    const Drawer& d_;
    const Transform& t_;
    double tol_ = 0;
    bool known_ = false;
  };

  // An entity drawn through its type's entry (host/core/EntityDrawings.cpp) with this painter.
  class Painter final : public EntityPainter {
   public:
    Painter(Drawer& d, const Entity& e, const Transform& toWorld, const Level& lv, int depth)
        : d_(d), e_(e), toWorld_(toWorld), lv_(lv), depth_(depth) {}
    void stroke(const std::vector<Vec3>& pts, bool ocs, bool closed, const Vec3* thickness,
                bool edgesAtVertices) override {
      if (ocs) {
        const Transform t = toWorld_ * ocsToWcs(e_.extrusion);
        d_.stroke(pts, t, closed, d_.style(lv_, t), thickness, edgesAtVertices);
      } else {
        d_.stroke(pts, toWorld_, closed, d_.style(lv_, toWorld_), thickness, edgesAtVertices);
      }
    }
    void point(const Vec3& at) override { d_.sink_->point(plan(toWorld_, at), d_.style(lv_, toWorld_)); }
    void arc(const Vec3& c, double r, double start, double sweep, bool closed, const Vec3* thickness) override {
      const Transform t = toWorld_ * ocsToWcs(e_.extrusion);
      if (!d_.circleWanted(t, c, r)) return;
      std::vector<Vec3>& pts = d_.arcPoints_;
      pts.clear();
      arcPoints(pts, c.x, c.y, r, start, sweep, c.z, d_.localTolerance(t), false);
      if (closed) pts.pop_back();
      d_.stroke(pts, t, closed, d_.style(lv_, t), thickness);
    }
    void ellipse(const Ellipse& x) override { d_.drawEllipse(x, toWorld_, lv_); }
    void polyline2d(const std::vector<PlanVertex>& v, bool closed, double z) override {
      d_.drawPolyline2d(v, closed, z, toWorld_ * ocsToWcs(e_.extrusion), e_, lv_);
    }
    void text(const Text& x) override { d_.drawText(x, toWorld_, lv_); }
    void mtext(const MText& x) override { d_.drawMText(x, toWorld_, lv_); }
    void raw() override { d_.drawRaw(e_, toWorld_, lv_, depth_); }

   private:
    Drawer& d_;
    const Entity& e_;
    const Transform& toWorld_;
    const Level& lv_;
    int depth_;
  };

  void drawEntity(const Entity& e, const Transform& toWorld, const Level& lv, int depth) {
    const DrawFn draw = entityDef(e.type()).draw;
    if (!draw) return;
    Painter painter(*this, e, toWorld, lv, depth);
    draw(painter, e);
  }

  static Vec3 unitExtrusion(const Entity& e) {
    double l = length(e.extrusion);
    return l > 0 ? e.extrusion * (1.0 / l) : Vec3{0, 0, 1};
  }

  bool circleWanted(const Transform& t, const Vec3& c, double r) const {
    QPointF p = plan(t, c);
    double rr = r * std::max(std::hypot(t.m[0][0], t.m[1][0]), std::hypot(t.m[0][1], t.m[1][1]));
    return sink_->wanted(p.x() - rr, p.y() - rr, p.x() + rr, p.y() + rr);
  }

  void drawEllipse(const Ellipse& x, const Transform& t, const Level& lv) {
    double major = length(x.majorAxis);
    if (!(major > 0) || !(x.ratio > 0) || !std::isfinite(major)) return;
    Vec3 n = unitExtrusion(x);
    Vec3 minor = cross(n, x.majorAxis) * x.ratio;
    double a0 = x.startParam, a1 = x.endParam;
    double sweep = std::fmod(a1 - a0, 2 * M_PI);
    if (sweep <= 1e-12) sweep += 2 * M_PI;
    bool full = std::fabs(sweep - 2 * M_PI) < 1e-9;
    double tol = localTolerance(t);
    int segs;
    if (tol <= 0 || major <= tol) {
      segs = static_cast<int>(std::ceil(sweep / (2 * M_PI) * 64));
    } else {
      double step = 2 * std::acos(std::max(-1.0, 1 - tol / major));
      segs = static_cast<int>(std::ceil(sweep / std::max(step, 1e-6)));
    }
    segs = std::clamp(segs, 4, 4096);
    std::vector<Vec3> pts;
    pts.reserve(static_cast<size_t>(segs) + 1);
    for (int i = 0; i <= segs; ++i) {
      if (full && i == segs) break;
      double p = a0 + sweep * i / segs;
      pts.push_back(x.center + x.majorAxis * std::cos(p) + minor * std::sin(p));
    }
    stroke(pts, t, full, style(lv, t));
  }

  void drawPolyline2d(const std::vector<Vertex2>& v, bool closed, double z, const Transform& t,
                      const Entity& e, const Level& lv) {
    size_t n = v.size();
    if (n == 0) return;
    Style s = style(lv, t);
    if (n == 1) {
      sink_->point(plan(t, {v[0].x, v[0].y, z}), s);
      return;
    }
    // Asked of the sink only for a bulge: straight polylines draw the same at every scale.
    LazyTolerance tol(*this, t);
    std::vector<Vec3> pts;
    pts.reserve(n);
    bool wide = false;
    size_t segs = closed ? n : n - 1;
    pts.push_back({v[0].x, v[0].y, z});
    for (size_t i = 0; i < segs; ++i) {
      const Vertex2& a = v[i];
      const Vertex2& b = v[(i + 1) % n];
      wide |= a.startWidth > 0 || a.endWidth > 0;
      BulgeArc arc;
      if (bulgeArc(a.x, a.y, b.x, b.y, a.bulge, arc))
        arcPoints(pts, arc.cx, arc.cy, arc.r, arc.a0, arc.sweep, z, tol(), true);
      else
        pts.push_back({b.x, b.y, z});
    }
    if (closed) pts.pop_back();  // back at the first vertex
    if (wide) fillWidths(v, closed, z, t, s, tol);
    Vec3 th{0, 0, e.thickness};
    stroke(pts, t, closed, s, e.thickness != 0 ? &th : nullptr, true);
  }

  // The band of a polyline with widths, one polygon per segment.
  void fillWidths(const std::vector<Vertex2>& v, bool closed, double z, const Transform& t,
                  const Style& s, LazyTolerance& tol) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    size_t n = v.size(), segs = closed ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
      const Vertex2& a = v[i];
      const Vertex2& b = v[(i + 1) % n];
      if (a.startWidth <= 0 && a.endWidth <= 0) continue;
      double w0 = a.startWidth / 2, w1 = a.endWidth / 2;
      QPolygonF poly;
      BulgeArc arc;
      if (bulgeArc(a.x, a.y, b.x, b.y, a.bulge, arc)) {
        std::vector<Vec3> mid;
        arcPoints(mid, arc.cx, arc.cy, arc.r, arc.a0, arc.sweep, z, tol(), false);
        size_t m = mid.size();
        std::vector<Vec3> inner;
        for (size_t k = 0; k < m; ++k) {
          double f = m > 1 ? double(k) / double(m - 1) : 0;
          double w = w0 + (w1 - w0) * f;
          double ux = mid[k].x - arc.cx, uy = mid[k].y - arc.cy, ul = std::hypot(ux, uy);
          if (ul == 0) continue;
          ux /= ul;
          uy /= ul;
          poly.push_back(plan(t, {mid[k].x + ux * w, mid[k].y + uy * w, z}));
          inner.push_back({mid[k].x - ux * w, mid[k].y - uy * w, z});
        }
        for (auto it = inner.rbegin(); it != inner.rend(); ++it) poly.push_back(plan(t, *it));
      } else {
        double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
        if (l == 0) continue;
        double nx = -dy / l, ny = dx / l;
        poly << plan(t, {a.x + nx * w0, a.y + ny * w0, z}) << plan(t, {b.x + nx * w1, b.y + ny * w1, z})
             << plan(t, {b.x - nx * w1, b.y - ny * w1, z}) << plan(t, {a.x - nx * w0, a.y - ny * w0, z});
      }
      if (poly.size() >= 3) {
        path.addPolygon(poly);
        path.closeSubpath();
      }
    }
    if (!path.isEmpty()) sink_->fill(path, s);
  }

  // ---- texts
  // Glyph space of the font (x right, y down, baseline at 0) to the world, for a text frame
  // whose origin `o` and axes `ex`, `ey` (world 3D, a unit of the frame each) are given.
  static QTransform frameToPlan(const Vec3& o, const Vec3& ex, const Vec3& ey) {
    return QTransform(ex.x, ex.y, ey.x, ey.y, o.x, o.y);
  }

  void drawText(const Text& x, const Transform& toWorld, const Level& lv) {
    if (!te_.ok() || x.text.empty() || !(x.height > 0) || !std::isfinite(x.height)) return;
    if (sink_->culls() && sink_->tolerance() > 0) {
      // A circle sure to hold the text (before measuring it): wide characters, alignment offsets.
      Transform ot = toWorld * ocsToWcs(x.extrusion);
      double reach = planScale(ot) * x.height * (std::max(1.0, std::fabs(x.widthFactor)) * 2.0 *
                                                     double(x.text.size() + 2));
      QPointF p0 = plan(ot, x.insert), p1 = plan(ot, x.alignPoint);
      bool near0 = sink_->wanted(p0.x() - reach, p0.y() - reach, p0.x() + reach, p0.y() + reach);
      bool near1 = x.hasAlignPoint && sink_->wanted(p1.x() - reach, p1.y() - reach, p1.x() + reach, p1.y() + reach);
      if (!near0 && !near1) return;
      // Level of detail: the glyph box below the pixel that text() asks for is left before the
      // text is decoded and measured (aligned and fitted texts take their height from their
      // length and are measured first).
      if (x.hAlign != 3 && x.hAlign != 5) {
        const double rot = x.rotationDeg * kDeg;
        const Vec3 ex = ot.applyVector({std::cos(rot), std::sin(rot), 0});
        const Vec3 ey = ot.applyVector({-std::sin(rot), std::cos(rot), 0});
        const double shear = std::tan(std::clamp(x.obliqueDeg, -85.0, 85.0) * kDeg);
        const double mx = (x.generation & 2) ? -1 : 1, my = (x.generation & 4) ? -1 : 1;
        const double vx = shear * mx * ex.x + my * ey.x, vy = shear * mx * ex.y + my * ey.y;
        const double devH = std::hypot(vx, vy) * x.height * (te_.capHeight() + te_.descent()) /
                            te_.capHeight() * sink_->scale();
        if (devH < 0.8 * (1 - 1e-9)) return;
      }
    }
    QString str = decodeTextCodes(x.text);
    if (str.trimmed().isEmpty()) return;
    double cap = te_.capHeight();
    double adv = te_.advance(str);
    double h = x.height;
    double wf = x.widthFactor > 0 ? x.widthFactor : 1;
    double rot = x.rotationDeg * kDeg;
    Vec3 origin = x.insert;
    double dx = 0, dy = 0;  // frame offset of the glyph origin (baseline left)
    int ha = x.hAlign, va = x.vAlign;
    if ((ha == 3 || ha == 5) && x.hasAlignPoint) {
      // Aligned / fit: the text spans insert -> align point on their direction.
      double lx = x.alignPoint.x - x.insert.x, ly = x.alignPoint.y - x.insert.y, l = std::hypot(lx, ly);
      double natural = adv * h / cap * wf;
      if (l > 0 && natural > 0) {
        rot = std::atan2(ly, lx);
        if (ha == 3)
          h *= l / natural;
        else
          wf *= l / natural;
      }
      va = 0;
    } else if (ha != 0 || va != 0) {
      if (x.hasAlignPoint) origin = x.alignPoint;
      double width = adv * h / cap * wf;
      if (ha == 1 || ha == 4) dx = -width / 2;
      if (ha == 2) dx = -width;
      if (ha == 4) dy = -h / 2;
      else if (va == 1) dy = te_.descent() * h / cap;
      else if (va == 2) dy = -h / 2;
      else if (va == 3) dy = -h;
    }
    double s = h / cap;
    double shear = std::tan(std::clamp(x.obliqueDeg, -85.0, 85.0) * kDeg);
    // Glyph -> text frame (frame y up): scale, slant, alignment offset.
    QTransform g2f(s * wf, 0, -s * shear, -s, dx, dy);
    double mx = (x.generation & 2) ? -1 : 1, my = (x.generation & 4) ? -1 : 1;
    g2f *= QTransform(mx, 0, 0, my, 0, 0);
    Transform t = toWorld * ocsToWcs(x.extrusion);
    Vec3 o = t.apply(origin);
    Vec3 ex = t.applyVector({std::cos(rot), std::sin(rot), 0});
    Vec3 ey = t.applyVector({-std::sin(rot), std::cos(rot), 0});
    QTransform g2w = g2f * frameToPlan(o, ex, ey);
    QRectF box(0, -cap, adv, cap + te_.descent());
    sink_->text(str, g2w, box, style(lv, toWorld));
  }

  // Splits a paragraph into lines no wider than `maxWidth` glyph units (0: no limit): at
  // blanks, or between wide (CJK) characters; a word longer than the width stays whole.
  std::vector<QString> wrap(const QString& para, double maxWidth) const {
    if (maxWidth <= 0 || te_.advance(para) <= maxWidth) return {para};
    // Pieces that are never split: a word with its trailing blanks, or one wide character.
    std::vector<QString> pieces;
    QString cur;
    for (QChar c : para) {
      bool wide = c.unicode() >= 0x2E80;
      if (wide) {
        if (!cur.isEmpty()) pieces.push_back(cur);
        pieces.push_back(QString(c));
        cur.clear();
      } else if (c != ' ' && !cur.isEmpty() && cur.back() == ' ') {
        pieces.push_back(cur);
        cur = QString(c);
      } else {
        cur += c;
      }
    }
    if (!cur.isEmpty()) pieces.push_back(cur);
    std::vector<QString> lines;
    QString line;
    for (const QString& piece : pieces) {
      QString next = line + piece;
      if (!line.isEmpty() && te_.advance(next.trimmed()) > maxWidth) {
        lines.push_back(line.trimmed());
        line = piece;
      } else {
        line = next;
      }
    }
    if (!line.isEmpty()) lines.push_back(line);
    return lines;
  }

  void drawMText(const MText& x, const Transform& toWorld, const Level& lv) {
    if (!te_.ok() || !(x.height > 0) || !std::isfinite(x.height)) return;
    if (sink_->scale() > 0) {
      // Level of detail: lines whose glyph box is below the pixel that text() asks for are not
      // wrapped and measured.
      // (no line's glyph height on the plan exceeds the plan columns of toWorld summed)
      const double shrink = std::hypot(toWorld.m[0][0], toWorld.m[1][0]) + std::hypot(toWorld.m[0][1], toWorld.m[1][1]) +
                            std::hypot(toWorld.m[0][2], toWorld.m[1][2]);
      const double devH = shrink * x.height * (te_.capHeight() + te_.descent()) / te_.capHeight() * sink_->scale();
      if (devH < 0.8 * (1 - 1e-9)) return;
    }
    QString plain = mtextPlainText(x.text);
    double cap = te_.capHeight();
    double s = x.height / cap;
    std::vector<QString> lines;
    for (const QString& para : plain.split('\n')) {
      for (QString& l : wrap(para, x.width > 0 ? x.width / s * 1.0001 : 0)) lines.push_back(l);
    }
    if (lines.empty()) return;
    Vec3 n = unitExtrusion(x);
    Vec3 ax;
    if (length(x.direction) > 0 && !(x.direction == Vec3{1, 0, 0} && x.rotationDeg != 0)) {
      ax = x.direction * (1.0 / length(x.direction));
    } else {
      double r = x.rotationDeg * kDeg;
      ax = ocsToWcs(x.extrusion).applyVector({std::cos(r), std::sin(r), 0});
    }
    Vec3 ay = cross(n, ax);
    Vec3 o = toWorld.apply(x.insert);
    Vec3 ex = toWorld.applyVector(ax), ey = toWorld.applyVector(ay);
    QTransform f2w = frameToPlan(o, ex, ey);
    int att = std::clamp(x.attachment, 1, 9);
    int col = (att - 1) % 3, row = (att - 1) / 3;
    double pitch = x.height * 5.0 / 3.0;
    double blockH = pitch * double(lines.size() - 1) + x.height;
    double firstBaseline = row == 0 ? -x.height : row == 1 ? -x.height + blockH / 2 : blockH - x.height;
    Style st = style(lv, toWorld);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].trimmed().isEmpty()) continue;
      double adv = te_.advance(lines[i]);
      double w = adv * s;
      double dx = col == 0 ? 0 : col == 1 ? -w / 2 : -w;
      double dy = firstBaseline - pitch * double(i);
      QTransform g2f(s, 0, 0, -s, dx, dy);
      sink_->text(lines[i], g2f * f2w, QRectF(0, -cap, adv, cap + te_.descent()), st);
    }
  }

  // ---- entities kept as tags: the few with a simple plan look
  void drawRaw(const Entity& e, const Transform& toWorld, const Level& lv, int depth) {
    const std::string& name = e.dxfName();
    bool solid = name == "SOLID" || name == "TRACE";
    bool face = name == "3DFACE";
    bool dim = name == "DIMENSION" || name == "ARC_DIMENSION" || name == "LARGE_RADIAL_DIMENSION";
    bool hatch = name == "HATCH";
    if (!solid && !face && !dim && !hatch) return;
    std::vector<Tag> tags = doc_.tags(e);
    if (hatch) {
      drawSolidHatch(tags, toWorld, lv);
      return;
    }
    if (dim) {
      // A dimension shows its picture block, in world coordinates.
      for (const Tag& tg : tags) {
        if (tg.code != 2) continue;
        const Block* b = doc_.findBlock(tg.value);
        if (b && depth < kMaxBlockDepth) walkSpace(*b, toWorld, lv, false, depth + 1);
        break;
      }
      return;
    }
    Vec3 p[4];
    bool have[4] = {false, false, false, false};
    for (const Tag& tg : tags) {
      if (tg.code >= 1000) break;
      int k = tg.code % 10, axis = tg.code / 10;
      if (k > 3 || axis < 1 || axis > 3) continue;
      double v;
      if (!parseDouble(tg.value, v)) continue;
      (axis == 1 ? p[k].x : axis == 2 ? p[k].y : p[k].z) = v;
      have[k] = true;
    }
    if (!have[0] || !have[1] || !have[2]) return;
    if (!have[3]) p[3] = p[2];
    if (solid) {
      Transform t = toWorld * ocsToWcs(e.extrusion);
      QPolygonF poly;
      poly << plan(t, p[0]) << plan(t, p[1]) << plan(t, p[3]) << plan(t, p[2]);
      QPainterPath path;
      path.setFillRule(Qt::WindingFill);
      path.addPolygon(poly);
      path.closeSubpath();
      Style s = style(lv, t);
      sink_->fill(path, s);
      sink_->polyline(poly, true, s);
    } else {
      stroke({p[0], p[1], p[2], p[3]}, toWorld, true, style(lv, toWorld));
    }
  }

  // Reads the tags of a record in order, taking a tag only when its code is the one expected.
  class TagCursor {
   public:
    TagCursor(const std::vector<Tag>& t, size_t at) : t_(t), i_(at) {}
    bool next(int code) const { return i_ < t_.size() && t_[i_].code == code; }
    bool num(int code, double& v) {
      if (!next(code) || !parseDouble(t_[i_].value, v)) return false;
      ++i_;
      return true;
    }
    bool count(int code, long& n) {
      double v;
      if (!num(code, v) || v < 0 || v > 1e7) return false;
      n = static_cast<long>(v);
      return true;
    }
    void skip(int code) {
      while (next(code)) ++i_;
    }

   private:
    const std::vector<Tag>& t_;
    size_t i_;
  };

  // HATCH with a solid fill: its boundary paths (polylines with bulges, line / arc / ellipse
  // edges; splines by their control points) filled even-odd, as islands show. Pattern
  // hatches are not drawn.
  void drawSolidHatch(const std::vector<Tag>& tags, const Transform& toWorld, const Level& lv) {
    size_t start = 0;
    for (; start < tags.size(); ++start)
      if (tags[start].code == 100 && tags[start].value == "AcDbHatch") break;
    if (start == tags.size()) return;
    Vec3 extr{0, 0, 1};
    double elevation = 0, solidFlag = 0;
    size_t pathsAt = 0;
    for (size_t i = start; i < tags.size(); ++i) {
      const Tag& tg = tags[i];
      double v = 0;
      if (tg.code == 91) {
        pathsAt = i;
        break;
      }
      if (!parseDouble(tg.value, v)) continue;
      if (tg.code == 30) elevation = v;
      if (tg.code == 210) extr.x = v;
      if (tg.code == 220) extr.y = v;
      if (tg.code == 230) extr.z = v;
      if (tg.code == 70) solidFlag = v;
    }
    if (!pathsAt || solidFlag != 1) return;
    Transform t = toWorld * ocsToWcs(extr);
    LazyTolerance tol(*this, t);
    TagCursor c(tags, pathsAt);
    long paths = 0;
    if (!c.count(91, paths)) return;
    QPainterPath fill;
    fill.setFillRule(Qt::OddEvenFill);
    auto addLoop = [&](const std::vector<Vec3>& pts) {
      if (pts.size() < 3) return;
      QPolygonF poly;
      for (const Vec3& p : pts) poly.push_back(plan(t, p));
      fill.addPolygon(poly);
      fill.closeSubpath();
    };
    for (long p = 0; p < paths; ++p) {
      double flags;
      if (!c.num(92, flags)) return;
      std::vector<Vec3> pts;
      if (static_cast<long>(flags) & 2) {
        double hasBulge = 0, closed = 0;
        long n = 0;
        if (!c.num(72, hasBulge) || !c.num(73, closed) || !c.count(93, n)) return;
        std::vector<Vertex2> v;
        for (long k = 0; k < n; ++k) {
          Vertex2 x{0, 0, 0, 0, 0};
          if (!c.num(10, x.x) || !c.num(20, x.y)) return;
          if (hasBulge) c.num(42, x.bulge);
          v.push_back(x);
        }
        for (size_t k = 0; k < v.size(); ++k) {
          const Vertex2& a = v[k];
          const Vertex2& b = v[(k + 1) % v.size()];
          pts.push_back({a.x, a.y, elevation});
          BulgeArc arc;
          if (bulgeArc(a.x, a.y, b.x, b.y, a.bulge, arc)) {
            arcPoints(pts, arc.cx, arc.cy, arc.r, arc.a0, arc.sweep, elevation, tol(), true);
            pts.pop_back();
          }
        }
      } else {
        long edges = 0;
        if (!c.count(93, edges)) return;
        for (long k = 0; k < edges; ++k) {
          double type;
          if (!c.num(72, type)) return;
          int et = static_cast<int>(type);
          if (et == 1) {
            double x0, y0, x1, y1;
            if (!c.num(10, x0) || !c.num(20, y0) || !c.num(11, x1) || !c.num(21, y1)) return;
            pts.push_back({x0, y0, elevation});
            pts.push_back({x1, y1, elevation});
          } else if (et == 2 || et == 3) {
            double cx, cy, mx = 0, my = 0, r, a0, a1, ccw = 1;
            if (!c.num(10, cx) || !c.num(20, cy)) return;
            if (et == 3 && (!c.num(11, mx) || !c.num(21, my))) return;
            if (!c.num(40, r) || !c.num(50, a0) || !c.num(51, a1)) return;
            c.num(73, ccw);
            double sweep = std::fmod(a1 - a0, 360.0);
            if (sweep <= 0) sweep += 360;
            // Clockwise edges keep their angles counter-clockwise in a mirrored system.
            double from = a0 * kDeg, by = sweep * kDeg;
            if (!ccw) {
              from = -from;
              by = -by;
            }
            if (et == 2) {
              arcPoints(pts, cx, cy, r, from, by, elevation, tol(), false);
            } else {
              std::vector<Vec3> unit;
              double major = std::hypot(mx, my);
              arcPoints(unit, 0, 0, 1, from, by, 0, major > 0 ? tol() / major : 0, false);
              for (const Vec3& u : unit)
                pts.push_back({cx + mx * u.x - my * r * u.y, cy + my * u.x + mx * r * u.y, elevation});
            }
          } else if (et == 4) {
            double degree, rational, periodic;
            long knots = 0, controls = 0;
            if (!c.num(94, degree) || !c.num(73, rational) || !c.num(74, periodic) || !c.count(95, knots) ||
                !c.count(96, controls))
              return;
            double v;
            for (long q = 0; q < knots; ++q)
              if (!c.num(40, v)) return;
            for (long q = 0; q < controls; ++q) {
              double x, y;
              if (!c.num(10, x) || !c.num(20, y)) return;
              c.num(42, v);
              pts.push_back({x, y, elevation});
            }
            long fit = 0;
            if (c.next(97) && c.count(97, fit)) {
              for (long q = 0; q < fit; ++q) {
                double x, y;
                if (!c.num(11, x) || !c.num(21, y)) return;
              }
            }
            double x;
            if (c.num(12, x)) c.num(22, x);
            if (c.num(13, x)) c.num(23, x);
          } else {
            return;
          }
        }
      }
      long sources = 0;
      if (c.next(97) && !c.count(97, sources)) return;
      c.skip(330);
      addLoop(pts);
    }
    if (!fill.isEmpty()) sink_->fill(fill, style(lv, t));
  }

  const Document& doc_;
  const RenderOptions& o_;
  Sink* sink_;
  const TextEngine& te_;
  double ltscale_ = 1;
  std::unordered_map<std::string, LayerInfo> layers_;
  std::unordered_map<std::string, const Linetype*> ltypes_;
  std::unordered_map<const Block*, Box3> blockBoxes_;
  // Room the points of a curve and of a stroke are worked out in, kept from entity to entity.
  std::vector<Vec3> arcPoints_;
  QPolygonF strokePoints_;
};

}  // namespace

// A frame of the view drawn by several threads (RenderOptions::threads): the geometry its band
// lacks recorded in as many pieces, then the picture drawn in as many horizontal parts, each
// part everything that reaches into it, in drawing order, so that every pixel is drawn as
// one thread would draw it. False, having drawn nothing, when the frame is not one to share:
// not the view's (index, kept geometry, zoom bands), or not onto a 32-bit picture of its own
// that the painter maps one to one.
namespace {

// Runs job(0) ... job(n - 1) at once on the application's thread pool and waits for them.
// The painter shares out a large image operation over that pool unless it runs on one of its
// threads, which each part of a frame then does: a part is already one thread's share, and a
// hand-over between threads costs more here than a text's picture is worth. On a thread of the
// pool itself the jobs run one after the other.
template <class Job>
void runTogether(int n, const Job& job) {
  QThreadPool* pool = QThreadPool::globalInstance();
  if (pool->contains(QThread::currentThread())) {
    for (int k = 0; k < n; ++k) job(k);
    return;
  }
  std::latch done(n);
  for (int k = 0; k < n; ++k)
    pool->start([&job, &done, k] {
      job(k);
      done.count_down();
    });
  done.wait();
}

bool renderInParts(const Document& doc, QPainter& painter, const ViewTransform& view, const RenderOptions& options) {
  if (options.threads < 2 || !options.index || !options.cache || !options.zoomBands || options.space ||
      options.paperSpace)
    return false;
  QPaintDevice* device = painter.device();
  if (!device || device->devType() != QInternal::Image) return false;
  auto* image = static_cast<QImage*>(device);
  if (image->depth() != 32 || !image->isDetached() || image->devicePixelRatio() != 1 || painter.hasClipping() ||
      !painter.deviceTransform().isIdentity() || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
      painter.opacity() != 1.0 || QSizeF(image->size()) != view.deviceSize())
    return false;
  const int parts = std::min({options.threads, 8, image->height() / 16});
  if (parts < 2) return false;

  RenderCache::Impl& cache = options.cache->impl();
  TextEngine te(options.fontFamily, options.cache);
  if (!te.ok()) return false;
  PainterSink whole(painter, view, options, te);
  Drawer drawer(doc, options, whole, te);
  QRectF area;
  if (!drawer.indexed(area)) return false;
  Drawer::IndexedFrame f = drawer.prepare(area);

  // The band's missing geometry in pieces: the first into the frame's stores, the others into
  // stores of their own, appended after.
  const size_t missing = f.missing.size();
  if (missing) {
    const int pieces = static_cast<int>(std::min<size_t>(static_cast<size_t>(parts), (missing + 255) / 256));
    auto& own = cache.pieces;
    auto from = [&](int k) { return missing * static_cast<size_t>(k) / static_cast<size_t>(pieces); };
    for (int k = 1; k < pieces; ++k) {
      own[static_cast<size_t>(k)].first.reset(cache.band().store.stamp);
      own[static_cast<size_t>(k)].second.reset(cache.everyBand.stamp);
    }
    runTogether(pieces, [&](int k) {
      TextEngine fonts(options.fontFamily, options.cache);
      fonts.setShared(true);
      Drawer recorder(doc, options, whole, fonts);
      if (k == 0)
        recorder.record(f, 0, from(1), cache.band().store, cache.everyBand);
      else
        recorder.record(f, from(k), from(k + 1), own[static_cast<size_t>(k)].first, own[static_cast<size_t>(k)].second);
    });
    for (int k = 1; k < pieces; ++k) {
      Drawer::merge(f, from(k), from(k + 1), own[static_cast<size_t>(k)].first, own[static_cast<size_t>(k)].second);
      own[static_cast<size_t>(k)].first.reset(0);
      own[static_cast<size_t>(k)].second.reset(0);
    }
  }

  // The parts of the picture, each a picture of its own over the same pixels.
  uchar* const bits = image->bits();
  const qsizetype stride = image->bytesPerLine();
  const int width = image->width(), height = image->height();
  runTogether(parts, [&](int k) {
    const int y0 = height * k / parts, y1 = height * (k + 1) / parts;
    QImage mine(bits + y0 * stride, width, y1 - y0, stride, image->format());
    QPainter p(&mine);
    p.setTransform(QTransform::fromTranslate(0, -y0));
    p.setRenderHint(QPainter::Antialiasing, options.antialias);
    p.setRenderHint(QPainter::TextAntialiasing, options.antialias);
    TextEngine fonts(options.fontFamily, options.cache);
    fonts.setShared(true);
    PainterSink sink(p, view, options, fonts, QRect(0, y0, width, y1 - y0), true, &cache.rooms[static_cast<size_t>(k)]);
    Drawer(doc, options, sink, fonts).paint(f);
    sink.flush();
  });
  return true;
}

}  // namespace

// ------------------------------------------------------------------------------------------
Renderer::Renderer(const Document& doc) : doc_(doc) {}

QColor Renderer::backgroundColor(const RenderOptions& o) {
  return o.dark() ? QColor(33, 40, 48) : QColor(255, 255, 255);
}

QColor Renderer::defaultHighlightColor(const RenderOptions& o) {
  return o.dark() ? QColor(80, 170, 255) : QColor(0, 110, 230);
}

void Renderer::render(QPainter& painter, const ViewTransform& view, const RenderOptions& options) const {
  painter.save();
  if (options.fillBackground)
    painter.fillRect(QRectF(QPointF(0, 0), view.deviceSize()), backgroundColor(options));
  painter.setRenderHint(QPainter::Antialiasing, options.antialias);
  painter.setRenderHint(QPainter::TextAntialiasing, options.antialias);
  if (!renderInParts(doc_, painter, view, options)) {
    TextEngine te(options.fontFamily, options.cache);
    PainterSink sink(painter, view, options, te, {}, false, options.cache ? &options.cache->impl().rooms[0] : nullptr);
    Drawer(doc_, options, sink, te).run();
    sink.flush();
  }
  painter.restore();
}

QRectF Renderer::extents(const RenderOptions& options) const {
  TextEngine te(options.fontFamily);
  ExtentsSink sink;
  Drawer(doc_, options, sink, te).run();
  return sink.rect();
}

}  // namespace shado::host
