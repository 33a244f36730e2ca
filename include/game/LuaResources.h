#ifndef GAME_LUARESOURCES_H
#define GAME_LUARESOURCES_H

#include <game/Resources.h>
#include <lua/LuaObject.h>
#include <lua/LuaTable.h>
#include <string>

namespace gr
{
class Context;
}

namespace game
{

/**
 * The scripts' global "res": the content registry as a Lua table of 48
 * functions. Most are bound by their native signature and read their
 * arguments strictly by type from stack position 1, so scripts call them
 * with a dot; drawSprite, drawCompoSprite, getSpriteBounds, getSpritePivot
 * and getCompoSpriteBounds also accept a colon call.
 *
 * Anchor arguments of the draw methods are applied only where a string
 * stands: a width given after a single anchor name is passed over.
 */
class LuaResources : public lua::LuaObject
{
public:
	/** Builds the registry, registers the methods and stores the table as the global "res". */
	LuaResources(lua::LuaState* state, gr::Context* context);
	~LuaResources() override;

	Resources* getResources() { return &m_resources; }
	float getMasterVolume() const { return m_resources.getMasterVolume(); }

	// Bound by signature.
	void setPath(std::string folder);
	void createAudioOutput(float channels, float bitsPerSample, float samplesPerSecond);
	void createAudioInput(float channels, float bitsPerSample, float samplesPerSecond);
	void createCompositeAudio(std::string clipName, lua::LuaTable clipNames);
	void captureSprite(std::string name);
	void releaseSpriteSheet(std::string name);
	void releaseCompoSpriteSet(std::string name);
	void releaseFont(std::string name);
	void releaseTextGroupSet(std::string name);
	void loadLocale(std::string setName, std::string locale);
	void useLocale(std::string locale);
	void useFont(std::string name);
	lua::LuaTable getAvailableSystemFonts();
	void setClipRect(float x, float y, float width, float height);
	std::string getString(std::string setName, std::string id);
	void stopAudio(std::string name);
	void stopAllAudio();
	float getStringWidth(std::string text);
	float getFontMaxAscending();
	float getFontMaxDescending();
	float getFontLeading();
	float getFontTracking();
	float getFontHeight();
	std::string getLocale();
	void startAudioOutput();
	void stopAudioOutput();
	void startAudioInput();
	void stopAudioInput();
	void setMasterVolume(float volume);
	/** Without an audio output nothing happens. */
	void setTrackVolume(float volume, float track);
	/** 0 without an audio output. */
	float getTrackVolume(float track);
	bool openURL(std::string url);

	// Reading the stack themselves; each returns the number of results.
	int createSpriteSheet(lua::LuaState* state);
	int createCompoSpriteSet(lua::LuaState* state);
	int createBitmapFont(lua::LuaState* state);
	int createSystemFont(lua::LuaState* state);
	int createTextGroupSet(lua::LuaState* state);
	int createAudio(lua::LuaState* state);
	int drawSprite(lua::LuaState* state);
	int drawCompoSprite(lua::LuaState* state);
	int drawString(lua::LuaState* state);
	int getClipRect(lua::LuaState* state);
	int playAudio(lua::LuaState* state);
	int isAudioPlaying(lua::LuaState* state);
	int getSpriteBounds(lua::LuaState* state);
	int getSpritePivot(lua::LuaState* state);
	int getCompoSpriteBounds(lua::LuaState* state);
	/** An empty table for a name that is no composite sprite. */
	int getCompoSpriteData(lua::LuaState* state);

	/** r, g, b, a into one int, red in the high byte; values past a byte spill into the next. */
	static int packColour(int r, int g, int b, int a);

private:
	Resources m_resources;

	template <class M>
	void bind(const char* name, M method);

	LuaResources(const LuaResources&) = delete;
	LuaResources& operator=(const LuaResources&) = delete;
};

} // game

#endif
