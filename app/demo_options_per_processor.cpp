// The demonstration draws with one thread per processor.
#include "app/demo_options.h"

zelvor::ScreenOptions demoScreenOptions() { return {}; }
