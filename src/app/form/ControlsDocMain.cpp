// shado-controls-doc: prints docs/controls.md, the controls of the tool window, from the form itself.
#include <exception>
#include <iostream>

#include "app/form/ControlsDoc.h"
#include "app/form/FormUi.h"
#include "app/form/TForm1.h"

int main() {
  try {
    shado::form::TRecordingUi ui;
    // The paths are never used: the form is only built, start-up reads no settings.
    const shado::form::TForm1 form(ui, shado::form::TFormPaths::InFolder("."));
    shado::form::WriteControlsDoc(std::cout, form);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "shado-controls-doc: " << e.what() << "\n";
    return 1;
  }
}
