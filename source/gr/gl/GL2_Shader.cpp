/*
 * Implements a material that keeps its parameters in lists keyed by name and pushes them into the
 * selected technique's pass program only when a pass begins. Setters only record values, except
 * that the world transform, camera position and bone matrices are also copied into the context
 * when a sort mode is set. A draw calls begin for the pass count, then beginPass and endPass for
 * each pass index; end does nothing. The effect parser fills in techniques and properties through
 * addTechnique and addProperty while the constructor runs.
 */
#include "GL2_Shader.h"
#include "GL2_EffectParser.h"
#include "GL_Context.h"
#include "GL_Texture.h"
#include <gr/GraphicsException.h>
#include <lang/String.h>
#include <cstdlib>

namespace gr
{
namespace gles2
{

namespace
{

const uint8_t NO_TECHNIQUE = 255;

// Replaces the value of a name that is already present, and otherwise appends it. Each name
// therefore appears once and keeps the position of its first store, and beginPass uses that
// position as the texture unit.
template <class T>
void store(std::vector<std::pair<std::string, T>>& list, const std::string& name, const T& value)
{
	for (auto& entry : list)
	{
		if (entry.first == name)
		{
			entry.second = value;
			return;
		}
	}
	list.emplace_back(name, value);
}

// Returns a pointer into the vector, or null when the name is absent. The pointer is only good
// until a later store into the same list reallocates it.
template <class T>
const T* find(const std::vector<std::pair<std::string, T>>& list, const std::string& name)
{
	for (const auto& entry : list)
		if (entry.first == name)
			return &entry.second;
	return nullptr;
}

} // namespace

GL_Shader::GL_Shader(GL_Context* context, const std::string& name, const std::string& filePath, int flags)
	: m_context(context)
	, m_flags(flags)
	, m_sort(SORT_NONE)
	, m_priority(0)
	, m_technique(0)
	, m_currentPass(nullptr)
	, m_enabled(false)
{
	GL_EffectParser::readEffect(context, name, filePath, this);
	// Only reached when reading succeeded; the first technique read is then selected.
	m_enabled = true;
	m_technique = 0;
}

// A copy starts between passes and has its own parameter lists, while the textures themselves are
// shared through the held references.
GL_Shader::GL_Shader(const GL_Shader& other)
	: Shader()
	, m_context(other.m_context)
	, m_name(other.m_name)
	, m_filePath(other.m_filePath)
	, m_flags(other.m_flags)
	, m_sort(other.m_sort)
	, m_priority(other.m_priority)
	, m_technique(other.m_technique)
	, m_currentPass(nullptr)
	, m_enabled(other.m_enabled)
	, m_floats(other.m_floats)
	, m_vectors(other.m_vectors)
	, m_matrices(other.m_matrices)
	, m_matrixArrays(other.m_matrixArrays)
	, m_textures(other.m_textures)
{
	// Each technique is cloned, so adding or resetting techniques on one copy leaves the other
	// unchanged.
	m_techniques.reserve(other.m_techniques.size());
	for (const auto& technique : other.m_techniques)
		m_techniques.push_back(new GL_Technique(*technique));
}

GL_Shader::~GL_Shader()
{
}

Shader* GL_Shader::clone() const
{
	return new GL_Shader(*this);
}

void GL_Shader::setTechnique(const std::string& name)
{
	// Example: with techniques {"Default", "Glow"}, setTechnique("") looks for "Default" and
	// selects index 0.
	const std::string wanted = name.empty() ? "Default" : name;
	for (size_t i = 0; i < m_techniques.size(); ++i)
	{
		if (m_techniques[i]->name() == wanted)
		{
			m_technique = static_cast<uint8_t>(i);
			m_enabled = true;
			return;
		}
	}
	// NO_TECHNIQUE lies past the end of any list shorter than 255 entries, so begin and beginPass
	// do nothing until a known name is set.
	m_technique = NO_TECHNIQUE;
	m_enabled = false;
}

bool GL_Shader::hasTechnique(const std::string& name) const
{
	// Unlike setTechnique, an empty name is not taken as "Default" here.
	if (name.empty())
		return false;
	for (const auto& technique : m_techniques)
		if (technique->name() == name)
			return true;
	return false;
}

void GL_Shader::setTexture(ParamType param, BaseTexture* texture)
{
	setTexture(toString(param), texture);
}

void GL_Shader::setTexture(const std::string& name, BaseTexture* texture)
{
	store(m_textures, name, lang::Ptr<BaseTexture>(texture));
}

void GL_Shader::setMatrix(ParamType param, const math::float4x4& value)
{
	// With a sort mode set, the world transform is stored in the context as well as in the
	// material parameter.
	if (param == WORLDTM && m_sort != SORT_NONE)
		m_context->worldTransform() = value;
	setMatrix(toString(param), value);
}

void GL_Shader::setMatrix(const std::string& name, const math::float4x4& value)
{
	store(m_matrices, name, value);
}

void GL_Shader::setMatrixArray(ParamType param, const math::float4x4* values, int count)
{
	// A null array or a negative count is treated as empty, so the context's bone list is cleared
	// rather than read from.
	if (!values || count < 0)
		count = 0;
	if (param == BONEWORLDTM && m_sort != SORT_NONE && m_sort != SORT_INSIDEOUT)
	{
		std::vector<math::float4x4>& bones = m_context->boneMatrices();
		bones.assign(values, values + count);
	}
	setMatrixArray(toString(param), values, count);
}

void GL_Shader::setMatrixArray(const std::string& name, const math::float4x4* values, int count)
{
	// The values are copied, so the caller's array need not outlive the call. A null or empty
	// input stores an empty array, which the program then ignores.
	std::vector<math::float4x4> matrices;
	if (values && count > 0)
		matrices.assign(values, values + count);
	store(m_matrixArrays, name, matrices);
}

void GL_Shader::setVector(ParamType param, const math::float4& value)
{
	if (param == CAMERAP && m_sort != SORT_NONE)
		m_context->cameraPosition() = value;
	setVector(toString(param), value);
}

void GL_Shader::setVector(const std::string& name, const math::float4& value)
{
	store(m_vectors, name, value);
}

void GL_Shader::setFloat(ParamType param, float value)
{
	setFloat(toString(param), value);
}

void GL_Shader::setFloat(const std::string& name, float value)
{
	store(m_floats, name, value);
}

// A name that was never set gives null; the other getters likewise fall back to a
// default-constructed value or 0.
BaseTexture* GL_Shader::getTexture(const std::string& name) const
{
	const lang::Ptr<BaseTexture>* texture = find(m_textures, name);
	return texture ? texture->ptr() : nullptr;
}

math::float4x4 GL_Shader::getMatrix(const std::string& name) const
{
	const math::float4x4* matrix = find(m_matrices, name);
	return matrix ? *matrix : math::float4x4();
}

math::float4 GL_Shader::getVector(const std::string& name) const
{
	const math::float4* vector = find(m_vectors, name);
	return vector ? *vector : math::float4();
}

float GL_Shader::getFloat(const std::string& name) const
{
	const float* value = find(m_floats, name);
	return value ? *value : 0.f;
}

int GL_Shader::begin()
{
	// Returns 0 passes when the material is disabled or no technique is selected, so the caller's
	// pass loop runs zero times.
	if (!m_enabled || m_technique >= m_techniques.size())
		return 0;
	m_context->flushBatch();
	return m_techniques[m_technique]->passes();
}

void GL_Shader::beginPass(int index)
{
	if (!m_enabled || m_technique >= m_techniques.size())
		return;
	GL_Technique* technique = m_techniques[m_technique];
	// An index outside the technique leaves m_currentPass unchanged and sends nothing.
	if (index < 0 || index >= technique->passes())
		return;
	GL_Pass* pass = technique->pass(index);
	m_currentPass = pass;
	pass->begin();

	// Every parameter is sent again by name on each pass; names that have no uniform in the
	// program are ignored there.
	GL_Shader_Platform* program = pass->program();
	for (const auto& entry : m_floats)
		program->setFloat(entry.first, entry.second);
	for (const auto& entry : m_vectors)
		program->setVector(entry.first, entry.second);
	for (const auto& entry : m_matrices)
		program->setMatrix(entry.first, entry.second);
	// The texture unit is the entry's position. Textures set as "a", "b" and then "a" again use
	// units 0 and 1. A texture that is not a GL_Texture is passed as null.
	for (size_t unit = 0; unit < m_textures.size(); ++unit)
		program->setTexture(m_textures[unit].first, dynamic_cast<GL_Texture*>(m_textures[unit].second.ptr()),
			static_cast<int>(unit));
	for (const auto& entry : m_matrixArrays)
		program->setMatrixArray(entry.first, entry.second.data(), static_cast<int>(entry.second.size()));
}

void GL_Shader::endPass()
{
	// The current pass is cleared before end runs, so even a failure leaves the material between
	// passes.
	GL_Pass* pass = m_currentPass;
	m_currentPass = nullptr;
	if (!pass)
		return;
	try
	{
		pass->end();
	}
	catch (const GraphicsException& e)
	{
		// The pass error is thrown again with the material name added.
		throw GraphicsException(
			lang::Format("Rendering material \"{0}\" failed!\nReason: {1}", m_name, std::string(e.what())));
	}
}

void GL_Shader::end()
{
}

void GL_Shader::addProperty(const std::string& key, const std::string& value)
{
	const std::string lowerKey = lang::string::tolower(key);
	if (lowerKey == "priority")
	{
		const long number = std::strtol(value.c_str(), nullptr, 10);
		// Only the low 8 bits of the number are kept, so "300" gives 44. Text that strtol cannot
		// read gives 0.
		m_priority = static_cast<int8_t>(static_cast<uint8_t>(static_cast<unsigned long>(number) & 0xFF));
		return;
	}
	if (lowerKey == "sort")
	{
		// A word's position is used as its SortType value, so this list must stay in the enum's
		// order.
		static const char* const WORDS[] = {"none", "backtofront", "fronttoback", "insideout", "outsidein"};
		const std::string word = lang::string::tolower(value);
		for (int i = 0; i < 5; ++i)
		{
			if (word == WORDS[i])
			{
				m_sort = SortType(i);
				return;
			}
		}
		throw GraphicsException(lang::Format("Unknown sort mode {0}", value));
	}
	throw GraphicsException(lang::Format("Unknown property for shader: {0}", key));
}

void GL_Shader::addTechnique(GL_Technique* technique)
{
	m_techniques.push_back(technique);
}

void GL_Shader::reset()
{
	m_techniques.clear();
	m_currentPass = nullptr;
	// m_enabled stays false until setTechnique finds a name, so begin returns 0 even after
	// techniques are added again.
	m_enabled = false;
	m_technique = 0;
}

} // gles2
} // gr
