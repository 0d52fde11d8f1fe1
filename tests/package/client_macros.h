// What windows.h leaves behind in a client that includes it before zelvor (or
// a client that defines the same names itself): TRUE and FALSE, min and max
// as function-like macros, and the calling-convention marks. The standard headers come first, as in most
// clients, so that none of them can take the macros away again.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#define TRUE 1
#define FALSE 0
#define min(a, b) (((a) < (b)) ? (a) : (b))
#define max(a, b) (((a) > (b)) ? (a) : (b))
#define __stdcall
#define WINAPI __stdcall
#define CALLBACK __stdcall
