// The markers of gravity fields: the game-logic script describes them in the
// field's table, and they are drawn here around the centre of a circular
// field or along the axis of a box-shaped one.

#include "GameLua.h"
#include "RenderAngle.h"
#include <game/Anchor.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <cmath>
#include <string>

namespace
{

// The sprite whose height and pivot size the markers of every box field.
const char* const kBoxReferenceSprite = "THEME_1_GRAVITY_SLICE_BOX_FADED";

const double kPi = 3.14159265358979323846;

void setPivotOf(gr::RenderState2D& state, const game::Resources& resources, const std::string& sprite)
{
	state.pivot[0] = static_cast<float>(resources.getSpritePivotX(sprite));
	state.pivot[1] = static_cast<float>(resources.getSpritePivotY(sprite));
}

// The Lua type of a field, strictly: a number is no string here.
lua::LuaState::Type typeOf(const lua::LuaTable& table, const char* name)
{
	lua::LuaState* state = table.getState();
	table.pushMember(name);
	const lua::LuaState::Type type = state->type(-1);
	state->pop(1);
	return type;
}

// A drawing scale that maps anything anywhere: 0 puts the markers at an
// infinite translation with no size.
bool usableScale(float scale)
{
	return scale != 0.0f && std::isfinite(scale);
}

} // namespace

int GameLua::renderGravityVisualsNative(lua::LuaState* state)
{
	const lua::LuaTable field = state->toTable(1);
	const float x = state->toNumber(2);
	const float y = state->toNumber(3);
	const float scale = state->toNumber(4);
	if (typeOf(field, "sensorType") != lua::LuaState::STRING || typeOf(field, "addVisualTimer") != lua::LuaState::NUMBER
		|| typeOf(field, "active") != lua::LuaState::BOOLEAN || typeOf(field, "definition") != lua::LuaState::STRING)
		return 0;

	const std::string definition = field.getString("definition");
	if (!m_blockTable.isTable("blocks"))
		return 0;
	const lua::LuaTable blocks = m_blockTable.getTable("blocks");
	if (!blocks.isTable(definition))
		return 0;
	const std::string type = blocks.getTable(definition).getString("type");
	if (!field.isTable("gravityVisuals"))
		return 0;
	const lua::LuaTable visuals = field.getTable("gravityVisuals");

	gr::RenderState2D& render = m_context->getRenderState2D();
	game::Anchor anchor;
	anchor.vertical = game::Anchor::VPIVOT;
	anchor.horizontal = game::Anchor::HPIVOT;

	if (type == "circle")
	{
		const float radius = field.getNumber("radius");
		const float base = static_cast<float>(0.019 * 3.0 * static_cast<double>(radius) * static_cast<double>(scale));
		// Four markers on the axes, then four between them.
		static const double turns[8] = {0.0, 0.5, 1.0, 1.5, 0.25, 0.75, 1.25, 1.75};
		for (int i = 1; visuals.isTable(i); ++i)
		{
			const lua::LuaTable visual = visuals.getTable(i);
			const float s = base * visual.getNumber("scale");
			if (!usableScale(s))
				continue;
			const std::string sprite = visual.getString("sprite");
			render.translation[0] = x / s;
			render.translation[1] = y / s;
			render.scale[0] = s;
			render.scale[1] = s;
			setPivotOf(render, *m_resources, sprite);
			const float vx = visual.getNumber("x");
			const float vy = visual.getNumber("y");
			for (double turn : turns)
			{
				setRenderAngle(render, static_cast<float>(turn * kPi));
				m_resources->drawSprite(sprite, vx, vy, anchor);
			}
		}
	}
	else if (type == "box")
	{
		// A missing reference sprite has no height to size the markers by.
		const float height = static_cast<float>(m_resources->getSpriteHeight(kBoxReferenceSprite));
		const float f = 20.0f * field.getNumber("width") / height;
		const float k = scale * f;
		if (!usableScale(f) || !usableScale(k))
			return 0;
		const float halfLength = 10.0f * field.getNumber("height");
		const float angle = field.getNumber("angle");
		render.translation[0] = x / k;
		render.translation[1] = y / k;
		render.scale[0] = k;
		render.scale[1] = k;
		setRenderAngle(render, angle + static_cast<float>(kPi / 2.0));
		setPivotOf(render, *m_resources, kBoxReferenceSprite);
		const float sine = std::sin(angle);
		const float cosine = std::cos(angle);
		for (int i = 1; visuals.isTable(i); ++i)
		{
			const lua::LuaTable visual = visuals.getTable(i);
			// 0 and 1 are the two ends of the box's long axis.
			const float position = visual.getNumber("pos");
			m_resources->drawSprite(visual.getString("sprite"), halfLength * sine * (2.0f * position - 1.0f) / f,
				halfLength * cosine * (1.0f - 2.0f * position) / f, anchor);
		}
	}
	return 0;
}
