/*
 * Turns a sound description file into a mono 16-bit WAV file. The constructor reads each command:
 * rate, volume, length and seed may appear once each, and every tone, note, noise, clicks or pings
 * line becomes a Layer through readLayer. synthesise renders the layers in file order into one
 * floating-point mix, passing a single random state through all of them, then scales the mix so
 * that its peak equals the volume; build wraps those samples in a RIFF header and writes name.wav
 * into the output folder.
 */
#include "SoundSource.h"
#include "DescriptionFile.h"
#include "Files.h"
#include "SourceError.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

namespace content
{

namespace
{

const double PI = 3.14159265358979323846;
// Every layer fades out over its last few milliseconds so that it ends without a click.
const double RELEASE = 0.005;

// A small deterministic generator: the same recipe always gives the same file.
double nextRandom(uint32_t& state)
{
	// One linear congruential step modulo 2^32, as unsigned arithmetic wraps; the top 24 bits
	// divided by 2^24 give a value in [0, 1).
	state = state * 1664525u + 1013904223u;
	return (state >> 8) / 16777216.0;
}

double noteFrequency(const DescriptionLine& line, const std::string& pitch)
{
	static const int STEPS[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
	if (pitch.size() < 2 || pitch[0] < 'A' || pitch[0] > 'G')
		line.fail(lang::Format("pitch \"{0}\" must be a note like C5, F#4 or Bb3", pitch).format());
	int semitone = STEPS[pitch[0] - 'A'];
	size_t i = 1;
	// pitch has at least two characters here, so pitch[1] exists; a sharp or flat shifts by one
	// semitone, and the rest must be an octave from 0 to 9, so "F#" alone fails.
	if (pitch[i] == '#' || pitch[i] == 'b')
		semitone += pitch[i++] == '#' ? 1 : -1;
	const int octave = line.toInteger(pitch.substr(i), "the octave of pitch " + pitch, 0, 9);
	// Semitones are counted from A4: C5 gives 12 + 0 - 9 = 3, so 440 * 2^(3/12) ≈ 523.25 Hz; Bb3
	// gives 10 and -12 + 10 - 9 = -11, about 233.08 Hz.
	const int fromA4 = (octave - 4) * 12 + semitone - 9;
	return 440.0 * std::pow(2.0, fromA4 / 12.0);
}

// Robert Bristow-Johnson's biquad sections, retuned per sample when the frequency glides.
class Biquad
{
public:
	enum Kind
	{
		LOWPASS,
		HIGHPASS,
		BANDPASS
	};

	Biquad(Kind kind, double q) : m_kind(kind), m_q(q) {}

	void tune(double frequency, double rate)
	{
		// The frequency is capped at 0.45 of the sample rate, below its Nyquist half, which keeps
		// w below 0.9 pi.
		const double w = 2 * PI * std::min(frequency, rate * 0.45) / rate;
		const double alpha = std::sin(w) / (2 * m_q);
		const double c = std::cos(w);
		double b0, b1, b2;
		if (m_kind == LOWPASS)
		{
			b0 = (1 - c) / 2;
			b1 = 1 - c;
			b2 = (1 - c) / 2;
		}
		else if (m_kind == HIGHPASS)
		{
			b0 = (1 + c) / 2;
			b1 = -(1 + c);
			b2 = (1 + c) / 2;
		}
		else
		{
			b0 = alpha;
			b1 = 0;
			b2 = -alpha;
		}
		const double a0 = 1 + alpha;
		m_b0 = b0 / a0;
		m_b1 = b1 / a0;
		m_b2 = b2 / a0;
		m_a1 = -2 * c / a0;
		m_a2 = (1 - alpha) / a0;
	}

	double process(double x)
	{
		// The output uses the last two inputs and outputs; retuning changes only the coefficients,
		// so this history carries across a glide.
		const double y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
		m_x2 = m_x1;
		m_x1 = x;
		m_y2 = m_y1;
		m_y1 = y;
		return y;
	}

private:
	Kind m_kind;
	double m_q;
	// These defaults pass the input through unchanged until tune is called.
	double m_b0 = 1, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
	double m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

double envelope(double t, double length, double attack, double decay)
{
	if (t < 0 || t >= length)
		return 0;
	// A linear rise over attack, then an exponential fall with time constant decay from the end of
	// the attack; a zero attack or decay skips that part.
	double level = attack > 0 && t < attack ? t / attack : 1;
	if (decay > 0 && t > attack)
		level *= std::exp(-(t - attack) / decay);
	const double left = length - t;
	// The last RELEASE seconds ramp linearly to zero: 2.5 ms before the end the level is halved.
	if (left < RELEASE)
		level *= left / RELEASE;
	return level;
}

double waveAt(const std::string& wave, double phase)
{
	// Only the fractional part of the phase counts, so the accumulated phase may grow without
	// bound; any other wave name plays a sine.
	const double p = phase - std::floor(phase);
	if (wave == "square")
		return p < 0.5 ? 0.8 : -0.8;
	if (wave == "triangle")
		return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
	if (wave == "saw")
		return 2 * p - 1;
	return std::sin(2 * PI * p);
}

std::string le32(uint32_t v)
{
	return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
		static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 24) & 0xff)};
}

std::string le16(uint32_t v)
{
	return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
}

} // namespace

SoundSource::SoundSource(const std::string& path) :
	m_path(path),
	m_name(Files::stem(path))
{
	const DescriptionFile file(path);
	std::map<std::string, int> settings;
	for (const DescriptionLine& line : file.lines())
	{
		const std::string& command = line.command();
		if (command == "rate" || command == "volume" || command == "length" || command == "seed")
		{
			// The map keeps the line of the first occurrence, so a repeat names where the setting
			// was first given.
			auto first = settings.emplace(command, line.number());
			if (!first.second)
				line.fail(lang::Format("\"{0}\" is already given on line {1}", command, first.first->second).format());
			line.expectArguments(1, 1);
			line.allowOptions({});
			if (command == "rate")
			{
				m_rate = line.integerArgument(0, 8000, 96000);
				// Integers from 8000 to 96000 parse, but only 22050 and 44100 pass.
				if (m_rate != 22050 && m_rate != 44100)
					line.fail(lang::Format("rate {0} must be 22050 or 44100", m_rate).format());
			}
			else if (command == "volume")
				m_volume = line.numberArgument(0, 0, 1);
			else if (command == "length")
				m_length = line.numberArgument(0, 0.01, 30);
			else
				m_seed = static_cast<uint32_t>(line.integerArgument(0, 0, 0x7fffffff));
		}
		else if (command == "tone" || command == "note" || command == "noise" || command == "clicks" ||
			command == "pings")
		{
			m_layers.push_back(readLayer(line));
		}
		else
		{
			line.fail(lang::Format("unknown command \"{0}\" (a sound knows rate, volume, length, seed, tone, "
				"note, noise, clicks and pings)", command).format());
		}
	}
	if (m_layers.empty())
		throw SourceError(path, 0, "the sound has no tone, note, noise, clicks or pings layer");
	// A length of 0 cannot come from the length command, whose minimum is 0.01, so here the sound
	// lasts until its latest layer ends: layers at start 0.2 lasting 0.5 and at start 0 lasting 1
	// give 1 second.
	if (m_length == 0)
	{
		for (const Layer& layer : m_layers)
			m_length = std::max(m_length, layer.start + layer.length);
	}
}

SoundSource::Layer SoundSource::readLayer(const DescriptionLine& line)
{
	Layer layer;
	layer.kind = line.command();
	layer.line = line.number();
	line.expectArguments(0, 0);
	const std::string& kind = layer.kind;
	if (kind == "tone")
		line.allowOptions({"start", "length", "gain", "attack", "decay", "wave", "freq", "to"});
	else if (kind == "note")
		line.allowOptions({"start", "length", "gain", "attack", "decay", "wave", "pitch"});
	else if (kind == "noise")
		line.allowOptions({"start", "length", "gain", "attack", "decay", "lowpass", "highpass", "band", "bandto",
			"q"});
	else if (kind == "clicks")
		line.allowOptions({"start", "length", "gain", "attack", "decay", "count", "click", "lowpass", "highpass"});
	else
		line.allowOptions({"start", "length", "gain", "attack", "decay", "count", "freq", "ping"});

	// length is required although number has a fallback; the other shared options default to start
	// 0, gain 1 and no attack or decay.
	if (!line.has("length"))
		line.fail(lang::Format("{0} needs length=SECONDS", kind).format());
	layer.start = line.number("start", 0, 0, 30);
	layer.length = line.number("length", 0, 0.001, 30);
	layer.gain = line.number("gain", 1, 0, 4);
	layer.attack = line.number("attack", 0, 0, 30);
	layer.decay = line.number("decay", 0, 0, 30);
	layer.wave = line.text("wave", "sine");
	if (layer.wave != "sine" && layer.wave != "square" && layer.wave != "triangle" && layer.wave != "saw")
		line.fail(lang::Format("wave \"{0}\" must be sine, square, triangle or saw", layer.wave).format());
	// A filter value of 0 means that filter is off; given values must lie from 20 to 20000 Hz, so
	// 0 only comes from the fallback.
	layer.lowpass = line.number("lowpass", 0, 20, 20000);
	layer.highpass = line.number("highpass", 0, 20, 20000);
	layer.band = line.number("band", 0, 20, 20000);
	// Without bandto the band centre stays at band for the whole layer.
	layer.bandTo = line.number("bandto", layer.band, 20, 20000);
	layer.q = line.number("q", 1, 0.1, 50);
	if (line.has("bandto") && !line.has("band"))
		line.fail("bandto needs band=HZ");

	if (kind == "tone")
	{
		if (!line.has("freq"))
			line.fail("tone needs freq=HZ");
		layer.freq = line.number("freq", 0, 20, 20000);
		layer.to = line.number("to", layer.freq, 20, 20000);
	}
	else if (kind == "note")
	{
		if (!line.has("pitch"))
			line.fail("note needs pitch=NOTE like C5");
		layer.freq = noteFrequency(line, line.text("pitch", ""));
		layer.to = layer.freq;
	}
	else if (kind == "clicks" || kind == "pings")
	{
		if (!line.has("count"))
			line.fail(lang::Format("{0} needs count=N", kind).format());
		layer.count = line.integer("count", 0, 1, 1000);
		// The burst is the decay time constant of each event: 4 ms for clicks and 50 ms for pings
		// unless click= or ping= is given.
		layer.burst = line.number(kind == "clicks" ? "click" : "ping", kind == "clicks" ? 0.004 : 0.05, 0.0005, 5);
		if (kind == "pings")
		{
			const std::string range = line.text("freq", "");
			const size_t dash = range.find('-');
			if (dash == std::string::npos)
				line.fail("pings needs freq=LOW-HIGH in hertz");
			layer.freq = line.toNumber(range.substr(0, dash), "the low frequency", 20, 20000);
			// The high end may not be below the low end, so freq=300-200 fails.
			layer.freqHigh = line.toNumber(range.substr(dash + 1), "the high frequency", layer.freq, 20000);
		}
	}
	return layer;
}

void SoundSource::renderLayer(const Layer& layer, std::vector<double>& mix, uint32_t& random) const
{
	const double rate = m_rate;
	// Start and length round to whole samples: at 44100 Hz a start of 0.1 s is sample 4410.
	const size_t first = static_cast<size_t>(std::lround(layer.start * rate));
	const size_t count = static_cast<size_t>(std::lround(layer.length * rate));
	auto put = [&](size_t i, double value) {
		// Samples past the end of the mix are dropped, so a layer running beyond the sound's
		// length is cut off.
		if (first + i < mix.size())
			mix[first + i] += value;
	};

	if (layer.kind == "tone" || layer.kind == "note")
	{
		double phase = 0;
		for (size_t i = 0; i < count; ++i)
		{
			const double t = i / rate;
			// The frequency glides exponentially from freq to to: halfway through a glide from 200
			// to 800 Hz it is 400 Hz; for a note to equals freq, so it stays constant.
			const double f = layer.freq * std::pow(layer.to / layer.freq, t / layer.length);
			put(i, layer.gain * envelope(t, layer.length, layer.attack, layer.decay) * waveAt(layer.wave, phase));
			// The phase accumulates per sample instead of being freq * t, so the waveform stays
			// continuous while the frequency changes.
			phase += f / rate;
		}
		return;
	}

	// Low-pass and high-pass use a fixed Q of 0.707; only the band-pass takes q.
	Biquad lowpass(Biquad::LOWPASS, 0.707);
	Biquad highpass(Biquad::HIGHPASS, 0.707);
	Biquad band(Biquad::BANDPASS, layer.q);
	if (layer.lowpass > 0)
		lowpass.tune(layer.lowpass, rate);
	if (layer.highpass > 0)
		highpass.tune(layer.highpass, rate);
	auto filter = [&](double x, double t) {
		if (layer.lowpass > 0)
			x = lowpass.process(x);
		if (layer.highpass > 0)
			x = highpass.process(x);
		if (layer.band > 0)
		{
			// The band centre glides like a tone's frequency, so it is retuned on every sample.
			band.tune(layer.band * std::pow(layer.bandTo / layer.band, t / layer.length), rate);
			// A narrow band loses level; q brings it back roughly.
			x = band.process(x) * std::sqrt(layer.q);
		}
		return x;
	};

	if (layer.kind == "noise")
	{
		for (size_t i = 0; i < count; ++i)
		{
			const double t = i / rate;
			const double x = filter(nextRandom(random) * 2 - 1, t);
			put(i, layer.gain * envelope(t, layer.length, layer.attack, layer.decay) * x);
		}
		return;
	}

	// Clicks and pings: events at random times, louder ones and softer ones.
	std::vector<double> events(count, 0);
	for (int e = 0; e < layer.count; ++e)
	{
		// Each event takes three random draws, and clicks one more per sample, so the random
		// stream, and with it the sound of later layers, depends on every earlier layer.
		const double at = nextRandom(random) * layer.length;
		const double level = 0.4 + 0.6 * nextRandom(random);
		const double freq = layer.freq + (layer.freqHigh - layer.freq) * nextRandom(random);
		const size_t begin = static_cast<size_t>(at * rate);
		// An event lasts six decay time constants, by which exp has fallen below 0.3%: a 4 ms
		// click at 44100 Hz spans 1058 + 1 = 1059 samples, cut at the layer's end.
		const size_t span = static_cast<size_t>(layer.burst * 6 * rate) + 1;
		for (size_t k = 0; k < span && begin + k < count; ++k)
		{
			const double t = k / rate;
			const double shape = std::exp(-t / layer.burst);
			const double value = layer.kind == "clicks" ? nextRandom(random) * 2 - 1 : std::sin(2 * PI * freq * t);
			events[begin + k] += level * shape * value;
		}
	}
	for (size_t i = 0; i < count; ++i)
	{
		const double t = i / rate;
		put(i, layer.gain * envelope(t, layer.length, layer.attack, layer.decay) * filter(events[i], t));
	}
}

std::vector<int16_t> SoundSource::synthesise() const
{
	std::vector<double> mix(static_cast<size_t>(std::lround(m_length * m_rate)), 0);
	uint32_t random = m_seed;
	for (const Layer& layer : m_layers)
		renderLayer(layer, mix, random);
	double peak = 0;
	for (double x : mix)
		peak = std::max(peak, std::fabs(x));
	// The mix is scaled so that its loudest sample has the size volume: a peak of 2.0 with volume
	// 0.8 scales by 0.4; a silent mix stays all zeros.
	const double scale = peak > 0 ? m_volume / peak : 0;
	std::vector<int16_t> samples(mix.size());
	for (size_t i = 0; i < mix.size(); ++i)
		samples[i] = static_cast<int16_t>(std::lround(std::max(-1.0, std::min(1.0, mix[i] * scale)) * 32767));
	return samples;
}

void SoundSource::build(const std::string& outputFolder) const
{
	const std::vector<int16_t> samples = synthesise();
	const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
	// The RIFF size counts everything after its own eight bytes: the 4-byte WAVE tag, the 24-byte
	// fmt chunk and the 8-byte data header make 36, plus the sample bytes.
	std::string wav = "RIFF" + le32(36 + dataBytes) + "WAVE";
	// fmt fields in order: PCM format 1, one channel, the rate, bytes per second as rate * 2,
	// block align 2 and 16 bits per sample.
	wav += "fmt " + le32(16) + le16(1) + le16(1) + le32(static_cast<uint32_t>(m_rate)) +
		le32(static_cast<uint32_t>(m_rate) * 2) + le16(2) + le16(16);
	wav += "data" + le32(dataBytes);
	for (int16_t s : samples)
		wav += le16(static_cast<uint16_t>(s));
	Files::write((std::filesystem::path(outputFolder) / (m_name + ".wav")).string(), wav);
}

} // content
