#ifndef GR_SHADER_H
#define GR_SHADER_H

#include <gr/ContextObject.h>
#include <math/float4.h>
#include <math/float4x4.h>
#include <string>

namespace gr
{

class BaseTexture;

/**
 * A drawing technique with named and semantic parameters. Drawing is
 * always begin(), then for each pass beginPass(i), draw, endPass(), then end().
 */
class Shader : public ContextObject
{
public:
	/** Semantic parameters; toString gives their names. */
	enum ParamType
	{
		NONE,
		CAMERAP,
		WORLDTM,
		VIEWTM,
		VIEWTMINV,
		VIEWPROJTM,
		PROJTM,
		TOTALTM,
		BONEWORLDTM,
		TIME,
		LIGHTP0,
		LIGHTP1,
		LIGHTP2,
		LIGHTP3,
		LIGHTP4,
		LIGHTP5,
		LIGHTP6,
		LIGHTP7,
		LIGHTC0,
		LIGHTC1,
		LIGHTC2,
		LIGHTC3,
		LIGHTC4,
		LIGHTC5,
		LIGHTC6,
		LIGHTC7,
		PARAM_COUNT
	};

	/** Triangle order of a primitive drawn with the shader (effect-file words "none" ... "outsidein"). */
	enum SortType
	{
		SORT_NONE,
		SORT_BACKTOFRONT,
		SORT_FRONTTOBACK,
		SORT_INSIDEOUT,
		SORT_OUTSIDEIN
	};

	Shader() : ContextObject(CLASSID_SHADER) {}

	virtual Shader* clone() const = 0;
	virtual void setTechnique(const std::string& name) = 0;
	virtual bool hasTechnique(const std::string& name) const = 0;
	virtual void setTexture(ParamType param, BaseTexture* texture) = 0;
	virtual void setTexture(const std::string& name, BaseTexture* texture) = 0;
	virtual void setMatrix(ParamType param, const math::float4x4& value) = 0;
	virtual void setMatrix(const std::string& name, const math::float4x4& value) = 0;
	virtual void setMatrixArray(ParamType param, const math::float4x4* values, int count) = 0;
	virtual void setVector(ParamType param, const math::float4& value) = 0;
	virtual void setVector(const std::string& name, const math::float4& value) = 0;
	virtual void setFloat(ParamType param, float value) = 0;
	virtual void setFloat(const std::string& name, float value) = 0;
	virtual BaseTexture* getTexture(const std::string& name) const = 0;
	virtual math::float4x4 getMatrix(const std::string& name) const = 0;
	virtual math::float4 getVector(const std::string& name) const = 0;
	virtual float getFloat(const std::string& name) const = 0;
	/** Returns the number of passes. */
	virtual int begin() = 0;
	virtual void beginPass(int index) = 0;
	virtual void endPass() = 0;
	virtual void end() = 0;
	virtual void setName(const std::string& name) = 0;
	virtual void setSort(SortType sort) = 0;
	virtual int priority() const = 0;
	virtual SortType sort() const = 0;
	virtual bool enabled() const = 0;
	virtual std::string name() const = 0;

	/** "NONE", "CAMERAP" ... "LIGHTC7"; "" outside the enumeration. */
	static const char* toString(ParamType param);
};

} // gr

#endif
