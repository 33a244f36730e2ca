/*
 * Resources keeps named game assets (sprite sheets, compo sprite sets, fonts, text group sets and
 * audio clips) in maps keyed mostly by the base name of their file, and loads each from a path
 * under the folder given to setPath. The sprites of every registered sheet and the compo sprites
 * of every registered set share one name table, m_spriteEntries; each entry records its kind, the
 * owner's key and a reference that keeps the owner alive. Registering an owner under a key already
 * in use first drops the old owner's names. Lookup, size queries and drawing by name all go
 * through that table. Text is drawn with the font chosen by useFont, and audio calls need
 * createAudioOutput first, since several of them throw without it.
 */
#include <game/Resources.h>

#include <audio/AudioClip.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioInput.h>
#include <audio/AudioOutput.h>
#include <audio/AudioReader.h>
#include <audio/CompositeAudioClip.h>
#include <game/BitmapFont.h>
#include <game/CompoSprite.h>
#include <game/CompoSpriteSet.h>
#include <game/IFont.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <game/SystemFont.h>
#include <game/TextGroup.h>
#include <game/TextGroupSet.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <io/BundleInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileFormat.h>
#include <io/IOException.h>
#include <lang/Exception.h>

#include <algorithm>
#include <set>
#include <vector>

namespace game
{

namespace
{

// Growth step of a decode whose size the reader cannot tell in advance.
const int DECODE_STEP = 4096;

// Most bytes a sound decoded whole may take: over twelve minutes of 16-bit
// stereo at 44.1 kHz. An MP3 decodes to up to fifty times its size, and a
// longer sound is one to stream.
const int MAX_DECODED_AUDIO_BYTES = 128 * 1024 * 1024;

// Never returns. The callers in createAudio use it to leave their decode loops, so the bytes read
// so far are dropped along with the throw.
[[noreturn]] void decodedTooLong(const std::string& file)
{
	throw lang::Exception(lang::Format("Sound {0} decodes to more than {1,0} bytes; stream it instead", file,
		static_cast<double>(MAX_DECODED_AUDIO_BYTES)));
}

} // namespace

// No font is current at first, so every call that goes through currentFont throws until useFont
// names a created font. The clip rectangle is only stored here and reaches the context through
// setClipRect.
Resources::Resources(gr::Context* context) :
	m_context(context),
	m_clipRect(-10000, -10000, 10000, 10000),
	m_hasFont(false),
	m_locale("en_EN")
{
}

// Name entries go before the sheets and sets they point into, compo sets go before the sheets they
// keep in m_compoSetSheets, and clips go before the audio output they were made with.
Resources::~Resources()
{
	m_spriteEntries.clear();
	m_textSets.clear();
	m_compoSets.clear();
	m_compoSetSheets.clear();
	m_sheets.clear();
	m_fonts.clear();
	m_clips.clear();
	m_audioInput = nullptr;
	m_audioOutput = nullptr;
}

void Resources::setPath(const std::string& folder)
{
	m_folder = io::PathName(folder);
}

// Pieces are split on both '/' and '\\', and depth counts the real folders entered. For "a/../b"
// depth goes 1, 0, 1 and passes; for "a/../../b" the second ".." takes it to -1 and throws. Empty
// pieces and "." leave depth unchanged, so "a//b/" passes, and an empty name gives one empty
// piece.
std::string Resources::filePath(const std::string& name) const
{
	// Walk the pieces as given: the path normaliser keeps a leading ".."
	// and would let the rest of such a name through unresolved.
	int depth = 0;
	size_t start = 0;
	while (start <= name.size())
	{
		size_t end = name.find_first_of("/\\", start);
		if (end == std::string::npos)
			end = name.size();
		const std::string piece = name.substr(start, end - start);
		if (piece == "..")
		{
			if (--depth < 0)
				throw io::IOException(lang::Format("Path name {0} leads outside the data folder", name));
		}
		else if (!piece.empty() && piece != ".")
		{
			++depth;
		}
		start = end + 1;
	}
	return io::PathName(m_folder.toString(), name).toString();
}

// Only the base name is kept, so the same file name in two folders gives one key: the second load
// returns the first asset, or replaces it when forced.
std::string Resources::keyOf(const std::string& name)
{
	return io::PathName(name).basename();
}

// Sprite name space

void Resources::eraseSheetNames(const SpriteSheet& sheet)
{
	for (const auto& sprite : sheet.getSprites())
		m_spriteEntries.erase(sprite.first);
}

void Resources::eraseCompoSetNames(const CompoSpriteSet& set)
{
	for (const auto& compo : set.getCompoSprites())
		m_spriteEntries.erase(compo.first);
}

// The last registration of a sprite name wins, whichever sheet or set owned it before. The old
// sheet's names are erased before the new ones are written, so names it shares with the new sheet
// end up pointing at the new sprites.
void Resources::registerSheet(const std::string& key, SpriteSheet* sheet)
{
	lang::Ptr<SpriteSheet> hold = sheet;
	auto old = m_sheets.find(key);
	if (old != m_sheets.end())
		eraseSheetNames(*old->second);
	for (const auto& sprite : sheet->getSprites())
	{
		SpriteEntry& entry = m_spriteEntries[sprite.first];
		entry.kind = KIND_SPRITE;
		entry.owner = key;
		entry.holder = hold;
		entry.sprite = sprite.second;
		entry.compoSprite = nullptr;
	}
	// This assignment drops the map's reference to a replaced sheet, whose names were already
	// erased above.
	m_sheets[key] = hold;
}

// The distinct sheets are gathered before any map is changed; the seen set stops a sheet used by
// many placed sprites from being held more than once.
void Resources::registerCompoSet(const std::string& key, CompoSpriteSet* set)
{
	lang::Ptr<CompoSpriteSet> hold = set;
	// The placed sprites point into their sheets: keep those sheets for as
	// long as the set is registered, whatever happens to their own keys.
	std::vector<lang::Ptr<SpriteSheet>> sheets;
	std::set<SpriteSheet*> seen;
	for (const auto& compo : set->getCompoSprites())
	{
		for (int i = 0; i < compo.second->getSpriteCount(); ++i)
		{
			Sprite* sprite = compo.second->getSpriteEntry(i).sprite;
			SpriteSheet* sheet = sprite ? sprite->getSheet() : nullptr;
			if (sheet && seen.insert(sheet).second)
				sheets.push_back(sheet);
		}
	}
	auto old = m_compoSets.find(key);
	if (old != m_compoSets.end())
		eraseCompoSetNames(*old->second);
	for (const auto& compo : set->getCompoSprites())
	{
		SpriteEntry& entry = m_spriteEntries[compo.first];
		entry.kind = KIND_COMPOSPRITE;
		entry.owner = key;
		entry.holder = hold;
		entry.sprite = nullptr;
		entry.compoSprite = compo.second;
	}
	m_compoSets[key] = hold;
	// The swap makes the new list replace the one held for the old set under this key.
	m_compoSetSheets[key].swap(sheets);
}

// Creating

SpriteSheet* Resources::createSpriteSheet(const std::string& name, bool force)
{
	const std::string key = keyOf(name);
	auto it = m_sheets.find(key);
	if (!force && it != m_sheets.end())
		return it->second;
	lang::Ptr<SpriteSheet> sheet = new SpriteSheet(m_context, filePath(name));
	registerSheet(key, sheet);
	return sheet;
}

CompoSpriteSet* Resources::createCompoSpriteSet(const std::string& name, bool force)
{
	const std::string key = keyOf(name);
	auto it = m_compoSets.find(key);
	if (!force && it != m_compoSets.end())
		return it->second;
	lang::Ptr<CompoSpriteSet> set;
	{
		// A copy of the raw bytes, not of the stream: errors in the set name
		// the in-memory copy ("ByteArrayInputStream"), not the file.
		std::vector<char> data;
		{
			io::BundleInputStream file(filePath(name));
			// A negative available() counts as 0, which gives an empty buffer. Only as many bytes
			// as available() reports are read; a short or failing read ends the loop, and the
			// buffer is trimmed to what arrived.
			data.resize(static_cast<size_t>(std::max(file.available(), 0)));
			int got = 0;
			while (got < static_cast<int>(data.size()))
			{
				const int n = file.read(data.data() + got, static_cast<int>(data.size()) - got);
				if (n <= 0)
					break;
				got += n;
			}
			data.resize(static_cast<size_t>(got));
		}
		lang::Ptr<io::ByteArrayInputStream> bytes =
			new io::ByteArrayInputStream(data.data(), static_cast<int>(data.size()));
		set = new CompoSpriteSet(*bytes, this);
	}
	registerCompoSet(key, set);
	return set;
}

IFont* Resources::createBitmapFont(const std::string& name, bool force)
{
	const std::string key = keyOf(name);
	auto it = m_fonts.find(key);
	if (!force && it != m_fonts.end())
		return it->second;
	lang::Ptr<IFont> font = new BitmapFont(m_context, filePath(name));
	m_fonts[key] = font;
	return font;
}

// The name is used as the key as given, since no file path is involved, and the style is always 0.
// If name is the current font, getFont returns the new one from then on.
IFont* Resources::createSystemFont(const std::string& name, const std::string& fontName, int size, int colour,
	bool force)
{
	auto it = m_fonts.find(name);
	if (!force && it != m_fonts.end())
		return it->second;
	lang::Ptr<IFont> font = new SystemFont(m_context, fontName, size, colour, 0);
	m_fonts[name] = font;
	return font;
}

TextGroupSet* Resources::createTextGroupSet(const std::string& name, bool force)
{
	const std::string key = keyOf(name);
	auto it = m_textSets.find(key);
	if (!force && it != m_textSets.end())
		return it->second;
	// Read before registering: a set whose file failed must not replace
	// the one that was there, nor stay behind under a new key.
	lang::Ptr<TextGroupSet> set = new TextGroupSet(filePath(name));
	// Locale codes are loaded before the set is stored, so a failure here also leaves m_textSets
	// untouched.
	set->loadLocaleCodes();
	m_textSets[key] = set;
	return set;
}

// The name is looked up as given, not through keyOf. The first capture makes a new image and wraps
// it in a sheet with one full-size sprite under the same name; later captures draw into that same
// image.
void Resources::captureSprite(const std::string& name)
{
	auto it = m_sheets.find(name);
	if (it != m_sheets.end())
	{
		m_context->capture(it->second->getImage());
		return;
	}
	lang::Ptr<gr::Image> image = m_context->capture(nullptr);
	lang::Ptr<SpriteSheet> sheet = new SpriteSheet(image);
	sheet->createSprite(name, 0, 0, image->width(), image->height(), 0, 0);
	addSpriteSheet(name, sheet);
}

// The key is used as given, without keyOf.
void Resources::addSpriteSheet(const std::string& key, SpriteSheet* sheet)
{
	registerSheet(key, sheet);
}

// Releasing

void Resources::releaseSpriteSheet(const std::string& name)
{
	auto it = m_sheets.find(keyOf(name));
	if (it == m_sheets.end())
		return;
	// The local reference keeps the sheet alive while its names are erased. Compo sets that placed
	// its sprites keep their own references in m_compoSetSheets.
	lang::Ptr<SpriteSheet> sheet = it->second;
	eraseSheetNames(*sheet);
	m_sheets.erase(it);
}

void Resources::releaseCompoSpriteSet(const std::string& name)
{
	const std::string key = keyOf(name);
	auto it = m_compoSets.find(key);
	if (it == m_compoSets.end())
		return;
	lang::Ptr<CompoSpriteSet> set = it->second;
	eraseCompoSetNames(*set);
	m_compoSets.erase(it);
	// This drops the set's hold on the sheets its compo sprites point into.
	m_compoSetSheets.erase(key);
}

// If this was the current font, m_hasFont stays true but getFont finds nothing, so font calls
// throw until useFont is called again.
void Resources::releaseFont(const std::string& name)
{
	m_fonts.erase(keyOf(name));
}

void Resources::releaseTextGroupSet(const std::string& name)
{
	m_textSets.erase(keyOf(name));
}

// Looking up

const Resources::SpriteEntry* Resources::getSpriteEntry(const std::string& name) const
{
	auto it = m_spriteEntries.find(name);
	return it == m_spriteEntries.end() ? nullptr : &it->second;
}

Sprite* Resources::getSprite(const std::string& name)
{
	const SpriteEntry* entry = getSpriteEntry(name);
	return entry && entry->kind == KIND_SPRITE ? entry->sprite : nullptr;
}

CompoSprite* Resources::getCompoSprite(const std::string& name) const
{
	const SpriteEntry* entry = getSpriteEntry(name);
	return entry && entry->kind == KIND_COMPOSPRITE ? entry->compoSprite : nullptr;
}

// Takes a registry key, not a file name; findSpriteSheet goes from a sprite name to its owner's
// key.
SpriteSheet* Resources::getSpriteSheet(const std::string& key) const
{
	auto it = m_sheets.find(key);
	return it == m_sheets.end() ? nullptr : it->second.ptr();
}

SpriteSheet* Resources::findSpriteSheet(const std::string& spriteName) const
{
	const SpriteEntry* entry = getSpriteEntry(spriteName);
	return entry && entry->kind == KIND_SPRITE ? getSpriteSheet(entry->owner) : nullptr;
}

CompoSpriteSet* Resources::findCompoSpriteSet(const std::string& compoName) const
{
	const SpriteEntry* entry = getSpriteEntry(compoName);
	if (!entry || entry->kind != KIND_COMPOSPRITE)
		return nullptr;
	auto it = m_compoSets.find(entry->owner);
	return it == m_compoSets.end() ? nullptr : it->second.ptr();
}

audio::AudioClip* Resources::getAudioClip(const std::string& name) const
{
	auto it = m_clips.find(name);
	return it == m_clips.end() ? nullptr : it->second.ptr();
}

// An unknown name gives 0, as in the three queries below; entries of either kind answer.
int Resources::getSpriteWidth(const std::string& name) const
{
	const SpriteEntry* e = getSpriteEntry(name);
	if (!e)
		return 0;
	return e->kind == KIND_SPRITE ? e->sprite->getWidth() : e->compoSprite->getWidth();
}

int Resources::getSpriteHeight(const std::string& name) const
{
	const SpriteEntry* e = getSpriteEntry(name);
	if (!e)
		return 0;
	return e->kind == KIND_SPRITE ? e->sprite->getHeight() : e->compoSprite->getHeight();
}

int Resources::getSpritePivotX(const std::string& name) const
{
	const SpriteEntry* e = getSpriteEntry(name);
	if (!e)
		return 0;
	return e->kind == KIND_SPRITE ? e->sprite->getPivotX() : e->compoSprite->getPivotX();
}

int Resources::getSpritePivotY(const std::string& name) const
{
	const SpriteEntry* e = getSpriteEntry(name);
	if (!e)
		return 0;
	return e->kind == KIND_SPRITE ? e->sprite->getPivotY() : e->compoSprite->getPivotY();
}

// Drawing and text

void Resources::drawSprite(const std::string& name, float x, float y, Anchor anchor) const
{
	const SpriteEntry* e = getSpriteEntry(name);
	if (!e)
		return;
	if (e->kind == KIND_SPRITE)
		e->sprite->draw(m_context, x, y, anchor);
	else
		e->compoSprite->draw(m_context, x, y, anchor);
}

// A compo sprite ignores w and h and draws at its own size.
void Resources::drawSprite(const std::string& name, float x, float y, float w, float h, Anchor anchor) const
{
	const SpriteEntry* e = getSpriteEntry(name);
	if (!e)
		return;
	if (e->kind == KIND_SPRITE)
		e->sprite->draw(m_context, x, y, w, h, anchor);
	else
		e->compoSprite->draw(m_context, x, y, anchor);
}

// An unknown set gives back the id itself, so missing text shows as its id. The group is the one
// for m_locale.
std::string Resources::getString(const std::string& setName, const std::string& id) const
{
	auto it = m_textSets.find(setName);
	if (it == m_textSets.end())
		return id;
	return it->second->getTextGroup(m_locale)->get(id);
}

IFont* Resources::getFont() const
{
	if (!m_hasFont)
		return nullptr;
	auto it = m_fonts.find(m_fontName);
	return it == m_fonts.end() ? nullptr : it->second.ptr();
}

// Turns a missing font into an exception that names what was being attempted.
IFont& Resources::currentFont(const char* what) const
{
	IFont* font = getFont();
	if (!font)
		throw lang::Exception(lang::Format("No font is set while trying to {0}", what));
	return *font;
}

void Resources::drawString(const std::string& setName, const std::string& id, float x, float y,
	Anchor anchor) const
{
	IFont& font = currentFont("draw string");
	font.drawString(m_context, getString(setName, id), x, y, anchor);
}

int Resources::getStringWidth(const std::string& text, int start, int length) const
{
	return currentFont("get string width").getStringWidth(text, start, length);
}

int Resources::getFontMaxAscending() const
{
	return currentFont("get font max ascending").getMaxAscending();
}

int Resources::getFontMaxDescending() const
{
	return currentFont("get font max descending").getMaxDescending();
}

int Resources::getFontLeading() const
{
	return currentFont("get font leading").getLeading();
}

int Resources::getFontTracking() const
{
	return currentFont("get font tracking").getTracking();
}

// The height is ascent plus descent; leading is not included.
int Resources::getFontHeight() const
{
	IFont& font = currentFont("get font height!");
	return font.getMaxAscending() + font.getMaxDescending();
}

// An unknown name is ignored and the previous font stays current.
void Resources::useFont(const std::string& name)
{
	if (m_fonts.find(name) == m_fonts.end())
		return;
	m_hasFont = true;
	m_fontName = name;
}

// Every loaded group is released before the requested locale is loaded; an unknown set name does
// nothing.
void Resources::loadLocale(const std::string& setName, const std::string& locale)
{
	auto it = m_textSets.find(setName);
	if (it == m_textSets.end())
		return;
	it->second->releaseTextGroup("ALL");
	it->second->loadTextGroup(locale);
}

void Resources::setClipRect(const gr::Rect& rect)
{
	m_clipRect = rect;
	m_context->getRenderState2D().clipRect = rect;
}

// Audio

audio::AudioOutput* Resources::createAudioOutput(const audio::AudioConfiguration& config)
{
	// The old output is released before the new one is built, so two outputs never exist together
	// here.
	m_audioOutput = nullptr;
	m_audioOutput = new audio::AudioOutput(config);
	return m_audioOutput;
}

audio::AudioInput* Resources::createAudioInput(const audio::AudioConfiguration& config)
{
	m_audioInput = nullptr;
	m_audioInput = new audio::AudioInput(config);
	return m_audioInput;
}

// The clip is held before the lookup so that passing the stored clip again cannot free it. The old
// clip is stopped only when an output exists.
void Resources::replaceClip(const std::string& name, audio::AudioClip* clip)
{
	lang::Ptr<audio::AudioClip> hold = clip;
	auto old = m_clips.find(name);
	if (old != m_clips.end() && m_audioOutput)
		m_audioOutput->stopClip(old->second);
	m_clips[name] = hold;
}

audio::AudioClip* Resources::createAudio(const std::string& file, const std::string& clipName, bool stream)
{
	if (!m_audioOutput)
		throw lang::Exception(lang::Format("Trying to create audio but no audio output has been created"));
	const io::FileFormat format = io::guessFileFormat(file);
	lang::Ptr<io::InputStream> in = new io::BundleInputStream(filePath(file));
	lang::Ptr<audio::AudioClip> clip;
	// A streamed clip keeps the input stream and decodes while it plays; otherwise the whole sound
	// is decoded into memory here.
	if (stream)
	{
		clip = new audio::AudioClip(m_audioOutput, in, format);
	}
	else
	{
		lang::Ptr<audio::AudioReader> reader = new audio::AudioReader(in, format);
		std::vector<char> bytes;
		int count = 0;
		if (reader->dataSize() >= 0)
		{
			const int size = reader->dataSize();
			// The limit is checked before allocating, and a failed read counts as 0 bytes.
			if (size > MAX_DECODED_AUDIO_BYTES)
				decodedTooLong(file);
			bytes.resize(static_cast<size_t>(size));
			count = size > 0 ? std::max(reader->readData(bytes.data(), 0, size), 0) : 0;
		}
		else
		{
			// With no size known, the buffer grows by DECODE_STEP per round and a short read ends
			// the loop. For 10000 bytes the rounds read 4096, 4096 and 1808, and count reaches
			// 10000. The limit is checked each round, so at most one step more than the limit is
			// ever allocated.
			for (;;)
			{
				bytes.resize(static_cast<size_t>(count) + DECODE_STEP);
				const int got = reader->readData(bytes.data() + count, count, DECODE_STEP);
				count += std::max(got, 0);
				if (count > MAX_DECODED_AUDIO_BYTES)
					decodedTooLong(file);
				if (got < DECODE_STEP)
					break;
			}
		}
		bytes.resize(static_cast<size_t>(count));
		const audio::AudioConfiguration config(reader->channels(), reader->bitsPerSample(), reader->sampleRate());
		clip = new audio::AudioClip(m_audioOutput, bytes.data(), count, config);
	}
	replaceClip(clipName, clip);
	return clip;
}

// An empty list throws. This call does not check that an output exists.
audio::AudioClip* Resources::createCompositeAudio(const std::string& clipName,
	const std::vector<lang::Ptr<audio::AudioClip>>& parts)
{
	if (parts.empty())
		throw lang::Exception(lang::Format("Composite audio clip {0} has no known clips to play", clipName));
	lang::Ptr<audio::AudioClip> clip = new audio::CompositeAudioClip(m_audioOutput, parts);
	replaceClip(clipName, clip);
	return clip;
}

// Returns -1 for an unknown name, or otherwise the instance id from the output, which
// isAudioPlaying(int) accepts.
int Resources::playAudio(const std::string& name, float volume, bool loop, int track) const
{
	if (!m_audioOutput)
		throw lang::Exception(lang::Format("Trying to play audio clip but no audio output has been created"));
	audio::AudioClip* clip = getAudioClip(name);
	if (!clip)
		return -1;
	return m_audioOutput->playClip(clip, volume, loop, track);
}

void Resources::stopAudio(const std::string& name) const
{
	if (!m_audioOutput)
		throw lang::Exception(lang::Format("Trying to stop audio clip but no audio output has been created"));
	if (audio::AudioClip* clip = getAudioClip(name))
		m_audioOutput->stopClip(clip);
}

void Resources::stopAllAudio() const
{
	if (!m_audioOutput)
		throw lang::Exception(lang::Format("Trying to stop all audio clips but no audio output has been created"));
	m_audioOutput->stopClips();
}

// Gives false without an output instead of throwing.
bool Resources::isAudioPlaying(const std::string& name) const
{
	audio::AudioClip* clip = getAudioClip(name);
	return m_audioOutput && clip && m_audioOutput->isClipPlaying(clip);
}

bool Resources::isAudioPlaying(int instanceId) const
{
	return m_audioOutput && m_audioOutput->isClipPlaying(instanceId);
}

float Resources::getMasterVolume() const
{
	return m_audioOutput ? m_audioOutput->getMasterVolume() : 0.f;
}

void Resources::setMasterVolume(float volume)
{
	if (m_audioOutput)
		m_audioOutput->setMasterVolume(volume);
}

void Resources::startAudioOutput()
{
	if (!m_audioOutput)
		throw lang::Exception(lang::Format("Trying to start audio output but no audio output has been created"));
	m_audioOutput->startOutput();
}

void Resources::startAudioInput()
{
	if (!m_audioInput)
		throw lang::Exception(lang::Format("Trying to start audio input but no audio input has been created"));
	m_audioInput->startInput();
}

void Resources::stopAudioOutput()
{
	if (m_audioOutput)
		m_audioOutput->stopOutput();
}

void Resources::stopAudioInput()
{
	if (m_audioInput)
		m_audioInput->stopInput();
}

audio::AudioOutput* Resources::getAudioOutput() const
{
	return m_audioOutput;
}

audio::AudioInput* Resources::getAudioInput() const
{
	return m_audioInput;
}

} // game
