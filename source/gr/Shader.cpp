/*
 * Maps shader parameter values to their names through a table indexed by value; anything outside
 * 0..PARAM_COUNT-1 gives an empty string.
 */
#include <gr/Shader.h>

namespace gr
{

const char* Shader::toString(ParamType param)
{
	static const char* const NAMES[PARAM_COUNT] = {
		"NONE", "CAMERAP", "WORLDTM", "VIEWTM", "VIEWTMINV", "VIEWPROJTM", "PROJTM", "TOTALTM", "BONEWORLDTM",
		"TIME", "LIGHTP0", "LIGHTP1", "LIGHTP2", "LIGHTP3", "LIGHTP4", "LIGHTP5", "LIGHTP6", "LIGHTP7",
		"LIGHTC0", "LIGHTC1", "LIGHTC2", "LIGHTC3", "LIGHTC4", "LIGHTC5", "LIGHTC6", "LIGHTC7",
	};
	return param >= 0 && param < PARAM_COUNT ? NAMES[param] : "";
}

} // gr
