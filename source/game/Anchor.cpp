/*
 * Sets one axis of an anchor from its name: vertical words change only vertical and horizontal
 * words only horizontal, so two calls combine. A null or empty word changes nothing; an unknown
 * word throws.
 */
#include <game/Anchor.h>
#include <lang/Exception.h>
#include <cstring>

namespace game
{

void Anchor::fromString(const char* word)
{
	if (!word || !*word)
		return;
	static const struct
	{
		const char* word;
		bool vertical;
		int value;
	} words[] = {
		{"TOP", true, TOP},
		{"VCENTER", true, VCENTER},
		{"BOTTOM", true, BOTTOM},
		{"BASELINE", true, BASELINE},
		{"VPIVOT", true, VPIVOT},
		{"LEFT", false, LEFT},
		{"HCENTER", false, HCENTER},
		{"RIGHT", false, RIGHT},
		{"HPIVOT", false, HPIVOT},
	};
	for (const auto& w : words)
	{
		if (std::strcmp(word, w.word) == 0)
		{
			(w.vertical ? vertical : horizontal) = w.value;
			return;
		}
	}
	throw lang::Exception(lang::Format("Invalid anchor: {0}", std::string(word)));
}

} // game
