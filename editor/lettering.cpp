// Lettering and the text tool.
#include "editor/lettering.h"

void ResetLettering() {}
