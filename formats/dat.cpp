// DAT pictures.
#include "formats/dat.h"
