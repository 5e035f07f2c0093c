#pragma once
// How many pixels a picture file declares, read from its header without decoding it, so a small
// file that declares a huge picture is refused before the decoder allocates for it.
#include <optional>
#include <string>

// The declared pixel count (for GIF: the screen or all frames together, whichever is more), or
// nothing when the bytes are not a picture format the service decodes or the header is damaged.
std::optional<long long> DeclaredPixels(const std::string& picture);
