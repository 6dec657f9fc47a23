// The exported flat API of libvelmora.so. Only what is declared in
// include/velmora.h is visible; everything else keeps hidden visibility.
#include "velmora.h"
