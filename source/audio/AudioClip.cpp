/*
 * Wraps an AudioReader over either a stream or raw PCM bytes. getData reads from the byte position
 * that an AudioClipCursor holds and moves the cursor on by what was read. Every format query
 * returns 0 when the clip has no reader.
 */
#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <io/ByteArrayInputStream.h>

namespace audio
{

AudioClip::AudioClip(AudioOutput*, lang::Ptr<io::InputStream> stream, io::FileFormat format) :
	m_stream(stream), m_reader(new AudioReader(stream, format))
{
}

// A reader given a configuration rather than a file format treats the stream as headerless PCM in
// that format.
AudioClip::AudioClip(AudioOutput*, const void* pcm, int bytes, const AudioConfiguration& config) :
	m_stream(new io::ByteArrayInputStream(pcm, bytes)), m_reader(new AudioReader(m_stream, config))
{
}

// A clip without a reader: getData delivers nothing and every format value is 0.
AudioClip::AudioClip(AudioOutput*)
{
}

AudioClip::~AudioClip()
{
}

int AudioClip::getData(void* buffer, int size, AudioClipCursor* cursor)
{
	if (!m_reader || size <= 0)
		return 0;
	const int read = m_reader->readData(buffer, cursor->position(), size);
	// A read of 0 or less, as at the end of the data, returns 0 and leaves the cursor unmoved.
	if (read <= 0)
		return 0;
	cursor->setPosition(cursor->position() + read);
	return read;
}

int AudioClip::audioFormat() const
{
	return m_reader ? m_reader->audioFormat() : 0;
}

int AudioClip::channels() const
{
	return m_reader ? m_reader->channels() : 0;
}

int AudioClip::sampleRate() const
{
	return m_reader ? m_reader->sampleRate() : 0;
}

int AudioClip::byteRate() const
{
	return m_reader ? m_reader->byteRate() : 0;
}

int AudioClip::blockAlign() const
{
	return m_reader ? m_reader->blockAlign() : 0;
}

int AudioClip::bitsPerSample() const
{
	return m_reader ? m_reader->bitsPerSample() : 0;
}

int AudioClip::dataSize() const
{
	return m_reader ? m_reader->dataSize() : 0;
}

} // audio
