#include "plot_area.h"
