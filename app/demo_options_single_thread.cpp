// The first revision of the demonstration draws every band on the render
// thread alone, in band order.
#include "app/demo_options.h"

zelvor::ScreenOptions demoScreenOptions() { return {.drawingThreads = 1}; }
