#ifndef NET_HTTPFILEINPUTSTREAM_H
#define NET_HTTPFILEINPUTSTREAM_H

#include <io/ByteArrayInputStream.h>
#include <io/InputStream.h>
#include <string>

namespace net
{

/**
 * The body of a URL as a stream: the whole body is fetched by the
 * constructor (net::HttpRequest::get) and then read from memory.
 */
class HttpFileInputStream : public io::InputStream
{
public:
	/** Throws net::HttpRequestException when the fetch fails in transport. */
	explicit HttpFileInputStream(const std::string& url);
	~HttpFileInputStream() override;

	int read(void* data, int size) override;
	int skip(int count) override;
	bool seek(int offset, SeekMode mode) override;
	int available() const override;

	/** The URL given to the constructor, not the one after redirections. */
	std::string toString() const override;

private:
	io::ByteArrayInputStream m_body;
	std::string m_url;
};

} // net

#endif
