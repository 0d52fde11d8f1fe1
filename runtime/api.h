// ZELVOR_API marks the classes and functions that libzelvor exports: its
// public API. Everything else is compiled with hidden visibility, so a shared
// libzelvor shows its clients nothing they could come to depend on by
// accident. A client of a shared libzelvor on Windows gets ZELVOR_SHARED from
// the package, which turns the mark into an import. Guarded like every macro
// of ours: a build that must mark the API otherwise may define it first.
#pragma once

#ifndef ZELVOR_API
#if defined(_WIN32)
#if defined(ZELVOR_SHARED) && defined(ZELVOR_BUILDING)
#define ZELVOR_API __declspec(dllexport)
#elif defined(ZELVOR_SHARED)
#define ZELVOR_API __declspec(dllimport)
#else
#define ZELVOR_API
#endif
#else
#define ZELVOR_API __attribute__((visibility("default")))
#endif
#endif
