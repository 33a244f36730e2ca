#include <audio/AudioReader.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/log.h>
#include <mpg123.h>
#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>

namespace audio
{

namespace
{

// mpg123 is set up by the first MP3 reader and shut down with the last. The
// last reference to a clip may go on the feeder thread, so the count is
// guarded rather than left to the main thread.
std::mutex s_mpg123Mutex;
int s_mpg123Readers = 0;

bool fitsInt(int64_t value)
{
	return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

} // namespace

AudioReader::AudioReader(lang::Ptr<io::InputStream> stream, io::FileFormat format) :
	m_decoder(nullptr), m_mpg123Counted(false)
{
	reset(stream, format, AudioConfiguration());
}

AudioReader::AudioReader(lang::Ptr<io::InputStream> stream, const AudioConfiguration& config) :
	m_decoder(nullptr), m_mpg123Counted(false)
{
	reset(stream, io::FileFormat::UNKNOWN, config);
}

AudioReader::~AudioReader()
{
	releaseMp3();
}

void AudioReader::clearFormat()
{
	m_kind = io::FileFormat::UNKNOWN;
	m_audioFormat = 0;
	m_channels = 0;
	m_sampleRate = 0;
	m_byteRate = 0;
	m_blockAlign = 0;
	m_bitsPerSample = 0;
	m_dataSize = 0;
	m_dataOffset = 0;
}

void AudioReader::reset(lang::Ptr<io::InputStream> stream, io::FileFormat format, const AudioConfiguration& config)
{
	releaseMp3();
	m_stream = stream;
	clearFormat();
	switch (format)
	{
	case io::FileFormat::UNKNOWN:
		readHeaderRaw(config);
		break;
	case io::FileFormat::MP3:
		// A constructor that throws runs no destructor: undo the set-up here.
		try
		{
			initMp3();
			readHeaderMp3();
		}
		catch (...)
		{
			releaseMp3();
			throw;
		}
		break;
	case io::FileFormat::WAV:
		readHeaderWav();
		break;
	default:
		throw io::IOException(lang::Format("Unsupported audio file format while reading {0}", m_stream->toString()));
	}
}

int AudioReader::readData(void* buffer, int bytePosition, int size)
{
	switch (m_kind)
	{
	case io::FileFormat::WAV:
		return readDataPcm(buffer, bytePosition, size);
	case io::FileFormat::MP3:
		return readDataMp3(buffer, bytePosition, size);
	default:
		throw io::IOException(lang::Format("Unsupported audio file format while reading {0}", m_stream->toString()));
	}
}

void AudioReader::readFully(io::InputStream& stream, void* buffer, int size)
{
	if (stream.read(buffer, size) != size)
		throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", size, stream.toString()));
}

uint32_t AudioReader::getUInt16LE(const uint8_t* buffer, int offset)
{
	return uint32_t(buffer[offset]) | (uint32_t(buffer[offset + 1]) << 8);
}

uint32_t AudioReader::getUInt32LE(const uint8_t* buffer, int offset)
{
	return uint32_t(buffer[offset]) | (uint32_t(buffer[offset + 1]) << 8) | (uint32_t(buffer[offset + 2]) << 16) |
		(uint32_t(buffer[offset + 3]) << 24);
}

void AudioReader::readHeaderRaw(const AudioConfiguration& config)
{
	m_audioFormat = 1;
	m_channels = config.channels;
	m_sampleRate = config.samplesPerSecond;
	m_bitsPerSample = config.bitsPerSample;
	// The format may come from a WAV header (up to 65535 channels of up to
	// 65535 bits): sizes that no int holds are unknown, 0, as for MP3.
	const int64_t blockAlign = int64_t(config.channels) * config.bitsPerSample / 8;
	const int64_t byteRate = fitsInt(blockAlign) ? blockAlign * config.samplesPerSecond : 0;
	m_blockAlign = fitsInt(blockAlign) && fitsInt(byteRate) ? int(blockAlign) : 0;
	m_byteRate = m_blockAlign != 0 ? int(byteRate) : 0;
	int available = m_stream->available();
	m_dataSize = available > 0 ? available : 0;
	m_dataOffset = 0;
	m_kind = io::FileFormat::WAV;
}

// Every length is checked against the bytes that are really there: a
// length from the file never sizes a buffer or a read beyond them.
void AudioReader::readHeaderWav()
{
	io::InputStream& in = *m_stream;
	uint8_t riff[12];
	readFully(in, riff, sizeof(riff));
	if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
		throw lang::Exception(lang::Format("Only RIFF/WAVE sounds are currently supported"));

	// Whatever happens below, the reader is a WAV reader: one that finds no
	// sound has data size 0 and delivers nothing.
	m_kind = io::FileFormat::WAV;
	int64_t consumed = sizeof(riff);
	bool haveFormat = false;
	while (in.available() > 0)
	{
		uint8_t header[8];
		readFully(in, header, sizeof(header));
		consumed += sizeof(header);
		const uint32_t length = getUInt32LE(header, 4);
		const int left = std::max(in.available(), 0);
		const bool cut = length > uint32_t(left);

		if (std::memcmp(header, "fmt ", 4) == 0)
		{
			if (cut)
				throw lang::Exception(lang::Format("WAV chunk \"fmt \" of {0,0} bytes runs past the end of {1}",
					double(length), in.toString()));
			// Only the first 16 bytes are used; the standard's extensions follow them.
			if (length < 16)
				throw lang::Exception(lang::Format("WAV fmt chunk of {0,0} bytes is too short in {1}", double(length),
					in.toString()));
			uint8_t fmt[16];
			readFully(in, fmt, sizeof(fmt));
			if (length > sizeof(fmt) && in.skip(int(length - sizeof(fmt))) != int(length - sizeof(fmt)))
				throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", double(length), in.toString()));
			const int audioFormat = int(getUInt16LE(fmt, 0));
			if (audioFormat != 1)
				throw lang::Exception(lang::Format("WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x{0,x}", audioFormat));
			m_audioFormat = audioFormat;
			m_channels = int(getUInt16LE(fmt, 2));
			m_sampleRate = int(getUInt32LE(fmt, 4) & 0x7fffffff);
			m_byteRate = int(getUInt32LE(fmt, 8) & 0x7fffffff);
			m_blockAlign = int(getUInt16LE(fmt, 12));
			m_bitsPerSample = int(getUInt16LE(fmt, 14));
			haveFormat = true;
		}
		else if (std::memcmp(header, "data", 4) == 0)
		{
			if (!haveFormat)
				throw lang::Exception(lang::Format("Missing fmt chunk before data chunk in wav file"));
			// A writer that cannot seek back (sox or arecord into a pipe)
			// leaves a placeholder length such as 0xFFFFFFFF or 0x7FFFF000,
			// and a cut-off file is shorter than its header says: the sound
			// is the whole sample frames that are there.
			int size = int(length);
			if (cut)
			{
				size = left;
				if (m_blockAlign > 0)
					size -= size % m_blockAlign;
			}
			m_dataSize = size;
			m_dataOffset = int(consumed);
			return;
		}
		else if (cut)
		{
			// Cut off before any sound: what is there holds none.
			break;
		}
		else if (length > 0 && in.skip(int(length)) != int(length))
		{
			throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", double(length), in.toString()));
		}
		consumed += length;

		// Chunks of odd length are followed by a pad byte; a file may end
		// without it.
		if ((length & 1) != 0 && in.available() > 0)
		{
			if (in.skip(1) != 1)
				throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", 1, in.toString()));
			consumed += 1;
		}
	}
}

int AudioReader::readDataPcm(void* buffer, int bytePosition, int size)
{
	if (size <= 0 || bytePosition < 0 || bytePosition >= m_dataSize)
		return 0;
	const int count = size < m_dataSize - bytePosition ? size : m_dataSize - bytePosition;
	const int64_t offset = int64_t(m_dataOffset) + bytePosition;
	if (offset > std::numeric_limits<int>::max())
		return 0;
	m_stream->seek(int(offset), io::InputStream::SEEKMODE_BEGIN);
	const int read = m_stream->read(buffer, count);
	return read > 0 ? read : 0;
}

// The decoder reads the stream itself through these hooks, which lets it
// seek: it keeps an index of the frames it has read and, when asked for a
// sample, goes back to the right frame. Nothing may be thrown through the
// library: a failing stream reads as an error.
struct AudioReader::Mp3Input
{
	io::InputStream* stream;
	int64_t position;
	// Of the whole stream; -1 when the stream cannot tell.
	int64_t size;

	static mpg123_ssize_t read(void* handle, void* buffer, size_t size)
	{
		Mp3Input* input = static_cast<Mp3Input*>(handle);
		const int wanted = int(std::min<size_t>(size, size_t(std::numeric_limits<int>::max())));
		int length = -1;
		try
		{
			length = input->stream->read(buffer, wanted);
		}
		catch (const std::exception& e)
		{
			lang::log::log("Audio", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
				"Reading %s failed: %s", input->stream->toString().c_str(), e.what());
			return -1;
		}
		catch (...)
		{
			return -1;
		}
		if (length < 0)
		{
			lang::log::log("Audio", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
				"AudioReader::readData_mp3() ANOMALOUS BUFFER READ, returned len: %d", length);
			return -1;
		}
		input->position += length;
		return length;
	}

	static off_t seek(void* handle, off_t offset, int whence)
	{
		Mp3Input* input = static_cast<Mp3Input*>(handle);
		int64_t target = -1;
		if (whence == SEEK_SET)
			target = offset;
		else if (whence == SEEK_CUR)
			target = input->position + offset;
		else if (whence == SEEK_END && input->size >= 0)
			target = input->size + offset;
		if (target < 0 || target > std::numeric_limits<int>::max() || (input->size >= 0 && target > input->size))
			return -1;
		try
		{
			if (!input->stream->seek(int(target), io::InputStream::SEEKMODE_BEGIN))
				return -1;
		}
		catch (...)
		{
			return -1;
		}
		input->position = target;
		return off_t(target);
	}
};

namespace
{

// Layer III frames take part of their data from the frames before them (the
// bit reservoir: up to 511 bytes back in MPEG-1, 255 in MPEG-2 and 2.5).
// After a seek the decoder must first decode enough frames before the target
// to fill it again, and one more for the overlap of the transform, or the
// first frames come out wrong, up to full scale. The library's default of 4
// is too few for small frames (low rates and bitrates), so enough for the
// smallest frames of the stream's version and rate is asked for.
long preframesFor(const mpg123_frameinfo& info)
{
	const bool mpeg1 = info.version == MPG123_1_0;
	const bool mono = info.mode == MPG123_M_MONO;
	const long reservoir = mpeg1 ? 511 : 255;
	const long lowestBitrate = mpeg1 ? 32000 : 8000;
	const long frameBytes = (mpeg1 ? 144 : 72) * lowestBitrate / std::max(info.rate, 1L);
	// Less the header, its checksum and the side information.
	const long sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
	const long mainData = std::max(frameBytes - 6 - sideInfo, 8L);
	return std::min((reservoir + mainData - 1) / mainData + 2, 64L);
}

} // namespace

void AudioReader::initMp3()
{
	{
		std::lock_guard<std::mutex> lock(s_mpg123Mutex);
		if (s_mpg123Readers == 0 && mpg123_init() != MPG123_OK)
			throw io::IOException(lang::Format("Failed to initialize MPG123 while reading {0}", m_stream->toString()));
		++s_mpg123Readers;
		m_mpg123Counted = true;
	}

	int error = MPG123_OK;
	m_decoder = mpg123_new(nullptr, &error);
	if (!m_decoder || error != MPG123_OK)
		throw io::IOException(lang::Format("Failed to allocate MPG123 while reading {0}", m_stream->toString()));
	// Damaged frames are expected input here; the decoder's own messages
	// would only repeat what the results say. A clip has one format, and the
	// library's handling of a format change within a stream (mono frames
	// followed by stereo ones, say) can overrun its own output buffer when a
	// seek decodes the changed frame: it is told to refuse such changes.
	mpg123_param(m_decoder, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_NO_FRANKENSTEIN, 0.0);

	// Offsets are the stream's own, from its start, where a clip's stream stands.
	const int available = m_stream->available();
	m_mp3Input.reset(new Mp3Input{ m_stream.ptr(), 0, available >= 0 ? int64_t(available) : -1 });
	if (mpg123_replace_reader_handle(m_decoder, Mp3Input::read, Mp3Input::seek, nullptr) != MPG123_OK ||
		mpg123_open_handle(m_decoder, m_mp3Input.get()) != MPG123_OK)
		throw io::IOException(lang::Format("Failed to open MPG123 feed while reading {0}", m_stream->toString()));
}

void AudioReader::readHeaderMp3()
{
	// Reads up to the first frame.
	long rate = 0;
	int channels = 0;
	int encoding = 0;
	if (mpg123_getformat(m_decoder, &rate, &channels, &encoding) != MPG123_OK)
		throw io::IOException(lang::Format("Failed to read MP3 header while reading {0}", m_stream->toString()));
	if ((encoding & 0x0f) == 0x0f)
		m_bitsPerSample = 8;
	else if (encoding & MPG123_ENC_16)
		m_bitsPerSample = 16;
	else if (encoding & MPG123_ENC_32)
		m_bitsPerSample = 32;
	else
		throw io::IOException(lang::Format("Invalid bits per sample while reading {0}", m_stream->toString()));
	if (channels < 1)
		throw io::IOException(lang::Format("Failed to read MP3 header while reading {0}", m_stream->toString()));

	mpg123_frameinfo info;
	if (mpg123_info(m_decoder, &info) == MPG123_OK && info.layer == 3)
		mpg123_param(m_decoder, MPG123_PREFRAMES, preframesFor(info), 0.0);

	m_sampleRate = int(rate);
	m_channels = channels;
	m_audioFormat = 0;
	m_byteRate = 0;
	m_blockAlign = 0;
	m_dataSize = -1;
	m_dataOffset = 0;
	m_kind = io::FileFormat::MP3;
}

void AudioReader::releaseMp3()
{
	if (m_decoder)
	{
		mpg123_delete(m_decoder);
		m_decoder = nullptr;
	}
	m_mp3Input.reset();
	if (m_mpg123Counted)
	{
		std::lock_guard<std::mutex> lock(s_mpg123Mutex);
		m_mpg123Counted = false;
		if (--s_mpg123Readers == 0)
			mpg123_exit();
	}
}

int AudioReader::readDataMp3(void* buffer, int bytePosition, int size)
{
	if (size <= 0 || bytePosition < 0)
		return 0;
	const int frameBytes = m_channels * m_bitsPerSample / 8;
	const off_t target = bytePosition / frameBytes;
	if (mpg123_tell(m_decoder) != target && mpg123_seek(m_decoder, target, SEEK_SET) != target)
		return 0;

	unsigned char* out = static_cast<unsigned char*>(buffer);
	size_t total = 0;
	for (;;)
	{
		size_t done = 0;
		const int result = mpg123_read(m_decoder, out + total, size_t(size) - total, &done);
		total += done;
		if (result != MPG123_OK || total >= size_t(size))
			break;
	}
	return int(total);
}

} // audio
