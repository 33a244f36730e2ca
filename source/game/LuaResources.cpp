/*
 * Exposes the resource manager to Lua as the global table "res". Functions registered through bind
 * get their arguments converted by a dispatcher from the C++ signature. Functions registered
 * through registerLuaMethod read the Lua stack themselves, to handle optional arguments, anchor
 * names and both dot and colon calls, and they return the count of values pushed. Most calls
 * forward to m_resources. Lua numbers are converted to ints with saturating truncation, and
 * colours are packed as RGBA into one int.
 */
#include <game/LuaResources.h>
#include <lang/Math.h>

#include <audio/AudioClip.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioOutput.h>
#include <game/CompoSprite.h>
#include <game/SystemFont.h>
#include <lua/LuaFunctor.h>
#include <lua/LuaRawMethodDispatcher.h>
#include <lua/LuaState.h>
#include <pf/Launcher.h>

#include <cstdint>
#include <vector>

namespace game
{

namespace
{

// Lua numbers to ints: past the int range they saturate, NaN reads as 0.
int truncate(float v)
{
	return lang::Math::toInt32(v);
}

// A flag that counts only when it is a boolean.
bool flagIfBoolean(lua::LuaState* state, int index)
{
	// Checking top() first makes a missing argument read as false. A present value that is not a
	// boolean, such as 1 or "yes", is also false.
	return state->top() >= index && state->isBoolean(index) && state->toBoolean(index);
}

Anchor pivotAnchor()
{
	// Sprites are placed by their pivot unless anchor names are given.
	Anchor anchor;
	anchor.vertical = Anchor::VPIVOT;
	anchor.horizontal = Anchor::HPIVOT;
	return anchor;
}

// An anchor name at the position, when one is there: a width given where
// a name could stand (one name and a width) is passed over, not an error.
void applyAnchor(lua::LuaState* state, int index, Anchor& anchor)
{
	if (state->type(index) == lua::LuaState::STRING)
		anchor.fromString(state->toString(index));
}

// The sprite name of the bounds queries: alone it is the only argument,
// after the table itself in a colon call.
std::string boundsName(lua::LuaState* state)
{
	// Exactly one argument is read at position 1; any other argument count reads position 2.
	return state->toString(state->top() == 1 ? 1 : 2);
}

} // namespace

template <class M>
void LuaResources::bind(const char* name, M method)
{
	// The functor pairs this object with the method pointer. The dispatcher instantiated for M
	// turns the Lua arguments into the method's parameter types.
	lua::LuaFunctor functor(this, method);
	registerClosure(name, &functor, &lua::LuaRawMethodDispatcher<LuaResources, M>::dispatch);
}

LuaResources::LuaResources(lua::LuaState* state, gr::Context* context) :
	lua::LuaObject(state),
	m_resources(context)
{
	bind("setPath", &LuaResources::setPath);
	registerLuaMethod("createSpriteSheet", this, &LuaResources::createSpriteSheet);
	registerLuaMethod("createCompoSpriteSet", this, &LuaResources::createCompoSpriteSet);
	registerLuaMethod("createBitmapFont", this, &LuaResources::createBitmapFont);
	registerLuaMethod("createSystemFont", this, &LuaResources::createSystemFont);
	registerLuaMethod("createTextGroupSet", this, &LuaResources::createTextGroupSet);
	bind("createAudioOutput", &LuaResources::createAudioOutput);
	bind("createAudioInput", &LuaResources::createAudioInput);
	registerLuaMethod("createAudio", this, &LuaResources::createAudio);
	bind("createCompositeAudio", &LuaResources::createCompositeAudio);
	bind("captureSprite", &LuaResources::captureSprite);
	bind("releaseSpriteSheet", &LuaResources::releaseSpriteSheet);
	bind("releaseCompoSpriteSet", &LuaResources::releaseCompoSpriteSet);
	bind("releaseFont", &LuaResources::releaseFont);
	bind("releaseTextGroupSet", &LuaResources::releaseTextGroupSet);
	bind("loadLocale", &LuaResources::loadLocale);
	bind("useLocale", &LuaResources::useLocale);
	bind("useFont", &LuaResources::useFont);
	bind("getAvailableSystemFonts", &LuaResources::getAvailableSystemFonts);
	registerLuaMethod("drawSprite", this, &LuaResources::drawSprite);
	registerLuaMethod("drawCompoSprite", this, &LuaResources::drawCompoSprite);
	registerLuaMethod("drawString", this, &LuaResources::drawString);
	bind("setClipRect", &LuaResources::setClipRect);
	registerLuaMethod("getClipRect", this, &LuaResources::getClipRect);
	bind("getString", &LuaResources::getString);
	registerLuaMethod("playAudio", this, &LuaResources::playAudio);
	bind("stopAudio", &LuaResources::stopAudio);
	bind("stopAllAudio", &LuaResources::stopAllAudio);
	registerLuaMethod("isAudioPlaying", this, &LuaResources::isAudioPlaying);
	registerLuaMethod("getSpriteBounds", this, &LuaResources::getSpriteBounds);
	registerLuaMethod("getSpritePivot", this, &LuaResources::getSpritePivot);
	registerLuaMethod("getCompoSpriteBounds", this, &LuaResources::getCompoSpriteBounds);
	registerLuaMethod("getCompoSpriteData", this, &LuaResources::getCompoSpriteData);
	bind("getStringWidth", &LuaResources::getStringWidth);
	bind("getFontMaxAscending", &LuaResources::getFontMaxAscending);
	bind("getFontMaxDescending", &LuaResources::getFontMaxDescending);
	bind("getFontLeading", &LuaResources::getFontLeading);
	bind("getFontTracking", &LuaResources::getFontTracking);
	bind("getFontHeight", &LuaResources::getFontHeight);
	bind("getLocale", &LuaResources::getLocale);
	bind("startAudioOutput", &LuaResources::startAudioOutput);
	bind("stopAudioOutput", &LuaResources::stopAudioOutput);
	bind("startAudioInput", &LuaResources::startAudioInput);
	bind("stopAudioInput", &LuaResources::stopAudioInput);
	bind("setMasterVolume", &LuaResources::setMasterVolume);
	bind("setTrackVolume", &LuaResources::setTrackVolume);
	bind("getTrackVolume", &LuaResources::getTrackVolume);
	bind("openURL", &LuaResources::openURL);

	// The object becomes visible to scripts as "res" only after every function has been
	// registered.
	state->globals().setTable("res", *this);
}

LuaResources::~LuaResources()
{
}

// Red lands in the top byte. Example: (255, 0, 0, 255) packs to 0xFF0000FF, which comes back as
// the int -16776961.
int LuaResources::packColour(int r, int g, int b, int a)
{
	// Unsigned, so that red reaches the sign bit without overflow.
	const uint32_t packed = static_cast<uint32_t>(r) << 24 | static_cast<uint32_t>(g) << 16 |
		static_cast<uint32_t>(b) << 8 | static_cast<uint32_t>(a);
	return static_cast<int>(packed);
}

// Bound by signature

void LuaResources::setPath(std::string folder)
{
	m_resources.setPath(folder);
}

void LuaResources::createAudioOutput(float channels, float bitsPerSample, float samplesPerSecond)
{
	// Lua passes numbers as floats, so each setting is truncated to an int first.
	m_resources.createAudioOutput(
		audio::AudioConfiguration(truncate(channels), truncate(bitsPerSample), truncate(samplesPerSecond)));
}

void LuaResources::createAudioInput(float channels, float bitsPerSample, float samplesPerSecond)
{
	m_resources.createAudioInput(
		audio::AudioConfiguration(truncate(channels), truncate(bitsPerSample), truncate(samplesPerSecond)));
}

void LuaResources::createCompositeAudio(std::string clipName, lua::LuaTable clipNames)
{
	std::vector<lang::Ptr<audio::AudioClip>> clips;
	// Reads indices 1, 2, … until the first one that is not a string. A gap therefore ends the
	// list, and names with no loaded clip are dropped without an error.
	for (int i = 1; clipNames.isString(i); ++i)
	{
		if (audio::AudioClip* clip = m_resources.getAudioClip(clipNames.getString(i)))
			clips.push_back(clip);
	}
	m_resources.createCompositeAudio(clipName, clips);
}

void LuaResources::captureSprite(std::string name)
{
	m_resources.captureSprite(name);
}

void LuaResources::releaseSpriteSheet(std::string name)
{
	m_resources.releaseSpriteSheet(name);
}

void LuaResources::releaseCompoSpriteSet(std::string name)
{
	m_resources.releaseCompoSpriteSet(name);
}

void LuaResources::releaseFont(std::string name)
{
	m_resources.releaseFont(name);
}

void LuaResources::releaseTextGroupSet(std::string name)
{
	m_resources.releaseTextGroupSet(name);
}

void LuaResources::loadLocale(std::string setName, std::string locale)
{
	m_resources.loadLocale(setName, locale);
}

void LuaResources::useLocale(std::string locale)
{
	m_resources.useLocale(locale);
}

void LuaResources::useFont(std::string name)
{
	m_resources.useFont(name);
}

lua::LuaTable LuaResources::getAvailableSystemFonts()
{
	lua::LuaTable names(getState());
	const std::vector<std::string> fonts = SystemFont::getAvailableFontNames();
	// Lua arrays start at 1, so element i goes to index i + 1.
	for (size_t i = 0; i < fonts.size(); ++i)
		names.setString(static_cast<int>(i) + 1, fonts[i]);
	return names;
}

void LuaResources::setClipRect(float x, float y, float width, float height)
{
	// Lua gives a position and a size, and gr::Rect takes edges. The sum is computed in float
	// before truncation. Example: x 10.7 and width 5.6 give left 10 and right 16.
	m_resources.setClipRect(gr::Rect(truncate(x), truncate(y), truncate(x + width), truncate(y + height)));
}

std::string LuaResources::getString(std::string setName, std::string id)
{
	return m_resources.getString(setName, id);
}

void LuaResources::stopAudio(std::string name)
{
	m_resources.stopAudio(name);
}

void LuaResources::stopAllAudio()
{
	m_resources.stopAllAudio();
}

float LuaResources::getStringWidth(std::string text)
{
	return static_cast<float>(m_resources.getStringWidth(text, 0, 2147483647));
}

float LuaResources::getFontMaxAscending()
{
	return static_cast<float>(m_resources.getFontMaxAscending());
}

float LuaResources::getFontMaxDescending()
{
	return static_cast<float>(m_resources.getFontMaxDescending());
}

float LuaResources::getFontLeading()
{
	return static_cast<float>(m_resources.getFontLeading());
}

float LuaResources::getFontTracking()
{
	return static_cast<float>(m_resources.getFontTracking());
}

float LuaResources::getFontHeight()
{
	return static_cast<float>(m_resources.getFontHeight());
}

std::string LuaResources::getLocale()
{
	return m_resources.getLocale();
}

void LuaResources::startAudioOutput()
{
	m_resources.startAudioOutput();
}

void LuaResources::stopAudioOutput()
{
	m_resources.stopAudioOutput();
}

void LuaResources::startAudioInput()
{
	m_resources.startAudioInput();
}

void LuaResources::stopAudioInput()
{
	m_resources.stopAudioInput();
}

void LuaResources::setMasterVolume(float volume)
{
	m_resources.setMasterVolume(volume);
}

void LuaResources::setTrackVolume(float volume, float track)
{
	// Before an audio output exists, setting a track volume does nothing and reading one gives 0.
	if (audio::AudioOutput* output = m_resources.getAudioOutput())
		output->setTrackVolume(volume, truncate(track));
}

float LuaResources::getTrackVolume(float track)
{
	audio::AudioOutput* output = m_resources.getAudioOutput();
	return output ? output->getTrackVolume(truncate(track)) : 0.f;
}

bool LuaResources::openURL(std::string url)
{
	// A new launcher is made for each call and released when the Ptr goes out of scope at return.
	lang::Ptr<pf::Launcher> launcher = new pf::Launcher();
	return launcher->openURL(url);
}

// Reading the stack themselves

int LuaResources::createSpriteSheet(lua::LuaState* state)
{
	const std::string name = state->toString(1);
	// The optional flag at position 2 counts only when it is the boolean true.
	m_resources.createSpriteSheet(name, flagIfBoolean(state, 2));
	return 0;
}

int LuaResources::createCompoSpriteSet(lua::LuaState* state)
{
	const std::string name = state->toString(1);
	m_resources.createCompoSpriteSet(name, flagIfBoolean(state, 2));
	return 0;
}

int LuaResources::createBitmapFont(lua::LuaState* state)
{
	const std::string name = state->toString(1);
	m_resources.createBitmapFont(name, flagIfBoolean(state, 2));
	return 0;
}

int LuaResources::createSystemFont(lua::LuaState* state)
{
	const std::string name = state->toString(1);
	const std::string fontName = state->toString(2);
	const int size = truncate(state->toNumber(3));
	const int r = truncate(state->toNumber(4));
	const int g = truncate(state->toNumber(5));
	const int b = truncate(state->toNumber(6));
	const int a = truncate(state->toNumber(7));
	// Four numbers at positions 4 to 7 are packed into one colour; the optional flag moves to
	// position 8.
	m_resources.createSystemFont(name, fontName, size, packColour(r, g, b, a), flagIfBoolean(state, 8));
	return 0;
}

int LuaResources::createTextGroupSet(lua::LuaState* state)
{
	const std::string name = state->toString(1);
	m_resources.createTextGroupSet(name, flagIfBoolean(state, 2));
	return 0;
}

int LuaResources::createAudio(lua::LuaState* state)
{
	const std::string file = state->toString(1);
	const std::string clipName = state->toString(2);
	// Streaming is the default when no third argument is given. When one is given, toBoolean
	// decides, unlike the flagIfBoolean flags.
	const bool stream = state->top() >= 3 ? state->toBoolean(3) : true;
	m_resources.createAudio(file, clipName, stream);
	return 0;
}

int LuaResources::drawSprite(lua::LuaState* state)
{
	const int count = state->top();
	// A dot call has x at position 2; a colon call has the table at 1 and
	// everything one position later.
	const int first = state->type(2) == lua::LuaState::NUMBER ? 1 : 2;
	const std::string name = state->toString(first);
	const float x = state->toNumber(first + 1);
	const float y = state->toNumber(first + 2);
	Anchor anchor = pivotAnchor();
	// Up to two anchor names may follow y, one for each axis, and each is applied on its own.
	if (count >= first + 3)
		applyAnchor(state, first + 3, anchor);
	if (count >= first + 4)
		applyAnchor(state, first + 4, anchor);
	// Width and height are read only from positions first+5 and first+6, so both anchor positions
	// must be filled before a size is used.
	if (count >= first + 6)
	{
		const float w = state->toNumber(first + 5);
		const float h = state->toNumber(first + 6);
		m_resources.drawSprite(name, x, y, w, h, anchor);
	}
	else
	{
		m_resources.drawSprite(name, x, y, anchor);
	}
	return 0;
}

int LuaResources::drawCompoSprite(lua::LuaState* state)
{
	// Composite sprites use the same argument layout and the same m_resources.drawSprite call.
	return drawSprite(state);
}

int LuaResources::drawString(lua::LuaState* state)
{
	const int count = state->top();
	const std::string setName = state->toString(1);
	const std::string id = state->toString(2);
	const float x = state->toNumber(3);
	const float y = state->toNumber(4);
	// Strings default to top-left placement, while sprites default to their pivot.
	Anchor anchor;
	anchor.vertical = Anchor::TOP;
	anchor.horizontal = Anchor::LEFT;
	if (count >= 5)
		applyAnchor(state, 5, anchor);
	if (count >= 6)
		applyAnchor(state, 6, anchor);
	m_resources.drawString(setName, id, x, y, anchor);
	return 0;
}

int LuaResources::getClipRect(lua::LuaState* state)
{
	const gr::Rect& rect = m_resources.getClipRect();
	// The edge differences are computed in 64 bits so that extreme rectangles cannot overflow int.
	const int64_t width = int64_t(rect.right()) - rect.left();
	const int64_t height = int64_t(rect.bottom()) - rect.top();
	state->pushNumber(static_cast<float>(rect.left()));
	state->pushNumber(static_cast<float>(rect.top()));
	state->pushNumber(static_cast<float>(width));
	state->pushNumber(static_cast<float>(height));
	return 4;
}

int LuaResources::playAudio(lua::LuaState* state)
{
	const int count = state->top();
	const std::string name = state->toString(1);
	// Defaults when arguments are left out: full volume, no looping, track 0. The value returned
	// by playAudio is passed back to Lua as a number.
	const float volume = count >= 2 ? state->toNumber(2) : 1.f;
	const bool loop = count >= 3 ? state->toBoolean(3) : false;
	const int track = count >= 4 ? truncate(state->toNumber(4)) : 0;
	state->pushNumber(static_cast<float>(m_resources.playAudio(name, volume, loop, track)));
	return 1;
}

int LuaResources::isAudioPlaying(lua::LuaState* state)
{
	bool playing = false;
	// A numeric string counts as a number here and then fails the strict
	// read: a clip named only with digits cannot be asked about.
	if (state->isNumber(1))
		playing = m_resources.isAudioPlaying(truncate(state->toNumber(1)));
	else if (state->isString(1))
		playing = m_resources.isAudioPlaying(std::string(state->toString(1)));
	state->pushBoolean(playing);
	return 1;
}

int LuaResources::getSpriteBounds(lua::LuaState* state)
{
	const std::string name = boundsName(state);
	// Returns width then height, as two values.
	state->pushNumber(static_cast<float>(m_resources.getSpriteWidth(name)));
	state->pushNumber(static_cast<float>(m_resources.getSpriteHeight(name)));
	return 2;
}

int LuaResources::getSpritePivot(lua::LuaState* state)
{
	const std::string name = boundsName(state);
	state->pushNumber(static_cast<float>(m_resources.getSpritePivotX(name)));
	state->pushNumber(static_cast<float>(m_resources.getSpritePivotY(name)));
	return 2;
}

int LuaResources::getCompoSpriteBounds(lua::LuaState* state)
{
	// The composite is queried through the sprite getters. It returns left, top, right and bottom
	// relative to the pivot. Example: a 20x8 box with pivot (6, 3) gives -6, -3, 14, 5.
	const std::string name = boundsName(state);
	const int width = m_resources.getSpriteWidth(name);
	const int height = m_resources.getSpriteHeight(name);
	const int pivotX = m_resources.getSpritePivotX(name);
	const int pivotY = m_resources.getSpritePivotY(name);
	state->pushNumber(static_cast<float>(-pivotX));
	state->pushNumber(static_cast<float>(-pivotY));
	state->pushNumber(static_cast<float>(width - pivotX));
	state->pushNumber(static_cast<float>(height - pivotY));
	return 4;
}

int LuaResources::getCompoSpriteData(lua::LuaState* state)
{
	// The name is read only from position 1, with no colon-call handling.
	const std::string name = state->toString(1);
	lua::LuaTable entries(state);
	if (CompoSprite* compo = m_resources.getCompoSprite(name))
	{
		// Each placement becomes a table {name, x, y} at a 1-based index. An unknown name yields
		// an empty table.
		for (int i = 0; i < compo->getSpriteCount(); ++i)
		{
			const CompoSprite::Entry& e = compo->getSpriteEntry(i);
			lua::LuaTable entry(state);
			entry.setString(1, e.name);
			entry.setNumber(2, e.x);
			entry.setNumber(3, e.y);
			entries.setTable(i + 1, entry);
		}
	}
	// The finished table is the single return value.
	lua::LuaState::pushTable(state->getLuaState(), &entries);
	return 1;
}

} // game
