// floor_sdl: the least a program can do to show a 320 x 200 frame in a
// 960 x 720 window at 70 Hz with SDL 2 on a display without a GPU (the
// speed report's Xvfb): SDL's software renderer on the window's own
// surface (framebuffer acceleration off, so no OpenGL is loaded), one
// streaming texture updated and presented every frame. The frame is a
// fixed pattern with a 12 x 12 square at the pointer, as paint draws its
// cursor. Esc or closing the window ends it.
#include <SDL.h>
#include <stdint.h>
#include <string.h>
#include <time.h>

enum { Width = 320, Height = 200, Square = 12 };

static uint32_t pattern[Width * Height], frame[Width * Height];

static void DrawFrame(int pointerX, int pointerY) {
    memcpy(frame, pattern, sizeof frame);
    for (int y = pointerY; y < pointerY + Square && y < Height; y++)
        for (int x = pointerX; x < pointerX + Square && x < Width; x++) frame[y * Width + x] = 0xFFFFFFFFu;
}

int main(void) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        SDL_Log("floor_sdl: %s", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("floor_sdl", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : NULL;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, Width, Height)
                 : NULL;
    if (!texture) {
        SDL_Log("floor_sdl: %s", SDL_GetError());
        return 1;
    }
    SDL_ShowCursor(SDL_DISABLE);
    for (int y = 0; y < Height; y++)
        for (int x = 0; x < Width; x++)
            pattern[y * Width + x] = 0xFF000000u | (uint32_t)(x * 255 / Width) << 16 |
                                     (uint32_t)(y * 255 / Height) << 8 | 0x80u;
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) {
                SDL_Quit();
                return 0;
            }
        int x, y;
        SDL_GetMouseState(&x, &y);
        DrawFrame(x * Width / 960, y * Height / 720);
        SDL_UpdateTexture(texture, NULL, frame, Width * 4);
        SDL_RenderCopy(renderer, texture, NULL, NULL);
        SDL_RenderPresent(renderer);
        next.tv_nsec += 1000000000L / 70;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            next.tv_sec++;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL) != 0) {
        }
    }
}
