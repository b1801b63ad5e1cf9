#include "shared_box.h"
