/*
 * Builds a Qt tool window out of the control records of a TForm1 and keeps records and widgets in
 * step in both directions. At construction, VisitKind sends each record to its make overload, and
 * the result is kept by name in widgets_; edits with a caption or unit also get a row in rows_,
 * and popup menus go to menus_. layoutPages then arranges everything on the tab pages. A user
 * action first writes the new value into the record, then goes through run: the form's own
 * reaction and the registered command both run inside the registry's guard. Changes made by the
 * form come back through ControlChanged, refresh and the update overloads, and updating_ makes the
 * signal handlers ignore those programmatic changes.
 */
#include "app/gui/ToolWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <type_traits>
#include <utility>
#include <functional>

#include "app/form/KeyFilters.h"
#include "app/gui/PreviewImage.h"

namespace shado::gui {

using namespace shado::form;

namespace {

// Rows of a grid dragged into another order: pressed on one row, released on
// another. Qt's own drag and drop of table items would move single cells.
class RowDrag : public QObject {
 public:
  // Parented to the table, so it is deleted together with the table; it is installed as an event
  // filter on the table's viewport, whose coordinates rowAt expects.
  RowDrag(QTableWidget* table, std::function<void(int, int)> moved)
      : QObject(table), table_(table), moved_(std::move(moved)) {}

 protected:
  // Remembers the row under a left press and, on the left release, reports (from, to) in table
  // rows when both are real rows and differ. For example, press on row 2 and release on row 5
  // gives moved(2, 5). Releasing below the last row gives rowAt -1, so nothing moves. It always
  // returns false, so the table still gets the clicks for its own selection.
  bool eventFilter(QObject*, QEvent* event) override {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const int row = table_->rowAt(mouse->position().toPoint().y());
    if (type == QEvent::MouseButtonPress) {
      from_ = row;
    } else {
      // Resetting from_ to -1 means a later release without a new press in this table reports
      // nothing.
      const int from = std::exchange(from_, -1);
      if (from >= 0 && row >= 0 && row != from) moved_(from, row);
    }
    return false;
  }

 private:
  QTableWidget* table_;
  std::function<void(int, int)> moved_;
  // -1 means no left press is pending.
  int from_ = -1;
};

// fromStdString reads the bytes as UTF-8, so every text in the form's records is expected in that
// encoding.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The two arrows of an up-down control. Horizontal arrows for a turn, vertical ones otherwise.
class UpDownWidget : public QWidget {
 public:
  // Holding a button down repeats its clicked signal, and each repeat is a separate step through
  // run.
  UpDownWidget(bool horizontal, QWidget* parent) : QWidget(parent) {
    auto* lay = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    prev = new QToolButton(this);
    next = new QToolButton(this);
    prev->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
    next->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
    for (auto* b : {prev, next}) {
      b->setAutoRepeat(true);
      // Vertical arrows are half height so the pair together is as tall as one horizontal arrow.
      b->setFixedSize(horizontal ? QSize(16, 20) : QSize(16, 10));
    }
    if (horizontal) {
      lay->addWidget(prev);
      lay->addWidget(next);
    } else {
      // In the vertical control the up arrow (next) sits above the down arrow (prev).
      lay->addWidget(next);
      lay->addWidget(prev);
    }
  }
  QToolButton* prev;
  QToolButton* next;
};

// The check-list of durations: check boxes filled column by column.
class CheckListWidget : public QFrame {
 public:
  // Items fill the grid column by column: rows = ceil(items / columns), and item i goes to row i %
  // rows, column i / rows. For example, 7 items in 2 columns give rows 4, so item 5 lands at row
  // 1, column 1. Columns below 1 count as 1, and an empty list adds no boxes, so the modulo by a
  // zero row count is never reached.
  CheckListWidget(const TCheckListBox& list, QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The frame is painted with the Base colour, the background of list and edit fields, so it
    // looks like a list box and not a plain panel.
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    setPalette(pal);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(3, 2, 3, 2);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(0);
    const int columns = std::max(1, list.Columns);
    const int rows = (static_cast<int>(list.Items.size()) + columns - 1) / columns;
    for (std::size_t i = 0; i < list.Items.size(); ++i) {
      auto* box = new QCheckBox(Q(list.Items[i]), this);
      box->setFixedHeight(16);
      // Each box is named after the list and its index, e.g. "CheckListBox1_3", so it can be found
      // by object name.
      box->setObjectName(Q(list.Name) + "_" + QString::number(i));
      grid->addWidget(box, static_cast<int>(i) % rows, static_cast<int>(i) / rows);
      boxes.push_back(box);
    }
  }
  std::vector<QCheckBox*> boxes;
};

// Each radio button's id in the QButtonGroup is its item index, so idClicked hands the record's
// ItemIndex straight to the click handler.
class RadioGroupWidget : public QGroupBox {
 public:
  // `rows` 0: all items side by side; otherwise filled column by column, `rows` to a column.
  RadioGroupWidget(const TRadioGroup& group, int rows, QWidget* parent) : QGroupBox(Q(group.Caption), parent) {
    auto* lay = new QGridLayout(this);
    // Without a caption the group has no title space, so a small top margin keeps the buttons off
    // the frame.
    lay->setContentsMargins(4, group.Caption.empty() ? 2 : 0, 4, 2);
    lay->setHorizontalSpacing(4);
    lay->setVerticalSpacing(0);
    buttons = new QButtonGroup(this);
    for (std::size_t i = 0; i < group.Items.size(); ++i) {
      auto* r = new QRadioButton(Q(group.Items[i]), this);
      r->setFixedHeight(17);
      buttons->addButton(r, static_cast<int>(i));
      const int n = static_cast<int>(i);
      // With rows 3, item 4 lands at row 1, column 1; with rows 0 every item sits in row 0, one
      // column each.
      if (rows == 0) lay->addWidget(r, 0, n);
      else lay->addWidget(r, n % rows, n / rows);
    }
  }
  QButtonGroup* buttons;
};

// Translates a Qt key press into the character the form's key handlers expect. Return and Enter
// become kKeyEnter, Backspace becomes kKeyBackspace, and Delete or any key without text gives 0,
// meaning nothing to pass on. Any other key gives the first code point of its text.
char32_t KeyOf(const QKeyEvent* ev) {
  switch (ev->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return kKeyEnter;
    case Qt::Key_Backspace:
      return kKeyBackspace;
    case Qt::Key_Delete:
      return 0;  // not a character
    default:
      break;
  }
  const QString text = ev->text();
  if (text.isEmpty()) return 0;
  // toUcs4 joins a surrogate pair into one code point, so a character outside the basic plane
  // arrives whole.
  return text.toUcs4().value(0);
}

// The families are tried in order, so the window uses the first one installed; the pixel size
// comes from the form, so text metrics do not follow the screen's DPI setting.
QFont ToolFont() {
  QFont f;
  f.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("Noto Sans CJK JP"),
                 QStringLiteral("Noto Sans CJK JP Regular")});
  f.setPixelSize(TForm1::kFontSize);
  return f;
}

}  // namespace

// The order matters: the form must exist before buildWidgets reads its controls, and layoutPages
// looks widgets up with at(), which throws for any name buildWidgets did not create.
ToolWindow::ToolWindow(TFormPaths paths, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  // The form is handed this window, through which it later calls ControlChanged, MessageBox and
  // the other IFormUi methods.
  form_ = std::make_unique<TForm1>(*this, std::move(paths));
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(Q(form_->Caption));
  setFont(ToolFont());
  buildWidgets();
  layoutPages();
}

// Sizes are saved before the widgets go. The filter is removed from every widget before the
// QWidget base destructor deletes the children, so their last events no longer reach this window's
// eventFilter.
ToolWindow::~ToolWindow() {
  shutDown();
  for (auto& [name, w] : widgets_) w->removeEventFilter(this);
}

// Must run once, after construction and before use: polishing and adjustSize make minimumSizeHint
// reflect the real fonts.
void ToolWindow::start() {
  ensurePolished();
  adjustSize();
  // The client area is 336 x 261 unless the fonts need more; the user may make it larger (the grids
  // grow with it), and the size is kept in the settings.
  const QSize hint = minimumSizeHint();
  // The floor is the larger of the hint and the form's client size in each direction, e.g. a hint
  // of 320 x 280 gives 336 x 280.
  const QSize least(std::max(hint.width(), TForm1::kClientWidth), std::max(hint.height(), TForm1::kClientHeight));
  setMinimumSize(least);
  resize(least);
  // The form sees this floor as its size before FormCreate, which may replace Width and Height
  // (e.g. with stored ones); the resize after it never goes below the floor.
  form_->Width = width();
  form_->Height = height();
  // The window manager keeps its own frame; the form places the whole window.
  form_->FormCreate();
  resize(std::max(form_->Width, least.width()), std::max(form_->Height, least.height()));
  // From here on shutDown and keepOnTop act; before this they return at once.
  started_ = true;
  show();
  raise();
}

// Runs at most once and only after start; called from both the destructor and closeEvent. The
// current size is written into the form before FormDestroy so that FormDestroy sees the size the
// user left.
void ToolWindow::shutDown() {
  if (!started_ || shutDown_) return;
  shutDown_ = true;
  form_->Width = width();
  form_->Height = height();
  form_->FormDestroy();
}

// The handler is stored in the form's registry under the control's name; run and the Has checks in
// the signal handlers find it there.
void ToolWindow::setHandler(const std::string& name, std::function<void()> handler) {
  form_->Registry.Add(name, std::move(handler));
}

// Gives null for unknown names and for popup menus, which are kept only in menus_.
QWidget* ToolWindow::widget(const std::string& name) const {
  auto it = widgets_.find(name);
  return it == widgets_.end() ? nullptr : it->second;
}

// preview_ is the PreviewImage made for Image2 in make(TImage); both accessors rely on it having
// been built.
void ToolWindow::showPreview(const preview::TPreviewPicture& picture) { preview_->setPicture(picture); }

const preview::TPreviewPicture& ToolWindow::previewPicture() const { return preview_->picture(); }

// When `before` is given and the guard reports failure, the registered command for `name` does not
// run. The window is brought back on top in either case.
void ToolWindow::run(const std::string& name, const std::function<void()>& before) {
  // The form's own reaction and the registered command both run inside the registry's guard: an
  // error becomes the message box, never the end of the program.
  if (before && !form_->Registry.Guard(*this, before)) return;
  form_->Run(name);
  keepOnTop();
}

// Nothing is done before start or after shutDown, so a command running while the program ends does
// not bring the window back.
void ToolWindow::keepOnTop() {
  // The command was started from this window, so it was showing: whatever happened meanwhile (hidden
  // for a prompt, the drawing window brought to the front, the window manager iconifying the tool
  // window with it), it comes back over the drawing window.
  if (!started_ || shutDown_) return;
  // Only the minimized bit is cleared; any other state bits of the window stay as they are.
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  // hidden_ is what MainWindowMinimized reports, so after any command the form sees the window as
  // shown again.
  hidden_ = false;
  if (!isVisible()) show();
  raise();
}

// ---------------------------------------------------------------------------------------------------------
// Widgets from the form's records

namespace {

// Keeps the constness of the control, so a const record is visited as a const kind. f is taken by
// reference, so the caller's lambda is used as it is.
template <class T, class C, class F>
bool VisitAs(C& c, F& f) {
  using Kind = std::conditional_t<std::is_const_v<C>, const T, T>;
  if (auto* x = dynamic_cast<Kind*>(&c)) {
    f(*x);
    return true;
  }
  return false;
}

// The one type switch over the control kinds: calls f with the control as its own kind.
template <class C, class F>
bool VisitKind(C& c, F&& f) {
  // The || chain stops at the first kind the cast matches and returns true. A record of none of
  // these kinds calls nothing and returns false, so makeWidget then gets no widget.
  return VisitAs<TEdit>(c, f) ||
         VisitAs<TButton>(c, f) ||
         VisitAs<TCheckBox>(c, f) ||
         VisitAs<TRadioGroup>(c, f) ||
         VisitAs<TCheckListBox>(c, f) ||
         VisitAs<TUpDown>(c, f) ||
         VisitAs<TStringGrid>(c, f) ||
         VisitAs<TComboBox>(c, f) ||
         VisitAs<TImage>(c, f) ||
         VisitAs<TGroupBox>(c, f) ||
         VisitAs<TLabel>(c, f) ||
         VisitAs<TProgressBar>(c, f) ||
         VisitAs<TPageControl>(c, f) ||
         VisitAs<TPopupMenu>(c, f);
}

}  // namespace

// Creates the widget for one record through its make overload. A null result leaves the record
// without an entry in widgets_; popup menus take this path and live only in menus_. A second
// record with the same name would replace the first entry.
QWidget* ToolWindow::makeWidget(TControl& c) {
  QWidget* w = nullptr;
  VisitKind(c, [&](auto& kind) { w = make(kind); });
  [[maybe_unused]] const std::string name = c.Name;
  if (!w) return nullptr;
  w->setObjectName(Q(name));
  if (!c.Hint.empty()) w->setToolTip(Q(c.Hint));
  widgets_[name] = w;
  return w;
}

// All widgets are made first; Panel1 must exist by then (at() throws otherwise), and preview_ must
// already have been made from Image2.
void ToolWindow::buildWidgets() {
  for (TControl* c : form_->Controls()) makeWidget(*c);
  // The preview lives in its panel.
  auto* panelLayout = new QVBoxLayout(widgets_.at("Panel1"));
  panelLayout->setContentsMargins(1, 1, 1, 1);
  panelLayout->addWidget(preview_);
  // The pop-up items N8 / N6 take the building in memory again (N5 only closes the menu); the app's
  // commands register their own handler for them.
  form_->Registry.Add("N8", [this] { form_->N6Click(); });
  form_->Registry.Add("N6", [this] { form_->N6Click(); });
  // Every widget then takes the record's initial state: enabled, visible, text, checks and
  // choices.
  for (TControl* c : form_->Controls()) refresh(*c);
}

namespace {

// Packs widgets in a horizontal strip. A stretch goes right after the widget at index stretchAt,
// or at the end when stretchAt is negative, so the widgets pack to the left. Null entries are
// skipped but still counted. For example, Row({a, b, c, d}, 2) puts the stretch between c and d,
// pushing d to the right edge. The strip has no parent until a layout takes it.
QWidget* Row(std::initializer_list<QWidget*> widgets, int stretchAt = -1) {
  auto* row = new QWidget;
  auto* lay = new QHBoxLayout(row);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(3);
  int i = 0;
  for (QWidget* w : widgets) {
    if (w) lay->addWidget(w);
    if (i++ == stretchAt) lay->addStretch(1);
  }
  if (stretchAt < 0) lay->addStretch(1);
  return row;
}

// Installs a vertical layout on parent, with the same margin on all four sides.
QVBoxLayout* Column(QWidget* parent, int margin = 4, int spacing = 2) {
  auto* lay = new QVBoxLayout(parent);
  lay->setContentsMargins(margin, margin, margin, margin);
  lay->setSpacing(spacing);
  return lay;
}

}  // namespace

// Places the widgets made by buildWidgets on the eight tab pages by index, in the order of
// PageControl1's Pages. W throws std::out_of_range for a name that was never made. E gives the
// caption-and-unit row when the edit has one, so the labels move with the edit. Fixed widths are
// set on the line edits themselves, so labels in a row keep their natural size.
void ToolWindow::layoutPages() {
  auto W = [this](const char* name) { return widgets_.at(name); };
  // An edit with its labels when it has any.
  auto E = [this](const char* name) -> QWidget* {
    auto it = rows_.find(name);
    return it != rows_.end() ? it->second : widgets_.at(name);
  };
  auto narrow = [this](std::initializer_list<const char*> names, int width) {
    for (const char* n : names) widgets_.at(n)->setFixedWidth(width);
  };
  // 36 pixels is the width given to these short number fields.
  narrow({"Edit2", "Edit7", "Edit11", "Edit4", "Edit3", "Edit5", "Edit23"}, 36);
  // True north reads "93.0000" after the two-click pick: all of it shows.
  widgets_.at("Edit12")->setMinimumWidth(QFontMetrics(ToolFont()).horizontalAdvance(QStringLiteral("-000.0000")) + 8);
  narrow({"Edit6", "Edit41", "Edit19", "Edit17", "Edit38", "Edit9", "Edit1"}, 44);
  narrow({"Edit10", "Edit26"}, 36);
  narrow({"Edit70", "Edit71", "Edit72", "Edit73", "Edit74", "Edit75", "Edit76"}, 44);
  narrow({"Edit16", "Edit15", "Edit13", "Edit20", "Edit18", "Edit8", "Edit14", "Edit21", "Edit24", "Edit22", "Edit25",
          "Edit40"},
         34);

  // The tabs take all spare height, and the progress bar sits as a strip under them across the
  // whole window.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(tabs_, 1);
  outer->addWidget(progress_);

  // [0] 時刻
  {
    // Page [0]: preview column on the left, settings column on the right, each with its buttons at
    // the bottom.
    auto* page = tabs_->widget(0);
    auto* lay = new QHBoxLayout(page);
    lay->setContentsMargins(3, 3, 3, 3);
    lay->setSpacing(4);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(W("Panel1"));
    // Stretch index 2 keeps the two arrow controls and CheckBox1 to the left and pushes
    // SpeedButton2 to the right edge.
    left->addWidget(Row({W("UpDown3"), W("UpDown4"), W("CheckBox1"), W("SpeedButton2")}, 2));
    // The day of the sun and the clock under the preview.
    left->addWidget(W("RadioGroup60"));
    left->addWidget(E("Edit60"));
    left->addWidget(E("Edit61"));
    left->addWidget(W("RadioGroup61"));
    left->addStretch(1);
    left->addWidget(Row({W("Button60")}));
    lay->addLayout(left);

    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    right->addWidget(W("RadioGroup1"));
    // The static casts rely on make(TGroupBox) having made a QGroupBox for every GroupBox record.
    auto* g3 = static_cast<QGroupBox*>(W("GroupBox3"));
    auto* g3l = Column(g3, 3, 1);
    g3l->addWidget(Row({E("Edit2"), E("Edit7")}));
    g3l->addWidget(Row({E("Edit11")}));
    right->addWidget(g3);
    auto* g8 = static_cast<QGroupBox*>(W("GroupBox8"));
    Column(g8, 3, 1)->addWidget(Row({E("Edit4")}));
    right->addWidget(g8);
    auto* g2 = static_cast<QGroupBox*>(W("GroupBox2"));
    auto* g2l = Column(g2, 3, 1);
    g2l->addWidget(W("ComboBox1"));
    g2l->addWidget(Row({E("Edit3"), E("Edit5"), E("Edit23")}));
    g2l->addWidget(Row({E("Edit62")}));
    g2l->addWidget(Row({E("Edit12"), W("SpeedButton1")}));
    right->addWidget(g2);
    right->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    // The four command buttons share one row at the bottom of the right column.
    for (const char* b : {"Button2", "Button17", "Button3", "Button10"}) buttons->addWidget(W(b));
    right->addLayout(buttons);
    lay->addLayout(right, 1);
  }
  // [1] 等時間
  {
    // Page [1]: the duration list, then the evaluation group, then the regulation group, stacked
    // from the top.
    auto* lay = Column(tabs_->widget(1), 3, 2);
    auto* g4 = static_cast<QGroupBox*>(W("GroupBox4"));
    auto* g4l = new QHBoxLayout(g4);
    g4l->setContentsMargins(3, 1, 3, 3);
    g4l->addWidget(W("CheckListBox1"));
    auto* side = new QVBoxLayout;
    side->setSpacing(1);
    side->addWidget(W("RadioGroup5"));
    side->addWidget(W("Label22"));
    side->addWidget(W("Label2"));
    side->addStretch(1);
    side->addWidget(Row({W("Button6"), W("Button7")}));
    g4l->addLayout(side, 1);
    lay->addWidget(g4);
    auto* g9 = static_cast<QGroupBox*>(W("GroupBox9"));
    auto* g9l = new QGridLayout(g9);
    g9l->setContentsMargins(3, 1, 3, 3);
    g9l->setSpacing(2);
    // The two choices in a row, the step beside the button, the status below.
    g9l->addWidget(Row({W("CheckBox4"), W("CheckBox12")}), 0, 0, 1, 2);
    g9l->addWidget(W("RadioGroup6"), 1, 0);
    // Button5 sits in the second column at the bottom of the RadioGroup6 row; the column stretch
    // gives that column the spare width.
    g9l->addWidget(W("Button5"), 1, 1, Qt::AlignBottom);
    g9l->addWidget(Row({W("Label24"), W("Label26")}), 2, 0, 1, 2);
    g9l->setColumnStretch(1, 1);
    lay->addWidget(g9);
    // 日影規制: the rule, the relaxed sides, the verdict and 規制判定.
    auto* g20 = static_cast<QGroupBox*>(W("GroupBox20"));
    auto* g20l = new QGridLayout(g20);
    g20l->setContentsMargins(3, 1, 3, 3);
    g20l->setSpacing(2);
    // The limits (two columns) beside the plane and the window; the relaxed sides under them.
    g20l->addWidget(W("RadioGroup20"), 0, 0, 2, 1);
    g20l->addWidget(W("RadioGroup21"), 0, 1);
    g20l->addWidget(W("RadioGroup22"), 1, 1);
    g20l->addWidget(E("Edit50"), 2, 0);
    g20l->addWidget(E("Edit51"), 2, 1);
    static_cast<QLabel*>(W("Label30"))->setWordWrap(true);
    // Stretch index 1 places the spare space after Label30, so the wrapped verdict sits next to
    // Button30.
    g20l->addWidget(Row({W("Button30"), W("Label30")}, 1), 3, 0, 1, 2);
    g20l->addWidget(Row({W("RadioGroup30"), W("CheckBox30"), W("Button40")}), 4, 0, 1, 2);
    lay->addWidget(g20);
    lay->addStretch(1);
  }
  // [2] 特定点
  {
    // Page [2]: buttons on top, then the grid, which takes all spare height, then the edits and
    // options.
    auto* lay = Column(tabs_->widget(2), 3, 2);
    lay->addWidget(Row({W("Button21"), W("Button22"), W("Button4"), W("Button15"), W("Button23")}));
    lay->addWidget(W("StringGrid2"), 1);
    lay->addWidget(Row({E("Edit41"), E("Edit6")}));
    lay->addWidget(W("RadioGroup3"));
  }
  // [3] 天空１
  {
    auto* lay = Column(tabs_->widget(3), 3, 2);
    lay->addWidget(Row({E("Edit19"), W("SpeedButton8"), E("Edit17")}));
    lay->addWidget(W("RadioGroup2"));
    // Lays out one sky group on a six-row grid: the two checks, number and arrows, four edits in
    // two columns, one full-width edit and the button. It is used for the two groups, which share
    // the same structure.
    auto sky = [&](const char* box, const char* c1, const char* c2, const char* no, const char* ud, const char* r,
                   const char* m, const char* t, const char* h, const char* x, const char* button) {
      auto* g = static_cast<QGroupBox*>(W(box));
      auto* gl = new QGridLayout(g);
      gl->setContentsMargins(3, 1, 3, 3);
      gl->setHorizontalSpacing(3);
      gl->setVerticalSpacing(1);
      gl->addWidget(W(c1), 0, 0);
      gl->addWidget(W(c2), 0, 1);
      gl->addWidget(Row({E(no), W(ud)}), 1, 0, 1, 2);
      gl->addWidget(E(r), 2, 0);
      gl->addWidget(E(m), 2, 1);
      gl->addWidget(E(t), 3, 0);
      gl->addWidget(E(h), 3, 1);
      gl->addWidget(E(x), 4, 0, 1, 2);
      gl->addWidget(W(button), 5, 0, 1, 2);
      return g;
    };
    auto* both = new QHBoxLayout;
    both->setSpacing(3);
    both->addWidget(sky("GroupBox6", "CheckBox3", "CheckBox5", "Edit16", "UpDown2", "Edit15", "Edit13", "Edit20",
                        "Edit18", "Edit8", "Button8"));
    both->addWidget(sky("GroupBox10", "CheckBox6", "CheckBox7", "Edit14", "UpDown6", "Edit21", "Edit24", "Edit22",
                        "Edit25", "Edit40", "Button11"));
    lay->addLayout(both);
    lay->addWidget(W("CheckBox10"));
    lay->addStretch(1);
  }
  // [4] 天空２
  {
    // Page [4]: the grid again takes the spare height, between the option row and the button row.
    auto* lay = Column(tabs_->widget(4), 3, 2);
    lay->addWidget(Row({W("Button12"), W("Button16")}));
    lay->addWidget(Row({W("RadioGroup4"), E("Edit10"), E("Edit26")}));
    lay->addWidget(W("StringGrid1"), 1);
    lay->addWidget(Row({W("Button13"), W("Button14"), W("CheckBox9"), W("Button9"), W("Button18"), W("Button24")}));
  }
  // [7] 天空３: the rule on the left, the road beside it; the verdict, the buttons and the grid below.
  {
    // Page [7] is laid out out of order in the code, but it lands on tab index 7 because pages are
    // reached by index.
    auto* lay = Column(tabs_->widget(7), 3, 2);
    auto* top = new QGridLayout;
    top->setHorizontalSpacing(6);
    top->setVerticalSpacing(1);
    top->addWidget(Row({W("ComboBox70"), W("RadioGroup70")}), 0, 0, 1, 2);
    top->addWidget(E("Edit70"), 1, 0);
    top->addWidget(E("Edit71"), 1, 1);
    // The side number has no unit: it stays beside its caption.
    static_cast<QHBoxLayout*>(E("Edit72")->layout())->addStretch(1);
    top->addWidget(E("Edit72"), 2, 0);
    top->addWidget(E("Edit73"), 2, 1);
    top->addWidget(E("Edit74"), 3, 0);
    top->addWidget(E("Edit75"), 3, 1);
    top->addWidget(E("Edit76"), 4, 0);
    lay->addLayout(top);
    lay->addWidget(Row({W("Button70"), W("Button72"), W("Button71")}));
    // The verdict wraps rather than widening the window.
    static_cast<QLabel*>(W("Label70"))->setWordWrap(true);
    lay->addWidget(W("Label70"));
    lay->addWidget(W("StringGrid70"), 1);
    lay->addWidget(Row({W("RadioGroup71"), W("CheckBox70"), W("Button73")}));
  }
  // [5] 設定１
  {
    // Page [5]: the layer names in a grid, with two groups side by side below.
    auto* lay = Column(tabs_->widget(5), 3, 2);
    auto* g5 = static_cast<QGroupBox*>(W("GroupBox5"));
    auto* g5l = new QGridLayout(g5);
    g5l->setContentsMargins(3, 1, 3, 3);
    g5l->setHorizontalSpacing(4);
    g5l->setVerticalSpacing(1);
    const char* layers[] = {"Edit27", "Edit28", "Edit29", "Edit30", "Edit31", "Edit32",
                            "Edit33", "Edit34", "Edit35", "Edit36", "Edit37", "Edit39"};
    // The twelve layer edits fill 6 rows by 2 columns, column by column: i = 6 (Edit33) goes to
    // row 0, column 1.
    for (int i = 0; i < 12; ++i) g5l->addWidget(E(layers[i]), i % 6, i / 6);
    g5l->addWidget(E("Edit63"), 6, 0);  // 凡例
    g5l->addWidget(E("Edit52"), 6, 1);  // 日影規制
    g5l->addWidget(E("Edit64"), 7, 1);  // 最大高さ
    lay->addWidget(g5);
    auto* bottom = new QHBoxLayout;
    auto* g11 = static_cast<QGroupBox*>(W("GroupBox11"));
    auto* g11l = Column(g11, 3, 1);
    g11l->addWidget(E("Edit38"));
    g11l->addWidget(W("CheckBox60"));
    bottom->addWidget(g11);
    auto* g7 = static_cast<QGroupBox*>(W("GroupBox7"));
    Column(g7, 3, 1)->addWidget(Row({W("CheckBox8"), W("Edit9"), W("UpDown5")}));
    bottom->addWidget(g7);
    lay->addLayout(bottom);
    lay->addStretch(1);
  }
  // [6] 設定２
  {
    // Page [6]: two option groups, a row of buttons with a number field, and the about box.
    auto* lay = Column(tabs_->widget(6), 3, 2);
    auto* g12 = static_cast<QGroupBox*>(W("GroupBox12"));
    Column(g12, 3, 1)->addWidget(W("CheckBox2"));
    lay->addWidget(g12);
    auto* g13 = static_cast<QGroupBox*>(W("GroupBox13"));
    Column(g13, 3, 1)->addWidget(W("CheckBox11"));
    lay->addWidget(g13);
    lay->addWidget(Row({W("Button20"), W("Button19"), W("Edit1"), W("UpDown1"), W("Button1")}));
    auto* g1 = static_cast<QGroupBox*>(W("GroupBox1"));
    auto* g1l = new QHBoxLayout(g1);
    g1l->setContentsMargins(6, 4, 6, 4);
    g1l->addWidget(W("Image1"));
    auto* texts = new QVBoxLayout;
    static_cast<QLabel*>(W("LabelAbout1"))->setWordWrap(true);
    texts->addWidget(W("LabelAbout1"));
    texts->addWidget(W("LabelAbout2"));
    g1l->addLayout(texts, 1);
    lay->addWidget(g1);
    lay->addStretch(1);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Form -> widgets

void ToolWindow::refresh(const TControl& c) {
  // Records without a widget, such as popup menus, are skipped.
  auto it = widgets_.find(c.Name);
  if (it == widgets_.end()) return;
  QWidget* w = it->second;
  // updating_ is a counter, not a flag, so a refresh nested inside another keeps the outer guard;
  // the handlers that read it do not write back or run commands while it is non-zero.
  ++updating_;
  w->setEnabled(c.Enabled);
  auto row = rows_.find(c.Name);
  QWidget* shown = row != rows_.end() ? row->second : w;
  // isHidden equal to Visible means the shown state disagrees with the record, so only then is it
  // changed. The row is shown or hidden instead of the bare edit, so the labels follow.
  if (shown->isHidden() == c.Visible) shown->setVisible(c.Visible);

  VisitKind(c, [&](const auto& kind) { update(kind, w); });
  --updating_;
}

// ---------------------------------------------------------------------------------------------------------
// One place per control kind: its widget (make) and how a change of the record shows (update).

QWidget* ToolWindow::make(TEdit& kind) {
  [[maybe_unused]] auto* e = &kind;
  [[maybe_unused]] TControl& c = kind;
  [[maybe_unused]] const std::string name = c.Name;
  QWidget* w = nullptr;
  auto* edit = new QLineEdit(this);
  edit->setReadOnly(e->ReadOnly);
  edit->setFixedHeight(19);
  edit->setTextMargins(0, 0, 0, 0);
  edit->installEventFilter(this);
  connect(edit, &QLineEdit::textEdited, this, [this, e](const QString& t) { e->Text = t.toStdString(); });
  // An edit with a change handler registered under its name (番号修正, 測定面の高さ) runs it on every edit.
  connect(edit, &QLineEdit::textEdited, this, [this, e] {
    if (form_->Registry.Has(e->Name)) run(e->Name);
  });
  w = edit;
  // The edit with its caption in front and its unit after it.
  if (!e->Caption.empty() || !e->Unit.empty()) {
    auto* row = new QWidget(this);
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    if (!e->Caption.empty()) lay->addWidget(new QLabel(Q(e->Caption), row));
    lay->addWidget(edit, 1);
    if (!e->Unit.empty()) lay->addWidget(new QLabel(Q(e->Unit), row));
    // The edit is moved into the row; rows_ lets layout, refresh and visibility use the whole row.
    rows_[name] = row;
  }
  return w;
}

void ToolWindow::update(const TEdit& kind, [[maybe_unused]] QWidget* w) {
  [[maybe_unused]] const auto* e = &kind;
  [[maybe_unused]] const TControl& c = kind;
  auto* edit = static_cast<QLineEdit*>(w);
  // The text is set only when it differs, because setText puts the cursor at the end and clears
  // undo, which would disturb typing after each refresh.
  if (edit->text().toStdString() != e->Text) edit->setText(Q(e->Text));
}

// Flat records become tool buttons, with a down arrow when they have no caption; the others become
// push buttons. A click runs the command registered under the button's name, with no form reaction
// first.
QWidget* ToolWindow::make(TButton& kind) {
  [[maybe_unused]] auto* b = &kind;
  [[maybe_unused]] TControl& c = kind;
  [[maybe_unused]] const std::string name = c.Name;
  QWidget* w = nullptr;
  QAbstractButton* button;
  if (b->Flat) {
    auto* tb = new QToolButton(this);
    tb->setAutoRaise(false);
    if (b->Caption.empty()) tb->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    tb->setFixedHeight(20);
    button = tb;
  } else {
    auto* pb = new QPushButton(this);
    // As narrow as the caption allows (the style's usual minimum would not fit the window).
    pb->setMinimumWidth(QFontMetrics(ToolFont()).horizontalAdvance(Q(b->Caption)) + 12);
    pb->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    pb->setFixedHeight(21);
    button = pb;
  }
  button->setText(Q(b->Caption));
  connect(button, &QAbstractButton::clicked, this, [this, name] { run(name); });
  if (name == "Button2") {
    // The right button on 取得 offers the buildings taken before.
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QWidget::customContextMenuRequested, this, [this, button](QPoint pos) {
      // The popup appears only when Button2MouseDown finished without an error inside the guard;
      // the menu is shown where the right click happened.
      if (form_->Registry.Guard(*this, [this] { form_->Button2MouseDown(); })) showPopup("PopupMenu2", button, pos);
    });
  }
  w = button;
  return w;
}

void ToolWindow::update(const TButton& kind, [[maybe_unused]] QWidget* w) {
  [[maybe_unused]] const auto* b = &kind;
  [[maybe_unused]] const TControl& c = kind;
  static_cast<QAbstractButton*>(w)->setText(Q(b->Caption));
}

// clicked comes only from the user, never from setChecked in update. The record takes the new
// state first; for CheckBox1 the form's CheckBox1Click runs as the reaction before the registered
// command.
QWidget* ToolWindow::make(TCheckBox& kind) {
  [[maybe_unused]] auto* cb = &kind;
  [[maybe_unused]] TControl& c = kind;
  [[maybe_unused]] const std::string name = c.Name;
  QWidget* w = nullptr;
  auto* box = new QCheckBox(Q(cb->Caption), this);
  box->setFixedHeight(18);
  connect(box, &QCheckBox::clicked, this, [this, cb, name](bool on) {
    cb->Checked = on;
    run(name, [this, name] {
      if (name == "CheckBox1") form_->CheckBox1Click();
    });
  });
  w = box;
  return w;
}

void ToolWindow::update(const TCheckBox& kind, [[maybe_unused]] QWidget* w) {
  [[maybe_unused]] const auto* cb = &kind;
  [[maybe_unused]] const TControl& c = kind;
  auto* box = static_cast<QCheckBox*>(w);
  box->setText(Q(cb->Caption));
  // setChecked does not emit clicked, so a refresh never runs the command.
  box->setChecked(cb->Checked);
}

// Records the chosen index and runs the form's click reaction for RadioGroup1, 2, 4 or 5 before
// the registered command of the same name.
QWidget* ToolWindow::make(TRadioGroup& kind) {
  [[maybe_unused]] auto* rg = &kind;
  [[maybe_unused]] TControl& c = kind;
  [[maybe_unused]] const std::string name = c.Name;
  QWidget* w = nullptr;
  // The evaluation steps and the rules of 日影規制 in columns, the other groups in a row.
  // 規制値 in two columns: the ordinary limits and those of cold regions.
  const int rows = name == "RadioGroup5" ? 2 : name == "RadioGroup20" ? 3 : 0;
  auto* group = new RadioGroupWidget(*rg, rows, this);
  connect(group->buttons, &QButtonGroup::idClicked, this, [this, rg, name](int id) {
    // Checking a button from update while updating_ is set must not send the choice back.
    if (updating_) return;
    rg->SetItemIndex(id);
    run(name, [this, name] {
      if (name == "RadioGroup1") form_->RadioGroup1Click();
      if (name == "RadioGroup2") form_->RadioGroup2Click();
      if (name == "RadioGroup4") form_->RadioGroup4Click();
      if (name == "RadioGroup5") form_->RadioGroup5Click();
    });
  });
  w = group;
  return w;
}

void ToolWindow::update(const TRadioGroup& kind, [[maybe_unused]] QWidget* w) {
  [[maybe_unused]] const auto* rg = &kind;
  [[maybe_unused]] const TControl& c = kind;
  auto* group = static_cast<RadioGroupWidget*>(w);
  group->setTitle(Q(rg->Caption));
  // An index with no button (past the end) changes nothing. A negative index clears the choice,
  // and an exclusive group will not uncheck its checked button, so exclusivity is lifted just for
  // that step.
  if (rg->ItemIndex >= 0) {
    if (auto* r = group->buttons->button(rg->ItemIndex)) r->setChecked(true);
  } else if (auto* checked = group->buttons->checkedButton()) {
    group->buttons->setExclusive(false);
    checked->setChecked(false);
    group->buttons->setExclusive(true);
  }
}

// Each box writes its own entry of Checked (at() throws if the record has fewer entries than
// boxes) and makes its index the ItemIndex. The form's CheckListBox1Click command runs first when
// it is set.
QWidget* ToolWindow::make(TCheckListBox& kind) {
  [[maybe_unused]] auto* cl = &kind;
  [[maybe_unused]] TControl& c = kind;
  [[maybe_unused]] const std::string name = c.Name;
  QWidget* w = nullptr;
  auto* list = new CheckListWidget(*cl, this);
  for (std::size_t i = 0; i < list->boxes.size(); ++i) {
    connect(list->boxes[i], &QCheckBox::clicked, this, [this, cl, i, name](bool on) {
      cl->Checked.at(i) = on;
      cl->ItemIndex = static_cast<int>(i);
      run(name, [this] {
        if (form_->Commands.CheckListBox1Click) form_->Commands.CheckListBox1Click();
      });
    });
  }
  w = list;
  return w;
}

void ToolWindow::update(const TCheckListBox& kind, [[maybe_unused]] QWidget* w) {
  [[maybe_unused]] const auto* cl = &kind;
  [[maybe_unused]] const TControl& c = kind;
  auto* list = static_cast<CheckListWidget*>(w);
  // Only the boxes that have an entry in Checked are set; each box also takes the list's enabled
  // state.
  for (std::size_t i = 0; i < list->boxes.size() && i < cl->Checked.size(); ++i) {
    list->boxes[i]->setChecked(cl->Checked[i]);
    list->boxes[i]->setEnabled(c.Enabled);
  }
}

// UpDown3 has left-right arrows and turns through UpDown3Click, and UpDown4 steps through
// UpDown4Click. Every other up-down moves its Position by one through SetPosition, e.g. Position 5
// with the up arrow asks for 6.
QWidget* ToolWindow::make(TUpDown& kind) {
  [[maybe_unused]] auto* ud = &kind;
  [[maybe_unused]] TControl& c = kind;
  [[maybe_unused]] const std::string name = c.Name;
  QWidget* w = nullptr;
  auto* arrows = new UpDownWidget(name == "UpDown3", this);
  auto step = [this, ud, name](TUDBtnType button) {
    run(name, [this, ud, name, button] {
      if (name == "UpDown3") {
        form_->UpDown3Click(button);
      } else if (name == "UpDown4") {
        form_->UpDown4Click(button);
      } else {
        form_->SetPosition(*ud, ud->Position + (button == TUDBtnType::btNext ? 1 : -1));
      }
    });
  };
  connect(arrows->next, &QToolButton::clicked, this, [step] { step(TUDBtnType::btNext); });
  connect(arrows->prev, &QToolButton::clicked, this, [step] { step(TUDBtnType::btPrev); });
  w = arrows;
  return w;
}

// The arrows show no state of their own, so there is nothing to refresh.
void ToolWindow::update(const TUpDown& c, [[maybe_unused]] QWidget* w) {
  (void)c;
}

// The table shows only the record's scrolling rows: table row r is record row r + FixedRows, and
// the fixed row 0 becomes the column headers. For example, with one fixed row a click on table row
// 0 sets sg->Row to 1. Cells cannot be edited, and only one cell or row is selected at a time.
QWidget* ToolWindow::make(TStringGrid& kind) {
  [[maybe_unused]] auto* sg = &kind;
  [[maybe_unused]] TControl& c = kind;
  [[maybe_unused]] const std::string name = c.Name;
  QWidget* w = nullptr;
  auto* table = new QTableWidget(this);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(sg->RowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->verticalHeader()->setVisible(false);
  table->verticalHeader()->setDefaultSectionSize(18);
  table->horizontalHeader()->setMinimumSectionSize(10);
  table->horizontalHeader()->setFixedHeight(18);
  table->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(table, &QWidget::customContextMenuRequested, this, [this, sg, table](QPoint pos) {
    // The form is told which grid the menu was opened on, so the menu items act on that grid.
    form_->sg = sg;
    showPopup(sg->PopupMenu, table->viewport(), pos);
  });
  connect(table, &QTableWidget::currentCellChanged, this, [this, sg](int row, int, int, int) {
    // Keyboard moves change the record's current row too, but only a click runs the grid's
    // handler.
    if (updating_ || row < 0) return;
    sg->Row = row + sg->FixedRows;
  });
  // A grid with a click handler registered under its name (StringGrid2) runs it when a row is chosen.
  connect(table, &QTableWidget::cellClicked, this, [this, sg](int row, int) {
    if (updating_ || row < 0) return;
    sg->Row = row + sg->FixedRows;
    if (form_->Registry.Has(sg->Name)) run(sg->Name);
  });
  // Rows dragged into another order, on a grid that allows it (set when the form
  // is created); not while a computation reads the rows in their order.
  table->viewport()->installEventFilter(new RowDrag(table, [this, sg](int from, int to) {
    if (!sg->RowMoving || updating_ || form_->CommandRunning) return;
    if (!sg->MoveRow(from + sg->FixedRows, to + sg->FixedRows)) return;
    refresh(*sg);
    if (form_->Registry.Has(sg->Name)) run(sg->Name);  // the moved row is the chosen one
  }));
  w = table;
  return w;
}

// Copies the record's cells into the table and resizes the columns only when something changed.
void ToolWindow::update(const TStringGrid& kind, [[maybe_unused]] QWidget* w) {
  [[maybe_unused]] const auto* sg = &kind;
  [[maybe_unused]] const TControl& c = kind;
  auto* table = static_cast<QTableWidget*>(w);
  // Fewer rows than fixed rows gives an empty table, not a negative count.
  const int rows = std::max(0, sg->RowCount() - sg->FixedRows);
  // filled becomes true when the table changes shape, any cell text changes, a header differs or a
  // column is narrower than the form's width. Only then are the columns re-fitted, so a refresh
  // that changes nothing keeps widths the user dragged.
  bool filled = table->columnCount() != sg->ColCount() || table->rowCount() != rows;
  table->setColumnCount(sg->ColCount());
  table->setRowCount(rows);
  QStringList headers;
  for (int col = 0; col < sg->ColCount(); ++col) {
    // With no fixed rows the headers stay empty.
    headers << (sg->FixedRows > 0 ? Q(sg->Cell(col, 0)) : QString());
    for (int r = 0; r < rows; ++r) {
      const QString text = Q(sg->Cell(col, r + sg->FixedRows));
      auto* item = table->item(r, col);
      if (!item) table->setItem(r, col, new QTableWidgetItem(text));
      else if (item->text() == text) continue;
      else item->setText(text);
      filled = true;
    }
  }
  for (int col = 0; col < sg->ColCount() && !filled; ++col) {
    const auto* header = table->horizontalHeaderItem(col);
    filled = !header || header->text() != headers[col] || table->columnWidth(col) < sg->ColWidth(col);
  }
  table->setHorizontalHeaderLabels(headers);
  // After every fill each column fits its header and its texts, never narrower than the form's width;
  // between fills a width the user dragged stays.
  if (filled) {
    table->resizeColumnsToContents();
    for (int col = 0; col < sg->ColCount(); ++col)
      table->setColumnWidth(col, std::max(table->columnWidth(col), sg->ColWidth(col)));
  }
  const int current = sg->Row - sg->FixedRows;
  // The table follows the record's current row only when that row is shown and differs, so a
  // refresh does not reselect the same row.
  if (current >= 0 && current < rows && table->currentRow() != current) table->setCurrentCell(current, 0);
}

// The record's own font comes first, then monospaced CJK fallbacks. activated fires only for a
// user choice; the record takes the index and, when it is in range, the item's text. ComboBox1
// runs ComboBox1Change before its registered command.
QWidget* ToolWindow::make(TComboBox& kind) {
  [[maybe_unused]] auto* combo = &kind;
  [[maybe_unused]] TControl& c = kind;
  [[maybe_unused]] const std::string name = c.Name;
  QWidget* w = nullptr;
  auto* box = new QComboBox(this);
  box->setMaxVisibleItems(combo->DropDownCount);
  QFont font = ToolFont();
  font.setFamilies({Q(combo->FontName), QStringLiteral("MS Gothic"), QStringLiteral("Noto Sans Mono CJK JP"),
                    QStringLiteral("Noto Sans CJK JP")});
  box->setFont(font);
  connect(box, &QComboBox::activated, this, [this, combo](int index) {
    combo->ItemIndex = index;
    if (index >= 0 && index < static_cast<int>(combo->Items.size())) combo->Text = combo->Items[index];
    if (combo == &form_->ComboBox1) run(combo->Name, [this] { form_->ComboBox1Change(); });
    else run(combo->Name);
  });
  w = box;
  return w;
}

void ToolWindow::update(const TComboBox& kind, [[maybe_unused]] QWidget* w) {
  [[maybe_unused]] const auto* combo = &kind;
  [[maybe_unused]] const TControl& c = kind;
  auto* box = static_cast<QComboBox*>(w);
  QStringList items;
  for (const auto& s : combo->Items) items << Q(s);
  bool same = box->count() == items.size();
  for (int i = 0; same && i < items.size(); ++i) same = box->itemText(i) == items[i];
  // Items are rebuilt only when the list really differs, so a refresh does not clear and refill an
  // unchanged list.
  if (!same) {
    box->clear();
    box->addItems(items);
  }
  // With no item chosen the placeholder shows the record's Text; setCurrentIndex(-1) then leaves
  // the box empty so the placeholder is visible.
  box->setPlaceholderText(Q(combo->ItemIndex < 0 ? combo->Text : std::string{}));
  box->setCurrentIndex(combo->ItemIndex);
}

QWidget* ToolWindow::make(TImage& kind) {
  [[maybe_unused]] auto* img = &kind;
  [[maybe_unused]] TControl& c = kind;
  [[maybe_unused]] const std::string name = c.Name;
  QWidget* w = nullptr;
  // Image2 becomes the preview, Panel1 a sunken frame that buildWidgets later fills with the
  // preview, and any other image an icon of the record's size.
  if (name == "Image2") {
    preview_ = new PreviewImage(img->Width, this);
    w = preview_;
  } else if (name == "Panel1") {
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setLineWidth(1);
    w = panel;
  } else {
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(img->Width, img->Height));
    w = icon;
  }
  return w;
}

void ToolWindow::update(const TImage& c, [[maybe_unused]] QWidget* w) {
  (void)c;
}

QWidget* ToolWindow::make(TGroupBox& c) {
  [[maybe_unused]] const std::string name = c.Name;
  QWidget* w = nullptr;
  // The caption becomes the group title; layoutPages installs the layout later.
  w = new QGroupBox(Q(c.Caption), this);
  return w;
}

void ToolWindow::update(const TGroupBox& c, [[maybe_unused]] QWidget* w) {
  static_cast<QGroupBox*>(w)->setTitle(Q(c.Caption));
}

QWidget* ToolWindow::make(TLabel& c) {
  [[maybe_unused]] const std::string name = c.Name;
  QWidget* w = nullptr;
  w = new QLabel(Q(c.Caption), this);
  return w;
}

void ToolWindow::update(const TLabel& c, [[maybe_unused]] QWidget* w) {
  static_cast<QLabel*>(w)->setText(Q(c.Caption));
}

QWidget* ToolWindow::make(TProgressBar& kind) {
  [[maybe_unused]] auto* pb = &kind;
  [[maybe_unused]] TControl& c = kind;
  [[maybe_unused]] const std::string name = c.Name;
  QWidget* w = nullptr;
  // The bar has no text and keeps the record's height; layoutPages places it under the tabs.
  progress_ = new QProgressBar(this);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(pb->Height);
  w = progress_;
  return w;
}

void ToolWindow::update(const TProgressBar& kind, [[maybe_unused]] QWidget* w) {
  [[maybe_unused]] const auto* pb = &kind;
  [[maybe_unused]] const TControl& c = kind;
  // The maximum is never taken below the minimum, which std::clamp also needs. Min 0 and Max -1
  // give range 0..0, and Position 5 then shows 0.
  progress_->setRange(pb->Min, std::max(pb->Min, pb->Max));
  progress_->setValue(std::clamp(pb->Position, pb->Min, std::max(pb->Min, pb->Max)));
}

QWidget* ToolWindow::make(TPageControl& kind) {
  [[maybe_unused]] auto* pc = &kind;
  [[maybe_unused]] TControl& c = kind;
  [[maybe_unused]] const std::string name = c.Name;
  QWidget* w = nullptr;
  // One empty page is added per caption in Pages; layoutPages fills them by index.
  tabs_ = new QTabWidget(this);
  // Eight tabs side by side in the narrow window.
  tabs_->setStyleSheet(QStringLiteral(
      "QTabBar::tab { padding: 3px 5px; border: 1px solid #a0a0a0; border-bottom: none;"
      " border-top-left-radius: 3px; border-top-right-radius: 3px; background: #e4e4e4; margin-right: -1px; }"
      "QTabBar::tab:selected { background: #f6f6f6; margin-bottom: -1px; }"
      "QTabBar::tab:!selected { margin-top: 2px; }"));
  tabs_->setUsesScrollButtons(false);
  tabs_->setDocumentMode(false);
  for (const auto& page : pc->Pages) {
    auto* p = new QWidget(tabs_);
    tabs_->addTab(p, Q(page));
  }
  // A tab switched by the user is stored in the record, then PageControl1Change runs as the
  // reaction before the registered command.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (updating_) return;
    form_->PageControl1.ActivePageIndex = index;
    run("PageControl1", [this] { form_->PageControl1Change(); });
  });
  w = tabs_;
  return w;
}

void ToolWindow::update(const TPageControl& kind, [[maybe_unused]] QWidget* w) {
  [[maybe_unused]] const auto* pc = &kind;
  [[maybe_unused]] const TControl& c = kind;
  // setCurrentIndex is called only when the tab differs, and inside refresh its currentChanged is
  // ignored through updating_.
  if (tabs_->currentIndex() != pc->ActivePageIndex) tabs_->setCurrentIndex(pc->ActivePageIndex);
}

QWidget* ToolWindow::make(TPopupMenu& kind) {
  [[maybe_unused]] auto* pm = &kind;
  [[maybe_unused]] TControl& c = kind;
  [[maybe_unused]] const std::string name = c.Name;
  QWidget* w = nullptr;
  // An item captioned "-" becomes a separator. Each action carries the item's name, which
  // showPopup uses to find it, and triggering runs the command registered under that name.
  auto* menu = new QMenu(this);
  for (const auto& item : pm->Items) {
    if (item.Caption == "-") {
      menu->addSeparator();
      continue;
    }
    QAction* a = menu->addAction(Q(item.Caption));
    a->setObjectName(Q(item.Name));
    const std::string itemName = item.Name;
    connect(a, &QAction::triggered, this, [this, itemName] { run(itemName); });
  }
  menus_[name] = menu;
  // Returning null keeps the menu out of widgets_, so refresh, widget and layoutPages never see
  // it; menus_ holds it.
  return nullptr;
  return w;
}

void ToolWindow::update(const TPopupMenu& c, [[maybe_unused]] QWidget* w) {
  (void)c;
}


// Names not in menus_ show nothing. The enabled state of each item is copied from the record just
// before showing, since ControlChanged does not refresh menus. pos is in `at`'s coordinates and is
// mapped to the screen.
void ToolWindow::showPopup(const std::string& menuName, QWidget* at, QPoint pos) {
  auto it = menus_.find(menuName);
  if (it == menus_.end()) return;
  auto* model = form_->Find<TPopupMenu>(menuName);
  if (model) {
    for (const auto& item : model->Items) {
      if (auto* a = it->second->findChild<QAction*>(Q(item.Name))) a->setEnabled(item.Enabled);
      for (QAction* a : it->second->actions())
        if (a->objectName() == Q(item.Name)) a->setEnabled(item.Enabled);
    }
  }
  it->second->popup(at->mapToGlobal(pos));
}

// ---------------------------------------------------------------------------------------------------------
// IFormUi

void ToolWindow::ControlChanged(const TControl& control) {
  // Menus take their state when they are shown, in showPopup.
  if (dynamic_cast<const TPopupMenu*>(&control)) return;
  refresh(control);
}

TModalResult ToolWindow::MessageBox(const std::string& text, const std::string& caption, TMsgButtons buttons,
                                    TMsgIcon icon) {
  // With a hook set, only the text and caption reach it and its answer is returned; no box is
  // shown.
  if (messageHook_) return messageHook_(text, caption);
  QMessageBox box(this);
  box.setWindowTitle(Q(caption));
  box.setText(Q(text));
  switch (icon) {
    case TMsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case TMsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case TMsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case TMsgIcon::None: break;
  }
  switch (buttons) {
    case TMsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case TMsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case TMsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
  }
  // The clicked button maps to the form's result; Ok and anything else give Ok.
  switch (box.exec()) {
    case QMessageBox::Cancel: return TModalResult::Cancel;
    case QMessageBox::Yes: return TModalResult::Yes;
    case QMessageBox::No: return TModalResult::No;
    default: return TModalResult::Ok;
  }
}

void ToolWindow::ShowError(const std::string& text) {
  if (messageHook_) {
    // The hook gets the application title as caption, and its answer is ignored.
    messageHook_(text, TForm1::kApplicationTitle);
    return;
  }
  QMessageBox::critical(this, QString::fromUtf8(TForm1::kApplicationTitle), Q(text));
}

// Hiding stands for the form's minimize; hidden_ records it until RestoreMainWindow or keepOnTop
// clears it.
void ToolWindow::MinimizeMainWindow() {
  hidden_ = true;
  hide();
}

void ToolWindow::RestoreMainWindow() {
  hidden_ = false;
  show();
  raise();
}

bool ToolWindow::MainWindowMinimized() const { return hidden_; }

// Lets pending paint and input events run while a long computation keeps the event loop busy.
void ToolWindow::ProcessMessages() { QCoreApplication::processEvents(); }

void ToolWindow::SetClipboardText(const std::string& text) { QGuiApplication::clipboard()->setText(Q(text)); }

void ToolWindow::FocusControl(const TControl& control) {
  if (QWidget* w = widget(control.Name)) {
    // The edit's page comes to the front first.
    if (control.Page >= 0 && tabs_->currentIndex() != control.Page) tabs_->setCurrentIndex(control.Page);
    w->setFocus(Qt::OtherFocusReason);
    // The edit's whole text is selected so typing replaces it.
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->selectAll();
  }
}

TScreenSize ToolWindow::ScreenSize() const {
  // Uses the window's screen, or the primary screen; with no screen at all the size is
  // zero-initialised.
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s) return {};
  const QRect g = s->geometry();
  return {g.width(), g.height()};
}

// For a top-level window move and pos use the frame's corner, so the position the form stores and
// sets includes the frame.
void ToolWindow::PlaceWindow(TWindowPos pos) { move(pos.Left, pos.Top); }

TWindowPos ToolWindow::WindowPosition() const { return {pos().x(), pos().y()}; }

void ToolWindow::SetStayOnTop(bool on) {
  // A tool window of the drawing window stays above it already; a window of its own asks the window
  // manager to keep it above the others.
  if (parentWidget()) return;
  // Changing a window flag hides a visible window, so it is shown again afterwards.
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (visible) show();
}

// ---------------------------------------------------------------------------------------------------------
// Events

bool ToolWindow::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses aimed at a line edit that has a form record are sent to the form's KeyPress.
  if (event->type() == QEvent::KeyPress) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    auto* ke = static_cast<QKeyEvent*>(event);
    const char32_t key = KeyOf(ke);
    // Shortcuts of the edit itself (Ctrl+A select all, copy, paste, undo) are no typed characters.
    const bool shortcut = ke->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (edit && key != 0 && !shortcut) {
      if (TControl* c = form_->FindControl(edit->objectName().toStdString())) {
        // The edit's current text is what the Enter action reads.
        if (auto* e = dynamic_cast<TEdit*>(c)) e->Text = edit->text().toStdString();
        // A returned 0 or kKeyEnter consumes the key. Any other value lets the edit handle the
        // original key press as typed.
        const char32_t passed = form_->KeyPress(*c, key);
        if (passed == 0) return true;  // dropped
        if (passed == kKeyEnter) return true;  // its action ran
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ToolWindow::keyPressEvent(QKeyEvent* event) {
  // The form-level handler sees keys that reach the window itself; a 0 result means it took the
  // key.
  const char32_t key = KeyOf(event);
  if (key != 0 && form_->FormKeyPress(key) == 0) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ToolWindow::closeEvent(QCloseEvent* event) {
  // Closing the tool window only puts it away; the drawing window ends the program.
  if (parentWidget()) {
    // With a parent the close is refused and the window is only hidden, so the form and its state
    // live on.
    event->ignore();
    MinimizeMainWindow();
    return;
  }
  // A window of its own saves its size and calls FormDestroy before closing.
  shutDown();
  QWidget::closeEvent(event);
}

void ToolWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A minimize of a child tool window is undone at once and turned into a hide, which the form
  // sees as minimized through hidden_.
  if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && parentWidget()) {
    // A minimized tool window is simply out of the way.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    MinimizeMainWindow();
  }
}

}  // namespace shado::gui
