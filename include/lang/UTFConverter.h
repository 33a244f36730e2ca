#ifndef LANG_UTFCONVERTER_H
#define LANG_UTFCONVERTER_H

#include <lang/Converter.h>

namespace lang
{

/** Table-free ASCII / UTF-8 / UTF-16 / UTF-32 converter of single code points. */
class UTFConverter : public Converter
{
public:
	// Fixed underlying type: callers may pass any integer, which must stay a
	// valid value of the type until the constructor sorts it out.
	enum EncodingType : int
	{
		ENCODING_UNKNOWN = 0,
		ENCODING_ASCII = 1,
		ENCODING_UTF8 = 2,
		ENCODING_UTF16 = 3,   // platform order: becomes ENCODING_UTF16LE
		ENCODING_UTF16BE = 4,
		ENCODING_UTF16LE = 5,
		ENCODING_UTF32 = 6,   // platform order: becomes ENCODING_UTF32LE
		ENCODING_UTF32BE = 7,
		ENCODING_UTF32LE = 8,
	};

	/** Any value outside the table leaves a converter that converts nothing. */
	explicit UTFConverter(EncodingType enc);
	~UTFConverter() override;

	int decode(const void* begin, const void* end, int* consumed, int* code) const override;
	int encode(void* begin, void* end, int* produced, int code) const override;

	EncodingType encoding() const { return m_enc; }

private:
	EncodingType m_enc;
};

} // lang

#endif
