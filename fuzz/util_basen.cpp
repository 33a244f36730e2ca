// Base64 (URL-safe) and Base16 text from arbitrary bytes. Decoding may refuse
// a character outside the alphabet (lang::Exception); what it accepts
// encodes to text that decodes to the same bytes, and encoded bytes always
// decode back unchanged.
#include <util/Base16.h>
#include <util/Base64.h>
#include <util/BaseN.h>

#include <lang/Exception.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

// The coders of util::Base64 and util::Base16, which keep theirs private.
const util::BaseN<3, 4> BASE64("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
const util::BaseN<1, 2> BASE16("0123456789ABCDEF");

template <int BYTES, int CHARS>
void roundTrip(const util::BaseN<BYTES, CHARS>& coder, const std::string& bytes)
{
	const std::string text = coder.encode(bytes);
	if (text.size() != (bytes.size() + BYTES - 1) / BYTES * CHARS || coder.decode(text) != bytes)
		std::abort();
}

template <int BYTES, int CHARS>
void decodeText(const util::BaseN<BYTES, CHARS>& coder, const std::string& text)
{
	std::string bytes;
	try
	{
		bytes = coder.decode(text);
	}
	catch (const lang::Exception&)
	{
		return;
	}
	if (bytes.size() > text.size())
		std::abort();
	roundTrip(coder, bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::string bytes(reinterpret_cast<const char*>(data), size);
	try
	{
		util::Base64::decode(bytes);
	}
	catch (const lang::Exception&)
	{
	}
	decodeText(BASE64, bytes);
	decodeText(BASE16, bytes);
	roundTrip(BASE64, bytes);
	if (BASE16.decode(util::Base16::encode(bytes)) != bytes)
		std::abort();
	return 0;
}
