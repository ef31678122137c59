#pragma once

namespace vexa {

// How an element's edge is drawn.
enum class Border { None, Flat, Sunken, Etched };

} // namespace vexa
