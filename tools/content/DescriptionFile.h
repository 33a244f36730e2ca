#ifndef CONTENT_DESCRIPTIONFILE_H
#define CONTENT_DESCRIPTIONFILE_H

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace content
{

/**
 * One command of a description file: a command word, positional arguments
 * and key=value options, e.g.
 *
 *     sprite wood_square blocks/wood_square.svg layers=base,crack1 pivot=center
 *
 * The getters check what they read and throw SourceError naming the file
 * and the line.
 */
class DescriptionLine
{
public:
	DescriptionLine(const std::string& file, int number);

	const std::string& file() const { return m_file; }
	int number() const { return m_number; }
	const std::string& command() const { return m_command; }

	size_t argumentCount() const { return m_arguments.size(); }
	const std::string& argument(size_t index) const;
	/** Fails unless the line has from min to max arguments. */
	void expectArguments(size_t min, size_t max) const;
	double numberArgument(size_t index, double min, double max) const;
	int integerArgument(size_t index, int min, int max) const;
	uint32_t colourArgument(size_t index) const;

	/** Fails on the first option that is not one of the names. */
	void allowOptions(std::initializer_list<const char*> names) const;
	bool has(const std::string& key) const;
	const std::map<std::string, std::string>& options() const { return m_options; }
	std::string text(const std::string& key, const std::string& fallback) const;
	double number(const std::string& key, double fallback, double min, double max) const;
	int integer(const std::string& key, int fallback, int min, int max) const;
	/** "#rgb", "#rrggbb" or "#rrggbbaa" as 0xRRGGBBAA. */
	uint32_t colour(const std::string& key, uint32_t fallback) const;

	[[noreturn]] void fail(const std::string& message) const;

	/** Checked conversions of one value, for values that need splitting first. */
	double toNumber(const std::string& value, const std::string& what, double min, double max) const;
	int toInteger(const std::string& value, const std::string& what, int min, int max) const;
	uint32_t toColour(const std::string& value, const std::string& what) const;

private:
	friend class DescriptionFile;

	std::string m_file;
	int m_number;
	std::string m_command;
	std::vector<std::string> m_arguments;
	std::map<std::string, std::string> m_options;
};

/**
 * A description file read into its commands. Words are separated by
 * blanks; "double quotes" keep blanks and take the escapes \" \\ \n and \t;
 * a word that is "#" or starts with "# " begins a comment to the end of the
 * line (so "#ff8800" is a word); empty and comment lines are skipped. A
 * word whose unquoted start is name=... is an option; options must not
 * repeat within a line.
 */
class DescriptionFile
{
public:
	/** Reads the file; unreadable files and malformed words throw SourceError. */
	explicit DescriptionFile(const std::string& path);

	/** Splits text as if it were the file's contents (the path is only named in messages). */
	DescriptionFile(const std::string& path, const std::string& text);

	const std::string& path() const { return m_path; }
	const std::vector<DescriptionLine>& lines() const { return m_lines; }

private:
	std::string m_path;
	std::vector<DescriptionLine> m_lines;

	void parse(const std::string& text);
};

} // content

#endif
