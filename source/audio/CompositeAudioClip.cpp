#include <audio/AudioClipCursor.h>
#include <audio/CompositeAudioClip.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <cstdint>

namespace audio
{

CompositeAudioClip::CompositeAudioClip(AudioOutput* output, const std::vector<lang::Ptr<AudioClip>>& parts) :
	AudioClip(output), m_parts(parts)
{
	// The registry builds the list from names and skips unknown ones, so an
	// empty list reaches us when none of them was known.
	if (m_parts.empty())
		throw lang::Exception(lang::Format("CompositeAudioClip needs at least one part"));
	for (size_t i = 0; i < m_parts.size(); ++i)
		if (!m_parts[i])
			throw lang::Exception(lang::Format("CompositeAudioClip part {0} is missing", int(i)));
}

CompositeAudioClip::~CompositeAudioClip()
{
}

int CompositeAudioClip::getData(void* buffer, int size, AudioClipCursor* cursor)
{
	uint8_t* out = static_cast<uint8_t*>(buffer);
	const int last = int(m_parts.size()) - 1;
	int written = 0;
	while (written < size)
	{
		const int part = cursor->part();
		if (part < 0 || part > last)
			break;
		const int read = m_parts[part]->getData(out + written, size - written, cursor);
		if (read > 0)
		{
			written += read;
			continue;
		}
		if (part == last)
			break;
		cursor->setPart(part + 1);
		cursor->setPosition(0);
		// The rest of a buffer that already holds sound stays silent; the
		// next part starts with the next call.
		if (written > 0)
			break;
	}
	return written;
}

int CompositeAudioClip::audioFormat() const
{
	return m_parts[0]->audioFormat();
}

int CompositeAudioClip::channels() const
{
	return m_parts[0]->channels();
}

int CompositeAudioClip::sampleRate() const
{
	return m_parts[0]->sampleRate();
}

int CompositeAudioClip::byteRate() const
{
	return m_parts[0]->byteRate();
}

int CompositeAudioClip::blockAlign() const
{
	return m_parts[0]->blockAlign();
}

int CompositeAudioClip::bitsPerSample() const
{
	return m_parts[0]->bitsPerSample();
}

int CompositeAudioClip::dataSize() const
{
	int total = 0;
	for (const lang::Ptr<AudioClip>& part : m_parts)
	{
		const int size = part->dataSize();
		if (size < 0)
			return -1;
		total += size;
	}
	return total;
}

} // audio
