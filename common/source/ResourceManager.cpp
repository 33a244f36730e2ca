#include "ResourceManager.h"
#include <audio/AudioClip.h>
#include <game/Resources.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <lang/Debug.h>
#include <lang/Math.h>
#include <lua/LuaFunctor.h>
#include <lua/LuaRawMethodDispatcher.h>
#include <lua/LuaState.h>

namespace
{

/** The side of the smallest power-of-two texture, 128 at least, that holds n pixels. */
float textureSide(int n)
{
	// Sides beyond 4096 go on doubling: the figure stays a percentage.
	float side = 128.0f;
	while (side < static_cast<float>(n))
		side *= 2.0f;
	return side;
}

/** Registers a member read by its signature: strict argument types from position 1. */
template <class M>
void bindMethod(ResourceManager* manager, const char* name, M method)
{
	lua::LuaFunctor functor(manager, method);
	manager->registerClosure(name, &functor, &lua::LuaRawMethodDispatcher<ResourceManager, M>::dispatch);
}

} // namespace

ResourceManager::ResourceManager(
	lua::LuaState* state, lua::LuaObject* game, gr::Context* context, game::Resources* resources) :
	lua::LuaObject(state),
	m_game(game),
	m_context(context),
	m_resources(resources)
{
	bindMethod(this, "native_createSpriteSheet", &ResourceManager::createSpriteSheet);
	bindMethod(this, "native_releaseSpriteSheet", &ResourceManager::releaseSpriteSheet);
	registerLuaMethod("native_createAudio", this, &ResourceManager::createAudio);
	registerLuaMethod("native_playAudio", this, &ResourceManager::playAudio);
	m_game->setTable("ResourceManager", *this);
}

ResourceManager::~ResourceManager()
{
}

float ResourceManager::unusedPixelsPercentage(int width, int height)
{
	return 100.0f
		- static_cast<float>(width) * static_cast<float>(height) / (textureSide(width) * textureSide(height)) * 100.0f;
}

void ResourceManager::createSpriteSheet(const std::string& name)
{
	// The counter holds just the textures this load makes: none when the
	// sheet was registered already.
	gr::Context::Statistics& statistics = m_context->statistics();
	statistics.reset();
	game::SpriteSheet* sheet = m_resources->createSpriteSheet(name, false);
	if (statistics.textureBytes > 0)
	{
		lang::Debug::printf(" [Unused pixels for sheet %s = %f]\n", name.c_str(),
			static_cast<double>(unusedPixelsPercentage(sheet->getWidth(), sheet->getHeight())));
		m_textureBytes[name] = statistics.textureBytes;
		publish("g_usedTextureMemory", m_textureBytes);
	}
	statistics.reset();
}

void ResourceManager::releaseSpriteSheet(const std::string& name)
{
	m_resources->releaseSpriteSheet(name);
	m_textureBytes[name] = 0;
	publish("g_usedTextureMemory", m_textureBytes);
}

int ResourceManager::createAudio(lua::LuaState* state)
{
	const std::string file = state->toString(1);
	const std::string clipName = state->toString(2);
	const bool stream = state->top() < 3 || state->toBoolean(3);
	audio::AudioClip* clip = m_resources->createAudio(file, clipName, stream);
	// A streamed clip may not know its length: nothing to count then.
	const int bytes = clip ? clip->dataSize() : 0;
	if (bytes > 0)
	{
		m_audioBytes[clipName] = bytes;
		publish("g_usedAudioMemory", m_audioBytes);
	}
	return 0;
}

int ResourceManager::playAudio(lua::LuaState* state)
{
	// The same reading of the arguments as res.playAudio, on the same registry.
	const int count = state->top();
	const std::string name = state->toString(1);
	const float volume = count >= 2 ? state->toNumber(2) : 1.0f;
	const bool loop = count >= 3 ? state->toBoolean(3) : false;
	const int track = count >= 4 ? lang::Math::toInt32(state->toNumber(4)) : 0;
	m_resources->playAudio(name, volume, loop, track);
	return 0;
}

void ResourceManager::publish(const char* global, const std::map<std::string, int>& bytes)
{
	double total = 0.0;
	for (const auto& entry : bytes)
		total += entry.second;
	m_game->setNumber(global, static_cast<float>(total));
}
