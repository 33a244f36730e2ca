// Scene drawing: the background layers with their parallax, the level objects
// layer by layer and sheet by sheet with the foreground layers put in at a
// layer the scripts choose, the two foreground variants, the nine-part box
// of the menus and the editor's preview of a textured block. Everything is
// placed through the context's 2D render state; each step sets only the
// fields it names and leaves the rest as the drawing before it left them.

#include "DecorationData.h"
#include "GameLua.h"
#include "ParticleData.h"
#include "RenderAngle.h"
#include <game/CompoSprite.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>
#include <lang/Math.h>
#include <lang/log.h>
#include <lua/LuaState.h>
#include <algorithm>
#include <cmath>

namespace
{

/** World pixels per physics unit. */
const float PIXELS = 1.0f / GameLua::PHYSICS_SCALE;
/** Draw layers 0 to 169. */
const int DRAW_LAYERS = 170;
/** A looping background layer never draws more tiles than this, however wide the screen. */
const int MAX_BACKGROUND_TILES = 32;
// Used to wrap decoration angles into [0, 2π).
const float TWO_PI = 2.0f * lang::Math::PI;

// AT_PIVOT places sprites by their pivot; TOP_LEFT is used for the stretched parts of
// drawBoxNative.
const game::Anchor AT_PIVOT{game::Anchor::VPIVOT, game::Anchor::HPIVOT};
const game::Anchor TOP_LEFT{game::Anchor::TOP, game::Anchor::LEFT};

void setStateTranslation(gr::RenderState2D& state, float x, float y)
{
	state.translation[0] = x;
	state.translation[1] = y;
}

void setStateScale(gr::RenderState2D& state, float x, float y)
{
	state.scale[0] = x;
	state.scale[1] = y;
}

void setStatePivot(gr::RenderState2D& state, float x, float y)
{
	state.pivot[0] = x;
	state.pivot[1] = y;
}

} // namespace

// Draws the in-game background particles, then layers 0 to 169 in order, then the simulation
// trajectory and the foreground particles. The foreground layers go in just before layer
// foregroundLayer, so a value outside 0 to 169 leaves them out.
void GameLua::drawGameNative(int foregroundLayer)
{
	if (m_inGameParticlesEnabled)
		particlesDraw(ParticleData::DRAW_MODE_INGAME_BACKGROUND);
	gr::RenderState2D& state = m_context->getRenderState2D();
	bool trailsDrawn = false;
	for (int z = 0; z < DRAW_LAYERS; ++z)
	{
		// This is checked before the layer lookup, so the foreground is drawn even at a layer with
		// no objects.
		if (z == foregroundLayer)
			drawForegroundNative();
		auto layer = m_zOrderedObjects.find(z);
		if (layer == m_zOrderedObjects.end())
			continue;
		// Sheet by sheet, so that consecutive sprites share a texture and batch.
		for (const auto& bucket : layer->second)
		{
			bool masked = false;
			for (const std::string& name : bucket.second)
			{
				// Names that are no longer in m_renderObjects are skipped.
				auto found = m_renderObjects.find(name);
				if (found == m_renderObjects.end())
					continue;
				RenderObjectData& record = *found->second;
				// Translation and scale are reset for every object before the visibility test, so
				// a hidden object still leaves the plain world camera state behind.
				setStateTranslation(state, -m_topLeftX, -m_topLeftY);
				setStateScale(state, m_worldScale, m_worldScale);
				// Killing volumes are never drawn, whatever their visible flag says.
				if (!record.visible || record.isKillingVolume)
					continue;
				// The trails go under the first flyer, once.
				if (!trailsDrawn && (record.isFlyer || record.stopsOnVolumeExit))
				{
					// The angle is reset to 0 for the trails; otherwise they would take the
					// previous object's angle.
					setRenderAngle(state, 0.0f);
					drawTrajectories();
					trailsDrawn = true;
				}
				// A compo object needs compoSprite and any other object needs sprite. A missing
				// one is logged on each draw and the object is skipped.
				if (record.isCompoSprite ? !record.compoSprite : !record.sprite)
				{
					lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::ERROR,
						"Sprite is missing for %s\n", name.c_str());
					continue;
				}
				// Compo sprites use their own pivot. Plain sprites add the record's pivot offset
				// to the sprite's pivot.
				if (record.isCompoSprite)
					setStatePivot(state, static_cast<float>(record.compoSprite->getPivotX()),
						static_cast<float>(record.compoSprite->getPivotY()));
				else
					setStatePivot(state, static_cast<float>(record.sprite->getPivotX()) + record.pivotOffsetX,
						static_cast<float>(record.sprite->getPivotY()) + record.pivotOffsetY);
				setRenderAngle(state, record.angle + record.spriteAngle);

				// Objects with a texture and a plain sprite are not drawn here. They are added to
				// the sheet's masked image, and that image is rendered once after the bucket.
				if (!record.texture || record.isCompoSprite)
					drawCompoOrNormalSprite(record, false);
				else
				{
					// The translation is divided by the object's scale because the scale below
					// multiplies it back, so the camera offset stays the same on screen. Dividing
					// by textureScale means a textureScale of 2 draws the texture at half the
					// object's scale.
					setStateTranslation(state, -m_topLeftX / record.scaleX, -m_topLeftY / record.scaleY);
					setStateScale(state, m_worldScale * record.scaleX, m_worldScale * record.scaleY);
					maskedImageFor(record.textureName).add(record.x * PIXELS / record.scaleX,
						record.y * PIXELS / record.scaleY, record.texture, record.sprite,
						record.scaleX / record.textureScale, record.scaleY / record.textureScale);
					masked = true;
				}

				// Decorations are drawn after the object, so they appear over it.
				if (record.hasDecorations && record.decorations && record.decorations->amount >= 1)
					drawDecorations(record);
			}
			// The world scale is restored before the masked images of this bucket are rendered.
			setStateScale(state, m_worldScale, m_worldScale);
			if (masked)
				renderMaskedImages();
		}
	}
	// Drawn after every layer, so the simulation trajectory lies over all level objects.
	drawSimulationTrajectory();
	if (m_inGameParticlesEnabled)
		particlesDraw(ParticleData::DRAW_MODE_INGAME_FOREGROUND);
}

void GameLua::drawCompoOrNormalSprite(const RenderObjectData& record, bool unscaled)
{
	gr::RenderState2D& state = m_context->getRenderState2D();
	// With unscaled set, the sprite is drawn at the world scale alone.
	const float sx = unscaled ? 1.0f : record.scaleX;
	const float sy = unscaled ? 1.0f : record.scaleY;
	// Mirroring is a negative x scale. The x translation and position are multiplied by the same
	// -1, so the object keeps its place and only its image flips.
	const float m = record.mirrored ? -1.0f : 1.0f;
	// keepsInitialAngle overrides the angle the caller set. Otherwise mirroring negates the angle
	// to match the flipped x axis; if neither applies, the caller's angle stays.
	if (record.keepsInitialAngle)
		setRenderAngle(state, record.initialAngle);
	else if (record.mirrored)
		setRenderAngle(state, -record.angle);
	setStateScale(state, m * m_worldScale * sx, m_worldScale * sy);
	// The pivot offsets enter here, divided by the scale like the camera offset.
	setStateTranslation(state, m * (record.pivotOffsetX - m_topLeftX) / sx, (record.pivotOffsetY - m_topLeftY) / sy);

	// Positions in physics units are turned into pixels and divided by the scale that the state
	// multiplies back in.
	const float x = m * record.x * PIXELS / sx;
	const float y = record.y * PIXELS / sy;
	if (!record.isCompoSprite)
	{
		if (record.sprite)
			record.sprite->draw(m_context, x, y, AT_PIVOT);
		return;
	}
	if (record.compoSprite)
		drawCompoSpriteEntries(*record.compoSprite, x, y);
}

// Draws decorations.amount copies of one sprite at the object's position, starting at the object's
// angle. Each copy is turned angleIncrement degrees more than the one before, so with 90 and
// amount 4 the copies face angle, +π/2, +π and +3π/2.
void GameLua::drawDecorations(const RenderObjectData& record)
{
	gr::RenderState2D& state = m_context->getRenderState2D();
	const DecorationData& decorations = *record.decorations;
	const float d = decorations.scale;
	const float sx = record.scaleX * d;
	const float sy = record.scaleY * d;
	// The pivot is looked up once and reused for every copy.
	const float pivotX = static_cast<float>(m_resources->getSpritePivotX(decorations.sprite));
	const float pivotY = static_cast<float>(m_resources->getSpritePivotY(decorations.sprite));
	float angle = record.angle;
	for (int i = 0; i < decorations.amount; ++i)
	{
		setStatePivot(state, pivotX, pivotY);
		setRenderAngle(state, angle);
		setStateTranslation(state, -m_topLeftX / sx, -m_topLeftY / sy);
		setStateScale(state, m_worldScale * sx, m_worldScale * sy);
		m_resources->drawSprite(decorations.sprite, record.x * PIXELS / sx, record.y * PIXELS / sy, AT_PIVOT);
		// Degrees are converted to radians and the sum is wrapped into [0, 2π), as in setRotation.
		angle = std::fmod(angle + lang::Math::PI * decorations.angleIncrement / 180.0f, TWO_PI);
		if (angle < 0.0f)
			angle += TWO_PI;
	}
}

void GameLua::readScreenPosition(float* x, float* y) const
{
	// Reads x and y from the scripts' global table screen.
	const lua::LuaTable screen = getTable("screen");
	*x = screen.getNumber("x");
	*y = screen.getNumber("y");
}

void GameLua::drawBackgroundNative(float layerArgument)
{
	// The sky colour is clamped into m_bgColor on every call, even one that draws nothing.
	m_bgColor = clampedRGB(m_skyColor[0], m_skyColor[1], m_skyColor[2]);

	std::size_t first = 0;
	std::size_t end = m_backgroundLayers.size();
	// A negative argument draws all layers. Otherwise only the layer at that index is drawn, and
	// an index past the end draws nothing: 2 with two layers gives first 2 and end 2.
	if (layerArgument >= 0.0f)
	{
		first = static_cast<std::size_t>(lang::Math::toInt32(layerArgument));
		end = std::min(end, first + 1);
	}
	if (first >= end)
		return;
	float screenX = 0.0f;
	float screenY = 0.0f;
	readScreenPosition(&screenX, &screenY);
	for (std::size_t i = first; i < end; ++i)
		drawBackgroundLayer(m_backgroundLayers[i], screenX, screenY);
}

void GameLua::drawBackgroundLayer(ThemeLayerData& layer, float screenX, float screenY)
{
	gr::RenderState2D& state = m_context->getRenderState2D();
	const float W = static_cast<float>(m_context->width());
	const float H = static_cast<float>(m_context->height());
	// Layers without a sprite use 1024 divided by the layer scale in place of the sprite's size.
	const float w = layer.noSprite ? 1024.0f / layer.scale : static_cast<float>(layer.spriteWidth);
	const float h = layer.noSprite ? 1024.0f / layer.scale : static_cast<float>(layer.spriteHeight);

	// The first draw after the reference was dropped takes a new one.
	if (!m_startingCameraValue)
	{
		// The screen factors are taken once, at the first reference, and kept when the reference
		// is taken again later. A looping layer therefore keeps the first height factor as a lower
		// bound in F.
		if (!m_screenFactorsSet)
		{
			m_widthFactor = W / 1024.0f;
			m_heightFactor = H / 768.0f;
			m_screenFactorsSet = true;
		}
		// The camera position and zoom at this moment become the reference that all parallax
		// offsets are measured from.
		m_startCameraX = screenX;
		m_startCameraY = screenY;
		m_startWorldScale = m_worldScale;
		m_startingCameraValue = true;
	}

	// F is the layer scale times the larger of the width and height ratios; a looping layer uses
	// the stored height factor in place of the width ratio. On 2048 by 768, a non-looping layer of
	// scale 1 gets F = 2.
	const float F = layer.loop ? layer.scale * std::max(m_heightFactor, H / 768.0f)
							   : layer.scale * std::max(W / 1024.0f, H / 768.0f);
	// The camera movement since the reference, scaled by zDistance, gives each layer its own
	// parallax shift.
	const float dx = (screenX - m_startCameraX) * layer.zDistance;
	const float dy = (screenY - m_startCameraY) * layer.zDistance;
	// The layer tilts with horizontal camera movement: 0.05 per unit of dx, times angleMult.
	layer.angle = dx * 0.05f * layer.angleMult;
	// Z grows with the zoom change since the reference. S is F plus Z and is the scale of the
	// layer's own sprite.
	const float Z = ((m_worldScale - m_startWorldScale) + layer.zDistance) * layer.scaleSpeed;
	const float S = F + Z;
	const float storedWidth = static_cast<float>(layer.spriteWidth);
	// posX is pulled back by 16 sprite widths once it passes -16 widths, at most one step per
	// call.
	if (layer.posX < -16.0f * storedWidth)
		layer.posX += 16.0f * storedWidth;

	const float pivotX = static_cast<float>(m_resources->getSpritePivotX(layer.spriteName));
	const float pivotY = static_cast<float>(m_resources->getSpritePivotY(layer.spriteName));
	auto layerState = [&]() {
		setStatePivot(state, pivotX, pivotY);
		setRenderAngle(state, layer.angle);
		setStateScale(state, S, S);
	};
	// Shared by every tile: the vertical place comes from the sprite height, posY and the vertical
	// parallax shift, divided by S because the state scales it back.
	const float translationY = (h * (F + 2.0f * Z) + 2.0f * layer.posY * S - dy * layer.yMult) * 0.5f / S;
	const float anchorX = layer.offsetX * (W / 1024.0f) / S;
	const float anchorY = layer.offsetY * (H / 768.0f) / S;

	const float k = m_physicsSimulationScale;
	auto drawThemeSprites = [&](bool looping) {
		// B is the edge of the band, on both sides, in which theme sprites may roam, divided by k.
		// Looping layers add a term for the screen width.
		const float B = looping ? (10.0f * m_cameraLimits + 10.0f * W / 1024.0f) / k : 20.0f * m_cameraLimits / k;
		for (ThemeSpriteData& sprite : layer.sprites)
		{
			if (!sprite.isAnimation)
			{
				// Sprites that leave the band in their direction of motion come back in at the other side.
				if (looping)
				{
					// On looping layers, a sprite past B moving right moves back by B, and one
					// past -B moving left moves forward by B.
					if (sprite.x > B && sprite.velX > 0.0f)
						sprite.x -= B;
					else if (sprite.x < -B && sprite.velX < 0.0f)
						sprite.x += B;
				}
				else
				{
					// On other layers, a sprite past B moving right restarts at startX − B, and
					// one past -B that is not moving right jumps forward by 4B.
					if (sprite.x > B && sprite.velX > 0.0f)
						sprite.x = sprite.startX - B;
					else if (sprite.x < -B && sprite.velX <= 0.0f)
						sprite.x += 4.0f * B;
				}
				// A sprite more than 4·H/k from its start height is put back 10 units to one side
				// of its start, chosen from its vertical velocity. On non-looping layers any velY
				// up to 100 counts as down.
				if (std::fabs(sprite.startY - sprite.y) > 4.0f * H / k)
				{
					const bool down = looping ? sprite.velY <= 0.0f : sprite.velY <= 100.0f;
					sprite.y = down ? sprite.startY + 10.0f : sprite.startY - 10.0f;
				}
			}
			const float sx = sprite.scaleX * F + Z;
			const float sy = sprite.scaleY * F + Z;
			setStatePivot(state, static_cast<float>(m_resources->getSpritePivotX(sprite.spriteName)),
				static_cast<float>(m_resources->getSpritePivotY(sprite.spriteName)));
			setRenderAngle(state, layer.angle + sprite.angle);
			// Looping layers on a screen smaller than 1024 by 600 use a uniform scale, with Z
			// weighted by W/1024, and ignore scaleY.
			if (!looping || (W >= 1024.0f && H >= 600.0f))
				setStateScale(state, sx, sy);
			else
			{
				const float small = sprite.scaleX * F + Z * W / 1024.0f;
				setStateScale(state, small, small);
			}
			const float raise = looping ? 2.0f * layer.offsetY : 0.0f;
			setStateTranslation(state, (-(w * F) - dx * layer.xMult) * 0.5f / sx,
				(h * F + raise - dy * layer.yMult) * 0.5f / sy);
			const float x = sprite.mirrored ? -sprite.x : sprite.x;
			// Theme sprite positions are in physics units; k converts them before the state scale
			// is divided out.
			m_resources->drawSprite(sprite.spriteName, x * k / sx, sprite.y * k / sy, AT_PIVOT);
		}
	};

	layerState();
	// A non-looping layer is drawn once, followed by its theme sprites.
	if (!layer.loop)
	{
		setStateTranslation(state, (2.0f * layer.posX * S - (F + 2.0f * Z) * w - dx * layer.xMult) * 0.5f / S,
			translationY);
		m_resources->drawSprite(layer.spriteName, anchorX, anchorY, AT_PIVOT);
		drawThemeSprites(false);
		return;
	}

	// Tiles start 8 tile steps to the left. c advances by 2·w·S, which the translation halves,
	// until it passes end or MAX_BACKGROUND_TILES is reached.
	const float end = W / (layer.scale * m_worldScale) + static_cast<float>(layer.pivotX) + 8.0f * w * S;
	float c = 2.0f * layer.posX * S - (F + 2.0f * Z) * w - 8.0f * w * S;
	for (int tile = 0; tile < MAX_BACKGROUND_TILES && c < end; ++tile, c += 2.0f * w * S)
	{
		// The theme sprites drawn after the first tile leave their own
		// pivot, angle and scale behind; the tiles are placed with the layer's.
		if (tile > 0)
			layerState();
		setStateTranslation(state, (c - dx * layer.xMult) * 0.5f / S, translationY);
		m_resources->drawSprite(layer.spriteName, anchorX, anchorY, AT_PIVOT);
		// Theme sprites are drawn only with the first tile, so each appears once however many
		// tiles follow.
		if (tile == 0)
			drawThemeSprites(true);
	}
}

void GameLua::drawLayer(float)
{
}

// Clears the whole 2D render state, fills the screen below the first layer's top edge with the
// ground colour, then tiles each layer across the screen and draws its theme sprites.
void GameLua::drawForegroundNative()
{
	if (m_foregroundLayers.empty())
		return;
	m_context->setRenderState2D(gr::RenderState2D());
	gr::RenderState2D& state = m_context->getRenderState2D();
	const float W = static_cast<float>(m_context->width());
	const float H = static_cast<float>(m_context->height());

	const ThemeLayerData& first = m_foregroundLayers.front();
	// The top edge is the first layer's sprite height minus its pivot, times its scale, minus the
	// camera top, all times the world scale.
	const int top = lang::Math::toInt32(m_worldScale
		* ((static_cast<float>(first.spriteHeight) - static_cast<float>(first.pivotY)) * first.scale - m_topLeftY));
	// Alpha is fixed at 0xFF, and red, green and blue from m_groundColor fill the lower three
	// bytes.
	const std::uint32_t ground = 0xFF000000u
		| static_cast<std::uint32_t>(lang::Math::toInt32(m_groundColor[0])) << 16
		| static_cast<std::uint32_t>(lang::Math::toInt32(m_groundColor[1])) << 8
		| static_cast<std::uint32_t>(lang::Math::toInt32(m_groundColor[2]));
	m_context->fillRect2D(ground, 0, top, static_cast<int>(W), static_cast<int>(H) + 1 - top);

	const float k = m_physicsSimulationScale;
	for (ThemeLayerData& layer : m_foregroundLayers)
	{
		const double w = layer.spriteWidth;
		const double h = layer.spriteHeight;
		const double scale = layer.scale;
		setStateScale(state, m_worldScale * layer.scale, m_worldScale * layer.scale);
		// scrollOffset advances on every call and is wrapped to one tile width divided by
		// parallaxSpeed. The fmod is skipped while the offset is exactly zero.
		layer.scrollOffset += layer.scrollSpeed;
		if (layer.scrollOffset != 0.0f)
			layer.scrollOffset = static_cast<float>(std::fmod(double(layer.scrollOffset), w * scale / layer.parallaxSpeed));
		// phase is the position within one tile, and a is the start of the tile before it, in the
		// sprite's own scale. Only the fraction of a goes into the translation and the whole part
		// starts the loop: a = -130.4 gives a translation of -0.4 and tiles from -130.
		const double phase = std::fmod((double(m_topLeftX) + layer.scrollOffset) * layer.parallaxSpeed, w * scale);
		const double a = -(w * scale + phase) / scale;
		setStateTranslation(state, static_cast<float>(a - std::trunc(a)), -m_topLeftY / layer.scale);
		// Tiles only of a sprite that has a size, at a scale that has one: the
		// tiles would never move on otherwise.
		const double bound = W / (scale * m_worldScale);
		if (w >= 1.0 && h >= 1.0 && scale * m_worldScale > 0.0 && std::isfinite(bound) && std::isfinite(a))
		{
			// Each step truncates x + w, so a fractional width loses its fraction on each tile.
			for (double x = std::trunc(a); x < bound; x = std::trunc(x + w))
				m_resources->drawSprite(layer.spriteName, static_cast<float>(x), 0.0f, AT_PIVOT);
		}

		for (const ThemeSpriteData& sprite : layer.sprites)
		{
			// A mirrored sprite negates its angle, its x scale and its x position together.
			const float m = sprite.mirrored ? -1.0f : 1.0f;
			setStatePivot(state, static_cast<float>(m_resources->getSpritePivotX(sprite.spriteName)),
				static_cast<float>(m_resources->getSpritePivotY(sprite.spriteName)));
			setRenderAngle(state, m * sprite.angle);
			setStateScale(state, m * m_worldScale * sprite.scaleX, m_worldScale * sprite.scaleY);
			// Theme sprites move by parallaxSpeed times the camera x, the same rate as the layer's
			// tiles.
			setStateTranslation(state, -(m_topLeftX * m) * layer.parallaxSpeed / sprite.scaleX, -m_topLeftY / sprite.scaleY);
			m_resources->drawSprite(sprite.spriteName, m * sprite.x * k / sprite.scaleX, sprite.y * k / sprite.scaleY,
				AT_PIVOT);
		}
	}
}

// Draws the foreground from the camera movement since the background's reference and from the zoom
// change dW. Each layer takes one of three forms: a single horizontalFill sprite, a row of tiles,
// or tiles repeated vertically in each column.
void GameLua::drawForeground()
{
	if (m_foregroundLayers.empty())
		return;
	gr::RenderState2D& state = m_context->getRenderState2D();
	const float W = static_cast<float>(m_context->width());
	const float H = static_cast<float>(m_context->height());
	const float k = m_physicsSimulationScale;
	float screenX = 0.0f;
	float screenY = 0.0f;
	readScreenPosition(&screenX, &screenY);
	const float dx = screenX - m_startCameraX;
	const float dy = screenY - m_startCameraY;
	const float dW = m_worldScale - m_startWorldScale;

	for (ThemeLayerData& layer : m_foregroundLayers)
	{
		// Translation and angle are reset for each layer before its own state is set.
		setStateTranslation(state, -m_topLeftX, -m_topLeftY);
		setRenderAngle(state, 0.0f);
		const float P = layer.parallaxSpeed;
		const float s = layer.scale;
		const float w = layer.spriteWidth;
		const float h = layer.spriteHeight;

		layer.scrollOffset += layer.scrollSpeed;
		if (layer.scrollOffset != 0.0f)
			layer.scrollOffset = std::fmod(layer.scrollOffset, w * s / P);
		const float phaseX = std::fmod((m_topLeftX + layer.scrollOffset) * P, w * s);
		// phaseY wraps the same scrollOffset as phaseX, against the tile height.
		const float phaseY = std::fmod((m_topLeftY + layer.scrollOffset) * P, h * s);
		const float a = -(w * s + phaseX) / s;
		const float end = W / (s * m_worldScale) + static_cast<float>(layer.pivotX);

		// Every theme sprite of the layer, placed from one column.
		auto drawThemeSprites = [&](double column) {
			for (const ThemeSpriteData& sprite : layer.sprites)
			{
				const float m = sprite.mirrored ? -1.0f : 1.0f;
				m_resources->drawSprite(sprite.spriteName, static_cast<float>(column + m * sprite.x * k),
					sprite.y * k, AT_PIVOT);
			}
		};

		if (layer.horizontalFill)
		{
			// Fill layers are drawn once, at scale s + dW + 0.25, which grows with the zoom since
			// the reference.
			const float S = s + dW + 0.25f;
			setStateScale(state, S, S);
			setStateTranslation(state, (w - dx * P) * 0.5f / S, (h - dy * P) * 0.5f / S);
			m_resources->drawSprite(layer.spriteName, 0.0f, 0.0f, AT_PIVOT);
			drawThemeSprites(0.0);
			continue;
		}

		// shiftX combines the fraction of a with posX and offsetX scaled by the screen width.
		const float shiftX = a - std::trunc(a) + layer.posX + layer.offsetX * W;
		if (!layer.verticalRepetition)
		{
			// Without vertical repetition, the scale grows by dW·scaleSpeed. g also divides the
			// vertical translation, which the scale multiplies back.
			const float g = 1.0f + dW * layer.scaleSpeed;
			setStateScale(state, s * g, s * g);
			setStateTranslation(state, shiftX, (h * 0.5f + layer.posY + layer.offsetY * H) / g);
		}
		else
		{
			setStateScale(state, s * m_worldScale, s * m_worldScale);
			setStateTranslation(state, shiftX, (phaseY - m_topLeftY) / s + layer.posY + layer.offsetY * H);
		}

		// Layers without a sprite size draw only their theme sprites, repeated every 512 units.
		if (w >= 1.0f && h >= 1.0f)
		{
			const double last = double(end) - layer.posX + w;
			for (double x = std::trunc(double(a)); x < last; x += w)
			{
				if (!layer.verticalRepetition)
				{
					m_resources->drawSprite(layer.spriteName, static_cast<float>(x), 0.0f, AT_PIVOT);
					drawThemeSprites(x);
					continue;
				}
				// With vertical repetition, tiles go at y = h, 0, −h and so on until v reaches
				// −m_topLeftY − posY. Theme sprites are not drawn in this mode.
				for (double v = -h; v < double(-m_topLeftY - layer.posY); v += h)
					m_resources->drawSprite(layer.spriteName, static_cast<float>(x), static_cast<float>(-v), AT_PIVOT);
			}
		}
		else
		{
			const double last = double(end) - layer.posX + 512.0;
			for (double x = -512.0 - double(phaseX) / s; x < last; x += 512.0)
				drawThemeSprites(x);
		}
	}
}

// Lua binding. Argument 1 is a table of up to nine part names, 2 to 5 the inner rectangle, 6 and 7
// optional alignment strings, and 8 an optional colour table. The border parts are drawn outside
// the rectangle, and the function returns 0 results.
int GameLua::drawBoxNative(lua::LuaState* state)
{
	const lua::LuaTable parts = state->toTable(1);
	const float x = state->toNumber(2);
	const float y = state->toNumber(3);
	const float width = state->toNumber(4);
	const float height = state->toNumber(5);
	// An alignment that is not a string counts as left or top.
	const std::string horizontal = state->type(6) == lua::LuaState::STRING ? state->toString(6) : "";
	const std::string vertical = state->type(7) == lua::LuaState::STRING ? state->toString(7) : "";
	const bool coloured = state->top() >= 8 && state->isTable(8);

	// A missing part becomes an empty name, and the drawing lambdas skip empty names.
	auto part = [&](const char* key) { return parts.isString(key) ? parts.getString(key) : std::string(); };
	const std::string topLeft = part("topLeft");
	const std::string topMiddle = part("topMiddle");
	const std::string topRight = part("topRight");
	const std::string left = part("left");
	const std::string center = part("center");
	const std::string right = part("right");
	const std::string bottomLeft = part("bottomLeft");
	const std::string bottomMiddle = part("bottomMiddle");
	const std::string bottomRight = part("bottomRight");
	const float topBand = static_cast<float>(m_resources->getSpriteHeight(topMiddle));
	const float bottomBand = static_cast<float>(m_resources->getSpriteHeight(bottomMiddle));
	const float leftWidth = static_cast<float>(m_resources->getSpriteWidth(left));
	const float rightWidth = static_cast<float>(m_resources->getSpriteWidth(right));

	float X = x;
	if (horizontal == "HCENTER")
		X -= width / 2.0f;
	else if (horizontal == "RIGHT")
		X -= width;
	float Y = y;
	if (vertical == "VCENTER")
		Y -= height / 2.0f;
	else if (vertical == "BOTTOM")
		Y -= height;

	// The box is skipped when its top band starts below the screen or its inner rectangle ends
	// above it. The horizontal position is not checked.
	if (Y - topBand > static_cast<float>(m_context->height()) || Y + height < 0.0f)
		return 0;

	// Positions and sizes are floored so that the parts meet on whole pixels.
	auto stretched = [&](const std::string& name, float px, float py, float pw, float ph) {
		if (!name.empty())
			m_resources->drawSprite(name, std::floor(px), std::floor(py), std::floor(pw), std::floor(ph), TOP_LEFT);
	};
	auto corner = [&](const std::string& name, float px, float py, int vertical, int horizontal) {
		if (!name.empty())
			m_resources->drawSprite(name, std::floor(px), std::floor(py), game::Anchor{vertical, horizontal});
	};
	stretched(topMiddle, X, Y - topBand, width, topBand);
	stretched(bottomMiddle, X, Y + height, width, bottomBand);
	stretched(left, X - leftWidth, Y, leftWidth, height);
	stretched(right, X + width, Y, rightWidth, height);
	// Each corner is anchored on the box's corner point from the opposite side: the top-left part
	// by its bottom-right, and so on, so every corner sits outside the rectangle.
	corner(topLeft, X, Y, game::Anchor::BOTTOM, game::Anchor::RIGHT);
	corner(topRight, X + width, Y, game::Anchor::BOTTOM, game::Anchor::LEFT);
	corner(bottomLeft, X, Y + height, game::Anchor::TOP, game::Anchor::RIGHT);
	corner(bottomRight, X + width, Y + height, game::Anchor::TOP, game::Anchor::LEFT);

	if (coloured)
	{
		// With a colour table, the centre is a filled rectangle instead of the center sprite.
		// Missing components default to 1, so an empty table gives opaque white.
		const lua::LuaTable colour = state->toTable(8);
		auto component = [&](const char* key) {
			const float value = colour.isNumber(key) ? colour.getNumber(key) : 1.0f;
			return static_cast<std::uint32_t>(lang::Math::toInt32(value * 255.0f));
		};
		const std::uint32_t argb =
			component("alpha") << 24 | component("red") << 16 | component("green") << 8 | component("blue");
		// The render state is reset so the fill is not moved or scaled by whatever the parts left
		// behind.
		m_context->setRenderState2D(gr::RenderState2D());
		// The fill spans floor(X) to floor(X + width − 1). With X 10 and width 5, x0 is 10, x1 is
		// 14, and the width argument is 4.
		const int x0 = lang::Math::toInt32(std::floor(X));
		const int y0 = lang::Math::toInt32(std::floor(Y));
		const int x1 = lang::Math::toInt32(std::floor(X + width - 1.0f));
		const int y1 = lang::Math::toInt32(std::floor(Y + height - 1.0f));
		m_context->fillRect2D(argb, x0, y0, x1 - x0, y1 - y0);
	}
	else
		stretched(center, X, Y, width, height);
	return 0;
}

// Adds one textured block to the sheet's masked image and renders it at once, using the given
// scale in place of an object's. A missing sheet passes a null image.
void GameLua::drawSelectedTexturizedObject(const std::string& maskSprite, const std::string& sheetName, float x,
	float y, float scaleX, float scaleY)
{
	MaskedImage& masked = maskedImageFor(sheetName);
	gr::RenderState2D& state = m_context->getRenderState2D();
	setStateTranslation(state, -m_topLeftX / scaleX, -m_topLeftY / scaleY);
	setStateScale(state, scaleX * m_worldScale, scaleY * m_worldScale);
	game::SpriteSheet* sheet = m_resources->getSpriteSheet(sheetName);
	masked.add(x * PIXELS / scaleX, y * PIXELS / scaleY, sheet ? sheet->getImage() : nullptr,
		m_resources->getSprite(maskSprite), scaleX, scaleY);
	renderMaskedImages();
}
