#ifndef CONTENT_SOUNDSOURCE_H
#define CONTENT_SOUNDSOURCE_H

#include <cstdint>
#include <string>
#include <vector>

namespace content
{

class DescriptionLine;

/**
 * A synthesised sound ("NAME.sound"): layers of tones and noise mixed
 * into a 16-bit mono WAV. Settings (each once, all optional):
 *
 *     rate 22050        samples per second: 22050 or 44100
 *     volume 0.9        peak level of the mix, 0 to 1 (the mix is scaled to it)
 *     length 0.5        seconds; default: where the last layer ends
 *     seed 7            random seed of the noise, clicks and pings
 *
 * Layers, each with start= and length= in seconds, gain= (default 1),
 * attack= (seconds of fade-in) and decay= (seconds for the level to fall
 * to 1/e; without it the layer holds its level):
 *
 *     tone  wave=sine|square|triangle|saw freq=HZ [to=HZ]     a glide from freq to to
 *     note  pitch=C5 [wave=...]                              a tone by note name (A4 = 440 Hz)
 *     noise [lowpass=HZ] [highpass=HZ] [band=HZ [bandto=HZ] [q=Q]]
 *     clicks count=N [click=SECONDS] [lowpass=HZ] [highpass=HZ]   short noise bursts at random times
 *     pings count=N freq=LOW-HIGH [ping=SECONDS]                 short sine pings at random times
 *
 * build() writes NAME.wav.
 */
class SoundSource
{
public:
	explicit SoundSource(const std::string& path);

	const std::string& name() const { return m_name; }
	int rate() const { return m_rate; }

	/** The mixed samples at the sound's rate. */
	std::vector<int16_t> synthesise() const;

	void build(const std::string& outputFolder) const;

private:
	struct Layer
	{
		std::string kind;
		int line = 0;
		double start = 0, length = 0, gain = 1, attack = 0, decay = 0;
		std::string wave = "sine";
		double freq = 0, to = 0;
		double lowpass = 0, highpass = 0, band = 0, bandTo = 0, q = 1;
		int count = 0;
		double burst = 0;
		double freqHigh = 0;
	};

	std::string m_path;
	std::string m_name;
	int m_rate = 22050;
	double m_volume = 0.9;
	double m_length = 0;
	uint32_t m_seed = 1;
	std::vector<Layer> m_layers;

	static Layer readLayer(const DescriptionLine& line);
	void renderLayer(const Layer& layer, std::vector<double>& mix, uint32_t& random) const;
};

} // content

#endif
