/*
 * Shows and edits the properties shared by the drawing view's selection. refresh puts each
 * property of the selected entities into a set, shows the single value or the varies marker, and
 * records what each field showed. apply compares each field with that record, so only fields the
 * user altered are written, all in one undo group, and then refresh reloads the fields. The panel
 * follows the view's selectionChanged signal.
 */
#include "app/gui/PropertiesPanel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <set>

#include "host/core/Document.h"
#include "host/core/EntityDefs.h"

namespace shado::gui {

namespace {

// Shown when the selected entities hold more than one distinct value; left as it is, it equals the
// recorded text and so counts as unchanged in apply.
const QString kVaries = QStringLiteral("*多様*");

// The two special colours get the names that apply parses back.
QString colorText(int c) {
  if (c == host::kColorByLayer) return QStringLiteral("BYLAYER");
  if (c == host::kColorByBlock) return QStringLiteral("BYBLOCK");
  return QString::number(c);
}

// Twelve significant digits in 'g' form, so 2.5 shows as "2.5"; the text must match the recorded
// text exactly to count as unchanged.
QString number(double v) { return QString::number(v, 'g', 12); }

}  // namespace

PropertiesPanel::PropertiesPanel(host::Host& host, host::DrawingView& view, QWidget* parent)
    : QWidget(parent), host_(host), view_(view) {
  setObjectName(QStringLiteral("PropertiesPanel"));
  auto* form = new QFormLayout(this);
  count_ = new QLabel(this);
  type_ = new QLabel(this);
  layer_ = new QComboBox(this);
  layer_->setObjectName(QStringLiteral("PropLayer"));
  color_ = new QLineEdit(this);
  color_->setObjectName(QStringLiteral("PropColor"));
  elevation_ = new QLineEdit(this);
  elevation_->setObjectName(QStringLiteral("PropElevation"));
  thickness_ = new QLineEdit(this);
  thickness_->setObjectName(QStringLiteral("PropThickness"));
  apply_ = new QPushButton(QStringLiteral("適用"), this);
  apply_->setObjectName(QStringLiteral("PropApply"));
  form->addRow(QStringLiteral("選択"), count_);
  form->addRow(QStringLiteral("種類"), type_);
  form->addRow(QStringLiteral("画層"), layer_);
  form->addRow(QStringLiteral("色"), color_);
  form->addRow(QStringLiteral("高度"), elevation_);
  form->addRow(QStringLiteral("厚さ"), thickness_);
  form->addRow(apply_);
  connect(apply_, &QPushButton::clicked, this, &PropertiesPanel::apply);
  for (auto* e : {color_, elevation_, thickness_}) connect(e, &QLineEdit::returnPressed, this, &PropertiesPanel::apply);
  connect(&view_, &host::DrawingView::selectionChanged, this, &PropertiesPanel::refresh);
  refresh();
}

void PropertiesPanel::refresh() {
  const host::Document& doc = host_.document();
  std::vector<const host::Entity*> chosen;
  for (auto id : view_.selection())
    if (const host::Entity* e = doc.findById(id)) chosen.push_back(e);
  std::set<QString> types, layers, colors, elevations, thicknesses;
  for (const host::Entity* e : chosen) {
    const auto& def = host::entityDef(e->type());
    types.insert(QString::fromStdString(e->dxfName()));
    layers.insert(QString::fromStdString(e->layer));
    colors.insert(colorText(e->color));
    // Types without an elevation getter add "-", so mixing them with types that have one shows the
    // varies marker.
    elevations.insert(def.elevation ? number(def.elevation(*e)) : QStringLiteral("-"));
    thicknesses.insert(number(e->thickness));
  }
  // An empty set gives empty text (nothing selected), one value gives that value, and more give
  // kVaries; layers {"0","WALL"} show "*多様*".
  auto one = [](const std::set<QString>& s) { return s.empty() ? QString() : s.size() == 1 ? *s.begin() : kVaries; };
  count_->setText(chosen.empty() ? QStringLiteral("なし") : QString::number(chosen.size()) + QStringLiteral(" 個"));
  type_->setText(one(types));
  layer_->clear();
  for (const host::Layer* l : doc.layers()) layer_->addItem(QString::fromStdString(l->name));
  shownLayer_ = one(layers);
  // The combo lists only real layers, so the marker or the empty text is inserted at the top for
  // it to show; leaving that item chosen means no layer change.
  if (shownLayer_ == kVaries || shownLayer_.isEmpty()) layer_->insertItem(0, shownLayer_);
  layer_->setCurrentText(shownLayer_);
  color_->setText(shownColor_ = one(colors));
  elevation_->setText(shownElevation_ = one(elevations));
  thickness_->setText(shownThickness_ = one(thicknesses));
  for (QWidget* w : std::initializer_list<QWidget*>{layer_, color_, elevation_, thickness_, apply_})
    w->setEnabled(!chosen.empty());
}

void PropertiesPanel::apply() {
  host::Document& doc = host_.document();
  std::vector<const host::Entity*> chosen;
  for (auto id : view_.selection())
    if (const host::Entity* e = doc.findById(id)) chosen.push_back(e);
  // The selection is read again here; when no entity is found, nothing is written and refresh is
  // not called.
  if (chosen.empty()) return;
  const QString layer = layer_->currentText();
  // Only a choice that differs from what was shown is looked up; a null result leaves layers
  // alone.
  const host::Layer* newLayer = layer != shownLayer_ ? doc.findLayer(layer.toStdString()) : nullptr;
  std::optional<int> color;
  // Accepts BYLAYER or BYBLOCK in any case with spaces trimmed, or an integer from 1 to 255; "300"
  // or "red" leave colours untouched with no message.
  if (color_->text() != shownColor_) {
    const QString t = color_->text().trimmed().toUpper();
    bool ok = false;
    const int v = t.toInt(&ok);
    if (t == QStringLiteral("BYLAYER")) color = host::kColorByLayer;
    else if (t == QStringLiteral("BYBLOCK")) color = host::kColorByBlock;
    else if (ok && v >= 1 && v <= 255) color = v;
  }
  // Unchanged or unparsable text gives nullopt: " 3.5 " sets 3.5, while "abc" changes nothing.
  auto real = [](QLineEdit* e, const QString& shown) -> std::optional<double> {
    if (e->text() == shown) return std::nullopt;
    bool ok = false;
    const double v = e->text().trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
  };
  const auto elevation = real(elevation_, shownElevation_);
  const auto thickness = real(thickness_, shownThickness_);
  {
    // Every change made while the group lives forms one undo step; the braces end the group before
    // refresh.
    host::Document::UndoGroup group(doc);
    for (const host::Entity* e : chosen) {
      const auto& def = host::entityDef(e->type());
      // Entities that would gain nothing are skipped, so an elevation edit alone passes over types
      // without setElevation.
      if (!newLayer && !color && !(elevation && def.setElevation) && !(thickness && def.thickness)) continue;
      doc.modifyEntity(*e, [&](host::Entity& x) {
        if (newLayer) x.layer = newLayer->name;
        if (color) x.color = *color;
        if (elevation && def.setElevation) def.setElevation(x, *elevation);
        if (thickness && def.thickness) x.thickness = *thickness;
      });
    }
  }
  refresh();
}

}  // namespace shado::gui
