#ifndef GR_GL_GL_STATE_H
#define GR_GL_GL_STATE_H

#include "GL_Headers.h"
#include <gr/Rect.h>
#include <math/float4x4.h>
#include <map>
#include <string>

namespace gr
{
namespace GR_GL_NS
{

/**
 * A record of OpenGL ES render state. sm_current mirrors what the GL
 * context holds, so that every part of the back end skips a GL call whose
 * value GL already has: whoever changes a cached value compares it with
 * sm_current first and, when different, stores it there and calls GL.
 * Nothing is read back from GL. Other records serve as effect-pass states
 * and as the context's named snapshots.
 */
class GL_State
{
public:
	/** The back end never uses more texture units than this. */
	enum { MAX_TEXTURE_UNITS = 8 };

	GL_State();

	/** Applies this record to GL through sm_current; force re-issues the compared values. */
	void begin(bool force);

	/** Switch one capability through the cache (GL_TEXTURE_2D is kept per active unit). */
	static void enable(GLenum cap);
	static void disable(GLenum cap);
	/** The cached on/off value of a capability (false when never seen). */
	static bool isEnabled(GLenum cap);

	/** sm_current becomes a default record; no GL call. */
	static void reset();

	/**
	 * Make texture unit `unit` active through the cache. Units outside
	 * 0..MAX_TEXTURE_UNITS-1 throw gr::GraphicsException and change nothing,
	 * so the per-unit cache entries are never overrun.
	 */
	static void setActiveTexture(int unit);
	/** Bind a texture name to GL_TEXTURE_2D on the active unit through the cache. */
	static void bindTexture(GLuint name);
	/** Bind texture 0 on the active unit when the cache holds another. */
	static void unbindTexture();
	/** The cached active unit (0 to 7). */
	static int activeTextureUnit();

	/** Buffer bindings through the cache. */
	static void bindArrayBuffer(GLuint name);
	static void bindElementArrayBuffer(GLuint name);

	static void setDepthMask(bool on);
	static void setFrontFace(GLenum face);
	static void setClearColor(float r, float g, float b, float a);

#if defined(QUARRY_GLES2)
	/**
	 * Sets the field of one effect-pass render-state key from its word;
	 * an unknown key or word throws gr::GraphicsException and changes nothing.
	 */
	void parse(const std::string& key, const std::string& value);
#endif

#if defined(QUARRY_GLES1)
	/** Load a row-major matrix into the requested matrix mode through the cache. */
	static void loadMatrixf(const float* m);
	/** Client arrays through the cache; texture-coordinate arrays per client unit. */
	static void enableClientState(GLenum array);
	static void disableClientState(GLenum array);
	static void setClientActiveTexture(int unit);
#endif

	static GL_State sm_current;
	static const math::float4x4 IDENTITY;

	bool cullingEnabled;
	GLenum cullFace;
	bool depthTestEnabled;
	bool depthMask;
	GLenum depthFunc;
	bool blendingEnabled;
	GLenum blendEquation;
	GLenum blendSrc;
	GLenum blendDst;
	GLuint program;
	std::map<unsigned, bool> capabilities;
	math::float4x4 matrices[10];
	Rect viewportRect;
	Rect scissorRect;
	GLenum clientActiveTexture;
	GLenum activeTexture;
	GLuint boundTextures[MAX_TEXTURE_UNITS];
	GLenum frontFace;
	bool vertexArrayEnabled;
	bool normalArrayEnabled;
	bool colorArrayEnabled;
	GLenum matrixMode;
	GLenum requestedMatrixMode;
	bool pointSizeArrayEnabled;
	bool texCoordArrayEnabled[MAX_TEXTURE_UNITS];
	GLuint arrayBuffer;
	GLuint elementArrayBuffer;
	float clearColor[4];
	float lineWidth;

private:
	static void setCapability(GLenum cap, bool on);
	static unsigned capabilityKey(GLenum cap);
};

} // GR_GL_NS
} // gr

#endif
