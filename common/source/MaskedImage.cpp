#include "MaskedImage.h"

MaskedImage::MaskedImage()
{
}

MaskedImage::~MaskedImage()
{
}
