/*
 * Defines Image::getTexture, which here always returns nullptr.
 */
#include <gr/Image.h>
#include <gr/Texture.h>

namespace gr
{

Texture* Image::getTexture() const
{
	return nullptr;
}

} // gr
