#ifndef PF_NULL_PLAINTEXTFIELD_H
#define PF_NULL_PLAINTEXTFIELD_H

#include <pf/TextFieldDelegate.h>

namespace pf
{

/**
 * A text field without a widget (the desktop shell has none): holds its
 * text and makes the edits that its delegate lets through.
 */
class PlainTextField : public TextFieldDelegate::TextField
{
public:
	/** Not owned; null lets every edit through. */
	explicit PlainTextField(TextFieldDelegate* delegate = nullptr) : m_delegate(delegate) {}

	std::string text() const override { return m_text; }
	void setText(const std::string& text) override { m_text = text; }

	/**
	 * Typing or deleting: replaces `length` UTF-16 code units at `location`
	 * with the replacement when the delegate allows it; true when it did.
	 */
	bool edit(size_t location, size_t length, const std::string& replacement);

private:
	TextFieldDelegate* m_delegate;
	std::string m_text;
};

} // pf

#endif
