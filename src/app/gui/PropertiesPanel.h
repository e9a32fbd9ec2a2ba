// The properties of the objects selected in the drawing view: type, layer, colour, elevation and
// thickness, shown together ("*多様*" where they differ) and changed together as one undo step.
#pragma once

#include <QWidget>

#include "host/automation/Host.h"
#include "host/view/DrawingView.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shado::gui {

class PropertiesPanel : public QWidget {
  Q_OBJECT
 public:
  PropertiesPanel(host::Host& host, host::DrawingView& view, QWidget* parent = nullptr);

  // Reads the view's selection again.
  void refresh();
  // Applies what was changed in the fields to every selected object: one undo step.
  void apply();

 private:
  host::Host& host_;
  host::DrawingView& view_;
  QLabel* count_;
  QLabel* type_;
  QComboBox* layer_;
  QLineEdit* color_;
  QLineEdit* elevation_;
  QLineEdit* thickness_;
  QPushButton* apply_;
  // What the fields showed, to tell a change from a field left alone.
  QString shownLayer_, shownColor_, shownElevation_, shownThickness_;
};

}  // namespace shado::gui
