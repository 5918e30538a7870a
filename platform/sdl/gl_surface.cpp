/*
 * Pairs an SDL window with its GL context; the surface takes over the context and a video hold the
 * caller already acquired, but not the window.
 */
#include "platform/gl/gl_surface.h"

#include "platform/sdl/window_impl.h"

struct GlSurface {
  SDL_Window* window;
  SDL_GLContext context;
};

GlSurface* MakeGlSurface(SDL_Window* window, SDL_GLContext context) { return new GlSurface{window, context}; }

void GlSurfaceSize(const GlSurface* surface, int* width, int* height) {
  SDL_GL_GetDrawableSize(surface->window, width, height);
}

void PresentGlSurface(GlSurface* surface) { SDL_GL_SwapWindow(surface->window); }

void ReleaseGlSurface(GlSurface* surface) {
  // Unbound first, so the context is not current when deleted.
  SDL_GL_MakeCurrent(surface->window, nullptr);
  SDL_GL_DeleteContext(surface->context);
  ReleaseVideo();
  delete surface;
}
