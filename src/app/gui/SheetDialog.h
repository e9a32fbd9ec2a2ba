// ファイル > 申請図PDF出力...: the dialog of the application sheet (title, paper, scale) and the run that
// writes it from the current building, site and settings, with a progress dialog.
#pragma once

#include <QDialog>
#include <QString>

#include "app/sheet/Sheet.h"

class QComboBox;
class QLineEdit;

namespace shado::gui {

class ShadoApp;

class SheetDialog : public QDialog {
 public:
  explicit SheetDialog(QWidget* parent = nullptr);
  // The choices as the sheet takes them (scale 0: the first that fits).
  sheet::TSheetOptions options() const;
  QLineEdit* titleEdit() const { return title_; }
  QComboBox* paperBox() const { return paper_; }
  QComboBox* scaleBox() const { return scale_; }

 private:
  QLineEdit* title_;
  QComboBox* paper_;
  QComboBox* scale_;
};

// Asks for the choices and the file, selects the site in the drawing window (as 規制判定 does) and
// writes the sheet. `path` given: no file dialog (tests). Returns true when the file was written.
bool ExportSheet(ShadoApp& app, QWidget* parent, const QString& path = {}, const sheet::TSheetOptions* preset = nullptr);

}  // namespace shado::gui
