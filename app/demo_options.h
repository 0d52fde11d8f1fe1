// How the demonstration program's Screen draws. The program chooses at link
// time by linking exactly one definition: zelvor_demo_per_processor (one
// drawing thread per processor), or zelvor_demo_single_thread (the render
// thread alone, the first revision of the program).
#pragma once

#include "screen/screen.h"

zelvor::ScreenOptions demoScreenOptions();
