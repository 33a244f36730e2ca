// Themes and layers: the layer records built from the scripts' theme tables,
// the theme sprites that the scripts add, change and remove, their motion
// and animation every frame, and the per-object appearance setters.

#include "DecorationData.h"
#include "GameLua.h"
#include <game/CompoSprite.h>
#include <game/CompoSpriteSet.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <lang/Math.h>
#include <lang/log.h>
#include <algorithm>
#include <cmath>

namespace
{

const float TWO_PI = 2.0f * lang::Math::PI;

// An angle brought into [0, 2 pi).
float normalisedAngle(float angle)
{
	// fmod keeps the sign of the angle, so -1 stays -1 here and the next step turns it into about
	// 5.28.
	float a = std::fmod(angle, TWO_PI);
	if (a < 0.0f)
		a += TWO_PI;
	return a;
}

// A number field when it is a number (or a numeric string), else the default.
float numberOr(const lua::LuaTable& table, const char* key, float fallback)
{
	return table.isNumber(key) ? table.getNumber(key) : fallback;
}

float numberOr(const lua::LuaTable& table, int index, float fallback)
{
	return table.isNumber(index) ? table.getNumber(index) : fallback;
}

// A boolean field only when it is a boolean.
bool booleanOr(const lua::LuaTable& table, const char* key, bool fallback)
{
	return table.isBoolean(key) ? table.getBoolean(key) : fallback;
}

// The sheet that an object's draw-list bucket is keyed by.
std::uintptr_t sheetKey(const game::SpriteSheet* sheet)
{
	// The pointer value itself is the key, so all objects without a sheet share the bucket of the
	// null pointer's value.
	return reinterpret_cast<std::uintptr_t>(sheet);
}

} // namespace

lua::LuaTable GameLua::themeTable(const std::string& name) const
{
	return m_blockTable.getTable("themes").getTable(name);
}

void GameLua::setTheme(const std::string& themeName)
{
	const lua::LuaTable theme = themeTable(themeName);
	const lua::LuaTable sky = theme.getTable("skyColor");
	const lua::LuaTable ground = theme.getTable("groundColor");
	const lua::LuaTable backgrounds = theme.getTable("bgLayers");
	const lua::LuaTable foregrounds = theme.getTable("fgLayers");
	// Colour channels are read without defaults, unlike the layer fields below.
	m_skyColor[0] = sky.getNumber("r");
	m_skyColor[1] = sky.getNumber("g");
	m_skyColor[2] = sky.getNumber("b");
	m_groundColor[0] = ground.getNumber("r");
	m_groundColor[1] = ground.getNumber("g");
	m_groundColor[2] = ground.getNumber("b");

	// Clearing also drops every theme sprite added to the old layers, since sprites live inside
	// their layer records.
	m_backgroundLayers.clear();
	m_foregroundLayers.clear();

	// Lua arrays start at 1, and the walk stops at the first index that holds no table, so a gap
	// ends the list.
	for (int i = 1; backgrounds.isTable(i); ++i)
	{
		const lua::LuaTable t = backgrounds.getTable(i);
		ThemeLayerData layer;
		if (t.isString("sprite"))
			layer.spriteName = t.getString("sprite");
		layer.parallaxSpeed = numberOr(t, "parallaxSpeed", 1.0f);
		layer.zDistance = numberOr(t, "zDistance", 0.0f);
		layer.scale = numberOr(t, "scale", 1.0f);
		layer.velX = numberOr(t, "velX", 0.0f);
		layer.velY = numberOr(t, "velY", 0.0f);
		layer.posX = numberOr(t, "posX", 0.0f);
		layer.posY = numberOr(t, "posY", 0.0f);
		layer.offsetX = numberOr(t, "offsetX", 0.0f);
		layer.offsetY = numberOr(t, "offsetY", 0.0f);
		layer.scaleSpeed = numberOr(t, "scaleSpeed", 1.0f);
		layer.angleMult = numberOr(t, "angleMult", 0.0f);
		layer.xMult = numberOr(t, "xMult", 1.0f);
		layer.yMult = numberOr(t, "yMult", 1.0f);
		layer.loop = booleanOr(t, "bLoop", true);
		// Size and pivot come from the resource named by the sprite and are narrowed to 16 bits; a
		// layer without a sprite asks with an empty name.
		layer.spriteWidth = static_cast<std::int16_t>(m_resources->getSpriteWidth(layer.spriteName));
		layer.spriteHeight = static_cast<std::int16_t>(m_resources->getSpriteHeight(layer.spriteName));
		layer.pivotX = static_cast<std::int16_t>(m_resources->getSpritePivotX(layer.spriteName));
		// noSprite marks background layers that have no sprite name.
		layer.noSprite = layer.spriteName.empty();
		m_backgroundLayers.push_back(layer);
	}

	for (int i = 1; foregrounds.isTable(i); ++i)
	{
		const lua::LuaTable t = foregrounds.getTable(i);
		ThemeLayerData layer;
		// Foreground entries are partly positional: slot 2 holds the sprite, 3 the parallax, 4 the
		// scale and 5 the scroll speed, while motion fields are named; slot 1 is not read.
		if (t.isString(2))
			layer.spriteName = t.getString(2);
		layer.parallaxSpeed = numberOr(t, 3, 1.0f);
		layer.scale = numberOr(t, 4, 1.0f);
		layer.scrollSpeed = numberOr(t, 5, 0.0f);
		layer.velX = numberOr(t, "velX", 0.0f);
		layer.velY = numberOr(t, "velY", 0.0f);
		layer.posX = numberOr(t, "posX", 0.0f);
		layer.posY = numberOr(t, "posY", 0.0f);
		layer.offsetX = numberOr(t, "offsetX", 0.0f);
		layer.offsetY = numberOr(t, "offsetY", 0.0f);
		layer.scaleSpeed = numberOr(t, "scaleSpeed", 1.0f);
		// The named field bgLayer sets horizontalFill.
		layer.horizontalFill = booleanOr(t, "bgLayer", false);
		layer.verticalRepetition = booleanOr(t, "verticalRepetition", false);
		layer.spriteWidth = static_cast<std::int16_t>(m_resources->getSpriteWidth(layer.spriteName));
		layer.spriteHeight = static_cast<std::int16_t>(m_resources->getSpriteHeight(layer.spriteName));
		layer.pivotX = static_cast<std::int16_t>(m_resources->getSpritePivotX(layer.spriteName));
		layer.pivotY = static_cast<std::int16_t>(m_resources->getSpritePivotY(layer.spriteName));
		m_foregroundLayers.push_back(layer);
	}
}

// Background and foreground layers form one index range with backgrounds first: with 3
// backgrounds, index 2 is the last background and index 4 is foreground 1. Any other index is
// logged and gives null, which every caller in this file checks before use.
GameLua::ThemeLayerData* GameLua::themeLayer(float layer)
{
	const std::int32_t index = lang::Math::toInt32(layer);
	const std::size_t backgrounds = m_backgroundLayers.size();
	if (index >= 0 && static_cast<std::size_t>(index) < backgrounds)
		return &m_backgroundLayers[static_cast<std::size_t>(index)];
	// Here index is at least the background count, so the subtraction cannot wrap.
	if (index >= 0 && static_cast<std::size_t>(index) - backgrounds < m_foregroundLayers.size())
		return &m_foregroundLayers[static_cast<std::size_t>(index) - backgrounds];
	lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::ERROR, "No theme layer %d\n", index);
	return nullptr;
}

GameLua::ThemeSpriteData* GameLua::findThemeSprite(const std::string& name, float layer)
{
	ThemeLayerData* found = themeLayer(layer);
	if (!found)
		return nullptr;
	// The first sprite with the name wins, because names are not required to be unique.
	for (ThemeSpriteData& sprite : found->sprites)
		if (sprite.name == name)
			return &sprite;
	return nullptr;
}

void GameLua::createThemeSprite(const std::string& name, const std::string& spriteName, float x, float y,
	float scaleX, float scaleY, float angle, float layer, float scaleSpeed, bool mirrored, float velX, float velY)
{
	ThemeLayerData* target = themeLayer(layer);
	if (!target)
		return;
	ThemeSpriteData sprite;
	sprite.name = name;
	sprite.spriteName = spriteName;
	// Start, current and home positions all begin at the given point; home is the anchor that
	// foreground wrapping in moveLayerSprites measures from.
	sprite.startX = sprite.x = sprite.homeX = x;
	sprite.startY = sprite.y = sprite.homeY = y;
	sprite.scaleX = scaleX;
	sprite.scaleY = scaleY;
	sprite.angle = angle;
	sprite.scaleSpeed = scaleSpeed;
	sprite.mirrored = mirrored;
	sprite.velX = velX;
	sprite.velY = velY;
	target->sprites.push_back(sprite);
}

void GameLua::createThemeAnimation(const lua::LuaTable& t)
{
	// Builds an animated sprite from a script table; apart from the starting delay, the two flags
	// and the frame list, fields are read without defaults.
	ThemeSpriteData sprite;
	const float x = t.getNumber("x");
	const float y = t.getNumber("y");
	sprite.startX = sprite.x = sprite.homeX = x;
	sprite.startY = sprite.y = sprite.homeY = y;
	sprite.scaleX = t.getNumber("scaleX");
	sprite.scaleY = t.getNumber("scaleY");
	sprite.angle = t.getNumber("angle");
	sprite.name = t.getString("name");
	sprite.spriteName = t.getString("spriteName");
	sprite.velX = t.getNumber("velX");
	sprite.velY = t.getNumber("velY");
	sprite.scaleSpeed = t.getNumber("scaleSpeed");
	sprite.animDelay = t.getNumber("animDelay");
	// The first frame change waits animDelay, or startingDelay when that is a number.
	sprite.animTimer = sprite.animDelay;
	sprite.frameIndex = 0;
	if (t.isNumber("startingDelay"))
		sprite.animTimer = t.getNumber("startingDelay");
	sprite.isAnimation = booleanOr(t, "isAnimation", false);
	sprite.loop = booleanOr(t, "bLoop", false);
	if (t.isTable("animation"))
	{
		const lua::LuaTable frames = t.getTable("animation");
		// Frames are collected until the first non-string entry.
		for (int i = 1; frames.isString(i); ++i)
			sprite.animationFrames.push_back(frames.getString(i));
	}
	// The layer is looked up only now, so a bad layer index discards the fully built sprite.
	ThemeLayerData* target = themeLayer(t.getNumber("layer"));
	if (target)
		target->sprites.push_back(sprite);
}

void GameLua::removeThemeSprite(const std::string& name, float layer)
{
	ThemeLayerData* target = themeLayer(layer);
	if (!target)
		return;
	auto found = std::find_if(target->sprites.begin(), target->sprites.end(),
		[&](const ThemeSpriteData& sprite) { return sprite.name == name; });
	// Only the first sprite with that name is removed, and a missing name does nothing.
	if (found != target->sprites.end())
		target->sprites.erase(found);
}

void GameLua::modifyThemeSprite(const std::string& name, float x, float y, float scaleX, float scaleY, float angle,
	float layer)
{
	if (ThemeSpriteData* sprite = findThemeSprite(name, layer))
	{
		sprite->x = x;
		sprite->y = y;
		sprite->scaleX = scaleX;
		sprite->scaleY = scaleY;
		sprite->angle = angle;
	}
}

void GameLua::rotateThemeSprites(float)
{
	// Wraps every sprite angle in both layer lists back into [0, 2 pi); for example 7 becomes
	// about 0.72.
	for (std::vector<ThemeLayerData>* layers : {&m_backgroundLayers, &m_foregroundLayers})
		for (ThemeLayerData& layer : *layers)
			for (ThemeSpriteData& sprite : layer.sprites)
				sprite.angle = normalisedAngle(sprite.angle);
}

void GameLua::setThemeSprite(const std::string& name, const std::string& spriteName, float layer)
{
	if (ThemeSpriteData* sprite = findThemeSprite(name, layer))
		sprite->spriteName = spriteName;
}

void GameLua::setThemeOffsetY(const std::string& themeName, float y)
{
	// Recomputes each background layer's vertical offset from y plus the theme entry's own
	// offsetY, pairing layer i with entry i + 1.
	const lua::LuaTable layers = themeTable(themeName).getTable("bgLayers");
	const float height = static_cast<float>(m_context->height());
	for (std::size_t i = 0; i < m_backgroundLayers.size(); ++i)
	{
		ThemeLayerData& layer = m_backgroundLayers[i];
		const lua::LuaTable u = layers.getTable(static_cast<int>(i) + 1);
		// Layers without sprites scale y by 768 over the screen height, while layers with sprites
		// take y unscaled: on a 1536-pixel-high screen, y = 10 gives 5 and 10 respectively.
		float v = layer.sprites.empty() ? y * 768.0f / height : y;
		if (u.isNumber("offsetY"))
			v += u.getNumber("offsetY");
		layer.offsetY = v;
	}
}

void GameLua::native_refreshThemeSystem()
{
}

void GameLua::moveLayerSprites(float step)
{
	// Background layers: positions advance by velocity times step, and animation frames advance on
	// a countdown.
	for (ThemeLayerData& layer : m_backgroundLayers)
	{
		layer.posX += layer.velX * step;
		layer.posY += layer.velY * step;
		// An ended animation is erased in place and the walk goes on with the
		// next position: the sprite that moved into the gap waits a step.
		for (std::size_t i = 0; i < layer.sprites.size(); ++i)
		{
			ThemeSpriteData& sprite = layer.sprites[i];
			sprite.x += sprite.velX * step;
			sprite.y += sprite.velY * step;
			const float scaleX = sprite.scaleX + sprite.scaleSpeed * step;
			// Growth is applied only while scaleX stays positive; scaleY takes the same step but
			// is not checked itself.
			if (scaleX > 0.0f)
			{
				sprite.scaleX = scaleX;
				sprite.scaleY += sprite.scaleSpeed * step;
			}
			if (!sprite.isAnimation)
				continue;
			// The timer counts down by step, and once it reaches zero or below the next frame is
			// taken and the timer is reset. With a delay of 3 and a step of 1, each frame lasts
			// four steps.
			if (sprite.animTimer > 0.0f)
			{
				sprite.animTimer -= step;
				continue;
			}
			sprite.animTimer = sprite.animDelay;
			// frameIndex starts at 0, but frame 0 is not applied at creation, so the first change
			// shows frame 1.
			++sprite.frameIndex;
			const int frames = static_cast<int>(sprite.animationFrames.size());
			if (sprite.frameIndex < frames)
				sprite.spriteName = sprite.animationFrames[static_cast<std::size_t>(sprite.frameIndex)];
			else if (sprite.loop)
			{
				sprite.frameIndex = 0;
				// A looping sprite with no frames keeps its current image.
				if (frames > 0)
					sprite.spriteName = sprite.animationFrames[0];
			}
			else
				layer.sprites.erase(layer.sprites.begin() + static_cast<std::ptrdiff_t>(i));
		}
	}

	// Foreground wrap limits are measured in screen sizes divided by the simulation scale.
	const float k = m_physicsSimulationScale;
	const float width = static_cast<float>(m_context->width());
	const float height = static_cast<float>(m_context->height());
	for (ThemeLayerData& layer : m_foregroundLayers)
	{
		layer.posX += layer.velX * step;
		layer.posY += layer.velY * step;
		for (ThemeSpriteData& sprite : layer.sprites)
		{
			sprite.x += sprite.velX * step;
			sprite.y += sprite.velY * step;
			// A sprite more than four widths from home jumps to 2.5 widths on the side it is
			// moving away from, so it travels back across. With width 1024 and scale 32, past 128
			// units it lands at homeX - 80 when moving right.
			if (std::fabs(sprite.x - sprite.homeX) > 4.0f * width / k)
				sprite.x = sprite.velX > 0.0f ? sprite.homeX - 2.5f * width / k : sprite.homeX + 2.5f * width / k;
			// Vertically, both the limit and the jump are one height; a sprite with zero velocity
			// on an axis is placed on the positive side.
			if (std::fabs(sprite.y - sprite.homeY) > height / k)
				sprite.y = sprite.velY > 0.0f ? sprite.homeY - height / k : sprite.homeY + height / k;
			const float scaleX = sprite.scaleX + sprite.scaleSpeed * step;
			if (scaleX > 0.0f)
			{
				sprite.scaleX = scaleX;
				sprite.scaleY += sprite.scaleSpeed * step;
			}
		}
	}
}

void GameLua::setSprite(const std::string& objectName, const std::string& spriteName)
{
	RenderObjectData* record = getRenderObject(objectName);
	if (!record)
		return;
	record->spriteName = spriteName;
	// A name found in a compound sprite set makes the object compound, and otherwise the plain
	// sprite is fetched; the compound branch leaves the previous plain sprite pointer in place.
	if (game::CompoSpriteSet* set = m_resources->findCompoSpriteSet(spriteName))
	{
		record->isCompoSprite = true;
		record->compoSprite = set->getCompoSprite(spriteName);
	}
	else
	{
		record->isCompoSprite = false;
		record->compoSprite = nullptr;
		record->sprite = m_resources->getSprite(spriteName);
	}
	record->spriteHold = HeldSprite::hold(record->sprite, record->compoSprite);
	// Keeps the draw list grouped by the sheet of the new image.
	moveToSheetBucket(*record);
}

// Finds the object's name among the draw buckets of its z-order and moves it to the bucket for its
// current sheet, creating that bucket on first use; a bucket left empty is dropped. Nothing
// happens when the z-order has no entry, when the name is in no bucket, or when it already sits in
// the right one.
void GameLua::moveToSheetBucket(const RenderObjectData& record)
{
	const game::SpriteSheet* sheet = nullptr;
	if (record.isCompoSprite)
	{
		// A compound sprite is bucketed by the sheet of its first entry; with no entries or no
		// sprite there, the sheet stays null.
		if (record.compoSprite && record.compoSprite->getSpriteCount() > 0
			&& record.compoSprite->getSpriteEntry(0).sprite)
			sheet = record.compoSprite->getSpriteEntry(0).sprite->getSheet();
	}
	else if (record.sprite)
		sheet = record.sprite->getSheet();
	const std::uintptr_t key = sheetKey(sheet);

	auto layer = m_zOrderedObjects.find(lang::Math::toInt32(record.zOrder));
	if (layer == m_zOrderedObjects.end())
		return;
	for (auto bucket = layer->second.begin(); bucket != layer->second.end(); ++bucket)
	{
		auto at = std::find(bucket->second.begin(), bucket->second.end(), record.name);
		if (at == bucket->second.end())
			continue;
		if (bucket->first == key)
			return;
		bucket->second.erase(at);
		if (bucket->second.empty())
			layer->second.erase(bucket);
		layer->second[key].push_back(record.name);
		return;
	}
}

void GameLua::setVisible(const std::string& objectName, bool visible)
{
	if (RenderObjectData* record = getRenderObject(objectName))
		record->visible = visible;
}

void GameLua::setTexture(const std::string& objectName, const std::string& sheetName)
{
	RenderObjectData* record = getRenderObject(objectName);
	if (!record)
		return;
	record->textureName = sheetName;
	game::SpriteSheet* sheet = m_resources->getSpriteSheet(sheetName);
	record->texture = sheet ? sheet->getImage() : nullptr;
	maskedImageFor(sheetName);
}

void GameLua::setTextureScale(const std::string& objectName, float scale)
{
	if (RenderObjectData* record = getRenderObject(objectName))
		record->textureScale = scale;
}

void GameLua::setSpriteRotation(const std::string& objectName, float angle)
{
	RenderObjectData* record = getRenderObject(objectName);
	if (!record)
		return;
	// The normalised angle is stored both in the record and in the object's script-side world
	// entry, so both views agree.
	const float a = normalisedAngle(angle);
	record->spriteAngle = a;
	record->worldEntry.setNumber("spriteAngle", a);
}

void GameLua::setPivotOffset(const std::string& objectName, float x, float y)
{
	RenderObjectData* record = getRenderObject(objectName);
	if (!record)
		return;
	record->pivotOffsetX = x;
	record->pivotOffsetY = y;
	record->worldEntry.setNumber("pivotOffsetX", x);
	record->worldEntry.setNumber("pivotOffsetY", y);
}

void GameLua::setScale(const std::string& objectName, float x, float y)
{
	RenderObjectData* record = getRenderObject(objectName);
	if (!record)
		return;
	// Scale, like the pivot offset, is copied into the world entry unchanged.
	record->scaleX = x;
	record->scaleY = y;
	record->worldEntry.setNumber("scaleX", x);
	record->worldEntry.setNumber("scaleY", y);
}

void GameLua::setDecorationObjects(const std::string& objectName)
{
	RenderObjectData* record = getRenderObject(objectName);
	if (!record)
		return;
	// The decoration definition comes from the block definition named by the world entry's
	// definition field.
	const lua::LuaTable d = m_blockTable.getTable("blocks")
		.getTable(record->worldEntry.getString("definition"))
		.getTable("decorations");
	DecorationData* decorations = new DecorationData();
	decorations->amount = lang::Math::toInt32(d.getNumber("amount"));
	decorations->sprite = d.getString("sprite");
	decorations->angleIncrement = d.getNumber("angleIncrement");
	decorations->scale = d.getNumber("scale");
	// The new record is complete before the old one is freed, and the object owns the result until
	// releaseDecorations deletes it.
	releaseDecorations(*record);
	record->decorations = decorations;
	record->hasDecorations = true;
}

void GameLua::releaseDecorations(RenderObjectData& record)
{
	// Deleting null is harmless, so this may run on an object with no decorations.
	delete record.decorations;
	record.decorations = nullptr;
	record.hasDecorations = false;
}
