#ifndef RESOURCEMANAGER_H
#define RESOURCEMANAGER_H

#include <lua/LuaObject.h>
#include <map>
#include <string>

namespace game
{
class Resources;
}
namespace gr
{
class Context;
}

/**
 * The scripts' second way to load content, beside "res": sprite sheets and
 * sounds loaded and released through it are counted, and the totals are
 * published in the game's table as "g_usedTextureMemory" and
 * "g_usedAudioMemory". Published there itself as "ResourceManager".
 */
class ResourceManager : public lua::LuaObject
{
public:
	/** game is the table it publishes itself and the totals in; the sheets are made in context. */
	ResourceManager(lua::LuaState* state, lua::LuaObject* game, gr::Context* context, game::Resources* resources);
	~ResourceManager() override;

	// Lua, bound by signature.
	void createSpriteSheet(const std::string& name);
	void releaseSpriteSheet(const std::string& name);
	// Lua, reading the stack.
	/** File name, clip name, stream (true when not given). */
	int createAudio(lua::LuaState* state);
	/** As res.playAudio, without giving the instance id back. */
	int playAudio(lua::LuaState* state);

	/**
	 * How much of a power-of-two texture (at least 128 x 128) holding a
	 * width x height image is left unused, in percent.
	 */
	static float unusedPixelsPercentage(int width, int height);

private:
	lua::LuaObject* m_game;
	gr::Context* m_context;
	game::Resources* m_resources;
	/** Texture bytes per sheet, by the name as the script gave it. */
	std::map<std::string, int> m_textureBytes;
	/** Decoded bytes per clip name. */
	std::map<std::string, int> m_audioBytes;

	/** Sets the global to the sum of the values. */
	void publish(const char* global, const std::map<std::string, int>& bytes);
};

#endif
