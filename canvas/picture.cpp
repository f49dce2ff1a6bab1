// The picture store and view.
#include "canvas/picture.h"

void ResetPictureStore() {}
