#ifndef GR_TEXTURE_H
#define GR_TEXTURE_H

#include <gr/BaseTexture.h>
#include <gr/Rect.h>
#include <string>

namespace gr
{

class Texture : public BaseTexture
{
public:
	Texture() : BaseTexture(CLASSID_TEXTURE) {}

	/** Copies width x height pixels of data (in format) into mip level mipLevel at (x, y). */
	virtual void blt(int x, int y, const void* data, int pitch, int mipLevel, int width, int height,
		const SurfaceFormat& format) = 0;
	virtual void clear() = 0;
	/** Rect(width(), height()). */
	virtual Rect rect() const = 0;
	virtual void getData(void** data, int* pitch) = 0;
	virtual std::string getName() const = 0;
	virtual void setName(const std::string& name) = 0;
};

} // gr

#endif
