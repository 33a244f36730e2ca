#ifndef MASKEDIMAGE_H
#define MASKEDIMAGE_H

#include <lang/Object.h>

/** An image drawn through a mask, kept by name for the scripts. */
class MaskedImage : public lang::Object
{
public:
	MaskedImage();
	~MaskedImage() override;
};

#endif
