#ifndef GAME_RESOURCES_H
#define GAME_RESOURCES_H

#include <game/Anchor.h>
#include <game/SpriteProvider.h>
#include <gr/Rect.h>
#include <io/PathName.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <map>
#include <string>
#include <vector>

namespace audio
{
class AudioClip;
class AudioInput;
class AudioOutput;
struct AudioConfiguration;
}

namespace gr
{
class Context;
}

namespace game
{

class CompoSprite;
class CompoSpriteSet;
class IFont;
class Sprite;
class SpriteSheet;
class TextGroupSet;

/**
 * The one registry of the game's content: sprite sheets, composite-sprite
 * sets, fonts, text-group sets and sound clips, all found by name. It also
 * owns the audio output and input, the current font and locale, and the
 * clip rectangle the scripts set. Main thread only.
 *
 * File-backed content is keyed by the file's base name ("sheets/menu.dat"
 * is "menu"); a create under an existing key returns what is there unless
 * reloading is forced. Sprites and composite sprites share one name space
 * in which the one registered last wins.
 *
 * File names are taken relative to the folder given to setPath and must
 * stay inside it: a name that climbs out with ".." throws io::IOException.
 *
 * Nothing the registry hands out dangles after a release or a forced
 * reload as long as the registry itself is consulted again: every name
 * entry holds its sheet or set, a composite-sprite set holds the sheets of
 * the sprites it places, and the current font is looked up by its name on
 * every use (so a forced reload of that font is used at once, and a
 * released one is no font at all).
 */
class Resources : public lang::Object, public SpriteProvider
{
public:
	enum
	{
		KIND_SPRITE = 1,
		KIND_COMPOSPRITE = 2
	};

	/** One name of the shared sprite name space. */
	struct SpriteEntry
	{
		int kind = 0;
		/** Key of the sheet or composite-sprite set that registered the name. */
		std::string owner;
		/** That sheet or set, kept alive while the entry exists. */
		lang::Ptr<lang::Object> holder;
		Sprite* sprite = nullptr;
		CompoSprite* compoSprite = nullptr;
	};

	explicit Resources(gr::Context* context);
	/** Releases every map, then the audio input, then the audio output. */
	~Resources() override;

	/** The folder that content file names are relative to. */
	void setPath(const std::string& folder);

	// Creating content; each returns the registered object, never null.
	SpriteSheet* createSpriteSheet(const std::string& name, bool force);
	CompoSpriteSet* createCompoSpriteSet(const std::string& name, bool force);
	IFont* createBitmapFont(const std::string& name, bool force);
	/** Keyed by name as given; colour has red in the high byte (see game::SystemFont). */
	IFont* createSystemFont(const std::string& name, const std::string& fontName, int size, int colour, bool force);
	/** Registers the set before reading its locale list, so a failed read leaves it registered. */
	TextGroupSet* createTextGroupSet(const std::string& name, bool force);

	/**
	 * The current frame as a sprite of that name. A sheet registered under
	 * exactly that name gets the frame in its image; otherwise a new sheet
	 * with one sprite covering the whole frame is registered under it.
	 */
	void captureSprite(const std::string& name);

	/** Registers a sheet built elsewhere under the key, replacing as a forced create does. */
	void addSpriteSheet(const std::string& key, SpriteSheet* sheet);

	// Releasing by the base name of the argument; an unknown key does nothing.
	// A sheet or set takes all its names out of the sprite name space, also
	// those that a later sheet or set registered again.
	void releaseSpriteSheet(const std::string& name);
	void releaseCompoSpriteSet(const std::string& name);
	void releaseFont(const std::string& name);
	void releaseTextGroupSet(const std::string& name);

	// Looking up; null or 0 for unknown names.
	/** Null also when the name is a composite sprite. */
	Sprite* getSprite(const std::string& name) override;
	CompoSprite* getCompoSprite(const std::string& name) const;
	SpriteSheet* getSpriteSheet(const std::string& key) const;
	/** The sheet that registered the named sprite. */
	SpriteSheet* findSpriteSheet(const std::string& spriteName) const;
	/** The set that registered the named composite sprite. */
	CompoSpriteSet* findCompoSpriteSet(const std::string& compoName) const;
	audio::AudioClip* getAudioClip(const std::string& name) const;
	const SpriteEntry* getSpriteEntry(const std::string& name) const;
	int getSpriteWidth(const std::string& name) const;
	int getSpriteHeight(const std::string& name) const;
	int getSpritePivotX(const std::string& name) const;
	int getSpritePivotY(const std::string& name) const;

	/** A sprite or composite sprite by name; an unknown name draws nothing. */
	void drawSprite(const std::string& name, float x, float y, Anchor anchor) const;
	/** A sprite stretched to w x h; a composite sprite at its own size. */
	void drawSprite(const std::string& name, float x, float y, float w, float h, Anchor anchor) const;

	/**
	 * The text of the id for the current locale; the id itself when no set
	 * has that name. A set that has not loaded the locale throws.
	 */
	std::string getString(const std::string& setName, const std::string& id) const;
	/** getString's text in the current font. */
	void drawString(const std::string& setName, const std::string& id, float x, float y, Anchor anchor) const;

	// The current font; each throws lang::Exception while there is none.
	int getStringWidth(const std::string& text, int start, int length) const;
	int getFontMaxAscending() const;
	int getFontMaxDescending() const;
	int getFontLeading() const;
	int getFontTracking() const;
	/** Max ascending plus max descending. */
	int getFontHeight() const;

	/** Makes the named font current; an unknown name changes nothing. */
	void useFont(const std::string& name);
	/** The current font, or null. */
	IFont* getFont() const;
	const std::string& getFontName() const { return m_fontName; }

	/** Reloads the locale's texts in the set of exactly that name; an unknown set does nothing. */
	void loadLocale(const std::string& setName, const std::string& locale);
	void useLocale(const std::string& locale) { m_locale = locale; }
	const std::string& getLocale() const { return m_locale; }

	/** Stores the rectangle and sets it as the context's 2D clip rectangle. */
	void setClipRect(const gr::Rect& rect);
	/** The stored rectangle, not the context's. */
	const gr::Rect& getClipRect() const { return m_clipRect; }

	// Audio. The output and input replace any earlier one.
	audio::AudioOutput* createAudioOutput(const audio::AudioConfiguration& config);
	audio::AudioInput* createAudioInput(const audio::AudioConfiguration& config);

	/**
	 * A clip of the sound file under the clip name, streamed while playing
	 * or decoded whole now; an old clip of that name is stopped first and
	 * then replaced. A sound that decodes to more than 128 MiB is not
	 * decoded whole: that throws lang::Exception, and the old clip stays.
	 */
	audio::AudioClip* createAudio(const std::string& file, const std::string& clipName, bool stream);

	/**
	 * The parts played one after the other, as one clip under the name. An
	 * empty list throws lang::Exception: such a clip has nothing to play.
	 * Works without an audio output (then nothing is stopped).
	 */
	audio::AudioClip* createCompositeAudio(const std::string& clipName,
		const std::vector<lang::Ptr<audio::AudioClip>>& parts);

	/** The instance id, or -1 for an unknown name or when the mixer refuses. */
	int playAudio(const std::string& name, float volume, bool loop, int track) const;
	void stopAudio(const std::string& name) const;
	void stopAllAudio() const;
	bool isAudioPlaying(const std::string& name) const;
	bool isAudioPlaying(int instanceId) const;

	/** 0 without an output. */
	float getMasterVolume() const;
	/** Does nothing without an output. */
	void setMasterVolume(float volume);

	void startAudioOutput();
	void startAudioInput();
	/** Do nothing when there is none. */
	void stopAudioOutput();
	void stopAudioInput();

	audio::AudioOutput* getAudioOutput() const;
	audio::AudioInput* getAudioInput() const;

	const std::map<std::string, lang::Ptr<SpriteSheet>>& getSpriteSheets() const { return m_sheets; }
	const std::map<std::string, lang::Ptr<CompoSpriteSet>>& getCompoSpriteSets() const { return m_compoSets; }
	const std::map<std::string, lang::Ptr<IFont>>& getFonts() const { return m_fonts; }
	const std::map<std::string, lang::Ptr<TextGroupSet>>& getTextGroupSets() const { return m_textSets; }

private:
	gr::Context* m_context;
	gr::Rect m_clipRect;
	lang::Ptr<audio::AudioOutput> m_audioOutput;
	lang::Ptr<audio::AudioInput> m_audioInput;
	bool m_hasFont;
	std::string m_fontName;
	io::PathName m_folder;
	std::string m_locale;
	std::map<std::string, lang::Ptr<TextGroupSet>> m_textSets;
	std::map<std::string, lang::Ptr<SpriteSheet>> m_sheets;
	std::map<std::string, lang::Ptr<CompoSpriteSet>> m_compoSets;
	// The sheets whose sprites a composite-sprite set places, by the set's key.
	std::map<std::string, std::vector<lang::Ptr<SpriteSheet>>> m_compoSetSheets;
	std::map<std::string, lang::Ptr<IFont>> m_fonts;
	std::map<std::string, lang::Ptr<audio::AudioClip>> m_clips;
	std::map<std::string, SpriteEntry> m_spriteEntries;

	/** The folder joined with the name; names climbing out of the folder throw. */
	std::string filePath(const std::string& name) const;
	static std::string keyOf(const std::string& name);

	void registerSheet(const std::string& key, SpriteSheet* sheet);
	void registerCompoSet(const std::string& key, CompoSpriteSet* set);
	void eraseSheetNames(const SpriteSheet& sheet);
	void eraseCompoSetNames(const CompoSpriteSet& set);
	void replaceClip(const std::string& name, audio::AudioClip* clip);
	IFont& currentFont(const char* what) const;

	Resources(const Resources&) = delete;
	Resources& operator=(const Resources&) = delete;
};

} // game

#endif
