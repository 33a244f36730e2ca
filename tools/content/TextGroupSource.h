#ifndef CONTENT_TEXTGROUPSOURCE_H
#define CONTENT_TEXTGROUPSOURCE_H

#include <string>
#include <vector>

namespace content
{

/**
 * The texts of the game in every locale ("NAME.texts"). Commands:
 *
 *     locales en_EN de_DE
 *     text MENU_PLAY en_EN="Play" de_DE="Spielen"
 *
 * "locales" comes first and once; every text gives every locale, once.
 * build() writes NAME.dat, a QB3D text file.
 */
class TextGroupSource
{
public:
	explicit TextGroupSource(const std::string& path);

	const std::string& name() const { return m_name; }
	const std::vector<std::string>& locales() const { return m_locales; }
	const std::vector<std::string>& ids() const { return m_ids; }
	/** texts()[k] holds the texts of locales()[k] in id order. */
	const std::vector<std::vector<std::string>>& texts() const { return m_texts; }

	void build(const std::string& outputFolder) const;

private:
	std::string m_path;
	std::string m_name;
	std::vector<std::string> m_locales;
	std::vector<std::string> m_ids;
	std::vector<std::vector<std::string>> m_texts;
};

} // content

#endif
