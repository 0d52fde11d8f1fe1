// The client's own memory as a Screen's frame: the DIB section selected into
// the memory device context a program gives a Screen, found as Windows lets
// any program find it (GetObjectType, GetCurrentObject, GetObjectW), and
// which way up its rows lie, asked of the context (GetPixel). The Screen
// draws straight into it and copies nothing anywhere; the section and its
// context stay the client's, never selected, copied or freed here.
//
// Threads: the Screen's owner, while it makes the Screen.
#pragma once

#include "../platform/win32.h"
#include "frame_section.h"

#include <cstdint>
#include <optional>

namespace zelvor {

// Where a width × height frame lies in the section of a memory device
// context: its top-left corner, either way up. None when dc is not a memory
// device context (null, a window's). Throws Exception when it is one whose
// bitmap the Screen cannot draw into: not a DIB section (the stock bitmap
// of a context nothing was selected into, a device-dependent bitmap), not
// 32 bits per pixel BI_RGB, or narrower or lower than the frame.
//
// To learn which way up the rows lie it changes one pixel of the section for
// as long as a GetPixel takes, then puts it back; the context's pixel (0, 0)
// must be the picture's (the default mapping, as CreateCompatibleDC gives
// it).
std::optional<SectionRows> findClientSection(HDC dc, std::int32_t width, std::int32_t height);

}  // namespace zelvor
