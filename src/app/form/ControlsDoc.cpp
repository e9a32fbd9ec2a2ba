#include "app/form/ControlsDoc.h"

#include <set>
#include <stdexcept>
#include <string>

#include "app/form/ControlUses.h"
#include "app/form/Settings.h"
#include "app/form/TForm1.h"

namespace shado::form {

namespace {

// A cell of a Markdown table.
std::string Cell(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '|') out += "\\|";
    else if (c == '\n') out += ' ';
    else out += c;
  }
  return out;
}

std::string Kind(const TControl& c) {
  if (dynamic_cast<const TEdit*>(&c)) return "edit";
  if (auto* b = dynamic_cast<const TButton*>(&c)) return b->Flat ? "speed button" : "button";
  if (dynamic_cast<const TCheckBox*>(&c)) return "check box";
  if (dynamic_cast<const TRadioGroup*>(&c)) return "radio group";
  if (dynamic_cast<const TCheckListBox*>(&c)) return "check list";
  if (dynamic_cast<const TUpDown*>(&c)) return "up-down";
  if (dynamic_cast<const TStringGrid*>(&c)) return "grid";
  if (dynamic_cast<const TComboBox*>(&c)) return "combo box";
  if (dynamic_cast<const TProgressBar*>(&c)) return "progress bar";
  if (dynamic_cast<const TGroupBox*>(&c)) return "group";
  if (dynamic_cast<const TImage*>(&c)) return "panel";
  if (dynamic_cast<const TLabel*>(&c)) return "label";
  if (dynamic_cast<const TPopupMenu*>(&c)) return "pop-up menu";
  if (dynamic_cast<const TPageControl*>(&c)) return "tabs";
  return "control";
}

// The caption as the user sees it: the control's own, else its group's, with the unit after an edit.
std::string Caption(const TForm1& form, const TControl& c) {
  std::string caption = c.Caption;
  if (caption == TForm1::VersionText()) return "(the version of the build)";
  if (caption.empty() && !c.Parent.empty())
    if (const TControl* parent = form.FindControl(c.Parent); parent && !parent->Caption.empty())
      caption = "(" + parent->Caption + ")";
  if (caption.empty() && !c.Hint.empty()) caption = "tooltip: " + c.Hint;
  if (auto* e = dynamic_cast<const TEdit*>(&c); e && !e->Unit.empty()) caption += " [" + e->Unit + "]";
  if (auto* g = dynamic_cast<const TRadioGroup*>(&c)) {
    std::string items;
    for (const std::string& i : g->Items) items += (items.empty() ? "" : " / ") + i;
    caption += (caption.empty() ? "" : ": ") + items;
  }
  return caption;
}

std::string Tab(const TForm1& form, int page) {
  if (page < 0 || page >= static_cast<int>(form.PageControl1.Pages.size())) return "(window)";
  std::string t = form.PageControl1.Pages[static_cast<std::size_t>(page)];
  const auto a = t.find_first_not_of(' ');
  return a == std::string::npos ? t : t.substr(a);
}

// Section.Key of every setting the control feeds, with its default; a run of CheckListBox1 items as one.
std::string Keys(const std::string& name) {
  std::string out;
  int items = 0;
  std::string firstItem, lastItem;
  for (const TSettingKey& k : SettingKeys()) {
    if (name != k.Control) continue;
    const std::string key = std::string(k.Section) + "." + k.Key;
    if (k.Item >= 0) {
      if (items++ == 0) firstItem = key;
      lastItem = key;
      continue;
    }
    std::string one = "`" + key + "`";
    if (k.WriteOnly) one += " (written only)";
    else if (k.Default && *k.Default) one += " = " + std::string(k.Default);
    out += (out.empty() ? "" : ", ") + one;
  }
  if (items > 0) out += (out.empty() ? "" : ", ") + ("`" + firstItem + "` … `" + lastItem + "`");
  return out;
}

std::string Row(const std::string& name, const std::string& kind, const std::string& tab, const std::string& caption,
                const std::string& keys) {
  const TControlUse* use = FindControlUse(name);
  return "| " + Cell(name) + " | " + Cell(kind) + " | " + Cell(tab) + " | " + Cell(caption) + " | " + keys + " | " +
         Cell(use ? use->Feeds : "") + " |\n";
}

}  // namespace

void WriteControlsDoc(std::ostream& out, const TForm1& form) {
  std::set<std::string> known;
  for (const TControl* c : form.Controls()) {
    known.insert(c->Name);
    if (auto* m = dynamic_cast<const TPopupMenu*>(c))
      for (const TMenuItem& i : m->Items) known.insert(i.Name);
  }
  for (const TControlUse& u : ControlUses())
    if (!known.count(u.Name)) throw std::logic_error(std::string("ControlUses names no control: ") + u.Name);

  out << "# The controls of the tool window\n\n"
         "Produced from the form by `shado-controls-doc` (src/app/form/ControlsDoc.cpp) — do not edit by hand:\n"
         "after changing a control, its settings key (src/app/form/Settings.cpp) or what it feeds\n"
         "(src/app/form/ControlUses.cpp), run `build/bin/shado-controls-doc > docs/controls.md`. The test\n"
         "`controls_doc_tests` fails while this file is stale.\n\n"
         "Columns: the designer name the code uses, the kind of control, the tab, the caption the user sees (in\n"
         "parentheses the caption of its group; a unit in brackets; a choice's items), the key in the settings\n"
         "file with its default, and the command it runs or the value it gives the commands. Pop-up items follow\n"
         "their menu.\n\n";
  out << "| Name | Kind | Tab | Caption | Settings key | Feeds |\n|---|---|---|---|---|---|\n";
  for (const TControl* c : form.Controls()) {
    std::string caption = Caption(form, *c);
    if (!c->Visible) caption += caption.empty() ? "(hidden)" : " (hidden)";
    out << Row(c->Name, Kind(*c), Tab(form, c->Page), caption, Keys(c->Name));
    if (auto* m = dynamic_cast<const TPopupMenu*>(c))
      for (const TMenuItem& i : m->Items)
        if (i.Caption != "-") out << Row(i.Name, "pop-up item", c->Name, i.Caption, Keys(i.Name));
  }
  // The window's own settings.
  out << Row("Form", "window", "(window)", "Shado and the program version", Keys("Form.Left") + ", " + Keys("Form.Top") + ", " +
                 Keys("Form.Width") + ", " + Keys("Form.Height"));
}

}  // namespace shado::form
