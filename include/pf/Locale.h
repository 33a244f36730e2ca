#ifndef PF_LOCALE_H
#define PF_LOCALE_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>
#include <vector>

namespace pf
{

/** The user's preferred languages. */
class Locale : public lang::Object
{
public:
	class Impl;

	Locale();
	~Locale() override;

	/**
	 * The preferred languages in the user's order as locale names: a bare
	 * language doubles ("en" gives "en_EN"), "-" becomes "_", and the
	 * Chinese scripts become regions ("zh-Hans" gives "zh_CN", "zh-Hant"
	 * gives "zh_TW").
	 */
	std::vector<std::string> getPreferedLanguages();

private:
	lang::Ptr<Impl> m_impl;
};

} // pf

#endif
