/*
 * Defines the single drawing record that the render sources share.
 */
#include "render/render_state.h"

RenderState Render;

void ResetRenderState() { Render = {}; }
