#ifndef AUDIO_AUDIOCLIP_H
#define AUDIO_AUDIOCLIP_H

#include <audio/AudioConfiguration.h>
#include <audio/AudioReader.h>
#include <io/FileFormat.h>
#include <io/InputStream.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace audio
{

class AudioClipCursor;
class AudioOutput;

/**
 * A sound that can be played any number of times, also several times at
 * once: each play reads through its own cursor. The data is decoded on
 * demand from a stream that stays open, or served from PCM in memory.
 *
 * Clips are made on the main thread and read by the output's feeder thread;
 * one clip is not read from two threads at once, since its reader keeps a
 * read position.
 */
class AudioClip : public lang::Object
{
public:
	/**
	 * A clip over a sound file that stays open; the reader reads the header
	 * now and decodes later. The output is not kept.
	 */
	AudioClip(AudioOutput* output, lang::Ptr<io::InputStream> stream, io::FileFormat format);

	/** A clip over a copy of PCM bytes in the given format. */
	AudioClip(AudioOutput* output, const void* pcm, int bytes, const AudioConfiguration& config);

	~AudioClip() override;

	/**
	 * Up to size bytes from the cursor's position; advances the cursor by the
	 * bytes returned. 0 means the data has ended at this position.
	 */
	virtual int getData(void* buffer, int size, AudioClipCursor* cursor);

	virtual int audioFormat() const;
	virtual int channels() const;
	virtual int sampleRate() const;
	virtual int byteRate() const;
	virtual int blockAlign() const;
	virtual int bitsPerSample() const;
	/** Bytes of PCM data; -1 when unknown (MP3). */
	virtual int dataSize() const;

protected:
	/** For clips that bring their own data: no stream and no reader. */
	explicit AudioClip(AudioOutput* output);

	lang::Ptr<io::InputStream> m_stream;
	lang::Ptr<AudioReader> m_reader;

private:
	AudioClip(const AudioClip&) = delete;
	AudioClip& operator=(const AudioClip&) = delete;
};

} // audio

#endif
