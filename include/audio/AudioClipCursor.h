#ifndef AUDIO_AUDIOCLIPCURSOR_H
#define AUDIO_AUDIOCLIPCURSOR_H

#include <lang/Object.h>

namespace audio
{

/**
 * Where one play of a clip stands: a byte position within the current part
 * and the part index (always 0 for a plain clip).
 */
class AudioClipCursor : public lang::Object
{
public:
	AudioClipCursor() : m_position(0), m_part(0) {}

	int position() const { return m_position; }
	void setPosition(int position) { m_position = position; }

	int part() const { return m_part; }
	void setPart(int part) { m_part = part; }

	/** Back to byte 0 of part 0. */
	void rewind()
	{
		m_position = 0;
		m_part = 0;
	}

private:
	int m_position;
	int m_part;
};

} // audio

#endif
