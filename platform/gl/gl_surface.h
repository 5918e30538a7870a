#pragma once
// The window surface a GL device draws on, made by the backend that owns the window
// (sdl/ on Linux, web/ in the browser) with a context current on it.
struct GlSurface;

// The size of the surface's drawable in pixels.
void GlSurfaceSize(const GlSurface* surface, int* width, int* height);
// Shows what was drawn; the browser's backend also gives the page its turn here.
void PresentGlSurface(GlSurface* surface);
// Frees the context and the surface.
void ReleaseGlSurface(GlSurface* surface);
