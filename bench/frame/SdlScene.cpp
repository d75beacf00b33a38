// The frame benchmark's scene drawn by SDL2 directly (SDL_Renderer, batching on): the yardstick.
//
//   sdl_scene --make-sprite FILE.png      writes the 32 x 32 sprite every side loads
//   sdl_scene SPRITE.png FRAMES [WARM]    draws FRAMES frames, prints the mean frame time
//
// The scene (the same in scene.lua, main.lua and the dialect game frame-bench writes): an
// 800 x 600 window, vsync off; each frame f (counted from 1) clears to (72, 61, 139), fills
// 10,000 rectangles i = 0..9999 at ((i*37 + f*3) % 780, (i*53) % 590), size
// (4 + i%17) x (3 + i%11), colour kPalette[i % 8], then draws the sprite 1,000 times,
// j = 0..999, at ((j*71 + f*2) % 768, (j*29 + f) % 568). The clock is read at the start of
// each frame's drawing; the figure is (t[FRAMES] - t[WARM+1]) / (FRAMES - WARM - 1), for the
// wall clock (frame_ms) and for the process's processor time, every thread's (cpu_ms).
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>

namespace {

constexpr int kWidth = 800, kHeight = 600, kRectangles = 10000, kSprites = 1000;
constexpr Uint32 kPalette[8] = {0xFFE6194B, 0xFF3CB44B, 0xFFFFE119, 0xFF4363D8,
                                0xFFF58231, 0xFF911EB4, 0xFF46F0F0, 0xFFF032E6};

/// A 32 x 32 ball: opaque inside, transparent corners, so drawing it blends.
int makeSprite(const char* path) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return 1;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int dx = 2 * x - 31, dy = 2 * y - 31, d = dx * dx + dy * dy;
            Uint8* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = static_cast<Uint8>(255 - x * 4);
            p[1] = static_cast<Uint8>(120 + y * 4);
            p[2] = static_cast<Uint8>(80 + (x ^ y) * 5);
            p[3] = d < 31 * 31 ? 255 : 0;
        }
    const int rc = IMG_SavePNG(s, path);
    SDL_FreeSurface(s);
    if (rc != 0) std::fprintf(stderr, "sdl_scene: %s\n", IMG_GetError());
    return rc == 0 ? 0 : 1;
}

/// The OpenGL renderer's device ("llvmpipe (...)"), when the renderer is OpenGL.
const char* glDevice() {
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!SDL_GL_GetCurrentContext() || !getString) return "-";
    const unsigned char* text = getString(0x1F01);  // GL_RENDERER
    return text ? reinterpret_cast<const char*>(text) : "-";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--make-sprite") == 0) return makeSprite(argv[2]);
    if (argc < 3) {
        std::fprintf(stderr, "usage: sdl_scene SPRITE.png FRAMES [WARM] | --make-sprite FILE.png\n");
        return 2;
    }
    const int frames = std::atoi(argv[2]);
    const int warm = argc > 3 ? std::atoi(argv[3]) : 30;
    if (frames < warm + 2) return 2;

    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "sdl_scene: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("sdl_scene", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                                          kHeight, SDL_WINDOW_SHOWN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    // The dummy video driver has no accelerated renderer: SDL's software one stands in.
    if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    SDL_Texture* sprite = renderer ? IMG_LoadTexture(renderer, argv[1]) : nullptr;
    if (!sprite) {
        std::fprintf(stderr, "sdl_scene: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetTextureBlendMode(sprite, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);

    const double tick = 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 start = 0, end = 0;
    std::clock_t cpuStart = 0, cpuEnd = 0;
    for (int f = 1; f <= frames; ++f) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT) return 1;
        if (f == warm + 1) {
            start = SDL_GetPerformanceCounter();
            cpuStart = std::clock();
        }
        if (f == frames) {
            end = SDL_GetPerformanceCounter();
            cpuEnd = std::clock();
        }
        SDL_SetRenderDrawColor(renderer, 72, 61, 139, 255);
        SDL_RenderClear(renderer);
        for (int i = 0; i < kRectangles; ++i) {
            const Uint32 c = kPalette[i % 8];
            SDL_SetRenderDrawColor(renderer, (c >> 16) & 255, (c >> 8) & 255, c & 255, c >> 24);
            const SDL_Rect r{(i * 37 + f * 3) % 780, (i * 53) % 590, 4 + i % 17, 3 + i % 11};
            SDL_RenderFillRect(renderer, &r);
        }
        for (int j = 0; j < kSprites; ++j) {
            const SDL_Rect r{(j * 71 + f * 2) % 768, (j * 29 + f) % 568, 32, 32};
            SDL_RenderCopy(renderer, sprite, nullptr, &r);
        }
        SDL_RenderPresent(renderer);
    }
    const int measured = frames - warm - 1;
    std::printf("frame_ms=%.4f cpu_ms=%.4f renderer=%s gl=%s\n", (end - start) * tick / measured,
                (cpuEnd - cpuStart) * 1000.0 / CLOCKS_PER_SEC / measured, info.name, glDevice());
    SDL_DestroyTexture(sprite);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
