#ifndef GAME_TEXTGROUPSET_H
#define GAME_TEXTGROUPSET_H

#include <game/TextGroup.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <map>
#include <string>
#include <vector>

namespace game
{

/**
 * The localised texts of one text file. The locale list is read once;
 * the texts of a locale are read from the file only when asked for, so
 * that only loaded locales take memory. Locale codes match byte for byte;
 * "ALL" stands for every locale of the list.
 */
class TextGroupSet : public lang::Object
{
public:
	/** Keeps the path (under the bundle root); reads nothing. */
	explicit TextGroupSet(const std::string& path);
	~TextGroupSet() override;

	/**
	 * Reads the file's locale list and replaces the set's with it; a file
	 * without one leaves the list as it was. On failure the list is
	 * unchanged and the exception passes to the caller.
	 */
	void loadLocaleCodes();

	/**
	 * Reads the texts of the locale (replacing a group loaded before) and
	 * returns them; null when the file holds none for it. "ALL" loads every
	 * listed locale and returns the first one's group.
	 */
	TextGroup* loadTextGroup(const std::string& locale);

	/** Drops the locale's group; "ALL" drops every group. */
	void releaseTextGroup(const std::string& locale);

	/** The loaded group of the locale; throws when it is not listed or not loaded. */
	TextGroup* getTextGroup(const std::string& locale) const;

	const std::string& getPath() const { return m_path; }
	const std::vector<std::string>& getLocaleCodes() const { return m_localeCodes; }

private:
	std::string m_path;
	std::vector<std::string> m_localeCodes;
	std::map<std::string, lang::Ptr<TextGroup>> m_groups;

	int localeIndex(const std::string& locale) const;
	TextGroup* loadTextGroup(const std::string& locale, int index);

	TextGroupSet(const TextGroupSet&) = delete;
	TextGroupSet& operator=(const TextGroupSet&) = delete;
};

} // game

#endif
