/*
 * Connects a text view to a TextInputObserver. A proposed edit arrives as a UTF-16 range, is
 * applied to the view's UTF-8 text, is offered to the observer for a veto and is then reported. A
 * missing view reads as empty text and ignores writes.
 */
#include <lang/String.h>
#include <pf/TextFieldDelegate.h>
#include <pf/TextInputObserver.h>

#include <algorithm>

namespace pf
{

namespace
{

// Edit ranges count UTF-16 code units, as the platforms' text fields do.
lang::string::UTF16string toUTF16(const std::string& text)
{
	lang::string::UTF16string units;
	for (unsigned int code : lang::string::toUTF32string(text))
	{
		// Code points above the BMP become a surrogate pair. For example, 0x1F600 minus 0x10000 is
		// 0xF600, which gives 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
		if (code < 0x10000)
			units += static_cast<unsigned short>(code);
		else
		{
			code -= 0x10000;
			units += static_cast<unsigned short>(0xD800 + (code >> 10));
			units += static_cast<unsigned short>(0xDC00 + (code & 0x3FF));
		}
	}
	return units;
}

} // namespace

void TextFieldDelegate::setString(const char* text)
{
	if (m_textView != nullptr)
		m_textView->setText(text != nullptr ? text : "");
}

std::string TextFieldDelegate::getString() const
{
	return m_textView != nullptr ? m_textView->text() : std::string();
}

std::string TextFieldDelegate::replaced(const std::string& text, size_t location, size_t length,
	const std::string& replacement)
{
	lang::string::UTF16string units = toUTF16(text);
	// Out-of-range edits are clamped. On "abc", location 5 with length 2 becomes location 3 with
	// length 0, so the replacement is appended.
	location = std::min(location, units.size());
	length = std::min(length, units.size() - location);
	units.replace(location, length, toUTF16(replacement));
	return lang::string::toUTF8string(units);
}

bool TextFieldDelegate::shouldChangeCharacters(size_t location, size_t length, const std::string& replacement)
{
	const std::string newText = replaced(getString(), location, length, replacement);
	const lang::string::UTF16string typed = toUTF16(replacement);
	// Only the last typed unit goes to the veto. A deletion (empty replacement) cannot be refused
	// and is still reported.
	if (!typed.empty() && m_observer != nullptr && !m_observer->textInputShouldChange(newText, typed.back()))
		return false;
	if (m_observer != nullptr)
		m_observer->textInputChanged(newText);
	return true;
}

} // pf
