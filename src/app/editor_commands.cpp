// File > New: the pondon editor.
#include "app/main_window.h"

void TMainForm::New1Click() {}
