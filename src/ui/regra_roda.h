#pragma once

class QApplication;

// The mouse wheel never changes a value by accident: over a drop-down, a spin box or a slider that
// does not have the keyboard focus it scrolls what holds the control (the page), as if the control
// were not there. With the focus (a click or the Tab key gave it) the wheel changes the value as
// usual; the wheel alone gives such a control no focus. Installed once for the whole application.
void instalarRegraDaRoda(QApplication &app);
