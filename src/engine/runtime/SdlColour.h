// The engine's colour numbers as SDL takes them.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "shared/Colour.h"

namespace kel {

/// The SDL colour of an ARGB colour number.
inline SDL_Color sdlColour(std::uint32_t colour) {
    const qmr::ColourParts parts = qmr::colourParts(static_cast<int>(colour));
    return {static_cast<Uint8>(parts.red), static_cast<Uint8>(parts.green), static_cast<Uint8>(parts.blue),
            static_cast<Uint8>(parts.alpha)};
}

/// Sets the draw colour of `renderer` to an ARGB colour number.
inline void setDrawColour(SDL_Renderer* renderer, std::uint32_t colour) {
    const SDL_Color c = sdlColour(colour);
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
}

/// Tints `texture` with an ARGB colour number, its alpha included.
inline void setTextureTint(SDL_Texture* texture, std::uint32_t colour) {
    const SDL_Color c = sdlColour(colour);
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);
}

}  // namespace kel
