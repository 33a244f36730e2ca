/*
 * Fetches the whole body of url with one blocking GET when constructed, then serves read, skip,
 * seek and available from that in-memory body; toString gives the URL.
 */
#include <net/HttpFileInputStream.h>
#include <net/HttpRequest.h>

namespace net
{

HttpFileInputStream::HttpFileInputStream(const std::string& url) :
	io::InputStream(lang::Ptr<io::InputStream>()),
	m_url(url)
{
	HttpRequest request;
	// A failed request throws from here, so no stream is ever built without a body.
	HttpResponse response = request.get(url);
	m_body.reset(response.body.data(), static_cast<int>(response.body.size()));
}

HttpFileInputStream::~HttpFileInputStream()
{
}

int HttpFileInputStream::read(void* data, int size)
{
	return m_body.read(data, size);
}

int HttpFileInputStream::skip(int count)
{
	return m_body.skip(count);
}

bool HttpFileInputStream::seek(int offset, SeekMode mode)
{
	return m_body.seek(offset, mode);
}

int HttpFileInputStream::available() const
{
	return m_body.available();
}

std::string HttpFileInputStream::toString() const
{
	return m_url;
}

} // net
