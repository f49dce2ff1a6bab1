// The expanded-memory page store over ordinary memory.
#include "sprites/ems.h"

void ResetEms() {}
