#ifndef GR_GL_EAGLBACKBUFFERFRAMEBUFFER_H
#define GR_GL_EAGLBACKBUFFERFRAMEBUFFER_H

/**
 * Name of the on-screen GL framebuffer, published by the view that creates
 * it and read by both OpenGL ES back ends when the screen becomes the render
 * target again. 0 is the window-system framebuffer of an EGL surface.
 */
inline unsigned int EAGLBackbufferFrameBuffer = 0;

#endif
