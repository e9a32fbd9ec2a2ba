// The drawing view: the open drawing shown through the renderer, with pan (middle drag or Shift+drag),
// zoom at the cursor (wheel) and zoom to extents; repainted whenever the drawing changes.
//
// It is also the host's interactive input source. A prompt of the host (a point, an angle, an entity, a
// selection) is answered here: Ask shows the prompt and waits in a nested event loop until the user
//  - clicks a point (taken by the object snaps of OSMODE within a few pixels, marked while the cursor
//    moves; F3 suspends them, F8 turns ORTHO on and off) or types "x,y[,z]" / an angle,
//  - clicks an entity,
//  - picks entities and drags or clicks window rectangles (left to right: entities wholly inside;
//    right to left: entities inside or crossing), ended by Enter, Space or a right click,
// or cancels with Escape (closing the window cancels too). Typed input comes from the command line
// pane through typed(), endInput() and cancelInput().
#pragma once

#include <QEventLoop>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/automation/Host.h"
#include "host/automation/InputSource.h"
#include "host/render/EntityIndex.h"
#include "host/render/Renderer.h"
#include "host/core/Snap.h"
#include "host/render/ViewTransform.h"

namespace shado::host {

class DrawingView : public QWidget, public InputSource {
  Q_OBJECT
 public:
  explicit DrawingView(Host& host, QWidget* parent = nullptr);
  ~DrawingView() override;

  Host& host() { return host_; }
  // Follows the host's drawing after it opened another one, and shows all of it.
  void attachDocument();
  void zoomExtents();
  const ViewTransform& view() const { return view_; }
  QPointF toDevice(double x, double y) const { return view_.toDevice({x, y}); }
  QPointF toWorld(QPointF device) const { return view_.toWorld(device); }

  // ---- the input source
  InputAnswer Ask(const InputRequest& request) override;
  void Interrupt() override;
  bool isAsking() const { return asking_; }
  const InputRequest& request() const { return request_; }
  // Text typed at the prompt and ended (Enter or Space): a point, an angle, or a word.
  void typed(const std::string& text);
  // Enter (or Space, or a right click) without text: ends a selection, or answers Enter.
  void endInput();
  // Escape.
  void cancelInput();
  // Entities clicked while no prompt waits (Shift+click takes one out, Escape or an empty spot
  // clears them): what the properties panel shows.
  const std::vector<std::uint64_t>& selection() const { return selection_; }
  void clearSelection();
  // Entities picked so far by the running selection (object ids).
  const std::vector<std::uint64_t>& picked() const { return picked_; }

  // The object snap of OSMODE nearest to the device point within `pixels`, if any.
  std::optional<SnapPoint> snapAt(QPointF device, double pixels = 8) const;
  std::optional<Vec3> snapPoint(QPointF device, double pixels = 8) const;
  // The point a click there gives: snapped, else orthogonal to the base point under ORTHO.
  Vec3 pointAt(QPointF device) const;
  // F3 / F8: a bit of a system variable flipped.
  void toggleVariable(const char* name, int bit);

  // The blip marks shown now (world points).
  const std::vector<Vec3>& blips() const { return blips_; }

  // Pixels around the cursor that a pick covers.
  static constexpr double kPickPixels = 5;

  // The index of the drawing's model space that painting, picks and snaps look through (kept
  // current through edits and undo).
  const EntityIndex& index() const { return *index_; }

 signals:
  // The prompt shown while asking ("" when no prompt waits).
  void promptChanged(const QString& prompt);
  void cursorMoved(double x, double y);
  // OSMODE or ORTHOMODE changed through F3 / F8.
  void aidsChanged();
  void selectionChanged();
  // A prompt ended with this text for the history ("" for a click).
  void inputEnded(const QString& echo);
  // Text typed while the view has the focus: it belongs in the command line.
  void textTyped(const QString& text);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  void finish(InputAnswer answer, const QString& echo = {});
  void clickAt(QPointF device, Qt::KeyboardModifiers mods);
  void rectangle(QPointF a, QPointF b);
  void addPicked(const std::vector<const Entity*>& entities, bool remove);
  const Entity* entityAt(QPointF device) const;
  // The model-space entities whose box meets a world rectangle, in drawing order.
  std::vector<const Entity*> candidates(const Document& doc, const QRectF& world) const;
  Vec3 worldPoint(QPointF device) const;
  void listen();
  void zoomTo(const ViewEvent& e);
  void pickIdle(const Entity* e, bool remove);

  Host& host_;
  ViewTransform view_;
  bool fitted_ = false;
  Document* doc_ = nullptr;
  int docListener_ = 0;
  std::unique_ptr<EntityIndex> index_;
  RenderCache cache_;  // text layouts and entity geometry kept between frames
  // The drawing as last painted, and what it was painted for.
  QImage picture_;
  std::uint64_t generation_ = 0;  // counts the changes of the drawing and of what the host shows
  std::uint64_t pictureGeneration_ = ~std::uint64_t{0};
  std::vector<std::uint64_t> pictureLit_;
  ViewTransform pictureView_;
  int viewListener_ = 0;
  std::set<std::uint64_t> hostHighlighted_;

  // panning
  bool panning_ = false;
  QPointF panLast_;
  // prompt
  bool asking_ = false;
  InputRequest request_;
  std::optional<InputAnswer> answer_;
  QPointer<QEventLoop> loop_;
  std::vector<std::uint64_t> picked_;
  // Marks of the points picked while BLIPMODE is on, until the next regeneration (world).
  std::vector<Vec3> blips_;
  std::optional<QPointF> corner_;      // first corner of a rectangle (device)
  bool dragging_ = false;              // the rectangle follows a held button
  QPointF cursor_;
  std::vector<ViewTransform> previous_;  // ZOOM P
  std::vector<std::uint64_t> selection_;
};

}  // namespace shado::host
