#ifndef AUDIO_COMPOSITEAUDIOCLIP_H
#define AUDIO_COMPOSITEAUDIOCLIP_H

#include <audio/AudioClip.h>
#include <lang/Ptr.h>
#include <vector>

namespace audio
{

/**
 * Plays a list of clips one after another as one clip. The format is that
 * of the first part.
 */
class CompositeAudioClip : public AudioClip
{
public:
	/**
	 * Copies the list. An empty list, or one with an empty reference, throws
	 * lang::Exception: such a clip would have no format and nothing to play.
	 */
	CompositeAudioClip(AudioOutput* output, const std::vector<lang::Ptr<AudioClip>>& parts);

	~CompositeAudioClip() override;

	/**
	 * Fills the buffer from the cursor's part onwards. A part that ends
	 * after some bytes were written ends this call; the next call starts
	 * with the next part.
	 */
	int getData(void* buffer, int size, AudioClipCursor* cursor) override;

	int audioFormat() const override;
	int channels() const override;
	int sampleRate() const override;
	int byteRate() const override;
	int blockAlign() const override;
	int bitsPerSample() const override;
	/** The sum of the parts' sizes; -1 as soon as one is unknown. */
	int dataSize() const override;

	const std::vector<lang::Ptr<AudioClip>>& parts() const { return m_parts; }

private:
	std::vector<lang::Ptr<AudioClip>> m_parts;
};

} // audio

#endif
