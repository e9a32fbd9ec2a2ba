/*
 * Gathers sheet options from the dialog or from a preset, picks an output path, and runs the sheet
 * command with a progress dialog made on first use. ExportSheet returns false for a building that
 * is not current, a cancelled dialog or file chooser, a false run, or a thrown exception, which is
 * shown in a warning.
 */
#include "app/gui/SheetDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <memory>
#include <QCoreApplication>
#include <filesystem>

#include "app/command/SheetCommand.h"
#include "app/gui/ShadoApp.h"

namespace shado::gui {

namespace {

// The sheet's progress in a progress dialog; its cancel button stops the run. The dialog is made
// when the work starts, not before: while the site is being picked in the drawing window, a modal
// dialog over it would take the picks away.
class DialogProgress : public TProgress {
 public:
  explicit DialogProgress(QWidget* parent) : parent_(parent) {}
  // Every progress call goes through dialog(), so the first one creates it.
  void SetMaximum(int maximum) override {
    dialog().setMaximum(maximum);
    dialog().setValue(0);
  }
  void SetPosition(int position) override { dialog().setValue(position); }
  void Advance() override { dialog().setValue(dialog().value() + 1); }
  void ProcessMessages() override { QCoreApplication::processEvents(); }
  // Before any progress call no dialog exists, so nothing can be cancelled yet.
  bool IsCancelled() const override { return dialog_ && dialog_->wasCanceled(); }

 private:
  QProgressDialog& dialog() {
    if (!dialog_) {
      dialog_ = std::make_unique<QProgressDialog>(QStringLiteral("申請図を作成しています..."), QStringLiteral("中止"), 0, 0,
                                                  parent_);
      dialog_->setWindowTitle(QStringLiteral("申請図PDF出力"));
      // Blocks only the parent window; with 300 ms as the minimum duration, a short run never
      // shows the dialog.
      dialog_->setWindowModality(Qt::WindowModal);
      dialog_->setMinimumDuration(300);
    }
    return *dialog_;
  }

  QWidget* parent_;
  std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace

SheetDialog::SheetDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("申請図PDF出力"));
  auto* layout = new QFormLayout(this);
  title_ = new QLineEdit(this);
  paper_ = new QComboBox(this);
  paper_->addItems({QStringLiteral("A3"), QStringLiteral("A2"), QStringLiteral("A1")});
  scale_ = new QComboBox(this);
  // "自動" stores 0 as its data and each fixed scale stores n, which options() reads back.
  scale_->addItem(QStringLiteral("自動"), 0);
  for (int n : sheet::kSheetScales) scale_->addItem(QStringLiteral("1:%1").arg(n), n);
  layout->addRow(QStringLiteral("件名"), title_);
  layout->addRow(QStringLiteral("用紙 (横)"), paper_);
  layout->addRow(QStringLiteral("縮尺"), scale_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addRow(buttons);
}

sheet::TSheetOptions SheetDialog::options() const {
  sheet::TSheetOptions o;
  o.title = title_->text().toStdString();
  sheet::PaperFromText(paper_->currentText().toStdString(), o.paper);
  o.scale = scale_->currentData().toInt();
  return o;
}

bool ExportSheet(ShadoApp& app, QWidget* parent, const QString& path, const sheet::TSheetOptions* preset) {
  // Nothing is asked or written unless the commands report a current building.
  if (!app.commands().BuildingIsCurrent()) return false;
  sheet::TSheetOptions options;
  if (preset) {
    options = *preset;
  } else {
    SheetDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    options = dialog.options();
  }
  const std::string source = app.host().document().sourcePath();
  // Only the bare file name is kept; an unsaved drawing gives an empty name.
  options.drawingName = std::filesystem::path(source).filename().string();
  QString file = path;
  if (file.isEmpty()) {
    // /w/plan.dwg suggests /w/plan_申請図.pdf; an unsaved drawing suggests a bare 申請図.pdf.
    const QString suggested = source.empty() ? QStringLiteral("申請図.pdf")
                                             : QFileInfo(QString::fromStdString(source)).dir().filePath(
                                                   QFileInfo(QString::fromStdString(source)).completeBaseName() +
                                                   QStringLiteral("_申請図.pdf"));
    file = QFileDialog::getSaveFileName(parent, QStringLiteral("申請図PDF出力"), suggested, QStringLiteral("PDF (*.pdf)"));
    if (file.isEmpty()) return false;
  }
  command::TSheetCommand command(app.form(), app.platform(), app.commands().Cad(), app.commands().Building());
  command::TSheetCommand::TRequest request;
  request.path = file;
  request.options = options;
  request.drawing = &app.host().document();
  try {
    // The progress object lives only inside the try block, so its dialog goes with it when the run
    // ends or throws.
    DialogProgress progress(parent);
    // A false result from Run is passed on without a message here.
    if (!command.Run(request, &progress)) return false;
  } catch (const std::exception& e) {
    QMessageBox::warning(parent, QStringLiteral("申請図PDF出力"), QString::fromUtf8(e.what()));
    return false;
  }
  return true;
}

}  // namespace shado::gui
