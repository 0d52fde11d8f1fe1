// The client's own memory as a Screen's frame: the DIB section selected into
// the memory device context a program gives a Screen, found as Windows lets
// any program find it (GetObjectType, GetCurrentObject, GetObjectW), and
// which way up its rows lie, learnt from its pixels and the context's
// GetPixel without writing any, or as the client says. The Screen draws
// straight into it and copies nothing anywhere; the section and its context
// stay the client's, never selected, written, copied or freed here.
//
// Threads: the Screen's owner, while it makes the Screen.
#pragma once

#include "../platform/win32.h"
#include "frame_section.h"
#include "screen.h"

#include <cstdint>
#include <optional>

namespace zelvor {

// Where a width × height frame lies in the section of a memory device
// context: its top-left corner, either way up. None when dc is null or a
// window's. Throws std::invalid_argument when dc names no device context,
// and Exception when it is a memory device context whose bitmap the Screen
// cannot draw into: not a DIB section (the stock bitmap of a context nothing
// was selected into, a device-dependent bitmap), not 32 bits per pixel
// BI_RGB, narrower or lower than the frame, or rows whose order neither the
// pixels nor `said` tell, or that the pixels show otherwise than said (see
// Screen's constructor).
std::optional<SectionRows> findClientSection(HDC dc, std::int32_t width, std::int32_t height, SectionRowOrder said);

}  // namespace zelvor
