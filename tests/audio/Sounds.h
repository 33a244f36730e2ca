#ifndef TESTS_AUDIO_SOUNDS_H
#define TESTS_AUDIO_SOUNDS_H

// Builders for the sound files and PCM the audio tests feed in.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace audiotest
{

typedef std::vector<uint8_t> Bytes;

inline void putLE(Bytes& out, uint32_t value, int bytes)
{
	for (int i = 0; i < bytes; ++i)
		out.push_back(uint8_t(value >> (8 * i)));
}

inline Bytes pcm16(const std::vector<int16_t>& samples)
{
	Bytes out;
	for (int16_t s : samples)
		putLE(out, uint16_t(s), 2);
	return out;
}

inline std::vector<int16_t> samples16(const Bytes& bytes)
{
	std::vector<int16_t> out;
	for (size_t i = 0; i + 1 < bytes.size(); i += 2)
		out.push_back(int16_t(bytes[i] | (bytes[i + 1] << 8)));
	return out;
}

/** Bytes 0, 1, 2, ... (mod 251) so that any slice shows where it came from. */
inline Bytes ramp(int size, int start = 0)
{
	Bytes out;
	for (int i = 0; i < size; ++i)
		out.push_back(uint8_t((start + i) % 251));
	return out;
}

struct Chunk
{
	std::string id;
	Bytes body;
	// The length written in the header; the body's own size when negative.
	int64_t declared = -1;
	// A pad byte after an odd body, as the standard has it.
	bool pad = true;
};

inline Bytes fmtBody(int format, int channels, int rate, int bits, int extra = 0)
{
	Bytes out;
	putLE(out, uint32_t(format), 2);
	putLE(out, uint32_t(channels), 2);
	putLE(out, uint32_t(rate), 4);
	putLE(out, uint32_t(rate * channels * bits / 8), 4);
	putLE(out, uint32_t(channels * bits / 8), 2);
	putLE(out, uint32_t(bits), 2);
	out.insert(out.end(), size_t(extra), 0);
	return out;
}

inline Chunk fmtChunk(int format = 1, int channels = 1, int rate = 22050, int bits = 16)
{
	return Chunk{ "fmt ", fmtBody(format, channels, rate, bits) };
}

inline Bytes riffWave(const std::vector<Chunk>& chunks)
{
	Bytes body;
	for (const Chunk& c : chunks)
	{
		body.insert(body.end(), c.id.begin(), c.id.end());
		putLE(body, uint32_t(c.declared >= 0 ? c.declared : int64_t(c.body.size())), 4);
		body.insert(body.end(), c.body.begin(), c.body.end());
		if (c.pad && c.body.size() % 2 == 1)
			body.push_back(0);
	}
	Bytes out = { 'R', 'I', 'F', 'F' };
	putLE(out, uint32_t(body.size() + 4), 4);
	out.insert(out.end(), { 'W', 'A', 'V', 'E' });
	out.insert(out.end(), body.begin(), body.end());
	return out;
}

/**
 * Silent MPEG-1 Layer III frames: 128 kbit/s, 44.1 kHz, stereo, 417 bytes
 * each, decoding to 1152 sample frames of zeros.
 */
inline Bytes silentMp3(int frames)
{
	Bytes out;
	for (int i = 0; i < frames; ++i)
	{
		out.insert(out.end(), { 0xFF, 0xFB, 0x90, 0x00 });
		out.insert(out.end(), 413, 0);
	}
	return out;
}

/**
 * Silent MPEG-1 Layer III frames at 32 kbit/s, 48 kHz stereo: 96 bytes each
 * that decode to 1152 stereo 16-bit samples (4608 bytes), about the most
 * sound an MP3 byte gives.
 */
inline Bytes denseSilentMp3(int frames)
{
	Bytes out;
	for (int i = 0; i < frames; ++i)
	{
		out.insert(out.end(), { 0xFF, 0xFB, 0x14, 0x00 });
		out.insert(out.end(), 92, 0);
	}
	return out;
}

class BitWriter
{
public:
	explicit BitWriter(Bytes& out) : m_out(out), m_bits(0) {}

	void put(uint32_t value, int count)
	{
		for (int i = count - 1; i >= 0; --i)
		{
			if (m_bits % 8 == 0)
				m_out.push_back(0);
			if ((value >> i) & 1)
				m_out.back() |= uint8_t(0x80 >> (m_bits % 8));
			++m_bits;
		}
	}

private:
	Bytes& m_out;
	size_t m_bits;
};

/**
 * MPEG-1 Layer I frames (mono, 32 kHz, 128 kbit/s, 192 bytes, 384 samples
 * each) whose first subband carries a pattern that changes from frame to
 * frame, so that decoded audio shows which frame it came from.
 */
inline Bytes patternMp3(int frames)
{
	Bytes out;
	for (int f = 0; f < frames; ++f)
	{
		Bytes frame;
		BitWriter bits(frame);
		bits.put(0xFFFF, 16);     // sync, MPEG-1, Layer I, no CRC
		bits.put(4, 4);           // 128 kbit/s
		bits.put(2, 2);           // 32 kHz
		bits.put(0, 2);           // no padding, private bit
		bits.put(3, 2);           // mono
		bits.put(0, 6);           // mode extension, copyright, original, emphasis
		bits.put(3, 4);           // subband 0: 4-bit samples
		for (int sb = 1; sb < 32; ++sb)
			bits.put(0, 4);
		bits.put(uint32_t(2 + f % 17), 6); // scale factor of subband 0
		for (int s = 0; s < 12; ++s)
			bits.put(uint32_t((s * 5 + f * 3) % 15), 4);
		frame.resize(192, 0);
		out.insert(out.end(), frame.begin(), frame.end());
	}
	return out;
}

} // audiotest

#endif
