// Placeholder until the keyboard window lands.
#include "interfaces/tomvalek.h"

void InitTomvalek() {}
void DispKeyBoard(bool, wxWindow*) {}
