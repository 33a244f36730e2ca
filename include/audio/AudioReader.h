#ifndef AUDIO_AUDIOREADER_H
#define AUDIO_AUDIOREADER_H

#include <audio/AudioConfiguration.h>
#include <io/FileFormat.h>
#include <io/InputStream.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <cstdint>
#include <memory>

struct mpg123_handle_struct;

namespace audio
{

/**
 * Turns a byte stream into PCM samples that can be read from any byte
 * position: WAV (PCM only), MP3 (decoded on demand) and raw PCM whose
 * format the caller states. The stream stays open for the reader's life.
 *
 * A reader keeps a stream position and decoder state, so one thread at a
 * time uses it.
 */
class AudioReader : public lang::Object
{
public:
	/** Reads the header of a WAV or MP3 stream; any other kind is refused. */
	AudioReader(lang::Ptr<io::InputStream> stream, io::FileFormat format);

	/** Raw PCM: every byte available on the stream is sample data in the given format. */
	AudioReader(lang::Ptr<io::InputStream> stream, const AudioConfiguration& config);

	~AudioReader() override;

	/**
	 * Takes the stream and reads its header: UNKNOWN is raw PCM in the given
	 * configuration, WAV and MP3 their own headers. Throws io::IOException
	 * "Unsupported audio file format while reading {0}" for any other kind
	 * and the WAV and MP3 errors of the header.
	 */
	void reset(lang::Ptr<io::InputStream> stream, io::FileFormat format, const AudioConfiguration& config);

	/**
	 * Up to size bytes of PCM data from the byte position of the decoded
	 * sound; 0 at or beyond its end.
	 */
	int readData(void* buffer, int bytePosition, int size);

	int audioFormat() const { return m_audioFormat; }
	int channels() const { return m_channels; }
	int sampleRate() const { return m_sampleRate; }
	int byteRate() const { return m_byteRate; }
	int blockAlign() const { return m_blockAlign; }
	int bitsPerSample() const { return m_bitsPerSample; }
	/** Bytes of PCM data; -1 when unknown (MP3). */
	int dataSize() const { return m_dataSize; }
	/** Where the PCM data begins in the stream (WAV and raw). */
	int dataOffset() const { return m_dataOffset; }
	/** WAV (also for raw PCM) or MP3. */
	io::FileFormat kind() const { return m_kind; }

	/**
	 * One read of exactly size bytes; anything less throws io::IOException
	 * "Failed to read {0} bytes from {1}".
	 */
	static void readFully(io::InputStream& stream, void* buffer, int size);

	static uint32_t getUInt16LE(const uint8_t* buffer, int offset);
	static uint32_t getUInt32LE(const uint8_t* buffer, int offset);

private:
	lang::Ptr<io::InputStream> m_stream;
	io::FileFormat m_kind;
	int m_audioFormat;
	int m_channels;
	int m_sampleRate;
	int m_byteRate;
	int m_blockAlign;
	int m_bitsPerSample;
	int m_dataSize;
	int m_dataOffset;
	mpg123_handle_struct* m_decoder;
	bool m_mpg123Counted;
	// What the decoder reads the stream through (MP3 only).
	struct Mp3Input;
	std::unique_ptr<Mp3Input> m_mp3Input;

	void clearFormat();
	void readHeaderRaw(const AudioConfiguration& config);
	void readHeaderWav();
	void initMp3();
	void readHeaderMp3();
	void releaseMp3();
	int readDataPcm(void* buffer, int bytePosition, int size);
	int readDataMp3(void* buffer, int bytePosition, int size);

	AudioReader(const AudioReader&) = delete;
	AudioReader& operator=(const AudioReader&) = delete;
};

} // audio

#endif
